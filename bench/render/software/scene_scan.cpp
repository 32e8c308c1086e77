// The scene scan of one refresh: a project of 10,000 boards (1,000 groups of ten, rows of boards on
// a floor of 40 x 25 m) scanned into triangles and outlines for a 1280 x 1024 axonometric view
// with level of detail. The reference in the same run reads the same boards' geometry at the same
// level of detail and transforms every vertex by the view once, without clipping, faces or
// triangles. The figures are both times and their ratio (the refresh of such a project has a
// budget of 150 ms).
#include "render/software/scene_scan.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/references.h"
#include "core/view/view3d.h"
#include "render/data/renderer_lines.h"
#include "render/data/scan_helpers.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"
#include "tests/support/bare_project.h"

namespace quorix {
namespace {

constexpr int kGroups = 1000;
constexpr int kPartsPerGroup = 10;

struct TScene {
  scene_test::TBareProject* project = make<scene_test::TBareProject>();
  TViewInfo view;

  TScene() {
    RegisterShapeClasses();
    RegisterFlatShapeClass();
    WallHidingDistance = 0;
    for (int g = 0; g < kGroups; ++g) {
      auto* group = make<TGroup>();
      group->setOwner(project);
      group->setParent(project);
      for (int p = 0; p < kPartsPerGroup; ++p) {
        const double x = (g % 40) * 10000.0, z = (g / 40) * 10000.0, y = p * 1000.0;
        auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, y, z, TFace::Bottom));
        board->setOwner(project);
        board->setParent(group);
      }
    }
    view.setBox(project->getBox());
    view.setSize({1280, 1024});
    view.setOrientation(voAxonometry);
    view.update();
  }
  ~TScene() {
    project->free();
    WallHidingDistance = 0.5;
  }
};

double ReadGeometry(TEntity* entity, const TViewInfo& view) {
  double sum = 0;
  for (TEntity* child : entity->getEnumerator()) {
    if (auto* board = dynamic_cast<TDiagonalBase*>(child)) {
      TPartGeometry g;
      const std::int32_t n = board->getGeometry(board->LOD, 0.0001, g, board->getMatrix(), false);
      for (std::int32_t i = 0; i < n; ++i) {
        sum += TransformVector(view.obsViewMtx, g.TopVertices[static_cast<std::size_t>(i)]).x;
        sum += TransformVector(view.obsViewMtx, g.BottomVertices[static_cast<std::size_t>(i)]).x;
      }
    }
    sum += ReadGeometry(child, view);
  }
  return sum;
}

void BM_SceneScan10000Boards(benchmark::State& state) {
  TScene scene;
  TTriangleList triangles;
  TPolyline lines({}, 0, false);
  TOwnerOrdinals ordinals;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    triangles.clear();
    lines.clear();
    ordinals.clear();
    TScanContext context;
    context.triangles = &triangles;
    context.view = &scene.view;
    context.otherLines = context.selectedLines = &lines;
    context.ordinals = &ordinals;
    timer.startFigure();
    ScanEntity(*scene.project, context);
    timer.startReference();
    benchmark::DoNotOptimize(ReadGeometry(scene.project, scene.view));
    timer.stop(state);
    if (triangles.getCount() < kGroups * kPartsPerGroup * 4) state.SkipWithError("boards missing");
  }
  timer.report(state, "scan_ms", "read_ms");
  state.counters["triangles"] = triangles.getCount();
}
BENCHMARK(BM_SceneScan10000Boards)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
