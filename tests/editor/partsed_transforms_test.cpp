#include "editor/partsed_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/config/format_settings.h"
#include "core/view/cur3d.h"
#include "editor_fixture.h"
#include "recording_renderer.h"
#include "render/software/software_renderers.h"

namespace quorix::editor_test {
namespace {

class TTransformsTest : public TRecordedEditorTest {
 protected:
  TTransformsTest() {
    InstallSelectionMoves();
    cursor().axis = yAxis;
  }
  ~TTransformsTest() override {
    SetSelectionMoves({});
    SnapGridSteps = {0.1, 0.1, 0.1};
  }

  // A selected board whose box starts at the offsets (model units) from the working box's minimum.
  TFlatShape* selectedBoard(double x, double y, double z, double sx, double sy, double sz) {
    TFlatShape* board = addBoard({working.xMin + x, working.yMin + y, working.zMin + z, working.xMin + x + sx,
                                  working.yMin + y + sy, working.zMin + z + sz});
    container()->select(board, false);
    return board;
  }

  // The pointer at (1, 1) lies at the offset from the cursor's reference.
  void pointerMovesBy(double dx, double dy, double dz) {
    const TVector_4 reference = cursor().get_reference();
    renderer().pointToScene = [=](const TPoint&) {
      return MakeVector(reference.x + dx, reference.y + dy, reference.z + dz);
    };
  }

