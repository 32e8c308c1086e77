#include "ui/toolbars/toolbar_layout.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(DockArrangement, TopsWithinTheToleranceShareARow) {
  struct Case {
    int secondTop;
    QRect expected;
  } cases[] = {
      {5, QRect(100, 0, 80, 30)},   // one row
      {7, QRect(100, 32, 80, 30)},  // a second row, 2 pixels below the first
  };
  for (const Case& c : cases) {
    const QRect strips[] = {QRect(0, 0, 90, 30), QRect(100, c.secondTop, 80, 30)};
    const TDockArrangement a = ArrangeDock(strips, 500, false);
    EXPECT_EQ(a.bounds[0], QRect(0, 0, 90, 30)) << c.secondTop;
    EXPECT_EQ(a.bounds[1], c.expected) << c.secondTop;
    EXPECT_EQ(a.extent, c.expected.bottom() + 1) << c.secondTop;
  }
}

TEST(DockArrangement, StripsKeepTwoPixelGapsAndStayInTheDock) {
  // Dragged over its left neighbour: pushed to 2 pixels after it.
  {
    const QRect strips[] = {QRect(0, 0, 90, 30), QRect(50, 3, 80, 30)};
    const TDockArrangement a = ArrangeDock(strips, 500, false);
    EXPECT_EQ(a.bounds[1], QRect(92, 0, 80, 30));
  }
  // Sticking out on the right: pulled in, but not over its left neighbour.
  {
    const QRect strips[] = {QRect(0, 0, 90, 30), QRect(180, 0, 80, 30)};
    EXPECT_EQ(ArrangeDock(strips, 200, false).bounds[1], QRect(120, 0, 80, 30));
    const QRect near[] = {QRect(0, 0, 90, 30), QRect(140, 0, 80, 30)};
    EXPECT_EQ(ArrangeDock(near, 150, false).bounds[1], QRect(92, 0, 80, 30));
    // Beyond the dock's right edge: a row of its own.
    EXPECT_EQ(ArrangeDock(strips, 150, false).bounds[1], QRect(0, 32, 80, 30));
  }
  // Sorted by row, then left: the order given does not matter.
  {
    const QRect strips[] = {QRect(300, 40, 50, 30), QRect(200, 0, 50, 30), QRect(10, 2, 50, 30)};
    const TDockArrangement a = ArrangeDock(strips, 500, false);
    EXPECT_EQ(a.bounds[2], QRect(10, 0, 50, 30));
    EXPECT_EQ(a.bounds[1], QRect(200, 0, 50, 30));
    EXPECT_EQ(a.bounds[0], QRect(300, 32, 50, 30));
    EXPECT_EQ(a.extent, 62);
  }
}

TEST(DockArrangement, ColumnsExchangeTheAxes) {
  const QRect strips[] = {QRect(0, 0, 30, 90), QRect(4, 50, 30, 80), QRect(20, 0, 30, 40)};
  const TDockArrangement a = ArrangeDock(strips, 400, true);
  EXPECT_EQ(a.bounds[0], QRect(0, 0, 30, 90));
  EXPECT_EQ(a.bounds[1], QRect(0, 92, 30, 80));
  EXPECT_EQ(a.bounds[2], QRect(32, 0, 30, 40));
  EXPECT_EQ(a.extent, 62);
  EXPECT_EQ(ArrangeDock({}, 400, true).extent, 0);
}

std::vector<TStripItem> Buttons(std::initializer_list<char> layout) {
  std::vector<TStripItem> items;
  for (char c : layout)
    items.push_back(c == '|' ? TStripItem{TStripItemKind::skSeparator, {}, true}
                             : TStripItem{TStripItemKind::skButton, QSize(26, 26), c != 'h'});
  return items;
}

TEST(StripArrangement, SizesByPosition) {
  struct Case {
    std::vector<TStripItem> items;
    TToolbarPosition position;
    QSize size;
  } cases[] = {
      {Buttons({'b', 'b', '|', 'b'}), TToolbarPosition::tpHorizontal, QSize(97, 30)},
      {Buttons({'b', 'b', 'b', '|'}), TToolbarPosition::tpHorizontal, QSize(90, 30)},  // a trailing separator
      {Buttons({'b', 'b', '|', 'b'}), TToolbarPosition::tpVertical, QSize(30, 97)},
      {Buttons({'b', 'b', '|', 'b'}), TToolbarPosition::tpFloating, QSize(89, 30)},
      {Buttons({'b', 'h', 'b'}), TToolbarPosition::tpHorizontal,
       QSize(64, 30)},                                      // a hidden button takes nothing
      {{}, TToolbarPosition::tpHorizontal, QSize(38, 30)},  // the least size
  };
  for (const Case& c : cases) EXPECT_EQ(ArrangeStrip(c.items, 1000, c.position).size, c.size);
}

