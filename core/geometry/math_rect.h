// Axis-aligned 2-D rectangles and the polyline helpers of outline tools (lathe profiles, dimension
// marks). A rectangle whose numbers are NaN is empty: unions skip it, so bounds can start from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/math_vector.h"

namespace quorix {

// The minimum corner (x1, y1), then the maximum corner (x2, y2).
struct TRect2D {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

using TPolyline2D = std::vector<float2>;
using TPolylines2D = std::vector<TPolyline2D>;

// All four numbers the quiet NaN FFF8000000000000.
TRect2D EmptyRect2D();
// Empty when any of the four numbers is NaN.
bool IsEmptyRect2D(const TRect2D& r);
inline TRect2D MakeRect2D(double x1, double y1, double x2, double y2) {
  return {x1, y1, x2, y2};
}
// p1 becomes the first corner and p2 the second, unsorted.
inline TRect2D RectFromCorners(const float2& p1, const float2& p2) {
  return {p1.x, p1.y, p2.x, p2.y};
}
inline TRect2D RectFromPoint(const float2& p) {
  return RectFromCorners(p, p);
}
// The smaller minima and the larger maxima; an empty operand gives the other.
TRect2D UnionRect2D(const TRect2D& a, const TRect2D& b);
TRect2D UnionRectPoint(const TRect2D& r, const float2& p);
// The union of points[0 .. high]; empty for high -1. ERangeError for a high beyond the points.
TRect2D BoundsOfPoints(const std::vector<float2>& points, std::int32_t high);
// Grown by the margin on every side; a negative margin shrinks.
TRect2D ExpandRect(const TRect2D& r, const float2& margin);

// Every point through the homogeneous transform; EZeroDivide for a point mapped to infinity.
TPolyline2D TransformPolyline(const float3x3& m, const TPolyline2D& polyline);
template <class T>
std::vector<std::vector<T>> TransformPolyline(const float3x3& m, const std::vector<std::vector<T>>& nested) {
  std::vector<std::vector<T>> result;
  result.reserve(nested.size());
  for (const std::vector<T>& inner : nested) result.push_back(TransformPolyline(m, inner));
  return result;
}

// The bounds after the transform; empty for no points.
TRect2D PolylineBounds(const float3x3& m, const TPolyline2D& polyline);
TRect2D PolylinesBounds(const float3x3& m, const TPolylines2D& polylines);

// Same length and every coordinate the same within the shared tolerance (SameValue).
bool SamePolyline(const TPolyline2D& a, const TPolyline2D& b);
bool SamePolylines(const TPolylines2D& a, const TPolylines2D& b);

// The point turned about the centre by the angle in radians, counter-clockwise in x-right, y-up axes.
float2 rotate_point_about(const float2& centre, const float2& point, double angle);

// n = |nearest integer to sweep / step| (halves to even), at least 1, and the n + 1 points of the start
// point turned about the centre by -(sweep / n) k, k = 0 .. n. EZeroDivide for a zero step; EInvalidOp
// for a count that is not a number or beyond the 32-bit range.
TPolyline2D arc_points(const float2& start, const float2& centre, double sweep, double step);

}  // namespace quorix
