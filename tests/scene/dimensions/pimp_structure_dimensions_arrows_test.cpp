/*
 * Checks the geometry that the arrow styles compute for a single dimension: a numbered list of
 * points, and the lines, endings and rectangles that refer to those points by index. The tests
 * pass fixed levels with their own start and stop to a style's getArrow and compare the points by
 * number. The offsets scale with the arrow width, so the tests share the global DimensionArrowSize
 * and rely on it being 15.
 */
#include "scene/dimensions/pimp_structure_dimensions_arrows.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorix {
namespace {

TArrowData Data(double start, double stop) {
  TArrowData data;
  data._start = start;
  data._stop = stop;
  // The three levels differ so that a mix-up shows: 5 and 6 belong to the feet of the helper lines
  // (points 7 and 8), while the other points lie at or around level 2.
  data._level_start = 5;
  data._level_stop = 6;
  data._level = 2;
  data._orientation = {-1, -1};
  return data;
}

void ExpectPoint(const TArrow& arrow, int index, double u, double v) {
  SCOPED_TRACE(index);
  EXPECT_DOUBLE_EQ(arrow._points[static_cast<std::size_t>(index)].x, u);
  EXPECT_DOUBLE_EQ(arrow._points[static_cast<std::size_t>(index)].y, v);
}

// w = 15 * 0.01 = 0.15 in every case below.
constexpr double Scale = 0.01;

TEST(ArrowStyles, WidthIsTheDisplaySettingTimesTheScale) {
  EXPECT_DOUBLE_EQ(CArrowStyle::getWidth(Scale), 0.15);
  // The setting is global. With 20 the width is 20 x 0.01 = 0.2, and 15 must be put back or the
  // 0.15 expected by the other tests no longer holds.
  DimensionArrowSize = 20;
  EXPECT_DOUBLE_EQ(CArrowStyle::getWidth(Scale), 0.2);
  DimensionArrowSize = 15;
}

TEST(ArrowStyles, SharedPointsAndZonesFollowTheDirectionOfTheDimension) {
  struct Case {
    double start, stop, s;
  };
  // s is the sign of stop - start. For {3, 1, -1} point 9 lies at u = 3 - 0.15 = 2.85 and point 10
  // at 3 - 0.45 = 2.55; with s = 0 both fall back onto the start.
  for (const Case c : {Case{1, 3, 1}, Case{3, 1, -1}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.s);
    const TArrow arrow = CSlashArrowStyle().getArrow(Data(c.start, c.stop), Scale);
    ASSERT_EQ(arrow._points.size(), 15u);
    const double w = 0.15;
    ExpectPoint(arrow, 0, c.start, 2);
    ExpectPoint(arrow, 1, c.stop, 2);
    ExpectPoint(arrow, 6, (c.start + c.stop) / 2, 2);
    ExpectPoint(arrow, 7, c.start, 5);
    ExpectPoint(arrow, 8, c.stop, 6);
    ExpectPoint(arrow, 9, c.start + c.s * w, 2 + w);
    ExpectPoint(arrow, 10, c.start + 3 * c.s * w, 2 - w);
    ExpectPoint(arrow, 11, c.stop - 3 * c.s * w, 2 + w);
    ExpectPoint(arrow, 12, c.stop - c.s * w, 2 - w);
    ExpectPoint(arrow, 13, c.start, 2 + w);
    ExpectPoint(arrow, 14, c.stop, 2 - w);
    EXPECT_EQ(arrow._lines, (std::vector<TArrowLine>{{0, 1}}));
    EXPECT_EQ(arrow._helpers, (std::vector<TArrowLine>{{0, 7}, {1, 8}}));
    EXPECT_EQ(arrow._rect_full, (TArrowLine{9, 12}));
    EXPECT_EQ(arrow._rect_start, (TArrowLine{9, 10}));
    EXPECT_EQ(arrow._rect_stop, (TArrowLine{11, 12}));
    EXPECT_EQ(arrow._rect_aabb, (TArrowLine{13, 14}));
    EXPECT_EQ(arrow._label, 6);
  }
}

// The dimension runs backwards from 3 to 1, yet both strokes go from u - 0.15 to u + 0.15: the
// lean does not turn with the direction.
TEST(ArrowStyles, SlashStrokesLeanByTheViewsDirection) {
  const TArrow arrow = GetArrowStyle().getArrow(Data(3, 1), Scale);
  ExpectPoint(arrow, 2, 3 - 0.15, 2.15);
  ExpectPoint(arrow, 3, 3 + 0.15, 1.85);
  ExpectPoint(arrow, 4, 1 - 0.15, 2.15);
  ExpectPoint(arrow, 5, 1 + 0.15, 1.85);
  EXPECT_EQ(arrow._endings, (std::vector<TArrowLine>{{2, 3}, {4, 5}}));
}

TEST(ArrowStyles, OpenAndCloseHeadsPointInwardAndCollapseAtZeroLength) {
  struct Case {
    double start, stop, s;
  };
  // The wings sit three widths inside the tip, so a start at 1 with s = 1 gives 1.45. At zero
  // length they stand straight above and below the tip.
  for (const Case c : {Case{1, 3, 1}, Case{3, 1, -1}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.s);
    const TArrow open = COpenArrowStyle().getArrow(Data(c.start, c.stop), Scale);
    ExpectPoint(open, 2, c.start + 3 * c.s * 0.15, 2.15);
    ExpectPoint(open, 3, c.start + 3 * c.s * 0.15, 1.85);
    ExpectPoint(open, 4, c.stop - 3 * c.s * 0.15, 2.15);
    ExpectPoint(open, 5, c.stop - 3 * c.s * 0.15, 1.85);
    EXPECT_EQ(open._endings, (std::vector<TArrowLine>{{0, 2}, {0, 3}, {1, 4}, {1, 5}}));
    const TArrow closed = CCloseArrowStyle().getArrow(Data(c.start, c.stop), Scale);
    EXPECT_EQ(closed._points.size(), open._points.size());
    // The closed head uses the same points and only adds the edges 2-3 and 4-5 between its wing
    // ends.
    EXPECT_EQ(closed._endings, (std::vector<TArrowLine>{{0, 2}, {0, 3}, {1, 4}, {1, 5}, {2, 3}, {4, 5}}));
  }
}

}  // namespace
}  // namespace quorix
