// Reading the typed-value record of 2,000 selected nodes (the shape editor window reads it after
// every refresh, so per mouse move; to meet: 2 ms), against a loop that reads each node's chord
// and angle through IShapeInfo (to meet: at most 3 times as long). Run: nice -n 10
// bench_shapeeditor_data_shape_data
#include "shapeeditor/data/shape_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "bench/support/ratio_timer.h"
#include "scene/shapes/shape_info.h"

namespace quorix::bench {
namespace {

constexpr int kNodes = 2000;

// A rough circle of nodes, every tenth an arc, all selected.
IPtr<IShapeFS> SelectedOutline() {
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  data->clear();
  std::mt19937 random(3);
  std::uniform_real_distribution<double> wobble(0.98, 1.02);
  for (int i = 0; i < kNodes; ++i) {
    const double a = 2 * std::numbers::pi * i / kNodes;
    TShapePoint p;
    p.X = 5000 * wobble(random) * std::cos(a);
    p.Y = 5000 * wobble(random) * std::sin(a);
    p.spSelected = true;
    if (i % 10 == 0) {
      p.spType = ptArc;
      p.spArcAngle() = 0.01;
    }
    data->add(p);
  }
  return shape;
}

void BM_ReadSelectedNodes(benchmark::State& state) {
  const IPtr<IShapeFS> shape = SelectedOutline();
  const IPtr<IShapeInfo> info = shape.query<IShapeInfo>();
  const IPtr<IShapeDataValidator> validator = CreateShapeDataValidator(true);
  TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    benchmark::DoNotOptimize(validator->readData(shape.get()));
    timer.startReference();
    double sum = 0;
    for (std::int32_t i = 0; i < kNodes; ++i) sum += info->getChordLength(i) + info->getAngle(i);
    benchmark::DoNotOptimize(sum);
    timer.stop(state);
  }
  timer.report(state, "read_ms", "chords_and_angles_ms");
}
BENCHMARK(BM_ReadSelectedNodes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
