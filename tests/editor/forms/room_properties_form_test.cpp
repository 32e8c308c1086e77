/*
 * Tests the room size dialog: first the functions that decide which walls can be fitted to the
 * room's contents and move them, then the form that puts buttons and spin boxes on top. Data goes
 * in as a TRoomData through setData, is edited in the widgets, and comes back through getData.
 * Coordinates are stored as 10000 units to the metre, while the spin boxes work in metres. The
 * form is shared, so the fixture resets its state before each test.
 */
#include "editor/forms/room_properties_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "editor/forms/form_test_support.h"
#include "support/grab_for_review.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

// A room of 4 x 2.5 x 3 m around contents from x 0.5 m to 3 m, y 0 to 2 m, z 0 to 3 m.
TRoomData Room() {
  // Both boxes list the three minimums first and then the three maximums, in the order x, y, z. On
  // x the room spans 0 to 40000 and its contents 5000 to 30000.
  TRoomData data;
  data.rdSize = {0, 0, 0, 40000, 25000, 30000};
  data.rdMinSize = {5000, 0, 0, 30000, 20000, 30000};
  return data;
}

TEST(RoomFit, AnExactFitDisablesEveryButton) {
  TRoomData data = Room();
  data.rdMinSize = data.rdSize;
  for (const auto& axis : RoomFitButtons(data))
    for (const bool enabled : axis) EXPECT_FALSE(enabled);
}

TEST(RoomFit, ButtonsFollowTheSidesThatDiffer) {
  const TFitButtons buttons = RoomFitButtons(Room());
  // On x both sides differ. On y the lower sides agree at 0, so the first button is off, while
  // 25000 against 20000 keeps the others on. On z the room already fits.
  EXPECT_EQ(buttons[xAxis], (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(buttons[yAxis], (std::array<bool, 3>{false, true, true}));
  EXPECT_EQ(buttons[zAxis], (std::array<bool, 3>{false, false, false}));
  TRoomData flat = Room();
  // Contents of zero extent would shrink the room to nothing, so that axis offers no button even
  // though the upper sides differ.
  flat.rdMinSize.yMax = flat.rdMinSize.yMin;  // contents without height
  EXPECT_EQ(RoomFitButtons(flat)[yAxis], (std::array<bool, 3>{false, false, false}));
}

TEST(RoomFit, FittingMovesOnlyTheWallsAsked) {
  struct TCase {
    TFitKind kind;
    double min;
    double max;
  };
  // fkMin moves the near wall to 5000, fkMax the far wall to 30000, and fkCenter both. The wall
  // not asked for keeps its 0 or 40000.
  for (const TCase& c : {TCase{fkMin, 5000, 40000}, TCase{fkMax, 0, 30000}, TCase{fkCenter, 5000, 30000}}) {
    TRoomData data = Room();
    FitRoom(data, xAxis, c.kind);
    EXPECT_EQ(data.rdSize.xMin, c.min) << int(c.kind);
    EXPECT_EQ(data.rdSize.xMax, c.max) << int(c.kind);
  }
  // Contents beyond the far wall: the box never turns over.
  TRoomData data = Room();
  // Fitting the near wall puts it at 50000, past the far wall at 40000. The far wall is pushed
  // along to 50000, leaving a size of zero and not a negative one.
  data.rdMinSize.xMin = 50000;
  data.rdMinSize.xMax = 60000;
  FitRoom(data, xAxis, fkMin);
  EXPECT_EQ(data.rdSize.xMin, 50000);
  EXPECT_EQ(data.rdSize.xMax, 50000);
}

TEST(RoomWalls, CaptionsAndWalls) {
  EXPECT_STREQ(RoomWallCaption(TFace::Bottom), "Пол");
  EXPECT_STREQ(RoomWallCaption(TFace::Top), "Потолок");
  EXPECT_STREQ(RoomWallCaption(TFace::Left), "Стена");
  EXPECT_EQ(RoomFaceWall(TFace::Bottom), wallFloor);
  EXPECT_EQ(RoomFaceWall(TFace::Back), wallN);
}

// Brings the shared form back to a known state. Clearing the callback matters most: one set by an
// earlier test refers to a local variable that no longer exists.
class RoomPropertiesFormTest : public ::testing::Test {
 protected:
  RoomPropertiesFormTest() {
    forms_test::EnsureAssigners();
    form->setCanApply(true);
    form->setOnChange({});
  }
  TRoomPropertiesForm* form = GetRoomPropertiesForm();
};

TEST_F(RoomPropertiesFormTest, WithoutAWallOnlyTheSizePageShowsAndFitLeftKeepsTheRight) {
  form->setData(Room());
  EXPECT_EQ(form->pages()->count(), 1);
  EXPECT_TRUE(form->applyButton()->isEnabled());
  // 40000 units are 4 m.
  EXPECT_DOUBLE_EQ(double(form->sizeSpin(xAxis)->getValue()), 4.0);
  // The near wall goes to 5000 and the far one stays at 40000. The sides now agree, so this button
  // turns off while the one for the far wall stays on.
  form->fitButton(xAxis, fkMin)->click();
  EXPECT_FALSE(form->fitButton(xAxis, fkMin)->isEnabled());
  EXPECT_TRUE(form->fitButton(xAxis, fkMax)->isEnabled());
  const TRoomData data = form->getData();
  EXPECT_DOUBLE_EQ(data.rdSize.xMin, 5000);
  EXPECT_DOUBLE_EQ(data.rdSize.xMax, 40000);
  EXPECT_FALSE(form->applyButton()->isEnabled());
}

TEST_F(RoomPropertiesFormTest, ApplyTellsTheEditorAndASizeCannotGoToZero) {
  int applied = 0;
  form->setOnChange([&] { ++applied; });
  form->setData(Room());
  // The spin box refuses zero and keeps a positive size, so the room cannot collapse through
  // typing.
  form->sizeSpin(yAxis)->setValue(0);
  EXPECT_GT(form->sizeSpin(yAxis)->getValue(), 0);
  form->applyButton()->click();
  EXPECT_EQ(applied, 1);
  EXPECT_GT(form->getData().rdSize.yMax, 0);
}

TEST_F(RoomPropertiesFormTest, AWallShowsItsPageAndCarriesTheHiddenFlags) {
  TRoomData data = Room();
  data.rdUseFace = true;
  data.rdFace = TFace::Bottom;
  // Rotation and mirroring must come back from getData as they went in, although nothing here
  // edits them.
  data.rdRotation = 3;
  data.rdMirror = true;
  form->setData(data);
  // The second page exists only while rdUseFace is set, and its title is the caption of the face.
  ASSERT_EQ(form->pages()->count(), 2);
  EXPECT_EQ(form->pages()->tabText(1).toStdString(), "Пол");
  const TRoomData read = form->getData();
  EXPECT_EQ(read.rdRotation, 3);
  EXPECT_TRUE(read.rdMirror);
  EXPECT_FALSE(read.rdFlip);
  form->setCanApply(false);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_FALSE(form->applyButton()->isVisible());
  EXPECT_FALSE(form->fitButton(xAxis, fkMin)->isVisible());
  // Undone before the pictures, which also leaves the shared form usable for other tests.
  form->setCanApply(true);
  form->pages()->setCurrentIndex(0);
  testing::GrabForReview(*form, "room_properties_form");
  form->pages()->setCurrentIndex(1);
  testing::GrabForReview(*form, "room_properties_form_wall");
  form->hide();
}

}  // namespace
}  // namespace quorix
