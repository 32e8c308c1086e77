/*
 * Tests the rotate and move tool windows, first through free functions for angles, distances and
 * colours, then through the windows attached to an editor. The fixture adds boards to the editor's
 * container and selects them; setEditor connects a window, and its click handlers are called
 * directly. Results are read back from the entities' boxes and rotations. The clipboard, an
 * environment variable and the selection moves are shared state that the tests replace.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "editor/windows/move_form.h"
#include "editor/windows/rotate_form.h"
#include "platform/system_clipboard.h"
#include "scene/container/figures_clipboard.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "tests/editor/editor_fixture.h"

namespace quorix {
namespace {

using editor_test::TEditorTest;

// The minimum corner comes first, then the maximum corner, so this board measures 600 by 720 by
// 18.
constexpr TBox kBoard{0, 0, 0, 600, 720, 18};

// The copies go through the element clipboard, whose files live in the run's cache folder.
class ToolWindowsTest : public TEditorTest {
 protected:
  ToolWindowsTest() {
    // An optional keeps a variable that was not set apart from one set to an empty text, so that
    // the destructor can unset it again.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) _savedCache = cache;
    ::setenv("XDG_CACHE_HOME", (temp.path() / "cache").c_str(), 1);
    EntityClipboard = CreateClipboard({}, std::make_shared<platform::TMemoryClipboard>());
  }
  ~ToolWindowsTest() override {
    // The clipboard goes first, while the temporary folder still exists: members are destroyed
    // only after this body has run.
    EntityClipboard = nullptr;
    if (_savedCache) {
      ::setenv("XDG_CACHE_HOME", _savedCache->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }

  TFlatShape* selectBoard(const TBox& box = kBoard) {
    TFlatShape* board = addBoard(box);
    container()->selectEntity(board);
    return board;
  }
  // Gives the x, y and z angles in radians and leaves out the fourth component.
  static float3 rotationOf(TEntity* entity) {
    const TVector_4& rotation = entity->getRotation();
    return {rotation.x, rotation.y, rotation.z};
  }
  testing::TTempFolder temp;
  std::optional<std::string> _savedCache;
  // Members of this class are destroyed before the base fixture, so both windows go before an
  // editor that is still alive.
  TRotateForm rotate;
  TMoveForm move;
};

TEST(ToolWindowFunctions, AnglesAndMoves) {
  // Degrees become radians with the sign reversed, on the chosen axis alone: 45 about axis 1 gives
  // y = -pi/4, and -90 about axis 2 gives z = pi/2.
  const float3 y45 = RotationAngles(1, 45);
  EXPECT_EQ(y45.x, 0);
  EXPECT_DOUBLE_EQ(y45.y, -std::numbers::pi / 4);
  EXPECT_EQ(y45.z, 0);
  EXPECT_DOUBLE_EQ(RotationAngles(2, -90).z, std::numbers::pi / 2);

  struct Case {
    long double distance;
    std::optional<double> x;
  };
  // A distance is multiplied by 10000, so 0.1 becomes 1000 and -2 becomes -20000. Large values are
  // held at MaxMoveDistance in either direction, while NaN and infinity give no vector.
  const Case cases[] = {
      {0.1L, 1000},
      {-2, -20000},
      {1e9L, static_cast<double>(MaxMoveDistance * 10000)},
      {-1e9L, static_cast<double>(-MaxMoveDistance * 10000)},
      {std::numeric_limits<long double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<long double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float3> vector = MoveVector(0, c.distance);
    // Checked with ASSERT so that the expected value is read below only when both sides have one.
    ASSERT_EQ(vector.has_value(), c.x.has_value()) << static_cast<double>(c.distance);
    if (vector) {
      EXPECT_NEAR(vector->x, *c.x, 1e-6);
      EXPECT_EQ(vector->y, 0);
    }
  }
}

TEST(ToolWindowFunctions, SwatchColours) {
  EXPECT_EQ(AxisSwatchColor(0, true), QColor(255, 0, 0));
  EXPECT_EQ(AxisSwatchColor(1, true), QColor(0, 255, 0));
  EXPECT_EQ(AxisSwatchColor(2, true), QColor(0, 0, 255));
  for (int item = 0; item < 3; ++item) EXPECT_EQ(AxisSwatchColor(item, false), QColor(192, 192, 192));
  const TAxesComboBox combo;
  EXPECT_EQ(combo.count(), 3);
  // The list starts on the y axis.
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.itemText(2).toStdString(), SAxisZ);
}

TEST_F(ToolWindowsTest, RotateWholeSelectionAboutY) {
  TFlatShape* board = selectBoard();
  rotate.setEditor(editor.get());
  ASSERT_TRUE(rotate.button_apply()->isEnabled());
  EXPECT_FALSE(rotate.button_indyvidual()->isEnabled());  // one element
  // Nothing was typed or chosen, so this applies the window's starting values: 45 degrees about y,
  // which is stored as -pi/4.
  rotate.apply_click();
  const float3 turned = rotationOf(board);
  EXPECT_NEAR(turned.x, 0, 1e-9);
  EXPECT_NEAR(turned.y, -std::numbers::pi / 4, 1e-6);
  EXPECT_NEAR(turned.z, 0, 1e-9);

  // Takes the turn just applied back, which returns the board to angle 0.
  rotate.unrotate_click();
  EXPECT_NEAR(rotationOf(board).y, 0, 1e-9);
}

TEST_F(ToolWindowsTest, TypedAnglesAreValidated) {
  TFlatShape* board = selectBoard();
  rotate.setEditor(editor.get());
  // Above the largest accepted angle: applying cuts the value to 360 and writes that back into the
  // field.
  rotate.spin_angle()->setText("400");
  rotate.apply_click();
  EXPECT_EQ(rotate.spin_angle()->text(), "360");

  rotate.reset_click();
  rotate.spin_angle()->setText("abc");
  // Text that is no number must not turn the board, not even by the starting angle of 45.
  rotate.apply_click();
  EXPECT_NEAR(rotationOf(board).y, 0, 1e-9);
}

TEST_F(ToolWindowsTest, EnablingFollowsTheSelection) {
  rotate.setEditor(editor.get());
  move.setEditor(editor.get());
  EXPECT_FALSE(rotate.button_apply()->isEnabled());
  EXPECT_FALSE(move.OKButton()->isEnabled());
  selectBoard();
  // Starts at x = 700, clear of the first board's end at 600. A second element is what enables the
  // individual button.
  selectBoard({700, 0, 0, 1300, 720, 18});
  // The windows got their editor before anything was selected, so the update has to bring them the
  // new selection. Tests that select first need only setEditor.
  editor->update(false, false);
  EXPECT_TRUE(rotate.button_indyvidual()->isEnabled());
  EXPECT_TRUE(rotate.button_reset()->isEnabled());
  EXPECT_TRUE(move.OKButton()->isEnabled());
  // The editor going away leaves both windows without one.
  editor.reset();
  EXPECT_EQ(rotate.editor(), nullptr);
  EXPECT_EQ(move.editor(), nullptr);
}

TEST_F(ToolWindowsTest, CloneMoveSelectsAShiftedCopy) {
  // A plain container move stands for the interactive moves, so that the test sees the checks asked.
  std::vector<bool> checks;
  // The replacement writes to the local vector by reference, so it must not stay installed once
  // the test is over.
  SetSelectionMoves(
      {[&checks](TPartsEditor& target, float3& delta, bool collisions, bool room, bool snaps) {
         checks = {collisions, room, snaps};
         target.getContainer()->moveSelectsBy(delta, collisions, room, snaps, float3{1, 1, 1}, 0);
       },
       nullptr});
  TFlatShape* board = selectBoard();
  move.setEditor(editor.get());
  EXPECT_EQ(move.AxisCombo()->currentIndex(), 0);
  move.CloneButton()->setChecked(true);
  // With the starting distance of 0.1 along x the shift is 1000, so the copy spans 1000 to 1600
  // while the board stays at 0 to 600.
  move.ApplyButtonClick();
  EXPECT_EQ(container()->getChildCount(), 2);
  EXPECT_EQ(board->getBox().xMin, 0);
  ASSERT_EQ(container()->getSelection()->getCount(), 1);
  TEntity* copy = container()->getSelection()->getItem(0);
  EXPECT_NE(copy, board);
  EXPECT_NEAR(copy->getBox().xMin, 1000, 1e-6);
  EXPECT_NEAR(copy->getBox().xMax, 1600, 1e-6);
  // The vector starts empty, so three false values also prove that the replacement move was
  // called.
  EXPECT_EQ(checks, std::vector<bool>({false, false, false}));
  SetSelectionMoves({});
}

TEST_F(ToolWindowsTest, ObjectAxesTurnTheSwatchesSilver) {
  rotate.setEditor(editor.get());
  move.setEditor(editor.get());
  EXPECT_TRUE(rotate.combo_axis()->colored());
  // The change of axes reaches both windows by itself, with no editor update in between.
  editor->getRenderSettings()->setAxes(raObject);
  EXPECT_FALSE(rotate.combo_axis()->colored());
  EXPECT_FALSE(move.AxisCombo()->colored());
  editor->getRenderSettings()->setAxes(raScene);
  EXPECT_TRUE(rotate.combo_axis()->colored());
  EXPECT_TRUE(move.AxisCombo()->colored());
}

TEST_F(ToolWindowsTest, ReviewPictures) {
  selectBoard();
  rotate.setEditor(editor.get());
  move.setEditor(editor.get());
  rotate.show();
  move.show();
  // Waits until the window system has exposed the windows, so that the pictures are not taken too
  // early.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rotate));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&move));
  testing::GrabForReview(rotate, "rotate_form");
  testing::GrabForReview(move, "move_form");
}

}  // namespace
}  // namespace quorix
