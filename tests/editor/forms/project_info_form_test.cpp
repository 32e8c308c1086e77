/*
 * Checks the project info dialog together with the two helpers it leans on: the histories of its
 * combo boxes, kept in INI sections, and the conversion of edit masks into Qt input masks. The
 * form takes a TProjectInfo through setInfo, and applying writes the edits back into that same
 * object and the entries into the configuration file. The form and EditorFormSettings are global,
 * so a test that changes them has to restore them.
 */
#include "editor/forms/project_info_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/config/config_impl.h"
#include "core/config/ini_files.h"
#include "editor/forms/editor_form_settings.h"
#include "prices/model/proj_inf.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;

TEST(ComboHistory, TheNewestGoesOnTopAndTheOldestFallsOut) {
  TComboHistory history;
  // One more than the limit of 25: the first entry drops off the end, which leaves the second at
  // the back.
  for (int n = 1; n <= 26; ++n) PushComboHistory(history, "Клиент " + std::to_string(n), 25);
  ASSERT_EQ(history.size(), 25u);
  EXPECT_EQ(history.front(), "Клиент 26");
  EXPECT_EQ(history.back(), "Клиент 2");
  // A known text moves to the front instead of appearing twice, and an empty text is ignored.
  PushComboHistory(history, "Клиент 10", 25);
  EXPECT_EQ(history.front(), "Клиент 10");
  EXPECT_EQ(std::count(history.begin(), history.end(), "Клиент 10"), 1);
  PushComboHistory(history, "", 25);
  EXPECT_EQ(history.front(), "Клиент 10");
}

TEST(ComboHistory, ItemKeysAreReadAndWrittenAndTheRestRemoved) {
  TTempFolder temp;
  const std::string file =
      temp.write("q.ini", "[NotesCombo]\r\nItem0=a\r\nItem1=\r\nItem2=b\r\nItem3=a\r\nItem7=c\r\n");
  TMemIniFile ini(file);
  // The limit counts key numbers, not entries found: 5 covers Item0 to Item4, so Item7 is left
  // out. The empty Item1 and the repeated "a" in Item3 are skipped.
  EXPECT_EQ(LoadComboHistory(ini, "NotesCombo", 5), (TComboHistory{"a", "b"}));
  // The gap from Item4 to Item6 does not end the reading, and the largest possible limit must work
  // too.
  EXPECT_EQ(LoadComboHistory(ini, "NotesCombo", std::numeric_limits<std::int32_t>::max()),
            (TComboHistory{"a", "b", "c"}));
  // Saving a shorter list must also delete the old keys, or Item2 and Item7 would come back at the
  // next load.
  SaveComboHistory(ini, "NotesCombo", {"x"});
  EXPECT_EQ(ini.readSection("NotesCombo"), std::vector<std::string>{"Item0"});
  EXPECT_EQ(ini.readString("NotesCombo", "Item0", ""), "x");
}

TEST(IDMask, EditMasksBecomeInputMasks) {
  struct TCase {
    const char* mask;
    const char* input;
  };
  // The digits trade places: 0 is a required digit in an edit mask and 9 an optional one, while Qt
  // has it the other way round, so "000-99" becomes "999-00". The third field is the blank
  // character, an underscore if absent. Literals that mean something to Qt, such as N or a
  // bracket, get a backslash, and an underscore among the literals becomes a space.
  for (const TCase& c : {
           TCase{"", ""},
           TCase{"000-99;1;_", "999-00;_"},
           TCase{"LlAaCc", "AaNnXx;_"},
           TCase{"!>LL<ll;0; ", ">AA<aa; "},
           TCase{"\\A-0", "\\A-9;_"},
           TCase{"No 00", "\\No 99;_"},
           TCase{"99/99/00", "00/00/99;_"},
           TCase{"Заказ_0", "Заказ 9;_"},
           TCase{"a[b]{c}", "n\\[\\b\\]\\{x\\};_"},
           TCase{"0\\", "9;_"},
       }) {
    EXPECT_EQ(EditMaskToInputMask(c.mask), c.input) << c.mask;
  }
}

