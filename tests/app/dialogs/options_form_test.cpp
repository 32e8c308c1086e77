/*
 * Drives TOptionsForm through the cycle its owner uses: setData fills the controls from the global
 * settings, the user edits them, and getData writes them back. Apply and OK report through the
 * setOnChange handler, while Cancel does not. Since the settings are globals shared by the tests,
 * the fixture reads the options state before each test and writes it back afterwards. Expected
 * values are mostly set straight into the globals before setData is called.
 */
#include "app/dialogs/options_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/format_settings_frame.h"
#include "app/dialogs/units_frame.h"
#include "app/startup/program_settings.h"
#include "core/config/conversion_impl.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/partsed_transforms.h"
#include "library/window/thread_form.h"
#include "platform/program_files.h"
#include "render/data/renderer_handles.h"
#include "render/data/scan_helpers.h"
#include "support/grab_for_review.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

class OptionsFormTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The format settings are created only if there are none yet, so an
  // existing object is kept.
  static void SetUpTestSuite() {
    RegisterVersionClasses();
    init_default_folders();
    if (!InputFormatSettings) CreateDefaultFormatSettings();
  }
  void SetUp() override { _saved = ReadOptionsState(_data); }
  // Undoes whatever a test or its form wrote into the global settings, even after a failed
  // assertion, so the tests do not depend on their order.
  void TearDown() override { WriteOptionsState(_saved, _data); }

  // Enters text the way a user does, through key events, because setText does not emit QLineEdit's
  // textEdited signal. The old text is deleted first, so the field is empty for a moment before
  // the new digits arrive.
  static void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }

  TOptionsData _data;
  TOptionsState _saved;
};

TEST_F(OptionsFormTest, UnequalGridStepsClearTheLockAndTypingChangesOnlyThatSpin) {
  GridSteps = {0.5, 0.5, 0.4};
  TOptionsForm form;
  form.gridLockCheck()->setChecked(true);  // as a previous showing may have left it
  // The steps 0.5, 0.5 and 0.4 differ, so setData has to drop the lock ticked above. If it stayed,
  // the first typed digit would overwrite the 0.4.
  form.setData({true});
  EXPECT_FALSE(form.gridLockCheck()->isChecked());
  EXPECT_DOUBLE_EQ(static_cast<double>(form.gridSpin(2)->getValue()), 0.4);
  typeInto(form.gridSpin(0), "300");
  // Compared with the old value and not with 300, since the typed number is in the displayed unit
  // and the value need not be.
  EXPECT_NE(static_cast<double>(form.gridSpin(0)->getValue()), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(form.gridSpin(1)->getValue()), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(form.gridSpin(2)->getValue()), 0.4);
}

TEST_F(OptionsFormTest, TheLockCopiesATypedStepButNotAnEmptiedOne) {
  SnapGridSteps = {0.1, 0.1, 0.1};
  ProgramSettings.edit.snapToGrid = true;
  TOptionsForm form;
  // Ticked before setData, which leaves the lock alone when the three steps are equal.
  form.snapLockCheck()->setChecked(true);
  form.setData({false});
  ASSERT_TRUE(form.snapLockCheck()->isChecked());  // equal steps keep it
  typeInto(form.snapSpin(1), "250");
  const long double typed = form.snapSpin(1)->getValue();
  EXPECT_NE(static_cast<double>(typed), 0.1);
  EXPECT_EQ(form.snapSpin(0)->getValue(), typed);
  EXPECT_EQ(form.snapSpin(2)->getValue(), typed);
  // An empty field holds no step to copy, so the other two must keep the typed one.
  form.snapSpin(1)->clear();
  EXPECT_EQ(form.snapSpin(0)->getValue(), typed);
  EXPECT_EQ(form.snapSpin(2)->getValue(), typed);
}

TEST_F(OptionsFormTest, AClearedWallBoxWritesZeroWhateverTheSpinHolds) {
  WallHidingDistance = 0;
  TOptionsForm form;
  form.setData({});
  EXPECT_FALSE(form.throwCheck()->isChecked());
  EXPECT_FALSE(form.throwSpin()->isEnabled());
  // The spin holds 2 but the box is clear, so the box decides and the distance stays 0.
  form.throwSpin()->setValue(2);
  form.okButton()->click();
  EXPECT_EQ(WallHidingDistance, 0);
  // Ticked, the spin's value is the distance.
  WallHidingDistance = 1.5;
  form.setData({});
  EXPECT_TRUE(form.throwCheck()->isChecked());
  form.getData();
  EXPECT_DOUBLE_EQ(WallHidingDistance, 1.5);
}

