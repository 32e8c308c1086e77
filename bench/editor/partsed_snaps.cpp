// The snap finder on 10,000 targets, beside its reference measured in the same run:
//   AltSnapQuery (a move's element snap, every target visible)  against  a bare walk of the
//   targets' dimension boxes through their plug-in view
// Run: nice -n 10 bench_editor_partsed_snaps
#include "editor/partsed_snaps.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "scene/container/figures_container.h"
#include "scene/entities/pimp_structure_entity.h"
#include "tests/support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::TBlock;

constexpr int kTargets = 10000;
constexpr double kPitch = 6000;
constexpr double kSize = 5000;

// A grid of blocks drawn in the last frame, the first one selected.
struct TScene {
  TContainer* container;

  TScene() {
    container = make<TContainer>(false);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(kTargets))));
    container->setWorkingBox(TBox{0, 0, 0, side * kPitch, 30000, side * kPitch});
    for (int i = 0; i < kTargets; ++i) {
      const double x = (i % side) * kPitch, z = (i / side) * kPitch;
      TBlock* block = make<TBlock>(TBox{x, 0, z, x + kSize, 8000, z + kSize});
      block->setOwner(container);
      block->setParent(container);
      block->flags.include(entityVisible);
    }
    container->select(container->getChild(0), false);
  }
  ~TScene() { container->free(); }
};

void BM_Reference_WalkDimensionBoxes(benchmark::State& state) {
  TScene scene;
  INProject* project = scene.container->getNProject();
  for (auto _ : state) {
    double sum = 0;
    const IPtr<IIterator<INEntity>> walk = project->getEnumerator();
    while (walk->moveNext()) sum += walk->getCurrent()->getDimensionBox().xMin;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Reference_WalkDimensionBoxes)->Unit(benchmark::kMillisecond);

void BM_AltSnapQuery(benchmark::State& state) {
  TScene scene;
  INProject* project = scene.container->getNProject();
  const IPtr<CMoveSnaps> snaps = make<CMoveSnaps>();
  // Toward the neighbour 0.1 m away, within a radius of 0.15 m.
  const float3 delta{0.08, 0, 0};
  for (auto _ : state) {
    const float3 result = snaps->snapDelta(project, delta, {1, 0, 1}, 0.15);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_AltSnapQuery)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
