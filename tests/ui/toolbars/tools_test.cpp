/*
 * Tests a notebook of toolbar pages in a dock: the common length of its pages, the limits on page
 * index and count, its floating size and dragging it by a page. The fixture fills three pages
 * before loaded() lays them out, and the tests then switch pages and read the notebook's size,
 * parent and visibility.
 */
#include "ui/toolbars/tools.h"

#include <gtest/gtest.h>

#include <QTest>

#include "support/grab_for_review.h"
#include "ui/toolbars/toolbar_fixture.h"

namespace quorix {
namespace {

class ToolbarNotebook : public ::testing::Test {
 protected:
  void SetUp() override {
    book = new TToolbarNotebook(w.top);
    book->setPageCount(3);
    // The middle page is the longest, so its length must reach both a page before it and one after
    // it.
    const int buttons[] = {3, 8, 5};
    for (int p = 0; p < 3; ++p) {
      for (int i = 0; i < buttons[p]; ++i) {
        auto* button = new TToolbarButtonEx(book->page(p));
        button->setAction(w.action());
        // x gives only the order of the buttons; loaded() sets their final places.
        button->move(i, 0);
      }
    }
    book->loaded();
    book->show();
    ASSERT_TRUE(w.show());
  }
  testing::TDockedWindow w;
  TToolbarNotebook* book = nullptr;
};

TEST_F(ToolbarNotebook, EveryPageIsAsLongAsTheLongest) {
  for (int p = 0; p < 3; ++p) {
    book->setPageIndex(p);
    EXPECT_EQ(book->size(), QSize(10 + 8 * 26 + 2, 30)) << p;
    EXPECT_TRUE(book->page(p)->isVisible());
  }
  EXPECT_FALSE(book->page(0)->isVisible());
  testing::GrabForReview(*book, "toolbar_notebook");
}

TEST_F(ToolbarNotebook, IndexAndCountAreKeptInRange) {
  int changes = 0;
  book->onPageChanged = [&] { ++changes; };
  book->setPageCount(4);
  book->setPageIndex(10);
  EXPECT_EQ(book->pageIndex(), 3);
  book->setPageIndex(-3);
  EXPECT_EQ(book->pageIndex(), 0);
  // 10 is cut to 3 and -3 to 0, so the page changes twice; adding a page counts as no change.
  EXPECT_EQ(changes, 2);
  book->setPageIndex(3);
  // Page 3 holds buttons, page 4 does not: three stay.
  book->setPageCount(2);
  EXPECT_EQ(book->pageCount(), 3);
  EXPECT_EQ(book->pageIndex(), 2);
  book->showControl(book->page(1));
  EXPECT_EQ(book->pageIndex(), 1);
}

TEST_F(ToolbarNotebook, AFloatingNotebookWidensForALongerPage) {
  book->makeFloating(QRect(100, 100, 300, 60));
  TToolbarRibbonForm* form = book->form();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  // Floating, the width follows the current page: 2 + 3 * 26 + 2 = 82, then 212 for eight buttons.
  EXPECT_EQ(form->clientRect().size(), QSize(2 + 3 * 26 + 2, 30));
  book->setPageIndex(1);
  EXPECT_EQ(form->clientRect().size(), QSize(2 + 8 * 26 + 2, 30));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(ToolbarNotebook, ThePageBackgroundDragsTheNotebook) {
  TToolbarPage* page = book->page(0);
  QTest::mousePress(page->alignList()[0], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(book->moving());
  QTest::mouseRelease(page->alignList()[0], Qt::LeftButton, {}, QPoint(5, 5));
  // A press on the page's background starts a drag of the notebook, which then receives the moves
  // and the release itself.
  QTest::mousePress(page, Qt::LeftButton, {}, QPoint(4, 15));
  EXPECT_TRUE(book->moving());
  const QPoint to = book->mapFromGlobal(w.bottom->mapToGlobal(QPoint(20, 0)));
  QTest::mouseMove(book, to);
  QTest::mouseRelease(book, Qt::LeftButton, {}, to);
  EXPECT_FALSE(book->moving());
  EXPECT_EQ(book->parentWidget(), w.bottom);
}

}  // namespace
}  // namespace quorix