TEST_F(OptionsFormTest, HandleSizesMapToTheRadioItems) {
  TOptionsForm form;
  // Item index is the size less two: 2, 3 and 4 give items 0, 1 and 2. The same form is filled
  // three times, so each round must also move the selection away from the previous item.
  for (int size : {2, 3, 4}) {
    HandleSize = size;
    form.setData({});
    EXPECT_TRUE(form.handleButton(size - 2)->isChecked()) << size;
  }
  EXPECT_EQ(form.handleButton(2)->text().toStdString(), kHandleItems[2]);  // "&Крупные" for 4
  // The way back adds the two again: item 0 gives size 2.
  form.handleButton(0)->click();
  form.getData();
  EXPECT_EQ(HandleSize, 2);
}

TEST_F(OptionsFormTest, StartupFiveSelectsTheEmptySixthItem) {
  ProgramSettings.general.startup = 5;
  TOptionsForm form;
  form.setData({});
  // The setting is the item's index as it stands, so 5 needs a sixth item even though that item
  // has no text.
  EXPECT_EQ(form.startUpComboBox()->currentIndex(), 5);
  EXPECT_TRUE(form.startUpComboBox()->currentText().isEmpty());
  form.startUpComboBox()->setCurrentIndex(4);
  form.getData();
  EXPECT_EQ(ProgramSettings.general.startup, 4);
}

TEST_F(OptionsFormTest, CancelAfterChangesLeavesEverySetting) {
  GridSteps = {0.5, 0.5, 0.5};
  HandleSize = 3;
  ProgramSettings.general.autosave = false;
  // Read after the settings above are made, so it holds exactly what Cancel has to leave in place.
  const TOptionsState before = ReadOptionsState(_data);
  TOptionsForm form;
  int changes = 0;
  // The handler only counts and does not call getData, so a changed setting below could not come
  // from the test itself.
  form.setOnChange([&](QObject*) { ++changes; });
  form.setData({true});
  form.show();
  typeInto(form.gridSpin(0), "100");
  form.handleButton(2)->click();
  form.autoSaveCheck()->click();
  form.startUpComboBox()->setCurrentIndex(3);
  form.folderEdit(ofProjects)->setText("/elsewhere");
  form.cancelButton()->click();
  EXPECT_EQ(changes, 0);
  const TOptionsState after = ReadOptionsState(_data);
  EXPECT_EQ(after.grid, before.grid);
  EXPECT_EQ(after.handleSize, before.handleSize);
  EXPECT_EQ(after.autosave, before.autosave);
  EXPECT_EQ(after.startup, before.startup);
  EXPECT_EQ(after.folders, before.folders);
}

TEST_F(OptionsFormTest, ApplyFollowsChangesAndOkFiresTheChange) {
  TOptionsForm form;
  int changes = 0;
  // Plays the owner's part: the form announces the change and the handler commits it with getData.
  form.setOnChange([&](QObject*) {
    ++changes;
    form.getData();
  });
  form.setData({});
  // Filling the controls changes them too, but that must not count as an edit by the user.
  EXPECT_FALSE(form.applyButton()->isEnabled());
  // The stamp box only enables its corner.
  form.printCheckBox()->click();
  // The click toggles a box whose first state comes from the settings, so the corner is compared
  // with the box and not with a fixed value.
  EXPECT_EQ(form.alignmentCombo()->isEnabled(), form.printCheckBox()->isChecked());
  EXPECT_FALSE(form.applyButton()->isEnabled());
  form.printFrameCheckBox()->click();
  ASSERT_TRUE(form.applyButton()->isEnabled());
  form.applyButton()->click();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(form.applyButton()->isEnabled());
  EXPECT_EQ(ProgramSettings.info.printFrame, form.printFrameCheckBox()->isChecked());
  form.okButton()->click();
  // OK reports again although nothing has changed since Apply.
  EXPECT_EQ(changes, 2);
}

TEST_F(OptionsFormTest, TheVersionComboFollowsAndSetsTheWriteVersion) {
  const std::vector<TFileVersion> versions = ListFileVersions(false);
  ASSERT_GE(versions.size(), 3u);
  // Items 2 and 1 are used because a combo box shows item 0 by default, which would hide a
  // selection that was never made.
  FileWriteVersion = versions[2].version;
  TOptionsForm form;
  form.setData({});
  EXPECT_EQ(form.versionComboBox()->count(), static_cast<int>(versions.size()));
  EXPECT_EQ(form.versionComboBox()->currentText().toStdString(), versions[2].text);
  form.versionComboBox()->setCurrentIndex(1);
  form.getData();
  EXPECT_EQ(FileWriteVersion, versions[1].version);
}

