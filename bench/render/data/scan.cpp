// The scene scan of a frame over a furnished room: cabinets of 80 boards (12 outline points, 4 of
// them arcs) and 20 meshed parts, the meshed parts sharing 20 meshes, all in view; 10, 100 and 500
// cabinets (1,000, 10,000 and 50,000 parts).
//  - A scan with every level cached, as after a view change (target under 5 ms at 10,000 parts);
//    the reference walks the same tree doing only the corner transforms and the view-volume test
//    of every entity.
//  - The frame's scan after the view moved (panned in the axonometry, turned in a perspective),
//    through the kept lists, against the same reference.
//  - The scan of a frame in which nothing changed, through the kept lists (target under 0.5 ms at
//    10,000 parts), against the same reference.
//  - The first build of boards (target at least 5,000 boards/s), each with an outline of its
//    own; the reference makes only the boards' rings, where every build starts.
//  - The cached scan inside a micro-thread whose budget is never used up, with its yield and
//    with none (target within 5 %).
// Each reports its own time, the reference's and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "bench/support/references.h"
#include "core/geometry/clip3d.h"
#include "core/geometry/dumb3d.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_kept.h"
#include "scene/container/figures_container.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"
#include "scene/shapes/splines.h"

namespace quorix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCabinets = 100;  // the first build's and the micro-thread's project
constexpr int kBoardsPerCabinet = 80;
constexpr int kMeshedPerCabinet = 20;
constexpr int kMeshes = 20;
constexpr int kBuiltBoards = 2000;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void Register() {
  static const bool done = [] {
    RegisterShapeClasses();
    RegisterFlatShapeClass();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    RegisterPropertySetFactory();
    LoadBuiltinTexturesFromResources();
    WallHidingDistance = 0;
    return true;
  }();
  (void)done;
}

// A rounded rectangle: four corner arcs and a point in the middle of every side, 12 points. The
// width makes the outline the board's own.
void RoundedOutline(IShapeData& outline, double width) {
  const double h = 300;
  const double r = 40;
  const double w = width;
  const std::array<std::array<double, 2>, 12> points{{{0, r},
                                                      {0, h / 2},
                                                      {0, h - r},
                                                      {r, h},
                                                      {w / 2, h},
                                                      {w - r, h},
                                                      {w, h - r},
                                                      {w, h / 2},
                                                      {w, r},
                                                      {w - r, 0},
                                                      {w / 2, 0},
                                                      {r, 0}}};
  outline.clear();
  for (std::size_t i = 0; i < points.size(); ++i) {
    TShapePoint p;
    p.X = points[i][0];
    p.Y = points[i][1];
    if (i % 3 == 2) {
      p.spType = ptArc;
      p.spArcConvex = true;
      p.spArcAngle() = std::numbers::pi / 2;
    }
    outline.add(p);
  }
}

TFlatShape* Board(TContainer& project, TGroup& parent, const TVector_4& at, double width) {
  auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(at.x, at.y, at.z, TFace::Front));
  board->setOwner(&project);
  board->setParent(&parent);
  RoundedOutline(*query<IShapeData>(board->getInternalShape()), width);
  board->invalidateBox();
  return board;
}

// A wavy sheet of 8 x 8 vertices, 98 triangles; the kind changes the waves.
void Sheet(IProgressiveMesh& mesh, int kind) {
  mesh.clear();
  constexpr int n = 8;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x) / (n - 1);
      const float fy = static_cast<float>(y) / (n - 1);
      const float z = 0.05f * std::sin(fx * static_cast<float>(kind + 1) * 3.0f);
      mesh.addVertex(MakeMeshVertex({fx * 0.4f, fy * 0.4f, z}, {0, 0, 1}, {fx, fy}));
    }
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      const std::int32_t a = y * n + x;
      mesh.addTriangle(MakeMeshTriangle(~a, a + 1, a + n + 1));
      mesh.addTriangle(MakeMeshTriangle(~a, a + n + 1, a + n));
    }
  mesh.addWindow(MakeMeshWindow({0, n * n - 1}, {0, 2 * (n - 1) * (n - 1) - 1}, {0, -1}, 1));
}

struct TRoomScene {
  TContainer* project = make<TContainer>(false);
  TViewInfo view;
  TDisplayLists lists;
  std::vector<TFlatShape*> boards;

