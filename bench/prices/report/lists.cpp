// The four report lists of the large project (10,000 elements, 2,000 of them groups of three
// boards), against a bare walk of its tree that visits every entity, in the same run.
#include <benchmark/benchmark.h>

#include "bench/scene/container/large_project.h"
#include "bench/support/ratio_timer.h"
#include "prices/report/report_lists.h"

namespace quorix {
namespace {

std::size_t Walk(TGroup& group) {
  std::size_t count = 0;
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = group.getChild(i);
    ++count;
    if (auto* inner = dynamic_cast<TGroup*>(child)) count += Walk(*inner);
  }
  return count;
}

void ReportLists(benchmark::State& state) {
  bench::RegisterLargeProjectClasses();
  TContainer* project = make<TContainer>(false);
  bench::BuildLargeProject(*project);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    benchmark::DoNotOptimize(MakeCutList(*project));
    benchmark::DoNotOptimize(MakeElementList(*project));
    benchmark::DoNotOptimize(MakeUseList(*project, {}));
    TPriceEstimate estimate;
    MakeBasePriceRows(*project, estimate);
    estimate.BuildPriceEstimate(nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(estimate.getCount());
    timer.startReference();
    benchmark::DoNotOptimize(Walk(*project));
    timer.stop(state);
  }
  timer.report(state, "lists_ms", "walk_ms");
  project->free();
}
BENCHMARK(ReportLists)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
