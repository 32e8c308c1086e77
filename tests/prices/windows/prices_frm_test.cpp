// The price list window: typing into the grids, dropping empty rows, locks, Escape, the picker.
#include "prices/windows/prices_frm.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/base/sys_utils.h"
#include "core/stream/versions.h"
#include "editor/forms/form_slots.h"
#include "prices/windows/prices_modal_frm.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

// The part and material category lists outlive a single test, so they are emptied on both sides of
// it and no test sees rows left by another. The parts' modified flag starts false, which is what
// lets the first test read a true flag as the result of typing.
class PricesFormTest : public ::testing::Test {
 protected:
  PricesFormTest() {
    GetPartCategories().clear();
    GetMaterialCategories().clear();
    GetPartCategories().setModified(false);
  }
  ~PricesFormTest() override {
    GetPartCategories().clear();
    GetMaterialCategories().clear();
  }
  // Types into the current cell's editor, as the user does.
  static QLineEdit* typeInto(TBetterDrawGrid* grid, int row, int column, const QString& text) {
    // The cell has to be current before edit() is called, since the editor opens on
    // currentIndex().
    grid->setCurrentIndex(grid->model()->index(row, column));
    // A closed editor stays a child of the grid until its deferred delete is handled. Without this
    // flush findChild() below could return the old editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // editors closed before
    grid->edit(grid->currentIndex());
    auto* editor = grid->findChild<QLineEdit*>();
    // Null tells the caller that no editor opened; the tests check it before they send keys.
    if (!editor) return nullptr;
    // Typing then replaces the text already in the cell: 99 typed over 7 gives "99", not "799".
    editor->selectAll();
    QTest::keyClicks(editor, text);
    EXPECT_EQ(editor->text(), text);
    return editor;
  }
};

TEST_F(PricesFormTest, AnEmptyListShowsOneRowAndTypingFillsIt) {
  TPricesForm form(nullptr, false);
  TBetterDrawGrid* grid = form.partGrid();
  // The list was emptied by the fixture, so this row is one the window itself put in for the user
  // to type into.
  ASSERT_EQ(grid->model()->rowCount(), 1);
  ASSERT_TRUE(typeInto(grid, 0, 1, "Front"));
  // Read before Return is sent, so the name must have reached the category with the keystrokes and
  // not when the editor closed.
  EXPECT_EQ(GetPartCategories().getItem(0)->getName(), "Front") << "stored while typing";
  EXPECT_TRUE(GetPartCategories().getModified());
  QTest::keyClick(grid->findChild<QLineEdit*>(), Qt::Key_Return);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  testing::GrabForReview(form, "prices_form");
}

TEST_F(PricesFormTest, LeavingAnUnchangedNewRowRemovesIt) {
  GetPartCategories().add(0)->setName("a");
  TPricesForm form(nullptr, false);
  TBetterDrawGrid* grid = form.partGrid();
  grid->setCurrentIndex(grid->model()->index(0, 1));
  // Row 0 is the only row and so also the last one; Down adds row 1 and moves to it.
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(GetPartCategories().getCount(), 2) << "Down on the last row appends";
  // Going back to row 0 leaves row 1 with nothing typed in it, so the count falls from 2 to 1 and
  // the grid's model follows.
  grid->setCurrentIndex(grid->model()->index(0, 1));
  EXPECT_EQ(GetPartCategories().getCount(), 1);
  EXPECT_EQ(grid->model()->rowCount(), 1);
}

TEST_F(PricesFormTest, LocksBeepOnDeleteAndSpaceUnlocks) {
  TPriceCategory* locked = GetPartCategories().add(0);
  locked->setName("b");
  locked->setLocked(true);
  int asked = 0;
  // The answerer stands in for the message box: it says Yes without a window and counts the
  // questions. The previous one is returned and goes back at the end of the test.
  const TMessageBoxAnswerer saved = SetMessageBoxAnswerer([&](const std::string&, const std::string&, int) {
    ++asked;
    return IDYES;
  });
  TPricesForm form(nullptr, false);
  TBetterDrawGrid* grid = form.partGrid();
  grid->setCurrentIndex(grid->model()->index(0, 1));
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(GetPartCategories().getCount(), 1) << "a locked category stays";
  // A locked row is refused before any question is asked, so the Yes waiting in the answerer never
  // comes into play.
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(grid->canEdit(grid->currentIndex()));
  // Space is sent with column 0 current; in this test that is the cell from which it takes the
  // lock off.
  grid->setCurrentIndex(grid->model()->index(0, 0));
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_FALSE(locked->getLocked());
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(GetPartCategories().getCount(), 1) << "the list got its row to type in again";
  // The count is 1 whether the row was refused or replaced. That the remaining row is empty shows
  // that "b" has really gone.
  EXPECT_TRUE(GetPartCategories().getItem(0)->getEmpty());
  SetMessageBoxAnswerer(saved);
}