  // With boards only, each of the given number with an outline of its own; else the cabinets.
  explicit TRoomScene(int builtBoards = 0, int cabinets = kCabinets) {
    Register();
    create_display_lists(lists);
    const TBox room{0, 0, 0, 100000, 30000, std::max(100000.0, 10000.0 + ((cabinets + 9) / 10) * 9000.0)};
    project->setWorkingBox(room);
    if (builtBoards > 0) {
      TGroup* group = cabinet();
      for (int i = 0; i < builtBoards; ++i)
        boards.push_back(Board(*project, *group, place(0, i % kBoardsPerCabinet), 400 + i * 0.01));
    } else {
      std::vector<IPtr<IProgressiveMesh>> meshes;
      for (int c = 0; c < cabinets; ++c) {
        TGroup* group = cabinet();
        for (int i = 0; i < kBoardsPerCabinet; ++i)
          boards.push_back(Board(*project, *group, place(c, i), 400 + (c * kBoardsPerCabinet + i) * 0.01));
        for (int m = 0; m < kMeshedPerCabinet; ++m) {
          auto* part = static_cast<TMeshedShape*>(TMeshedShape::classInfo.create());
          part->setOwner(project);
          part->setParent(group);
          const std::size_t kind = static_cast<std::size_t>((c * kMeshedPerCabinet + m) % kMeshes);
          if (meshes.size() <= kind) {
            Sheet(*part->getMesh(), static_cast<int>(kind));
            meshes.push_back(part->getMesh());
          } else {
            part->setMeshIndex(0);
            part->getMeshes().clear();
            part->getMeshes().setItem(0, meshes[kind]);
          }
          TMatrix_4x4 matrix;
          MakeIdentityMatrix(matrix);
          ScaleMatrix(matrix, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit);
          const TVector_4 at = place(c, m);
          TranslateMatrix(matrix, at.x, at.y + 8000, at.z);
          part->setMatrix(matrix);
          part->invalidateBox();
        }
      }
    }
    view.setBox(room);
    view.setSize({1280, 1024});
    view.setOrientation(voAxonometry);
    view.update();
  }
  ~TRoomScene() {
    release_display_lists(lists);
    project->free();
  }

  TGroup* cabinet() {
    auto* group = make<TGroup>();
    project->add(group);
    return group;
  }
  // Cabinets stand on a 10 x 10 grid, their boards a centimetre apart.
  static TVector_4 place(int cabinet, int i) {
    return MakeVector(5000 + (cabinet % 10) * 9000, 1000 + i * 100, 5000 + (cabinet / 10) * 9000);
  }

  void scan(IYield* yield = nullptr) {
    TScanGeometryOptions options;
    options.yieldSource = yield;
    ScanContainerGeometry(lists, *project, view, options);
  }
  // Through the kept lists, as a frame scans; true when it scanned.
  bool scanKept() { return kept.scan(lists, *project, view, TScanGeometryOptions{}); }

  TKeptScan kept;
};

// The reference walk: what the scan does for every entity before it looks at the entity itself.
std::int32_t BareWalk(TEntity& e, const TViewInfo& view, bool inside) {
  std::int32_t visible = 0;
  if (!inside) {
    std::array<TVector_4, 8> corners = GetBoxCorners(e.getBox(), 0.0001);
    for (TVector_4& c : corners) c = TransformVector(view.viewMtx, TransformVector(view.observerMtx, c));
    bool allInside = false;
    if (!IsBoxVisible(corners, allInside)) return 0;
    inside = allInside;
  }
  ++visible;
  if (auto* group = dynamic_cast<TGroup*>(&e))
    for (std::int32_t i = 0; i < group->getChildCount(); ++i)
      visible += BareWalk(*group->getChild(i), view, inside);
  return visible;
}

// The largest project reaches out of the view at its edges; the others lie in it whole.
bool EveryPartFiled(TRoomScene& scene, int cabinets) {
  return scene.lists[dlGeometry]->getCount() == cabinets * (kBoardsPerCabinet + kMeshedPerCabinet);
}

std::int32_t WalkReference(TRoomScene& scene) {
  std::int32_t visible = 0;
  for (std::int32_t i = 0; i < scene.project->getChildCount(); ++i)
    visible += BareWalk(*scene.project->getChild(i), scene.view, false);
  return visible;
}

void BM_CachedScan(benchmark::State& state) {
  const auto cabinets = static_cast<int>(state.range(0));
  TRoomScene scene(0, cabinets);
  scene.scan();  // builds every level
  bench::TRatioTimer timer;
  for (auto _ : state) {
    clear_display_lists(scene.lists);
    timer.startFigure();
    scene.scan();
    timer.startReference();
    benchmark::DoNotOptimize(WalkReference(scene));
    timer.stop(state);
  }
  if (cabinets <= kCabinets && !EveryPartFiled(scene, cabinets))
    state.SkipWithError("not every part was scanned");
  timer.report(state, "ours_ms", "reference_ms");
}
BENCHMARK(BM_CachedScan)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame's scan after the view moved by a few pixels, as in a drag of the view: panned in the
// axonometry, turned in a perspective.
void ViewChangedScan(benchmark::State& state, bool perspective) {
  const auto cabinets = static_cast<int>(state.range(0));
  TRoomScene scene(0, cabinets);
  if (perspective) {
    scene.view.setOrientation(voCustom);
    scene.view.update();
  }
  scene.scanKept();
  bench::TRatioTimer timer;
  std::int32_t step = 2;
  bool scanned = true;
  for (auto _ : state) {
    if (perspective) {
      scene.view.observer->set_angle_y(scene.view.observer->get_angle_y() + step * 0.25);
    } else {
      scene.view.rotateWorld({step, 0});
    }
    scene.view.update();
    step = -step;
    timer.startFigure();
    scanned = scene.scanKept() && scanned;
    timer.startReference();
    benchmark::DoNotOptimize(WalkReference(scene));
    timer.stop(state);
  }
  if (!scanned) state.SkipWithError("a moved view kept the lists");
  if (!perspective && cabinets <= kCabinets && !EveryPartFiled(scene, cabinets))
    state.SkipWithError("not every part was scanned");
  timer.report(state, "ours_ms", "reference_ms");
}

