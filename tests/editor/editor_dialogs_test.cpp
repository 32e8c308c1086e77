/*
 * Drives the editor's modal dialogs from the commands that open them to the state left in the
 * project and its undo buffer. A command blocks while its dialog is open, so each test first
 * queues a step with WhenModal() and then calls the command; the step works the dialog and closes
 * it. Results are captured by reference and checked once the command has returned. Accepted edits
 * must form exactly one undo step, while cancelling or changing nothing must form none.
 */
#include "editor/editor_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>

#include "automation/binder/data_binder.h"
#include "editor/editor_fixture.h"
#include "editor/forms/flat_form.h"
#include "editor/forms/project_info_form.h"
#include "editor/forms/room_properties_form.h"
#include "prices/model/proj_inf.h"
#include "support/grab_for_review.h"
#include "support/wait_for.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix::editor_test {
namespace {

bool Same(const TBox& a, const TBox& b) {
  // Six coordinates are compared with a tolerance, since boxes that were changed and then restored
  // by undo may differ in the last digits.
  for (int i = 0; i < 6; ++i)
    if (std::abs(a[i] - b[i]) > 1e-6) return false;
  return true;
}

// Runs step once the dialog is the modal window; the step closes it.
void WhenModal(QDialog* dialog, std::function<void()> step) {
  // A zero timer fires only when an event loop runs, here the one the dialog starts for itself. It
  // therefore has to be queued before the call that opens the dialog.
  QTimer::singleShot(0, dialog, [dialog, step = std::move(step)] {
    const bool shown = QTest::qWaitFor([dialog] { return QApplication::activeModalWidget() == dialog; });
    // A failed expectation doesn't return, so the step still runs and can close the dialog instead
    // of leaving the command blocked.
    EXPECT_TRUE(shown);
    step();
  });
}

class TEditorDialogsTest : public TEditorTest {
 protected:
  TEditorDialogsTest() {
    // The static initializer runs once per process, however many fixtures are built, whereas the
    // dialogs are registered and unregistered around each test.
    static const bool assigners = (RegisterDataBinderAssigners(), true);
    (void)assigners;
    RegisterEditorDialogs();
  }
  ~TEditorDialogsTest() override { UnregisterEditorDialogs(); }

  // The project as it stands is where undoing ends.
  void startSteps() {
    // Call this after the boards are in place; otherwise adding them could be counted by
    // undoSteps() and undone with the rest.
    container()->getUndoBuffer()->clear();
    container()->getUndoBuffer()->changed(1);
  }

  static void type(TUnitSpinEdit* spin, const char* text) {
    spin->setFocus();
    // With the old value selected, the typed text replaces it instead of being added to it.
    spin->selectAll();
    QTest::keyClicks(spin, text);
  }
};

TEST_F(TEditorDialogsTest, TheElementDialogAppliesToTheSelectionInOneStep) {
  TFlatShape* a = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "a");
  TFlatShape* b = addBoard(TBox{6000, 0, 0, 9000, 180, 4000}, "b");
  container()->select(a, false);
  container()->addToSelection(b);
  startSteps();
  const TBox contents = container()->getBox();
  TFlatForm* form = GetFlatForm();
  WhenModal(form, [form] {
    ASSERT_TRUE(testing::ActivateWindow(form));
    form->setPage(2);
    type(form->heightSpin(), "700");
    form->applyButton()->click();
    // The second edit follows an apply, so the dialog stores twice: once through the button and
    // once on accept. The field takes millimetres and the data holds metres, so 650 is read back
    // as 0.65.
    type(form->heightSpin(), "650");
    static_cast<QDialog*>(form)->accept();
  });
  editor->properties();
  TPartData data;
  editor->getSelectionData(data);
  EXPECT_TRUE(data.pdValidFields & PartDataField(pdfHeight));  // both boards alike now
  EXPECT_NEAR(data.pdHeight, 0.65, 1e-6);
  // The boards are 5000 and 3000 wide. The field stays invalid because the untouched width wasn't
  // written to either of them.
  EXPECT_FALSE(data.pdValidFields & PartDataField(pdfWidth));  // the widths kept
  EXPECT_FALSE(Same(container()->getBox(), contents));
  EXPECT_TRUE(editor->getModified());
  EXPECT_TRUE(host.commands.contains(vcUndo));  // refreshed after the step
  // Both applies are one step: one undo brings the boards back as they were.
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_TRUE(Same(container()->getBox(), contents));
}