TEST(IDMask, AnyTextGivesAMaskQtTakes) {
  QLineEdit edit;
  // Includes a lone first byte of a two-byte UTF-8 character and a blank character outside ASCII.
  // Qt must end up with an empty mask exactly when the conversion gave one.
  for (const char* mask : {";;;", "\\", "[[[", "HhBbDd#", "\xD0", "0;1;\xD0\x96", ">"}) {
    const std::string input = EditMaskToInputMask(mask);
    edit.setInputMask(QString::fromStdString(input));
    EXPECT_EQ(edit.inputMask().isEmpty(), input.empty()) << mask;
  }
}

class ProjectInfoFormTest : public ::testing::Test {
 protected:
  ProjectInfoFormTest() {
    info.setID("A-1");
    info.setCustomer("Иванов");
    // The fraction is the time of day, a quarter of a day or 06:00, which must survive a form that
    // edits the date.
    info.setDate(45000.25);
    // Called for its effect, with the result dropped: it clears the mark left by the setters
    // above, so a later true means that the form changed something.
    info.getModified();
  }
  std::string configuration() const { return GetConfigurationINIPath("", false); }

  TProjectInfo info;
  TProjectInfoForm* form = GetProjectInfoForm();
};

TEST_F(ProjectInfoFormTest, OkWithoutChangesLeavesTheInfoAndTheFile) {
  // The history here lacks the customer of the info, so a form that stored its histories on every
  // OK would alter the file.
  const std::string before = "[general]\nsplash=1\n[CustomerCombo]\nItem0=Сидоров\n";
  { std::ofstream(configuration(), std::ios::binary) << before; }
  form->setInfo(info);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_FALSE(form->applyButton()->isEnabled());
  testing::GrabForReview(*form, "project_info_form");
  form->okButton()->click();
  EXPECT_FALSE(info.getModified());
  EXPECT_EQ(info.getCustomer(), "Иванов");
  EXPECT_EQ(TTempFolder::read(configuration()), before);
}

TEST_F(ProjectInfoFormTest, AnEditIsStoredAndGoesToTheHistory) {
  form->setInfo(info);
  // Combo 1 is the designer and combo 0 the customer. Applying puts both into their histories,
  // although just the designer was edited.
  form->combo(1)->setEditText("Петрова");
  EXPECT_TRUE(form->applyButton()->isEnabled());
  form->applyButton()->click();
  EXPECT_TRUE(info.getModified());
  EXPECT_EQ(info.getDesigner(), "Петрова");
  EXPECT_DOUBLE_EQ(info.getDate(), 45000.25);  // the time of day stays
  EXPECT_EQ(form->history(1).front(), "Петрова");
  EXPECT_EQ(form->history(0).front(), "Иванов");
  TMemIniFile ini(configuration());
  EXPECT_EQ(ini.readString("DesignerCombo", "Item0", ""), "Петрова");
  EXPECT_EQ(ini.readString("CustomerCombo", "Item0", ""), "Иванов");
  EXPECT_FALSE(form->applyButton()->isEnabled());
}

TEST_F(ProjectInfoFormTest, TheMaskAndTheButtonsFollowTheSettings) {
  // Set before setInfo, so that the mask is in place when the form is filled; "000" becomes Qt's
  // "999".
  EditorFormSettings.idMask = "000;1;_";
  form->setCanApply(false);
  form->setInfo(info);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_EQ(form->idEdit()->inputMask().toStdString(), "999;_");
  EXPECT_FALSE(form->roomButton()->isVisible());
  EXPECT_FALSE(form->applyButton()->isVisible());
  form->hide();
  // Both settings outlive the test, and the other tests of this shared form need the Apply button
  // and no mask.
  form->setCanApply(true);
  EditorFormSettings.idMask.clear();
}

}  // namespace
}  // namespace quorix
