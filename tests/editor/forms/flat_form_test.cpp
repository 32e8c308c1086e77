/*
 * Tests the part properties dialog through the masks of TPartData: the valid fields say which
 * values the selected parts share, the used fields which values the user wants applied. The form
 * is filled with data of two boards that differ in width and lock state, edited through its
 * controls, and read back with getData(). Only fields the user changed may come back as used. One
 * form object serves all the tests, so the fixture fills and shows it anew each time and hides it
 * afterwards.
 */
#include "editor/forms/flat_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "editor/forms/editor_form_settings.h"
#include "editor/forms/form_test_support.h"
#include "editor/forms/material_property_form.h"
#include "prices/model/prices.h"
#include "support/grab_for_review.h"
#include "support/wait_for.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

// Two boards of different widths, everything else shared.
TPartData TwoBoards() {
  TPartData data;
  data.pdName = "Полка";
  data.pdWidth = 0.6;
  data.pdHeight = 0.4;
  data.pdDepth = 0.016;
  data.pdPriceID = 3;
  InitPartData(data);
  data.pdUsedFields = AllPartDataFields;  // what the parts have
  // An invalid field means that the boards disagree. The width is then shown empty and the lock
  // box half checked, whatever value the data carries.
  InvalidatePartDataField(data, pdfWidth);
  InvalidatePartDataField(data, pdfLocked);
  return data;
}

class FlatFormTest : public ::testing::Test {
 protected:
  FlatFormTest() {
    forms_test::EnsureAssigners();
    // With no categories the price list holds just its "no price" entry, which the price test
    // counts on; the id 3 set above matches nothing there.
    GetPartCategories().clear();
    form->setData(TwoBoards());
    form->show();
  }
  ~FlatFormTest() override { form->hide(); }

  void type(TUnitSpinEdit* spin, const char* text) {
    // The size fields are on page 2, and a field on a hidden page can't take the focus.
    form->setPage(2);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
  }

  TFlatForm* form = GetFlatForm();
};

TEST_F(FlatFormTest, DifferentWidthsShowEmptyAndOnlyTheTypedHeightIsApplied) {
  ASSERT_TRUE(testing::ActivateWindow(form));
  EXPECT_TRUE(form->widthSpin()->text().isEmpty());
  EXPECT_FALSE(form->heightSpin()->text().isEmpty());
  EXPECT_FALSE(form->applyButton()->isEnabled());
  type(form->heightSpin(), "700");
  EXPECT_TRUE(form->applyButton()->isEnabled());
  const TPartData data = form->getData();
  EXPECT_TRUE(IsPartDataFieldUsed(data, pdfHeight));
  EXPECT_DOUBLE_EQ(data.pdHeight, 0.7);
  EXPECT_FALSE(IsPartDataFieldUsed(data, pdfWidth));
  // Comparing the whole mask shows that no other field slipped in along with the height.
  EXPECT_EQ(data.pdUsedFields, PartDataField(pdfHeight));
}

TEST_F(FlatFormTest, FillingUsesNothingAndAClearedSizeIsNotApplied) {
  ASSERT_TRUE(testing::ActivateWindow(form));
  type(form->depthSpin(), "20");
  // Typing has marked the depth as changed; emptying the field must withdraw that mark, so that no
  // size is applied.
  form->depthSpin()->clear();
  const TPartData data = form->getData();
  EXPECT_EQ(data.pdUsedFields, 0u);
  EXPECT_EQ(data.pdValidFields, AllPartDataFields);
}

TEST_F(FlatFormTest, TheEmptyPriceIsMinusOne) {
  ASSERT_EQ(form->priceCombo()->count(), 1);
  EXPECT_EQ(form->priceCombo()->currentText().toStdString(), kNoPriceEntry);
  // The signal is emitted by hand, as when a user picks the entry. The entry is already current,
  // so setting the index again would change nothing.
  form->priceCombo()->activated(0);
  const TPartData data = form->getData();
  EXPECT_TRUE(IsPartDataFieldUsed(data, pdfPriceID));
  EXPECT_EQ(data.pdPriceID, -1);
}

TEST_F(FlatFormTest, OnlyAnUndecidedBoxHasAThirdState) {
  QCheckBox* locked = form->lockedCheck();
  EXPECT_EQ(locked->checkState(), Qt::PartiallyChecked);
  locked->click();
  EXPECT_EQ(locked->checkState(), Qt::Checked);
  EXPECT_TRUE(IsPartDataFieldUsed(form->getData(), pdfLocked));
  // Qt steps a three-state box from partial to checked, then unchecked, then partial again, so
  // these two clicks bring it back to its starting state.
  locked->click();
  locked->click();
  EXPECT_EQ(locked->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(IsPartDataFieldUsed(form->getData(), pdfLocked));  // back to each part's own

  QCheckBox* position = form->lockPositionCheck();
  EXPECT_FALSE(position->isTristate());
  // The boards agree on this one, so it has two states and two clicks return it to unchecked.
  position->click();
  position->click();
  EXPECT_EQ(position->checkState(), Qt::Unchecked);
}

TEST_F(FlatFormTest, OptionalControlsFollowTheSettings) {
  EXPECT_EQ(form->pages()->count(), 5);
  EXPECT_TRUE(form->lockPositionCheck()->isHidden());
  // The settings take effect when the form is shown, so it has to be hidden before they change and
  // shown again afterwards.
  form->hide();
  EditorFormSettings.developersMode = true;
  EditorFormSettings.lockPosition = true;
  form->show();
  EXPECT_EQ(form->pages()->count(), 6);
  EXPECT_FALSE(form->lockPositionCheck()->isHidden());
  form->setPage(5);
  EXPECT_EQ(form->getPage(), 5);
  // The settings are global and would carry over into later tests. The checks above don't return
  // on failure, so these resets are reached in that case too.
  EditorFormSettings.developersMode = false;
  EditorFormSettings.lockPosition = false;
}

TEST_F(FlatFormTest, TheMeasureListAndTheLook) {
  const std::vector<std::string> measures = MeasureListEntries();
  ASSERT_FALSE(measures.empty());
  // An entry starts with a tab, followed by the name of the unit.
  EXPECT_EQ(measures[0], "\tшт");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  for (const int page : {0, 2, 4}) {
    form->setPage(page);
    testing::GrabForReview(*form, "flat_form_" + std::to_string(page));
  }
}

}  // namespace
}  // namespace quorix
