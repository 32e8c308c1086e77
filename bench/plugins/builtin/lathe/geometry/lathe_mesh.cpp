// One Apply of the lathe tool: an outline of 4 Bezier segments of 65 points each, turned through
// 270 degrees in 72 steps with both caps, built into a pooled mesh handle (to meet: 16 ms, and at
// most 4 times the reference). The reference appends the same numbers of vertices, quads and
// triangles to a handle of its own in the same run (append_ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "plugins/builtin/lathe/geometry/lathe_geometry.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;

TPolyline2D Bezier(const float2& a, const float2& b, const float2& c, const float2& d) {
  TPolyline2D points;
  for (int k = 0; k <= 64; ++k) {
    const double t = k / 64.0, u = 1 - t;
    const double wa = u * u * u, wb = 3 * u * u * t, wc = 3 * u * t * t, wd = t * t * t;
    points.push_back({wa * a.x + wb * b.x + wc * c.x + wd * d.x, wa * a.y + wb * b.y + wc * c.y + wd * d.y});
  }
  return points;
}

// A vase: foot, belly, neck and lip, each segment ending where the next begins.
TLatheData Vase() {
  TLatheData data;
  data._contour = {
      Bezier({0, 0}, {40, 0}, {60, 5}, {60, 20}), Bezier({60, 20}, {60, 60}, {90, 80}, {50, 120}),
      Bezier({50, 120}, {30, 140}, {25, 150}, {30, 170}), Bezier({30, 170}, {33, 180}, {45, 185}, {50, 190})};
  data._steps = 72;
  data._angle = 270;
  return data;
}

void LatheApply(benchmark::State& state) {
  const TLatheData data = Vase();
  const IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  const IPtr<IProgressiveMesh> reference = make<CMeshProxy>();
  build_lathe_mesh(data, *mesh);
  const std::int32_t vertices = mesh->getVertexCount(), quads = mesh->getQuadCount(),
                     triangles = mesh->getTriangleCount();
  const TMeshVertex vertex = mesh->getVertex(0);
  const TMeshQuad quad = mesh->getQuad(0);
  const TMeshTriangle triangle = mesh->getTriangle(0);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    build_lathe_mesh(data, *mesh);
    timer.startReference();
    reference->clear();
    for (std::int32_t i = 0; i < vertices; ++i) reference->addVertex(vertex);
    for (std::int32_t i = 0; i < quads; ++i) reference->addQuad(quad);
    for (std::int32_t i = 0; i < triangles; ++i) reference->addTriangle(triangle);
    timer.stop(state);
    benchmark::DoNotOptimize(reference->getVertexCount());
  }
  timer.report(state, "lathe_ms", "append_ms");
  state.counters["vertices"] = vertices;
  state.counters["triangles"] = triangles;
}
BENCHMARK(LatheApply)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
