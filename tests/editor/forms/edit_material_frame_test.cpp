/*
 * Tests the frame that edits how a texture lies on the selected parts, along with the helpers that
 * turn alignment pairs into button indices. data_set() loads the selection, the controls are then
 * worked, and data_get() writes back to the parts; set_data() and get_data() do the same with a
 * plain TMaterialData. A value on which the parts disagree is shown empty and must not be written
 * back.
 */
#include "editor/forms/edit_material_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <numbers>

#include "editor/forms/form_test_support.h"
#include "editor/forms/part_doubles.h"
#include "support/grab_for_review.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

using forms_test::TBoardStub;
using forms_test::TGroupStub;
using forms_test::TProjectStub;

constexpr double kPi = std::numbers::pi;

class EditMaterialFrameTest : public ::testing::Test {
 protected:
  EditMaterialFrameTest() { forms_test::EnsureAssigners(); }

  // The stub goes into the project's selection at once, so it must be made before data_set() or
  // data_reset() is called.
  IPtr<TBoardStub> board(double angle) {
    IPtr<TBoardStub> made = make<TBoardStub>(angle);
    project->selection->items.emplace_back(made.get());
    return made;
  }

  IPtr<TProjectStub> project = make<TProjectStub>();
  TEditMaterialFrame frame;
};

TEST(MaterialAlignment, ButtonIndexIsUPlusThreeV) {
  struct TCase {
    std::int32_t index;
    TTextureAlignments alignments;
  };
  // With min, center and max counting as 0, 1 and 2, {ta_max, ta_min} gives 2 + 3 * 0 = 2 and
  // {ta_min, ta_center} gives 0 + 3 * 1 = 3. Both directions are checked, so the two functions
  // must stay inverse to each other.
  for (const TCase& c :
       {TCase{0, {ta_min, ta_min}}, TCase{4, {ta_center, ta_center}}, TCase{8, {ta_max, ta_max}},
        TCase{2, {ta_max, ta_min}}, TCase{3, {ta_min, ta_center}}}) {
    EXPECT_EQ(AlignmentOfIndex(c.index), c.alignments) << c.index;
    EXPECT_EQ(AlignmentIndex(c.alignments), c.index);
  }
}

TEST_F(EditMaterialFrameTest, DifferentAnglesLeaveTheAngleEmptyAndEachBoardKeepsItsOwn) {
  IPtr<TBoardStub> a = board(0);
  IPtr<TBoardStub> b = board(kPi / 2);
  ASSERT_TRUE(frame.data_set(project.get(), nullptr));
  EXPECT_TRUE(frame.spin_angle->text().isEmpty());
  EXPECT_EQ(frame.checkbox_mirror->checkState(), Qt::Unchecked);  // shared
  // Only the mirror is touched. Since the angle field is empty, writing back must leave 0 and a
  // quarter turn as they are while both boards become mirrored.
  frame.checkbox_mirror->click();
  frame.data_get(project.get(), nullptr);
  EXPECT_NEAR(a->angle(), 0, 1e-6);
  EXPECT_NEAR(b->angle(), kPi / 2, 1e-6);
  EXPECT_TRUE(a->isMirror);
  EXPECT_TRUE(b->isMirror);
  // Several properties are handled in one pass, yet the board is invalidated just once.
  EXPECT_EQ(a->invalidations, 1);
}

TEST_F(EditMaterialFrameTest, AnAngleButtonAppliesToEveryBoardOfAGroupToo) {
  IPtr<TBoardStub> a = board(0);
  IPtr<TBoardStub> inner = make<TBoardStub>(kPi);
  IPtr<TGroupStub> group = make<TGroupStub>();
  // The inner board is reachable only through the group, as it isn't a selected item itself.
  group->members.emplace_back(inner.get());
  project->selection->items.emplace_back(group.get());
  int changes = 0;
  frame.setOnChanged([&](QObject*) { ++changes; });
  frame.data_set(project.get(), nullptr);
  EXPECT_EQ(changes, 0);            // loading is no change
  frame.angle_buttons[2]->click();  // 180
  // A lower bound, because one click may set off more than one notification; what matters is that
  // the owner hears of it.
  EXPECT_GE(changes, 1);
  frame.data_get(project.get(), nullptr);
  EXPECT_NEAR(a->angle(), kPi, 1e-6);
  EXPECT_NEAR(inner->angle(), kPi, 1e-6);
}

TEST_F(EditMaterialFrameTest, AlignmentButtonsStoreTheirPair) {
  frame.show();  // a toolbar lays its buttons out when shown
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  for (const int index : {0, 4, 8}) {
    TMaterialData data;
    // Starts from a different alignment than the one to be clicked: from 8 when testing 0,
    // otherwise from 0. The click therefore has to change something.
    data._alignments = AlignmentOfIndex(index == 0 ? 8 : 0);
    frame.set_data(data);
    frame.alignment_buttons[std::size_t(index)]->click();
    frame.get_data(data);
    EXPECT_EQ(data._alignments, AlignmentOfIndex(index)) << index;
    // The buttons exclude each other, so the one checked by set_data() must have been released.
    EXPECT_EQ(std::count_if(frame.alignment_buttons.begin(), frame.alignment_buttons.end(),
                            [](QToolButton* button) { return button->isChecked(); }),
              1);
  }
}

TEST_F(EditMaterialFrameTest, SetAndGetDataRoundTrip) {
  TMaterialData data;
  data.matrix._rotation = kPi / 4;
  data.matrix._translation = {0.25f, -0.5f};
  data.matrix._flip = true;
  data._light = true;
  data._alignments = {ta_center, ta_max};
  frame.set_data(data);
  EXPECT_EQ(frame.spin_angle->getValue(), 45);
  // The field shows the x translation with its sign reversed: 0.25 in the matrix appears as -0.25.
  // get_data() has to reverse it again, which the check for 0.25 below confirms.
  EXPECT_FLOAT_EQ(float(frame.spin_translation_x->getValue()), -0.25f);
  TMaterialData read;
  frame.get_data(read);
  EXPECT_NEAR(read.matrix._rotation, kPi / 4, 1e-9);
  EXPECT_FLOAT_EQ(read.matrix._translation.x, 0.25f);
  EXPECT_FLOAT_EQ(read.matrix._translation.y, -0.5f);
  EXPECT_TRUE(read.matrix._flip);
  EXPECT_TRUE(read._light);
  // _mirror was never set, and it is separate from the matrix's _flip, so setting the flip must
  // not turn it on.
  EXPECT_FALSE(read._mirror);
  EXPECT_EQ(read._alignments, (TTextureAlignments{ta_center, ta_max}));
}

TEST_F(EditMaterialFrameTest, OnlyPartsOfTheTextureAreLoadedAndResetGivesTheDefaults) {
  IPtr<TBoardStub> a = board(kPi / 2);
  a->alignments = {ta_max, ta_max};
  a->isLight = true;
  EXPECT_EQ(SelectedMaterialParts(project.get(), nullptr).size(), 1u);
  // Resetting works on the parts directly, without data_get(), and brings the controls into line
  // as well, as the angle field shows.
  frame.data_reset(project.get());
  EXPECT_NEAR(a->angle(), 0, 1e-6);
  EXPECT_EQ(a->alignments, TTextureAlignments{});
  EXPECT_EQ(frame.spin_angle->getValue(), 0);
}

TEST_F(EditMaterialFrameTest, TheFrameLooksRight) {
  board(0);
  frame.data_set(project.get(), nullptr);
  frame.resize(420, 220);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  testing::GrabForReview(frame, "edit_material_frame");
}

}  // namespace
}  // namespace quorix