void BM_ViewPannedScan(benchmark::State& state) {
  ViewChangedScan(state, false);
}
BENCHMARK(BM_ViewPannedScan)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ViewTurnedScan(benchmark::State& state) {
  ViewChangedScan(state, true);
}
BENCHMARK(BM_ViewTurnedScan)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnchangedFrameScan(benchmark::State& state) {
  const auto cabinets = static_cast<int>(state.range(0));
  TRoomScene scene(0, cabinets);
  scene.scanKept();
  const std::int32_t filed = scene.lists[dlGeometry]->getCount();
  bench::TRatioTimer timer;
  bool scanned = false;
  for (auto _ : state) {
    timer.startFigure();
    scanned = scene.scanKept() || scanned;
    timer.startReference();
    benchmark::DoNotOptimize(WalkReference(scene));
    timer.stop(state);
  }
  if (scanned) state.SkipWithError("a frame without a change scanned again");
  if (scene.lists[dlGeometry]->getCount() != filed) state.SkipWithError("the kept lists lost parts");
  timer.report(state, "ours_ms", "reference_ms");
}
BENCHMARK(BM_UnchangedFrameScan)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(100)  // the reference walk takes far longer than the figure
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FirstBuild(benchmark::State& state) {
  TRoomScene scene(kBuiltBoards);
  TMatrix_4x4 identity;
  MakeIdentityMatrix(identity);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    for (TFlatShape* board : scene.boards) query<IGeometryHolder>(board)->setGeometry(nullptr);
    clear_display_lists(scene.lists);
    timer.startFigure();
    scene.scan();
    timer.startReference();
    std::int32_t points = 0;
    for (TFlatShape* board : scene.boards) {
      const TCurveSubdivision subdivision = CurveSubdivisionForSize(static_cast<float>(board->LOD));
      TPartGeometry rings;
      points += board->getGeometry(subdivision.step, 1, rings, identity, false);
    }
    timer.stop(state);
    benchmark::DoNotOptimize(points);
  }
  if (scene.lists[dlGeometry]->getCount() != kBuiltBoards) state.SkipWithError("not every board was built");
  timer.report(state, "ours_ms", "reference_ms");
  state.counters["ours_boards_per_s"] = kBuiltBoards / state.counters["ours_ms"] * 1000;
  state.counters["reference_boards_per_s"] = kBuiltBoards / state.counters["reference_ms"] * 1000;
}
BENCHMARK(BM_FirstBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

class TWork final : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  explicit TWork(std::function<void(IYield*)> work) : _work(std::move(work)) {}
  void execute(IYield* yield) override { _work(yield); }

 private:
  std::function<void(IYield*)> _work;
};

void BM_NeverSwitchingYield(benchmark::State& state) {
  TRoomScene scene;
  scene.scan();
  double withYield = 0;
  double without = 0;
  bool ran = false;
  bool yieldFirst = true;
  for (auto _ : state) {
    // Both scans run on the micro-thread's fiber, so they differ only in the yields; they take
    // turns at going first, so that neither gains from the other's warm caches.
    const IPtr<IExecutable> work = make<TWork>([&](IYield* yield) {
      double times[2] = {};
      for (int k = 0; k < 2; ++k) {
        const bool yielding = (k == 0) == yieldFirst;
        clear_display_lists(scene.lists);
        const Clock::time_point t0 = Clock::now();
        scene.scan(yielding ? yield : nullptr);
        times[yielding ? 0 : 1] = Seconds(t0, Clock::now());
      }
      withYield += times[0];
      without += times[1];
      state.SetIterationTime(times[0]);
      ran = true;
    });
    ran = false;
    CreateMicroThread(work.get(), "bench scan", 600000, true);
    if (!ran) state.SkipWithError("the scan switched away from its micro-thread");
    yieldFirst = !yieldFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["yield_ms"] = withYield / n * 1000;
  state.counters["none_ms"] = without / n * 1000;
  state.counters["ratio"] = withYield / without;
}
BENCHMARK(BM_NeverSwitchingYield)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
