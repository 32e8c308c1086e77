// A DXF drawing of 8,000 lines, 1,000 arcs and 1,000 curves exported from a contour into memory
// (to meet: 150 ms), against std::to_chars of the same numbers into one buffer (to meet: at most 3
// times as long). Run: nice -n 10 bench_plugins_builtin_shape_dxf_shape_dxf
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "automation/shape/com_shape.h"
#include "bench/support/ratio_timer.h"
#include "plugins/builtin/shape_dxf/dxf.h"
#include "plugins/builtin/shape_dxf/export_shape_dxf_plugin.h"

namespace quorix::bench {
namespace {

constexpr int kLines = 8000;
constexpr int kArcs = 1000;
constexpr int kCurves = 1000;

// Nodes on a rough circle in shape units: a curve and an arc after every eight lines.
IPtr<IShapeFS> Outline() {
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  data->clear();
  std::mt19937 random(5);
  std::uniform_real_distribution<double> wobble(0.99, 1.01);
  const int count = kLines + kArcs + kCurves;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * std::numbers::pi * i / count;
    TShapePoint p;
    p.X = 3000 * wobble(random) * std::cos(a);
    p.Y = 3000 * wobble(random) * std::sin(a);
    if (i % 10 == 8) {
      p.spType = ptCurve;
      p.spHandles[0] = {p.X * 1.01, p.Y * 1.02};
      p.spHandles[1] = {p.X * 1.02, p.Y * 1.01};
    } else if (i % 10 == 9) {
      p.spType = ptArc;
      p.spArcAngle() = 0.2;
      p.spArcConvex = true;
    }
    data->add(p);
  }
  return shape;
}

// The numbers the drawing holds, in the order it writes them.
std::vector<double> NumbersOf(const IPtr<IShapeFS>& shape) {
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  std::vector<double> numbers;
  std::vector<float2> samples;
  const std::int32_t count = data->getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const TShapePoint p = data->getPoint(i);
    const TShapePoint q = data->getPoint((i + 1) % count);
    if (p.spType == ptCurve) {
      sample_bezier(p.spPosition(), p.spHandles[0], p.spHandles[1], q.spPosition(), 64, samples);
      for (const float2& s : samples) numbers.insert(numbers.end(), {s.x, -s.y});
    } else if (p.spType == ptArc) {
      numbers.insert(numbers.end(), {p.X, -p.Y, 1000.0, 12.5, 24.0});
    } else {
      numbers.insert(numbers.end(), {p.X, -p.Y, q.X, -q.Y});
    }
  }
  return numbers;
}

void BM_ExportShapeDxf(benchmark::State& state) {
  const IPtr<IShapeFS> shape = Outline();
  const IPtr<IShape> automation = ShapeWrapperOf(shape.get());
  const std::vector<double> numbers = NumbersOf(shape);
  std::string buffer;
  std::size_t bytes = 0;
  // One sink for all runs, like a file's pages: the figure is the export, not the sink's growth.
  TMemoryStream stream;
  TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    stream.setSize(0);
    stream.setPosition(0);
    WriteShapeDxf(automation.get(), stream);
    bytes = stream.getBytes().size();
    timer.startReference();
    buffer.clear();
    char text[32];
    for (const double value : numbers) {
      buffer.append(text, std::to_chars(text, text + sizeof text, value).ptr);
      buffer += '\n';
    }
    benchmark::DoNotOptimize(buffer.data());
    timer.stop(state);
  }
  timer.report(state, "export_ms", "to_chars_ms");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportShapeDxf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