TEST_F(OptionsFormTest, BrowsingShowsTheChosenFolderUnderTheProgramPlaceholder) {
  TOptionsForm form;
  std::string prompt, start;
  // Replaces the folder dialog, so browsing runs without a modal window and the prompt and
  // starting folder can be checked.
  form.setFolderChooser([&](QWidget*, const std::string& p, const std::string& folder) {
    prompt = p;
    start = folder;
    return std::optional<std::string>(program_folder() + "Мебель/Кухни");
  });
  form.setData({});
  form.show();
  EXPECT_EQ(form.folderLabel(ofFurniture)->text().toStdString(),
            LibraryTabName(TLibraryTabKind::ltFurniture));
  EXPECT_EQ(form.folderEdit(ofFurniture)->text().toStdString(), collapse_program_folder(FurnitureFolder));
  form.browseButton(ofFurniture)->click();
  EXPECT_EQ(prompt, "Выбрать папку '" + LibraryTabName(TLibraryTabKind::ltFurniture) + "'");
  EXPECT_EQ(start, FurnitureFolder);
  EXPECT_EQ(form.folderEdit(ofFurniture)->text().toStdString(), "%Program%/Мебель/Кухни");
  EXPECT_TRUE(form.applyButton()->isEnabled());
  form.getData();
  // getData turns the placeholder back into the real folder and ends the path with a slash, which
  // the chooser's answer lacked.
  EXPECT_EQ(FurnitureFolder, program_folder() + "Мебель/Кухни/");
  // A cancelled chooser changes nothing.
  form.setFolderChooser([](QWidget*, const std::string&, const std::string&) { return std::nullopt; });
  // Filling the form again disables Apply, which the first choice had enabled, so the check below
  // concerns the cancelled choice alone.
  form.setData({});
  form.browseButton(ofMaterials)->click();
  EXPECT_FALSE(form.applyButton()->isEnabled());
}

TEST_F(OptionsFormTest, TheUnitsPageIsHiddenButItsFramesPassTheFormatsThrough) {
  TOptionsForm form;
  // The units page is the last one, which the page loop in the last test relies on.
  EXPECT_FALSE(form.pages()->isTabVisible(form.pages()->count() - 1));
  EXPECT_FALSE(form.savModeCheck()->isVisibleTo(&form));
  const auto& frames = form.formatSettingsFrame()->unitsFrames();
  ASSERT_EQ(frames.size(), 2u);  // input and reports
  TUnitsFrame* frame = frames[0];
  const std::int32_t precision = frame->settings()->getPrecision();
  const TFormatFlags flags = frame->settings()->getFlags();
  form.setData({});
  EXPECT_EQ(frame->precisionComboBox()->count(), UnitsPrecisionCount);
  EXPECT_EQ(frame->precisionComboBox()->currentIndex(), precision);
  frame->precisionComboBox()->setCurrentIndex(3);
  // Inverting the box guarantees a real change, even if the precision was 3 already.
  frame->showUnitsCheckBox()->setChecked(!(flags & ffUnits));
  EXPECT_TRUE(form.applyButton()->isEnabled());
  form.getData();
  EXPECT_EQ(frame->settings()->getPrecision(), 3);
  // The XOR gives the opposite of the saved bit: a set flag becomes 0 and a clear one becomes
  // ffUnits.
  EXPECT_EQ(frame->settings()->getFlags() & ffUnits, (flags & ffUnits) ^ ffUnits);
  frame->settings()->setPrecision(precision);
  frame->settings()->setFlags(flags);
}

TEST_F(OptionsFormTest, LooksRightOnEveryPage) {
  // The version panel shows in the developers' mode only.
  EditorFormSettings.developersMode = true;
  TOptionsForm form;
  EditorFormSettings.developersMode = false;
  EXPECT_FALSE(form.versionPanel()->isHidden());
  form.setData({true});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (int page = 0; page < form.pages()->count() - 1; ++page) {
    form.pages()->setCurrentIndex(page);
    testing::GrabForReview(form, "options_form_page_" + std::to_string(page));
  }
}

}  // namespace
}  // namespace quorix