TEST_F(PricesFormTest, EscapeRestoresAndBothSeparatorsStoreTheRate) {
  const char saved = DecimalSeparator();
  // With the comma as the set separator, "12,5" follows the setting and "12.5" goes against it, so
  // the loop below covers both cases.
  SetDecimalSeparator(',');
  auto* part = static_cast<TPartCategory*>(GetPartCategories().add(0));
  part->setName("c");
  part->setPrice(7);
  TPricesForm form(nullptr, false);
  TBetterDrawGrid* grid = form.partGrid();
  const int priceColumn = 2, rateColumn = 3;
  QLineEdit* editor = typeInto(grid, 0, priceColumn, "99");
  ASSERT_TRUE(editor);
  EXPECT_FLOAT_EQ(part->getPrice(), 99);
  // 99 is already stored by now, so Escape cannot just close the editor: it has to write the
  // earlier 7 back into the category.
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FLOAT_EQ(part->getPrice(), 7) << "the text from before editing is back";
  for (const char* typed : {"12,5", "12.5"}) {
    // Reset on each pass, otherwise the 12.5 stored by the first spelling would let the second one
    // pass without being stored.
    part->setPriceVAT(0);
    ASSERT_TRUE(typeInto(grid, 0, rateColumn, typed));
    QTest::keyClick(grid->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(part->getPriceVAT(), 12.5f) << typed;
  }
  // The separator is shared by the whole process, so later tests would parse and show numbers
  // differently if it stayed a comma.
  SetDecimalSeparator(saved);
}

TEST_F(PricesFormTest, ThePickerShowsOneSheetAndAnswersTheCurrentRow) {
  GetMaterialCategories().add(0)->setName("m1");
  TPriceCategory* second = GetMaterialCategories().add(1);
  second->setName("m2");
  TPricesModalForm form;
  // A class limits the picker to its own sheet: tab 0 is hidden and tab 1, the materials, stays. A
  // null class brings the hidden tab back.
  form.setPriceClass(&TMaterialCategory::classInfo);
  EXPECT_FALSE(form.pageControl()->isTabVisible(0));
  EXPECT_TRUE(form.pageControl()->isTabVisible(1));
  form.setPriceClass(nullptr);
  EXPECT_TRUE(form.pageControl()->isTabVisible(0));
  form.setPriceClass(&TMaterialCategory::classInfo);
  form.setMaterialCategoryID(second->getID());
  // exec() blocks in its own event loop, so the key press and the grab are queued before it and
  // run once that loop turns. Ctrl+Return in the grid is what accepts the dialog.
  QTimer::singleShot(0, [&] { QTest::keyClick(form.materialGrid(), Qt::Key_Return, Qt::ControlModifier); });
  QTimer::singleShot(0, [&] { testing::GrabForReview(*form.dialog(), "prices_modal_form"); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.materialCategoryID(), second->getID());
  // No category has this ID, so the selection falls back to row 0 and the form answers with the ID
  // of "m1", not with 12345.
  form.setMaterialCategoryID(12345);
  EXPECT_EQ(form.materialCategoryID(), GetMaterialCategories().getItem(0)->getID())
      << "an absent ID: the first row";
}

TEST_F(PricesFormTest, TheInstalledPickerFillsTheSlot) {
  InstallPricePicker();
  ASSERT_TRUE(EditorFormSlots().selectPrice);
  TPriceCategory* part = GetPartCategories().add(0);
  part->setName("p");
  // selectPrice blocks while the dialog is up, so the answer is queued first. A rejected dialog
  // gives nullopt, which keeps "cancelled" apart from any ID.
  QTimer::singleShot(0, [] { GetPricesModalForm()->dialog()->reject(); });
  EXPECT_EQ(EditorFormSlots().selectPrice(TPriceKind::pkParts, part->getID()), std::nullopt);
  QTimer::singleShot(0, [] { GetPricesModalForm()->dialog()->accept(); });
  // Nothing is picked by hand here: the ID passed in selects the row, and accepting the dialog
  // gives the same ID back.
  EXPECT_EQ(EditorFormSlots().selectPrice(TPriceKind::pkParts, part->getID()), part->getID());
  // The slot is shared as well, so it is emptied before the picker's form is deleted.
  EditorFormSlots().selectPrice = nullptr;
  delete GetPricesModalForm();
}

TEST_F(PricesFormTest, ModifiedListsAreSavedAsTheWindowGoes) {
  RegisterVersionClasses();
  testing::TTempFolder folder;
  // The materials' file stands where a folder is: its save fails.
  const std::string parts = folder.file("q.ESE"), materials = folder.file("q.MSE");
  std::filesystem::create_directories(materials);
  SetPriceCategoryFiles(parts, materials);
  std::vector<std::string> shown;
  const TMessageBoxAnswerer saved =
      SetMessageBoxAnswerer([&](const std::string& text, const std::string&, int) {
        shown.push_back(text);
        return IDOK;
      });
  {
    // The window lives in its own block because the saving under test happens in its destructor.
    TPricesForm form(nullptr, false);
    // Both lists were empty, so item 0 is the row that the window added when it was constructed.
    GetPartCategories().getItem(0)->setName("kept");
    GetMaterialCategories().getItem(0)->setName("lost");
  }
  SetMessageBoxAnswerer(saved);
  SetPriceCategoryFiles("", "");
  EXPECT_TRUE(std::filesystem::exists(parts));
  // Emptied before loading, so that "kept" can only have come from the file.
  GetPartCategories().clear();
  GetPartCategories().loadFromFile(parts);
  ASSERT_EQ(GetPartCategories().getCount(), 1);
  EXPECT_EQ(GetPartCategories().getItem(0)->getName(), "kept");
  // One message for two lists: the parts were written although the materials failed, and the
  // failure did not stop the window from closing.
  ASSERT_EQ(shown.size(), 1u) << "the failure is shown";
  EXPECT_EQ(shown[0], "Ошибка записи в файл: " + materials);
}

}  // namespace
}  // namespace quorix
