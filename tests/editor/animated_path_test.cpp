/*
 * Checks the animation length and the automatic worktop, first through its free helper functions
 * and then through the editor. The outline helpers gather points, find the prevailing turn and
 * turn the points into a flat shape. autoWorktops is run on real selections, once with boards and
 * once with a group that has none. Shapes created directly here belong to the test and are
 * released with free.
 */
#include "editor/animated_path.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "core/base/exceptions.h"
#include "scene/shapes/shapes.h"
#include "support/scene_doubles.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

constexpr double Degree = std::numbers::pi / 180;

TEST(AnimationLength, FollowsTheStepsSetting) {
  // Each step is worth 100, except that 0 still gives 50, and a negative setting counts like 5.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 50},  {1, 100}, {2, 200}, {3, 300},
                                                         {4, 400}, {5, 500}, {-1, 500}};
  for (const auto& [steps, length] : cases) EXPECT_EQ(AnimationLength(steps), length) << steps;
}

TEST(WorktopOutline, PointsCloserThanTenOnBothAxesAreOne) {
  std::vector<TVector_4> points;
  worktopOutlinePoint(points, 0, 0);
  worktopOutlinePoint(points, 9, 5);  // closer than 10 on x and on z
  EXPECT_EQ(points.size(), 1u);
  // Being 10 apart on one axis is enough for a new point, even though z is the same as the last
  // one offered. The second number goes to z and the height stays 0.
  worktopOutlinePoint(points, 10, 5);  // 10 apart on x
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].y, 0);
}

// Turns come in as radians and are counted as whole degrees from 0 up, so -90 is counted as 270.
// No turns at all give 0.
TEST(WorktopOutline, TheMostCommonTurnWinsAndTiesGoToTheLowest) {
  EXPECT_EQ(DominantAngle({30 * Degree, 30 * Degree, 30 * Degree, 0}), 30);
  EXPECT_EQ(DominantAngle({90 * Degree, 45 * Degree}), 45);
  EXPECT_EQ(DominantAngle({-90 * Degree}), 270);
  EXPECT_EQ(DominantAngle({}), 0);
}

TEST(WorktopOutline, AnEmptyListRaises) {
  auto* shape = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  EXPECT_THROW(outlineToShape({}, *shape), EZeroDivide);
  shape->free();
}

TEST(WorktopOutline, ConcaveCornersGo) {
  auto* shape = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  // A square with one point inside it.
  outlineToShape({MakeVector(0, 0, 0), MakeVector(2000, 0, 0), MakeVector(2000, 0, 2000),
                  MakeVector(0, 0, 2000), MakeVector(1000, 0, 900)},
                 *shape);
  const IPtr<IShapeData> data = query<IShapeData>(shape->getShape());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->getCount(), 4);
  for (std::int32_t i = 0; i < data->getCount(); ++i) {
    const TShapePoint p = data->getPoint(i);
    EXPECT_TRUE(p.spSelected);
    // The mean x is 1000 whether or not the inner point is counted, so each corner lies 1000 to
    // one side, and 1000 / 20 = 50.
    EXPECT_EQ(std::abs(p.X), 50);  // 1000 from the centroid, a twentieth
  }
  shape->free();
}

class TWorktopTest : public TEditorTest {};

TEST_F(TWorktopTest, TheWorktopTurnsWithMostCabinetsAndLiesOnTop) {
  std::vector<TFlatShape*> boards;
  for (int i = 0; i < 4; ++i) {
    TFlatShape* board = addBoard(TBox{i * 6000.0, 0, 0, i * 6000.0 + 5000, 8000, 180});
    const TBox box = board->getBox();
    // Turns three of the four boards by 30 degrees about their own centres: y = 4000 and z = 90
    // are half the height and half the thickness. Three votes against one make 30 the dominant
    // turn.
    if (i < 3) board->rotate((box.xMin + box.xMax) / 2, 4000, 90, 0, 30 * Degree, 0, true);
    boards.push_back(board);
  }
  for (TFlatShape* board : boards) container()->addToSelection(board);
  // Taken before the call, because autoWorktops leaves the new worktop as the only selected shape.
  const TBox selection = container()->getSelectionBox();
  editor->autoWorktops();
  ASSERT_EQ(container()->getSelection()->getCount(), 1);
  auto* worktop = dynamic_cast<TFlatShape*>(container()->getSelection()->getItem(0));
  ASSERT_NE(worktop, nullptr);
  EXPECT_EQ(container()->getChildCount(), 5);
  EXPECT_NEAR(worktop->getRotation().y, 30 * Degree, 1e-9);
  EXPECT_GE(worktop->getBox().yMin, selection.yMax - 1e-6);
}

TEST_F(TWorktopTest, GroupsWithoutBoardsKeepTheOutlineAsCreated) {
  // The registry is shared by the whole process, so the class is registered only if an earlier
  // test has not done so.
  if (!GetStreamableRegistry().contains(&scene_test::TBlock::classInfo))
    GetStreamableRegistry().registerClass(&scene_test::TBlock::classInfo);
  auto* a = make<scene_test::TBlock>(TBox{0, 0, 0, 1000, 1000, 1000});
  auto* b = make<scene_test::TBlock>(TBox{2000, 0, 0, 3000, 1000, 1000});
  container()->add(a);
  container()->add(b);
  container()->select(a, false);
  container()->addToSelection(b);
  container()->group();
  // A newly created shape supplies the expected point count. With no boards in the group there are
  // no outline points, and the worktop keeps the points it was created with.
  auto* fresh = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  const std::int32_t created = query<IShapeData>(fresh->getShape())->getCount();
  fresh->free();
  editor->autoWorktops();
  auto* worktop = dynamic_cast<TFlatShape*>(container()->getSelection()->getItem(0));
  ASSERT_NE(worktop, nullptr);
  EXPECT_EQ(query<IShapeData>(worktop->getShape())->getCount(), created);
}

}  // namespace
}  // namespace quorix::editor_test
