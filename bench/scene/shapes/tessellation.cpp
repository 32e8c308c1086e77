// Tessellating board outlines: whole outlines of 4 to 20 points, a quarter of them curves or arcs,
// at n = 16 (the figure to meet: 200,000 outlines per second on one core) and n = 64; and the
// cached curve path against evaluating the Bezier polynomial per vertex, timed in the same run
// (the cache must be at least 1.5 times as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "scene/shapes/splines.h"

namespace {

using namespace quorix;

// Outlines on a rough circle, so arcs and curves bulge outwards and never fold back.
std::vector<IPtr<IShapeFS>> MakeOutlines(int count) {
  std::mt19937 random(15);
  std::uniform_int_distribution<int> points(4, 20);
  std::uniform_int_distribution<int> kind(0, 7);
  std::vector<IPtr<IShapeFS>> outlines;
  for (int o = 0; o < count; ++o) {
    const IPtr<IShapeFS> shape = CreateClosedShape(0);
    const IPtr<IShapeData> data = shape.query<IShapeData>();
    data->clear();
    const int n = points(random);
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      const double b = 2 * std::numbers::pi * (i + 1) / n;
      TShapePoint p;
      p.X = 500 * std::cos(a);
      p.Y = 500 * std::sin(a);
      const int k = kind(random);
      if (k == 0) {
        p.spType = ptCurve;
        p.spHandles[0] = {550 * std::cos(a + (b - a) / 3), 550 * std::sin(a + (b - a) / 3)};
        p.spHandles[1] = {550 * std::cos(b - (b - a) / 3), 550 * std::sin(b - (b - a) / 3)};
      } else if (k == 1) {
        p.spType = ptArc;
        p.spArcAngle() = b - a;
      }
      data->add(p);
    }
    outlines.push_back(shape);
  }
  return outlines;
}

void BM_TessellateFlatOutline(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::vector<IPtr<IShapeFS>> outlines = MakeOutlines(256);
  std::vector<IPtr<IShapeData>> data;
  for (const IPtr<IShapeFS>& shape : outlines) data.push_back(shape.query<IShapeData>());
  TVector4Array top, bottom;
  TBooleanArray prev, next;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TessellateFlatOutline(n, *data[i], top, bottom, prev, next, 90, 1));
    benchmark::DoNotOptimize(top.data());
    i = (i + 1) % data.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = outlines");
}
BENCHMARK(BM_TessellateFlatOutline)->Arg(16)->Arg(64);

// Both curve paths over the same curves, each timed on its own; the counters give both rates of
// curves per second and the ratio cached / polynomial.
void BM_CurveCacheAgainstPolynomial(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  constexpr int Curves = 1024;
  std::mt19937 random(16);
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  std::vector<float2> control(4 * Curves);
  for (float2& p : control) p = {coordinate(random), coordinate(random)};
  std::vector<float2> out(static_cast<std::size_t>(n));
  using TClock = std::chrono::steady_clock;
  TClock::duration cached{}, polynomial{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    for (int c = 0; c < Curves; ++c) {
      const float2* p = &control[4 * c];
      TessellateBezier(p[0], p[1], p[2], p[3], out);
      benchmark::DoNotOptimize(out.data());
    }
    const TClock::time_point t1 = TClock::now();
    for (int c = 0; c < Curves; ++c) {
      const float2* p = &control[4 * c];
      for (std::int32_t k = 0; k < n; ++k)
        out[k] = BezierPoint(p[0], p[1], p[2], p[3], static_cast<long double>(k) / n);
      benchmark::DoNotOptimize(out.data());
    }
    const TClock::time_point t2 = TClock::now();
    cached += t1 - t0;
    polynomial += t2 - t1;
  }
  const double curves = static_cast<double>(state.iterations()) * Curves;
  const double cachedSeconds = std::chrono::duration<double>(cached).count();
  const double polynomialSeconds = std::chrono::duration<double>(polynomial).count();
  state.counters["cached_curves_per_s"] = curves / cachedSeconds;
  state.counters["polynomial_curves_per_s"] = curves / polynomialSeconds;
  state.counters["ratio"] = polynomialSeconds / cachedSeconds;
}
BENCHMARK(BM_CurveCacheAgainstPolynomial)->Arg(16)->Arg(64);

}  // namespace
