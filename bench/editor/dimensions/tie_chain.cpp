// One tie chain over 2,000 selected elements (seeded ranges in a row, a third of them overlapping
// the next, selected in a shuffled order) into a view that already holds 50 lines of the same orientation,
// budget 16 ms. The reference sorts the same ranges by their start, the floor of any chain that
// orders them. The view and the entities are the plug-in interface doubles of the actions' tests,
// so the figure is the actions' own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "editor/dimensions/new_dimensions_actions_test.h"
#include "tests/editor/dimensions/dimension_doubles.h"

namespace quorix {
namespace {

constexpr int kSelected = 2000;
constexpr int kLines = 50;
constexpr double kBudgetMs = 16;

std::vector<std::pair<double, double>> Ranges() {
  std::mt19937 random(44);
  std::uniform_real_distribution<double> width(0.2, 1.2), overlap(0, 1);
  std::vector<std::pair<double, double>> ranges;
  double at = 0;
  for (int i = 0; i < kSelected; ++i) {
    const double w = width(random);
    ranges.emplace_back(at, at + w);
    at += overlap(random) < 1.0 / 3 ? w / 2 : w + 0.05;
  }
  std::shuffle(ranges.begin(), ranges.end(), random);
  return ranges;
}

IPtr<test::TDimensionedProject> Project(const std::vector<std::pair<double, double>>& ranges) {
  const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
  double end = 0;
  for (const auto& range : ranges) end = std::max(end, range.second);
  project->dimensionBox = TBox{0, 0, 0, end + 1, 30, 3};
  for (const auto& [a, b] : ranges) project->select(TBox{a, 1, 0, b, 2, 1});
  for (int i = 0; i < kLines; ++i) project->view().addLine(true)->setLevel(-0.1 * i);
  return project;
}

void BM_TieChain(benchmark::State& state) {
  const std::vector<std::pair<double, double>> ranges = Ranges();
  bench::TRatioTimer timer;
  std::size_t dimensions = 0;
  for (auto _ : state) {
    const IPtr<test::TDimensionedProject> project = Project(ranges);
    std::vector<std::pair<double, double>> sorted = ranges;
    timer.startFigure();
    CHorizontalTieAction::instance.execute(project.get());
    timer.startReference();
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
    timer.stop(state);
    dimensions = project->view().lines.back()->getCount();
  }
  timer.report(state, "chain_ms", "sort_ms");
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["dimensions"] = static_cast<double>(dimensions);
}
BENCHMARK(BM_TieChain)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
