// The selection commands on a project of 10,000 top-level blocks laid out on a floor: one move step
// of 200 selected blocks with collisions, the room and an installed snap hook, selecting everything with the
// collision flags and the valid commands, and deleting 5,000 selected blocks. The reference is one walk over
// every top-level entity's box, the least any of these can do. Resizing an element of 500 boards
// around their fixed zones has its own reference: fitting each board to a box once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "scene/container/figures_container.h"
#include "scene/entities/figures_hooks.h"
#include "scene/parts/parts_flat.h"
#include "tests/support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::TBlock;

constexpr int kEntities = 10000;
constexpr double kPitch = 6000;
constexpr double kSize = 5000;

struct TScene {
  TContainer* container;

  explicit TScene(int count = kEntities) {
    container = make<TContainer>(false);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    container->setWorkingBox(TBox{0, 0, 0, side * kPitch, 30000, side * kPitch});
    for (int i = 0; i < count; ++i) {
      const double x = (i % side) * kPitch, z = (i / side) * kPitch;
      TBlock* block = make<TBlock>(TBox{x, 0, z, x + kSize, 8000, z + kSize});
      block->setOwner(container);
      block->setParent(container);
    }
  }
  ~TScene() { container->free(); }
};

void BM_Reference_WalkBoxes(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) {
    TBox all{};
    for (std::int32_t i = 0; i < scene.container->getChildCount(); ++i)
      UnionBox(all, scene.container->getChild(i)->getBox());
    benchmark::DoNotOptimize(all);
  }
}
BENCHMARK(BM_Reference_WalkBoxes)->Unit(benchmark::kMillisecond);

// There and back again, so that every step starts from the same floor.
// A snap hook that finds nothing to snap to: the move pays for asking it, as with a plug-in installed.
class TNoSnaps final : public Implements<TSafeInterfacedObject, ISnapHook, IElementSnapHook> {
 public:
  IPtr<IIterator<TSnapPlaneView>> getSnapPlanes() override {
    return make<CArrayIterator<TSnapPlaneView>>(std::make_shared<std::vector<TSnapPlaneView>>());
  }
  float3 getModifiers() override { return {1, 1, 1}; }
  void collectSnaps(INProject*) override {}
  float3 snapDelta(INProject*, const float3& vector, const float3&, double) override { return vector; }
};

void BM_MoveStep200(benchmark::State& state) {
  TScene scene;
  const IPtr<ISnapHook> snaps = make<TNoSnaps>();
  TSnapHook::assign_hook(nullptr, snaps.get());
  const int side = static_cast<int>(std::ceil(std::sqrt(double(kEntities))));
  const int first = (side / 2) * side + side / 2 - 7;
  for (int k = 0; k < 200; ++k)
    scene.container->select(scene.container->getChild(first + (k / 14) * side + k % 14), true);
  double direction = 1;
  for (auto _ : state) {
    float3 delta{direction * 400, 0, direction * 400};
    scene.container->moveSelectsBy(delta, true, true, true, float3{1, 1, 1}, 0);
    direction = -direction;
  }
  TSnapHook::assign_hook(nullptr, nullptr);
}
BENCHMARK(BM_MoveStep200)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndValidCommands(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) {
    scene.container->selectAll();
    benchmark::DoNotOptimize(scene.container->getValidCommands());
  }
}
BENCHMARK(BM_SelectAllAndValidCommands)->Unit(benchmark::kMillisecond);

void BM_Delete5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<TScene>();
    TContainer* c = scene->container;
    c->getSelection()->beginUpdate();
    for (std::int32_t i = 0; i < kEntities; i += 2) c->selectEntity(c->getChild(i));
    c->getSelection()->endUpdate(true);
    state.ResumeTiming();
    c->deleteSelects();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delete5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// An element above the floor: 250 dividers, fixed across their thickness along x, with a shelf
// after each one that stretches along x.
constexpr int kBoards = 500;
constexpr double kBay = 400;
constexpr double kThick = 160;

TGroup* AddElement(TContainer* container, std::vector<TPart*>& boards) {
  TGroup* element = make<TGroup>();
  container->add(element);
  for (int i = 0; i < kBoards / 2; ++i) {
    const double x = i * kBay;
    const TBox divider{x, 10000, 0, x + kThick, 20000, 5000};
    const TBox shelf{x + kThick, 14000, 0, x + kBay, 14000 + kThick, 5000};
    for (auto [box, face] : {std::pair{divider, TFace::Left}, std::pair{shelf, TFace::Bottom}}) {
      TPart* board = TFlatShape::classInfo.createAt(box.xMin, box.yMin, box.zMin, face);
      board->setOwner(container);
      board->setParent(element);
      board->fitToBox(box);
      boards.push_back(board);
    }
  }
  return element;
}

void BM_Reference_Fit500(benchmark::State& state) {
  TScene scene;
  std::vector<TPart*> boards;
  AddElement(scene.container, boards);
  double direction = 1;
  for (auto _ : state) {
    for (TPart* board : boards) {
      TBox box = board->getBox();
      box.xMax += direction;
      board->fitToBox(box);
    }
    direction = -direction;
  }
}
BENCHMARK(BM_Reference_Fit500)->Unit(benchmark::kMillisecond);

// There and back again, as the move step.
void BM_ScaleStep500Parts(benchmark::State& state) {
  TScene scene;
  std::vector<TPart*> boards;
  scene.container->selectEntity(AddElement(scene.container, boards));
  double direction = 1;
  for (auto _ : state) {
    float3 delta{direction * 300, 0, 0};
    scene.container->scaleSelectsBy(delta, true, true, false, float3{1, 1, 1}, 0);
    direction = -direction;
  }
}
BENCHMARK(BM_ScaleStep500Parts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
