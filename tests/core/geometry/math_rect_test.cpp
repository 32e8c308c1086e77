/*
 * Checks rectangles, polylines and arcs in the plane. An empty rectangle is marked by NaN
 * coordinates, which unions skip. Polylines are transformed by 3x3 matrices and compared within a
 * tolerance, and arcs are split into equal steps.
 */
#include "core/geometry/math_rect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

TEST(MathRect, EmptyRectanglesAndUnions) {
  const TRect2D empty = EmptyRect2D();
  // NaN never equals itself, so the marker is compared by its bits.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(empty.x1), 0xFFF8000000000000u);
  EXPECT_TRUE(IsEmptyRect2D(empty));
  EXPECT_TRUE(IsEmptyRect2D(MakeRect2D(0, 0, NAN, 1)));
  const TRect2D a = MakeRect2D(0, 0, 2, 2);
  const TRect2D u = UnionRect2D(empty, UnionRect2D(a, empty));
  EXPECT_EQ(u.x2, 2);
  const TRect2D p = UnionRectPoint(a, {-1, 5});
  EXPECT_EQ(p.x1, -1);
  EXPECT_EQ(p.y2, 5);
  const TRect2D unsorted = RectFromCorners({3, 3}, {1, 1});
  EXPECT_EQ(unsorted.x1, 3);
  // The second argument is the last index, not a count: -1 takes no point, and 1 takes two,
  // leaving out (9, 9).
  EXPECT_TRUE(IsEmptyRect2D(BoundsOfPoints({{1, 1}}, -1)));
  EXPECT_EQ(BoundsOfPoints({{1, 1}, {4, -2}, {9, 9}}, 1).y1, -2);
  EXPECT_EQ(BoundsOfPoints({{1, 1}, {4, -2}, {9, 9}}, 1).x2, 4);
  EXPECT_THROW(BoundsOfPoints({{1, 1}}, 1), ERangeError);
  const TRect2D shrunk = ExpandRect(a, {-0.5, 1});
  EXPECT_EQ(shrunk.x1, 0.5);
  EXPECT_EQ(shrunk.y2, 3);
}

TEST(MathRect, PolylineHelpers) {
  float3x3 m;
  MakeIdentityFloat3x3(m);
  ScaleFloat3x3(m, 2, 1);
  TranslateFloat3x3(m, 1, 0);
  const TPolylines2D lines{{{0, 0}, {1, 1}}, {{-1, 3}}};
  // Scaling comes first, then the shift: (1, 1) becomes (2, 1) and then (3, 1).
  const TPolylines2D moved = TransformPolyline(m, lines);
  EXPECT_TRUE(SamePolylines(moved, {{{1, 0}, {3, 1}}, {{-1, 3}}}));
  const TRect2D bounds = PolylinesBounds(m, lines);
  EXPECT_EQ(bounds.x1, -1);
  EXPECT_EQ(bounds.y2, 3);
  // The tolerance grows with the values: 1e-7 passes at a million, while 1e-9 fails at 1.
  EXPECT_TRUE(SamePolyline({{1e6, 0}}, {{1e6 + 1e-7, 1e-13}}));
  EXPECT_FALSE(SamePolyline({{1, 0}}, {{1 + 1e-9, 0}}));
  EXPECT_FALSE(SamePolyline({{1, 0}}, {{1, 0}, {1, 0}}));
  // With a zero last row the divisor of each point is 0.
  m[2] = {0, 0, 0};
  EXPECT_THROW(TransformPolyline(m, lines[0]), EZeroDivide);
}

TEST(MathRect, RotationsAndArcs) {
  const float2 r = rotate_point_about({1, 1}, {2, 1}, std::numbers::pi / 2);
  EXPECT_NEAR(r.x, 1, 1e-15);
  EXPECT_NEAR(r.y, 2, 1e-15);
  const TPolyline2D arc = arc_points({1, 0}, {0, 0}, 2.5, 1);  // 2.5 rounds to 2
  ASSERT_EQ(arc.size(), 3u);
  // Two steps share the 2.5, so each turns by 1.25, here clockwise.
  EXPECT_NEAR(arc[1].x, std::cos(-1.25), 1e-15);
  EXPECT_NEAR(arc[2].y, std::sin(-2.5), 1e-15);
  // Even if the count rounds to 0, one step with both ends remains.
  EXPECT_EQ(arc_points({1, 0}, {0, 0}, 0.1, 1).size(), 2u);
  EXPECT_THROW(arc_points({1, 0}, {0, 0}, 1, 0), EZeroDivide);
}

}  // namespace
}  // namespace quorix