  void referenceAt(double x, double y, double z) {
    cursor().set_location(MakeVector(working.xMin + x, working.yMin + y, working.zMin + z));
    cursor().set_reference(cursor().get_location());
  }
};

TEST_F(TTransformsTest, MovesAndResizesLandOnTheGridAndKeepTheCursorAxis) {
  ASSERT_EQ(editor->getRenderer(), factory.last.get());
  editor->setSnapToGrid(true);
  SnapGridSteps = {0.01, 0.01, 0.01};
  TFlatShape* board = selectedBoard(10000, 1000, 10000, 10000, 200, 5000);
  referenceAt(15000, 0, 15000);
  // The minimum x would reach 1.234 m: it lands at 1.23 m, rounding down. The pointer's y is off
  // the cursor's plane and changes nothing.
  pointerMovesBy(12340 - 10000, 5000, 0);
  const float3 moved = move_selected(*editor, 1, 1, false, false, false);
  EXPECT_DOUBLE_EQ(moved.x, 2300);
  EXPECT_EQ(moved.y, 0);
  EXPECT_DOUBLE_EQ(board->getBox().xMin - working.xMin, 12300);
  EXPECT_DOUBLE_EQ(board->getBox().yMin - working.yMin, 1000);
  EXPECT_DOUBLE_EQ(board->getBox().zMin - working.zMin, 10000);
  // The next step is measured from where this one ended.
  EXPECT_EQ(cursor().get_reference(), cursor().get_location());
  EXPECT_DOUBLE_EQ(cursor().get_center().x, working.xMin + 12300 + 5000);

  // The maximum face would reach 1.236 m: it lands on the nearest step, the minimum stays.
  cursor().set_modifiers({1, 0, 0});
  const double xMax = board->getBox().xMax - working.xMin;
  pointerMovesBy(12360 - xMax, 0, 0);
  scale_selected(*editor, 1, 1, false, false, false, 1.0);
  EXPECT_DOUBLE_EQ(board->getBox().xMax - working.xMin, 12400);
  EXPECT_DOUBLE_EQ(board->getBox().xMin - working.xMin, 12300);
}

TEST_F(TTransformsTest, WithoutTheGridMovesLandOnTheInputResolution) {
  editor->setSnapToGrid(false);
  const double resolution = double(InputFormatSettings->roundValue(false)) * 10000;
  ASSERT_DOUBLE_EQ(resolution, 10) << "the default input format shows whole millimetres";
  EXPECT_DOUBLE_EQ(GridStep(*editor, xAxis, false), resolution);
  // A board half a millimetre off the grid comes onto it.
  TFlatShape* board = selectedBoard(10005, 0, 10005, 1000, 200, 1000);
  referenceAt(10000, 0, 10000);
  pointerMovesBy(1240, 0, -1230);
  move_selected(*editor, 1, 1, false, false, false);
  EXPECT_DOUBLE_EQ(board->getBox().xMin - working.xMin, 11240);
  EXPECT_DOUBLE_EQ(board->getBox().zMin - working.zMin, 8770);
  // Element snapping switches the grid off even when the editor snaps to it.
  editor->setSnapToGrid(true);
  EXPECT_DOUBLE_EQ(GridStep(*editor, xAxis, true), resolution);
  EXPECT_DOUBLE_EQ(GridStep(*editor, xAxis, false), 1000);
}

TEST_F(TTransformsTest, ANonFiniteGridStepLeavesSelectionAndCursor) {
  editor->setSnapToGrid(true);
  SnapGridSteps = {INFINITY, 0.1, 0.1};
  TFlatShape* board = selectedBoard(10000, 0, 10000, 1000, 200, 1000);
  const TBox before = board->getBox();
  referenceAt(10000, 0, 10000);
  const TVector_4 location = cursor().get_location();
  pointerMovesBy(5000, 0, 0);
  const float3 moved = move_selected(*editor, 1, 1, false, false, false);
  EXPECT_EQ(moved, float3{});
  EXPECT_EQ(board->getBox(), before);
  EXPECT_EQ(cursor().get_location(), location);
  EXPECT_EQ(cursor().get_reference(), location);
}

TEST_F(TTransformsTest, TurnsFollowThePointerAboutTheCentreAndAZeroDirectionTurnsNothing) {
  TFlatShape* board = selectedBoard(10000, 0, 10000, 2000, 200, 100);
  const TBox box = board->getBox();
  const TVector_4 centre = BoxCenter(box);
  cursor().set_center(VectorToFloat3(centre));
  // The pointer on the centre: no direction, no turn, nothing undefined.
  cursor().set_location(centre);
  cursor().set_reference(cursor().get_location());
  pointerMovesBy(0, 0, 0);
  rotate_selected(*editor, 1, 1, false);
  EXPECT_EQ(board->getBox(), box);
  // A quarter of a circle about y swaps the extents along x and z.
  cursor().set_location(MakeVector(centre.x + 3000, centre.y, centre.z));
  cursor().set_reference(cursor().get_location());
  renderer().pointToScene = [&](const TPoint&) { return MakeVector(centre.x, centre.y, centre.z + 3000); };
  rotate_selected(*editor, 1, 1, false);
  const TBox turned = board->getBox();
  EXPECT_NEAR(turned.xMax - turned.xMin, 100, 1e-6);
  EXPECT_NEAR(turned.zMax - turned.zMin, 2000, 1e-6);
  EXPECT_NEAR(std::abs(board->getRotation().y), std::numbers::pi / 2, 1e-9);
}

TEST_F(TTransformsTest, TheEditorsCommandsMoveAndTurnWithOneUndoStep) {
  TFlatShape* board = selectedBoard(10000, 0, 10000, 2000, 200, 100);
  IUndoBuffer* buffer = container()->getUndoBuffer();
  editor->saveUndo();
  float3 delta{500, 0, 0};
  editor->move_selects(delta, false, true, false);
  EXPECT_DOUBLE_EQ(delta.x, 500);
  EXPECT_DOUBLE_EQ(board->getBox().xMin - working.xMin, 10500);
  editor->rotate_selects(float3{0, std::numbers::pi / 2, 0});
  EXPECT_NEAR(board->getBox().xMax - board->getBox().xMin, 100, 1e-6);
  // An undo makes the entities anew.
  editor->undo();
  const TBox turnedBack = container()->getChild(0)->getBox();
  EXPECT_NEAR(turnedBack.xMax - turnedBack.xMin, 2000, 1e-6);
  EXPECT_DOUBLE_EQ(turnedBack.xMin - working.xMin, 10500) << "each command is its own step";
  ASSERT_TRUE(buffer->canUndo());
  editor->undo();
  EXPECT_DOUBLE_EQ(container()->getChild(0)->getBox().xMin - working.xMin, 10000);
}

}  // namespace
}  // namespace quorix::editor_test