TEST_F(TEditorDialogsTest, ThePageCommandsOpenTheDialogOnTheirPageAndCancelStoresNothing) {
  container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
  startSteps();
  TFlatForm* form = GetFlatForm();
  const std::pair<void (TPartsEditor::*)(), int> cases[] = {
      {&TPartsEditor::size, 2}, {&TPartsEditor::material, 3}, {&TPartsEditor::general, 0}};
  for (const auto& [command, page] : cases) {
    // No page has this number, so a step that never ran can't pass for a correct page.
    int shown = -1;
    WhenModal(form, [form, &shown] {
      shown = form->getPage();
      form->reject();
    });
    (editor.get()->*command)();
    EXPECT_EQ(shown, page);
  }
  EXPECT_FALSE(container()->getUndoBuffer()->canUndo());
}

TEST_F(TEditorDialogsTest, TheRoomDialogFitsTheRoomInOneStep) {
  addBoard(TBox{5000, 0, 0, 9000, 180, 4000});
  startSteps();
  const TBox before = container()->getWorkingBox();
  // Makes sure that fitting has something to do: the room must begin left of the board, which
  // starts at x = 5000.
  ASSERT_LT(before.xMin, 5000);
  TRoomPropertiesForm* form = GetRoomPropertiesForm();
  // Starts with the value the test rejects, so the later check also fails if the step never ran.
  bool wallPage = true;
  WhenModal(form, [form, &wallPage] {
    wallPage = form->pages()->indexOf(form->wallPage()) >= 0;
    form->fitButton(xAxis, fkMin)->click();
    static_cast<QDialog*>(form)->accept();
  });
  EXPECT_TRUE(editor->roomProperties(true, false, TFace::Bottom));
  EXPECT_FALSE(wallPage);
  EXPECT_DOUBLE_EQ(container()->getWorkingBox().xMin, 5000);
  // Fitting the minimum side along x must leave the opposite side where it was.
  EXPECT_DOUBLE_EQ(container()->getWorkingBox().xMax, before.xMax);
  EXPECT_TRUE(editor->getModified());
  EXPECT_TRUE(host.commands.contains(vcUndo));
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_DOUBLE_EQ(container()->getWorkingBox().xMin, before.xMin);
}

TEST_F(TEditorDialogsTest, AWallOpensItsPageAndCancelLeavesTheRoom) {
  startSteps();
  const TBox before = container()->getWorkingBox();
  TRoomPropertiesForm* form = GetRoomPropertiesForm();
  std::string caption;
  WhenModal(form, [form, &caption] {
    // indexOf() gives -1 for a page that isn't among the tabs, so the caption stays empty if the
    // wall page is absent.
    const int wall = form->pages()->indexOf(form->wallPage());
    if (wall >= 0) caption = form->pages()->tabText(wall).toStdString();
    form->reject();
  });
  EXPECT_FALSE(editor->roomProperties(true, true, TFace::Top));
  EXPECT_EQ(caption, "Потолок");
  EXPECT_TRUE(Same(container()->getWorkingBox(), before));
  EXPECT_FALSE(container()->getUndoBuffer()->canUndo());
}

TEST_F(TEditorDialogsTest, TheProjectDialogEditsTheInfoAndOpensTheRoomOfTheHostsEditor) {
  auto* info = dynamic_cast<TProjectInfo*>(container()->getProjectInfo());
  ASSERT_NE(info, nullptr);
  info->getModified();
  startSteps();
  TProjectInfoForm* project = GetProjectInfoForm();
  TRoomPropertiesForm* room = GetRoomPropertiesForm();
  bool roomOpened = false;
  WhenModal(project, [&] {
    project->combo(0)->setEditText("Петров");
    // Queued before the button is clicked, because the click opens the room dialog on top of this
    // one and returns only after that dialog has closed.
    WhenModal(room, [&] {
      roomOpened = room->pages()->indexOf(room->wallPage()) < 0;
      room->reject();
    });
    project->roomButton()->click();
    project->okButton()->click();
  });
  editor->projectProperties(true);
  EXPECT_TRUE(roomOpened);
  EXPECT_EQ(info->getCustomer(), "Петров");
  EXPECT_TRUE(editor->getModified());
  // The room dialog was cancelled, so the single step comes from the changed customer.
  EXPECT_EQ(undoSteps(), 1);
}

TEST_F(TEditorDialogsTest, TheProjectDialogClosedWithoutChangesStoresNothing) {
  startSteps();
  TProjectInfoForm* project = GetProjectInfoForm();
  WhenModal(project, [project] { project->okButton()->click(); });
  editor->projectProperties(true);
  EXPECT_FALSE(container()->getUndoBuffer()->canUndo());
}

}  // namespace
}  // namespace quorix::editor_test
