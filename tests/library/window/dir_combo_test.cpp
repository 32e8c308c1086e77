/*
 * Runs the folder combo and its tree view over a small tree of real folders, made afresh for each
 * test. The combo is driven through its root and its current folder, which is a path relative to
 * the root with a trailing slash, empty at the root itself. The tree is checked for how deep it
 * lists and for renames made by editing a label. The last test opens the drop-down in a shown
 * window, so it waits on the event loop between steps.
 */
#include "library/window/dir_combo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "support/temp_folder.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

class DirComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Missing parents are created too, so four paths give A with X and Y, Z inside Y, and b beside
    // A. The lower case b is what makes the sort order visible.
    for (const char* path : {"one/A/X", "one/A/Y/Z", "one/b", "two/C"})
      fs::create_directories(temp.path() / path);
    one = (temp.path() / "one").string() + "/";
    two = (temp.path() / "two").string() + "/";
  }
  testing::TTempFolder temp;
  std::string one;
  std::string two;
};

TEST_F(DirComboTest, EachRootReturnsToItsFolder) {
  TDirectoryComboBox combo;
  int changes = 0;
  combo.onChange = [&] { ++changes; };
  combo.setRoot(one);
  EXPECT_EQ(combo.getDirectory(), "");
  combo.setDirectory("a/y/");  // any letter case
  EXPECT_EQ(combo.getDirectory(), "A/Y/");
  EXPECT_EQ(combo.getText().toStdString(), "A/Y");
  combo.setRoot(two);
  EXPECT_EQ(combo.getDirectory(), "");
  combo.setDirectory("C/");
  combo.setRoot(one);
  EXPECT_EQ(combo.getDirectory(), "A/Y/");
  combo.setRoot(two);
  EXPECT_EQ(combo.getDirectory(), "C/");
  // One change for each setRoot and setDirectory so far: three in root one, three in root two. The
  // first setRoot counts although the folder stays empty.
  EXPECT_EQ(changes, 6);
  // A missing part ends the walk where it got to.
  combo.setRoot(one);
  combo.setDirectory("A/B/");
  EXPECT_EQ(combo.getDirectory(), "A/");
  combo.setDirectory("missing/");
  EXPECT_EQ(combo.getDirectory(), "");
  combo.directoryUp();
  EXPECT_EQ(combo.getDirectory(), "");
  combo.setDirectory("A/Y/Z/");
  combo.directoryUp();
  EXPECT_EQ(combo.getDirectory(), "A/Y/");
}

TEST_F(DirComboTest, ListingWithAndWithoutQuickLoad) {
  TDirectoryTreeView tree;
  tree.setQuickLoad(false);
  tree.setRoot(one);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  // Byte order: upper case before lower case.
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "A");
  EXPECT_EQ(root->child(1)->text(0).toStdString(), "b");
  // The root shows open, and without quick load its children's sub-folders are listed with it.
  QTreeWidgetItem* a = root->child(0);
  ASSERT_EQ(a->childCount(), 2);
  QTreeWidgetItem* y = a->child(1);
  EXPECT_EQ(y->childCount(), 0);
  // Opening a folder lists its grand-children, so that their expand buttons are right.
  a->setExpanded(true);
  EXPECT_EQ(y->childCount(), 1);

  // Quick load is left at its default here. A has two sub-folders on disk, yet no child items, so
  // the forced indicator is what offers to expand it.
  TDirectoryTreeView quick;
  quick.setRoot(one);
  EXPECT_EQ(quick.topLevelItem(0)->child(0)->childCount(), 0);
  EXPECT_EQ(quick.topLevelItem(0)->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(DirComboTest, LabelEditsRenameOnlyToValidFreeNames) {
  TDirectoryTreeView tree;
  tree.setRoot(one);
  QTreeWidgetItem* a = tree.topLevelItem(0)->child(0);
  ASSERT_EQ(a->text(0).toStdString(), "A");
  // The first two hold a separator, the next two are dot names, and b is already a folder beside
  // A. After a refusal the label returns to A.
  for (const char* refused : {"../x", "a/b", "..", ".", "b"}) {
    a->setText(0, refused);
    EXPECT_EQ(a->text(0).toStdString(), "A") << refused;
    EXPECT_TRUE(fs::is_directory(temp.path() / "one" / "A")) << refused;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "x"));
  a->setText(0, "Новое");
  // Y/Z under the new name shows that the folder moved with its contents.
  EXPECT_TRUE(fs::is_directory(temp.path() / "one" / "Новое" / "Y" / "Z"));
  EXPECT_FALSE(fs::exists(temp.path() / "one" / "A"));
}

TEST_F(DirComboTest, AClickOnTheComboClosesItsOpenDropDown) {
  QWidget window;
  window.resize(300, 200);
  auto* combo = new TDirectoryComboBox(&window);
  combo->setGeometry(10, 10, 200, 22);
  combo->setRoot(one);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(combo, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->droppedDown(); }, 2000));
  const QRect popup = combo->popupForm()->geometry();
  EXPECT_EQ(popup.width(), combo->width());
  EXPECT_EQ(popup.height(),
            TPopupForm::PopupHeight(combo->maxVisibleItems(), combo->treeView()->visibleCount()));
  // The press goes to the popup, which Qt gives every press while it is open.
  QTest::mouseClick(combo->popupForm(), Qt::LeftButton, {},
                    combo->popupForm()->mapFromGlobal(combo->mapToGlobal(QPoint(5, 5))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->droppedDown(); }, 2000));
  // Gives a reopening caused by the same click time to happen, which the wait above would miss.
  QTest::qWait(50);
  EXPECT_FALSE(combo->droppedDown());
  // Escape closes it too, and the combo keeps its folder.
  QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_TRUE(combo->droppedDown());
  QTest::keyClick(combo->treeView(), Qt::Key_Escape);
  EXPECT_FALSE(combo->droppedDown());
  EXPECT_EQ(combo->getDirectory(), "");
}

}  // namespace
}  // namespace quorix
