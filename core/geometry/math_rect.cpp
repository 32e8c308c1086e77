/*
 * Gathers 2-D bounds and reshapes outlines. Bounds start from the NaN rectangle and grow by
 * repeated union, the first point replacing the NaNs, so no separate first-point case is needed.
 * The bounds functions for polylines transform each point before the union, because a box
 * transformed afterwards could be too large. Arcs are built by turning one start point about a
 * centre.
 */
#include "core/geometry/math_rect.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/rtl_math.h"

namespace quorix {

TRect2D EmptyRect2D() {
  const double nan = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
  return {nan, nan, nan, nan};
}

bool IsEmptyRect2D(const TRect2D& r) {
  return std::isnan(r.x1) || std::isnan(r.y1) || std::isnan(r.x2) || std::isnan(r.y2);
}

TRect2D UnionRect2D(const TRect2D& a, const TRect2D& b) {
  // Needed before the minima: std::min and std::max return their first argument when a comparison
  // fails, so a NaN in a would stay in the result.
  if (IsEmptyRect2D(a)) return b;
  if (IsEmptyRect2D(b)) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

TRect2D UnionRectPoint(const TRect2D& r, const float2& p) {
  return UnionRect2D(r, RectFromPoint(p));
}

TRect2D BoundsOfPoints(const std::vector<float2>& points, std::int32_t high) {
  // The size is compared as a signed number; against an unsigned size, high = -1 would turn huge
  // and be rejected.
  if (high < -1 || high >= static_cast<std::int64_t>(points.size())) throw ERangeError();
  TRect2D r = EmptyRect2D();
  for (std::int32_t i = 0; i <= high; ++i) r = UnionRectPoint(r, points[i]);
  return r;
}

TRect2D ExpandRect(const TRect2D& r, const float2& margin) {
  return {r.x1 - margin.x, r.y1 - margin.y, r.x2 + margin.x, r.y2 + margin.y};
}

TPolyline2D TransformPolyline(const float3x3& m, const TPolyline2D& polyline) {
  TPolyline2D result;
  result.reserve(polyline.size());
  for (const float2& p : polyline) result.push_back(TransformFloat2(m, p));
  return result;
}

TRect2D PolylineBounds(const float3x3& m, const TPolyline2D& polyline) {
  TRect2D r = EmptyRect2D();
  for (const float2& p : polyline) r = UnionRectPoint(r, TransformFloat2(m, p));
  return r;
}

TRect2D PolylinesBounds(const float3x3& m, const TPolylines2D& polylines) {
  TRect2D r = EmptyRect2D();
  for (const TPolyline2D& polyline : polylines) r = UnionRect2D(r, PolylineBounds(m, polyline));
  return r;
}

bool SamePolyline(const TPolyline2D& a, const TPolyline2D& b) {
  // The lengths must be compared first, since this form of std::equal reads as many elements of b
  // as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const float2& p, const float2& q) {
           return SameValue(p.x, q.x) && SameValue(p.y, q.y);
         });
}

bool SamePolylines(const TPolylines2D& a, const TPolylines2D& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SamePolyline);
}

float2 rotate_point_about(const float2& centre, const float2& point, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = point.x - centre.x, dy = point.y - centre.y;
  return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

TPolyline2D arc_points(const float2& start, const float2& centre, double sweep, double step) {
  // Sweep 1.0 with step 0.3 gives 3.33, so n = 3, the angle is 0.333 and four points result. The
  // count drops the sign, which the angle keeps from sweep.
  const std::int64_t n = std::max<std::int64_t>(1, std::llabs(RoundToInt(CheckedQuotient(sweep, step))));
  const double angle = sweep / static_cast<double>(n);
  TPolyline2D points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  // Each point is turned from start rather than from its predecessor, so rounding errors do not
  // build up along the arc.
  for (std::int64_t k = 0; k <= n; ++k)
    points.push_back(rotate_point_about(centre, start, -angle * static_cast<double>(k)));
  return points;
}

}  // namespace quorix
