// The collision work of one move step of the editor: 200 selected entities among 50,000 top-level
// ones (four in five plain parts, one in five groups of three parts) laid out on a floor. A step
// limits the move along each axis by every selected entity's move test, moves the selection and
// renews the collision flags (every selected entity against every top-level one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "scene/entities/collision_index.h"
#include "scene/entities/figures.h"
#include "tests/support/bare_project.h"

namespace quorix {
namespace {

class TPart final : public Streamable<TPart, TEntity, "TBenchPart"> {
 public:
  explicit TPart(const TBox& box = {}) : _box(box) {}
  TBox getTransformedBox(const TMatrix_4x4&) override { return _box; }
  TBox getBox() override { return _box; }
  void moveBy(double dx, double dy, double dz) override {
    OffsetBox(_box, dx, dy, dz);
    TEntity::moveBy(dx, dy, dz);
  }
  TBox getUnrotatedBox(double, double, double, double, double, double) override { return _box; }

 private:
  TBox _box;
};

using TProject = scene_test::TBareProject;

constexpr int kEntities = 50000;
constexpr int kSelected = 200;
constexpr double kPitch = 6000;  // model units between the places of the floor grid
constexpr double kSize = 5000;

struct TScene {
  TProject* project = make<TProject>();
  std::vector<TEntity*> selection;

  TScene() {
    const int side = static_cast<int>(std::ceil(std::sqrt(double(kEntities))));
    for (int i = 0; i < kEntities; ++i) {
      const double x = (i % side) * kPitch, z = (i / side) * kPitch;
      TEntity* entity = nullptr;
      if (i % 5 == 4) {
        auto* group = make<TGroup>();
        for (int k = 0; k < 3; ++k) {
          auto* part = make<TPart>(TBox{x, k * 3000.0, z, x + kSize, k * 3000.0 + 2800, z + kSize});
          part->setParent(group);
        }
        entity = group;
      } else {
        entity = make<TPart>(TBox{x, 0, z, x + kSize, 8000, z + kSize});
      }
      entity->setOwner(project);
      entity->setParent(project);
    }
    // A block of neighbours in the middle of the floor is selected, as a dragged element set is.
    const int first = (side / 2) * side + side / 2 - 7;
    for (int row = 0; static_cast<int>(selection.size()) < kSelected; ++row) {
      for (int column = 0; column < 14 && static_cast<int>(selection.size()) < kSelected; ++column) {
        TEntity* entity = project->getChild(first + row * side + column);
        entity->setSelected(true);
        selection.push_back(entity);
      }
    }
  }
  ~TScene() { project->free(); }

  // The move limits of step 2: along each axis, every selected entity may shorten the move.
  double limitMove(double dx, double dy, double dz) {
    double delta[3] = {dx, dy, dz};
    for (TAxis axis : {xAxis, yAxis, zAxis}) {
      if (delta[axis] == 0) continue;
      for (TEntity* entity : selection) CanMoveAlongAxis(entity, delta[axis], axis);
    }
    return delta[0] + delta[1] + delta[2];
  }

  void move(double dx, double dy, double dz) {
    for (TEntity* entity : selection) entity->moveBy(dx, dy, dz);
  }

  // The collision flags: every selected entity against every top-level one.
  int updateCollisionFlags() {
    for (std::int32_t i = 0; i < project->getChildCount(); ++i)
      project->getChild(i)->flags.exclude(entityCollides);
    int colliding = 0;
    for (TEntity* selected : selection) {
      project->forEachChildNear(selected->getBox(), [&](TEntity* other) {
        if (other->getUnselectable() || other->getUncollidable()) return;
        if (selected->collidesWith(other) && !other->flags.contains(entityCollides)) {
          other->flags.include(entityCollides);
          ++colliding;
        }
      });
    }
    return colliding;
  }
};

void BM_MoveLimits(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) {
    const TCollisionScope scope(*scene.project);
    benchmark::DoNotOptimize(scene.limitMove(4000, 300, -2500));
  }
}
BENCHMARK(BM_MoveLimits)->Unit(benchmark::kMillisecond);

void BM_CollisionFlags(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) {
    const TCollisionScope scope(*scene.project);
    benchmark::DoNotOptimize(scene.updateCollisionFlags());
  }
}
BENCHMARK(BM_CollisionFlags)->Unit(benchmark::kMillisecond);

// The whole step, there and back again so that every iteration starts from the same floor.
void BM_MoveStep(benchmark::State& state) {
  TScene scene;
  double direction = 1;
  for (auto _ : state) {
    double d = 0;
    {
      const TCollisionScope scope(*scene.project);
      d = direction * 400;
      scene.limitMove(d, 0, d);
    }
    scene.move(d, 0, d);
    {
      const TCollisionScope scope(*scene.project);
      benchmark::DoNotOptimize(scene.updateCollisionFlags());
    }
    direction = -direction;
  }
}
BENCHMARK(BM_MoveStep)->Unit(benchmark::kMillisecond);

// For comparison: the same step with the index taken again from every box in each scope.
void BM_MoveStepRebuilding(benchmark::State& state) {
  TScene scene;
  double direction = 1;
  for (auto _ : state) {
    double d = 0;
    {
      scene.project->changed(false, false);  // a change of the owner's own: every box is taken
      const TCollisionScope scope(*scene.project);
      d = direction * 400;
      scene.limitMove(d, 0, d);
    }
    scene.move(d, 0, d);
    {
      scene.project->changed(false, false);
      const TCollisionScope scope(*scene.project);
      benchmark::DoNotOptimize(scene.updateCollisionFlags());
    }
    direction = -direction;
  }
}
BENCHMARK(BM_MoveStepRebuilding)->Unit(benchmark::kMillisecond);

// For comparison: the move limits walking every top-level entity for every selected one.
void BM_MoveLimitsWithoutScope(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.limitMove(4000, 300, -2500));
}
BENCHMARK(BM_MoveLimitsWithoutScope)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
