/*
 * Checks how price-list folders are listed, preselected and chosen. SelectPriceListFolder shows a
 * modal window and blocks until a choice is made, so a test first queues its handler with
 * WhenShown and then makes the call; the window's event loop runs the handler, which must close
 * the window. Handlers may capture locals by reference because the call returns only after they
 * have acted. A choice is also stored in ProgramSettings, which the fixture restores.
 */
#include "app/dialogs/select_prices_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/startup/program_settings.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;

void MakeFolders(const TTempFolder& root, std::initializer_list<const char*> names) {
  for (const char* name : names) std::filesystem::create_directories(root.path() / name);
}

// Runs the handler once the price-list window is up modally.
void WhenShown(std::function<void(TSelectPricesForm*)> handler) {
  // A zero timer fires on the next turn of an event loop, here the modal window's own. The handler
  // is captured by value because WhenShown has returned by then.
  QTimer::singleShot(0, [handler] {
    TSelectPricesForm* form = GetSelectPricesForm();
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->isVisible(); }));
    handler(form);
  });
}

class SelectPricesTest : public ::testing::Test {
 protected:
  // The member initialiser of _last runs when the fixture is built, before the test body can
  // change the setting.
  void TearDown() override { ProgramSettings.general.lastPriceList = _last; }
  std::string _last = ProgramSettings.general.lastPriceList;
};

TEST_F(SelectPricesTest, SubFoldersAreSortedIgnoringCaseHiddenOnesIncluded) {
  TTempFolder root;
  MakeFolders(root, {"B", "a", ".hidden", "Ёлка", "ёж", "Цены 2024"});
  root.write("a.txt", "not a folder");
  // Names compare in lower case: ц is U+0446 and ё is U+0451, so "Цены 2024" comes before both,
  // while in upper case Ё would precede Ц. Between the last two, ж comes before л. The plain file
  // a.txt is left out.
  EXPECT_EQ(ListPriceListFolders(root.path().string()),
            (std::vector<std::string>{".hidden", "a", "B", "Цены 2024", "ёж", "Ёлка"}));  // by code point
  EXPECT_TRUE(ListPriceListFolders(root.file("missing")).empty());
}

TEST_F(SelectPricesTest, TheLastPriceListIsFoundIgnoringCase) {
  const std::vector<std::string> names = {"a", "B"};
  EXPECT_EQ(PriceListSelection(names, "b"), 1);
  EXPECT_EQ(PriceListSelection(names, "A"), 0);
  // An unknown name falls back to the first item, so 0 does not tell a match from a miss; the
  // cases giving 1 do.
  EXPECT_EQ(PriceListSelection(names, "c"), 0);
  EXPECT_EQ(PriceListSelection({"ёж", "Ёлка"}, "ёлка"), 1);
}

TEST_F(SelectPricesTest, WithoutSubFoldersTheFolderItselfServes) {
  TTempFolder root;
  // No handler is queued, so a window opened here would never be answered and the test would hang.
  EXPECT_EQ(SelectPriceListFolder(root.path().string()), root.path().string() + "/");
  EXPECT_EQ(SelectPriceListFolder(root.file("missing")), root.file("missing") + "/");
}

TEST_F(SelectPricesTest, OneSubFolderStillAsksAndTheChoiceIsKept) {
  TTempFolder root;
  MakeFolders(root, {"Оптовый"});
  ProgramSettings.general.lastPriceList.clear();
  // A list count is never negative, so -1 would show that the handler did not run.
  int items = -1;
  WhenShown([&](TSelectPricesForm* form) {
    items = form->listBox()->count();
    form->okButton()->click();
  });
  // The folder is passed with a trailing slash here, and the result must not double it.
  EXPECT_EQ(SelectPriceListFolder(root.path().string() + "/"), root.path().string() + "/Оптовый/");
  EXPECT_EQ(items, 1);
  EXPECT_EQ(ProgramSettings.general.lastPriceList, "Оптовый");
}

TEST_F(SelectPricesTest, TheLastChoiceIsSelectedAndADoubleClickChooses) {
  TTempFolder root;
  MakeFolders(root, {"B", "a"});
  ProgramSettings.general.lastPriceList = "b";
  QString selected;
  WhenShown([&](TSelectPricesForm* form) {
    selected = form->listBox()->currentItem()->text();
    testing::GrabForReview(*form, "select_prices_form");
    QListWidget* list = form->listBox();
    // The list is sorted as a, B, so this moves from the remembered B to the other folder before
    // choosing. Emitting the signal directly avoids working out mouse coordinates.
    list->setCurrentRow(0);
    emit list->itemDoubleClicked(list->item(0));
  });
  EXPECT_EQ(SelectPriceListFolder(root.path().string()), root.path().string() + "/a/");
  EXPECT_EQ(selected, "B");
  EXPECT_EQ(ProgramSettings.general.lastPriceList, "a");
}

TEST_F(SelectPricesTest, ManyAndOddlyNamedFoldersAreAllListedAndChosenByTheirBytes) {
  TTempFolder root;
  for (int i = 0; i < 10000; ++i) std::filesystem::create_directory(root.path() / ("p" + std::to_string(i)));
  // These bytes are not valid UTF-8 and would be replaced on conversion to QString, so the path
  // must come from the original name and not from the text in the list.
  const std::string odd = "\xFF\xFE not UTF-8";
  std::filesystem::create_directory(root.path() / odd);
  EXPECT_EQ(ListPriceListFolders(root.path().string()).size(), 10001u);
  ProgramSettings.general.lastPriceList = odd;
  WhenShown([](TSelectPricesForm* form) { form->okButton()->click(); });
  EXPECT_EQ(SelectPriceListFolder(root.path().string()), root.path().string() + "/" + odd + "/");
  EXPECT_EQ(ProgramSettings.general.lastPriceList, odd);
}

TEST_F(SelectPricesTest, TheWindowCannotBeDismissedWithoutAChoice) {
  TSelectPricesForm form;
  form.listBox()->addItem("a");
  form.listBox()->setCurrentRow(0);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // close() returns false when the window refuses the close event.
  EXPECT_FALSE(form.close());
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  form.okButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.canClose());
}

}  // namespace
}  // namespace quorix