TEST(StripArrangement, PlacesCentredInTheLine) {
  std::vector<TStripItem> items = Buttons({'b', '|'});
  items.push_back({TStripItemKind::skOther, QSize(40, 21), true});
  const TStripArrangement a = ArrangeStrip(items, 0, TToolbarPosition::tpHorizontal);
  EXPECT_EQ(a.bounds[0], QRect(10, 2, 26, 26));
  EXPECT_EQ(a.bounds[1], QRect(36, 2, 7, 26));
  EXPECT_EQ(a.bounds[2], QRect(43, 2 + 2, 40, 21));  // (26 - 21) div 2
  const TStripArrangement v = ArrangeStrip(items, 0, TToolbarPosition::tpVertical);
  EXPECT_EQ(v.bounds[1], QRect(2, 36, 26, 7));
}

TEST(StripArrangement, FloatingGroupsWrapBelowABreakLine) {
  const std::vector<TStripItem> items = Buttons({'b', 'b', '|', 'b'});
  const TStripArrangement a = ArrangeStrip(items, 70, TToolbarPosition::tpFloating);
  ASSERT_EQ(a.lineBreaks, std::vector<int>{28});
  EXPECT_FALSE(a.shown[2]);                          // the separator before the wrapped group
  EXPECT_EQ(a.bounds[3], QRect(2, 28 + 7, 26, 26));  // 7 below the line
  EXPECT_EQ(a.size, QSize(56, 63));
  // Wide enough: one line, the separator shown.
  const TStripArrangement wide = ArrangeStrip(items, 200, TToolbarPosition::tpFloating);
  EXPECT_TRUE(wide.lineBreaks.empty());
  EXPECT_TRUE(wide.shown[2]);
  // Inside a group the buttons wrap without a break line.
  const TStripArrangement group = ArrangeStrip(Buttons({'b', 'b', 'b'}), 50, TToolbarPosition::tpFloating);
  EXPECT_TRUE(group.lineBreaks.empty());
  EXPECT_EQ(group.bounds[1], QRect(2, 28, 26, 26));
  EXPECT_EQ(group.bounds[2], QRect(2, 54, 26, 26));
  // A line's first entry stays, however narrow the window.
  EXPECT_EQ(ArrangeStrip(Buttons({'b'}), 5, TToolbarPosition::tpFloating).bounds[0], QRect(2, 2, 26, 26));
}

TEST(DragRectangle, KeepsTheGrabPointsRelativePlace) {
  // Grabbed in the middle of a 100 x 30 strip; a 30 x 100 image is centred on the pointer.
  EXPECT_EQ(DragRect({500, 400}, {30, 100}, {50, 15}, {100, 30}), QRect(485, 350, 30, 100));
  // Grabbed far right: the image is moved to contain the pointer.
  EXPECT_EQ(DragRect({500, 400}, {30, 30}, {99, 15}, {100, 30}), QRect(471, 385, 30, 30));
  // A grab in a floating window's caption (negative offset) still contains the pointer.
  EXPECT_EQ(DragRect({500, 400}, {60, 40}, {10, -15}, {100, 30}), QRect(494, 400, 60, 40));
}

TEST(DragRectangle, TouchingIncludesEdges) {
  EXPECT_TRUE(TouchesRect(QRect(0, -5, 50, 30), QRect(0, 0, 500, 0)));  // an empty dock
  EXPECT_FALSE(TouchesRect(QRect(0, 1, 50, 30), QRect(0, 0, 500, 0)));
  EXPECT_TRUE(TouchesRect(QRect(0, 30, 50, 30), QRect(0, 0, 500, 30)));
  EXPECT_TRUE(TouchesRect(QRect(0, -30, 50, 30), QRect(0, 0, 500, 1)));
  EXPECT_FALSE(TouchesRect(QRect(0, -31, 50, 30), QRect(0, 0, 500, 1)));
  EXPECT_FALSE(TouchesRect(QRect(0, 40, 50, 30), QRect(0, 0, 500, 30)));
}

TEST(FloatingWindowSize, TheHitEdgeDecides) {
  QSize asked;
  const auto fit = [&](QSize s) {
    asked = s;
    return QSize(s.width() - s.width() % 26, 60);
  };
  const QSize border(6, 20);
  // The bottom edge: width from the loaded area.
  QRect r = FloatingWindowGeometry(QRect(100, 100, 306, 80), border, htBottom, 9000, fit);
  EXPECT_EQ(asked, QSize(150, 60));
  EXPECT_EQ(r, QRect(100, 100, 130 + 6, 80));
  // The left edge keeps the right edge; the top edge keeps the bottom.
  r = FloatingWindowGeometry(QRect(100, 100, 206, 80), border, htLeft, 9000, fit);
  EXPECT_EQ(r, QRect(100 + 206 - 188, 100, 188, 80));
  r = FloatingWindowGeometry(QRect(100, 100, 206, 100), border, htTopLeft, 9000, fit);
  EXPECT_EQ(r.bottom(), 199);
  EXPECT_EQ(r.right(), 305);
  // No height: the whole area as width.
  FloatingWindowGeometry(QRect(0, 0, 50, 20), border, htTop, 9000, fit);
  EXPECT_EQ(asked.width(), 9000);
}

}  // namespace
}  // namespace quorix
