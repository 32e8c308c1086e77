// Resizing the selection and groups of real boards around their fixed zones.
#include <gtest/gtest.h>

#include <vector>

#include "scene/container/figures_container.h"
#include "scene/parts/parts_flat.h"
#include "tests/support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::Box;

// A carcass of boards 1000 wide: two sides 160 thick, fixed across their thickness along x, and a
// shelf between them that stretches along x.
class ScaleWithParts : public ::testing::Test {
 protected:
  // The container is made once per test with the fixture, so a test that builds the carcass more
  // than once has to free the earlier one itself.
  ~ScaleWithParts() override { container->free(); }

  // Creates the shape at the minimum corner of the box, then gives it its owner and its parent,
  // and last fits it to the whole box. The parent may be a group or the container itself.
  TFlatShape* board(const TBox& box, TFace face, TGroup* parent) {
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(box.xMin, box.yMin, box.zMin, face));
    part->setOwner(container);
    part->setParent(parent);
    part->fitToBox(box);
    return part;
  }
  void buildCarcass() {
    carcass = make<TGroup>();
    container->add(carcass);
    left = board(Box(0, 0, 0, 160, 1000, 600), TFace::Left, carcass);
    shelf = board(Box(160, 500, 0, 840, 660, 600), TFace::Bottom, carcass);
    right = board(Box(840, 0, 0, 1000, 1000, 600), TFace::Right, carcass);
  }
  static void ExpectX(TEntity* part, double lo, double hi) {
    EXPECT_NEAR(part->getBox().xMin, lo, 1e-6);
    EXPECT_NEAR(part->getBox().xMax, hi, 1e-6);
  }

  TContainer* container = make<TContainer>(false);
  TGroup* carcass = nullptr;
  TFlatShape* left = nullptr;
  TFlatShape* shelf = nullptr;
  TFlatShape* right = nullptr;
};

TEST_F(ScaleWithParts, TheSelectionStretchesBetweenItsFixedZones) {
  struct TCase {
    double delta, modifier;
    double leftLo, shelfHi, rightLo, applied;
  };
  // The side that moves is the modifier's; the sides keep their thickness, the shelf takes the change.
  for (const TCase& t : {TCase{300, 1, 0, 1140, 1140, 300}, TCase{-300, -1, -300, 840, 840, -300},
                         TCase{-200, 1, 0, 640, 640, -200}}) {
    SCOPED_TRACE(t.delta * t.modifier);
    buildCarcass();
    container->selectEntity(carcass);
    float3 delta{t.delta, 0, 0};
    // The delta goes in by reference and comes back as the change really applied. Delta and
    // modifier together give the growth: -300 with -1 moves the left side to -300 and widens the
    // shelf from 680 to 980, as 300 with 1 does to the right.
    container->scaleSelectsBy(delta, false, false, false, float3{t.modifier, 1, 1}, 0);
    EXPECT_DOUBLE_EQ(delta.x, t.applied);
    ExpectX(left, t.leftLo, t.leftLo + 160);
    ExpectX(shelf, t.leftLo + 160, t.shelfHi);
    ExpectX(right, t.rightLo, t.rightLo + 160);
    EXPECT_NEAR(shelf->getBox().yMax - shelf->getBox().yMin, 160, 1e-6) << "other axes stay";
    // Without this the next case would build a second carcass over the stretched one.
    carcass->free();
  }
}

TEST_F(ScaleWithParts, TheRoomLimitsTheGrowthAndEntitiesWithoutHandlesStayOut) {
  buildCarcass();
  // The carcass ends at 1000, so this room leaves 100 of the 300 asked for.
  container->setWorkingBox(Box(0, 0, 0, 1100, 30000, 30000));
  TFlatShape* loose = board(Box(0, 2000, 0, 160, 3000, 600), TFace::Left, container);
  loose->getProperties()->setValue(".entity.nohandles", "1");
  container->selectEntity(carcass);
  container->selectEntity(loose);
  float3 delta{300, 0, 0};
  container->scaleSelectsBy(delta, false, true, false, float3{1, 1, 1}, 0);
  EXPECT_DOUBLE_EQ(delta.x, 100) << "up to the room's wall";
  ExpectX(right, 940, 1100);
  // It was selected too, yet it neither moves nor stretches, and it does not hold back the others.
  ExpectX(loose, 0, 160);
}

TEST_F(ScaleWithParts, AGroupResizesFromItsMinimumCorner) {
  buildCarcass();
  const TGUID revision = container->getRevision();
  // The box grows from 1000 to 1300 with its minimum at 0, and the shelf takes all 300.
  container->scaleGroupBy(carcass, 300, 0, 0);
  ExpectX(left, 0, 160);
  ExpectX(shelf, 160, 1140);
  ExpectX(right, 1140, 1300);
  EXPECT_NE(container->getRevision(), revision);

  // Nothing to change is no change.
  const TGUID unchanged = container->getRevision();
  container->scaleGroupBy(carcass, 0, 0, 0);
  EXPECT_EQ(container->getRevision(), unchanged);
  EXPECT_FALSE(container->getNeedsUpdate());
}

}  // namespace
}  // namespace quorix
