/*
 * Works out circles, boxes and crossings from the points on each call and stores no results. An
 * arc is given by its chord, angle and direction, so ArcRadius and ArcCentre turn it into a circle
 * first, and both the bounds and the hit test build on that. Those two pass over an arc whose
 * circle cannot be found, while the direct questions for radius and centre let the exception
 * through. The hit test intersects lines and arcs with the rectangle's diagonals, but halves
 * curves until a piece is small enough to decide.
 */
#include "scene/shapes/shape_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "core/base/rtl_math.h"
#include "scene/shapes/splines.h"

namespace quorix {

namespace {

float2 Minus(const float2& a, const float2& b) {
  return {a.x - b.x, a.y - b.y};
}

double Length(const float2& v) {
  return std::hypot(v.x, v.y);
}

// Turned by the angle: counter-clockwise for a positive angle (y up).
float2 Turned(const float2& v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void Extend(TRect2D& rect, double x, double y) {
  rect.x1 = std::min(rect.x1, x);
  rect.y1 = std::min(rect.y1, y);
  rect.x2 = std::max(rect.x2, x);
  rect.y2 = std::max(rect.y2, y);
}

// The extreme directions passed when turning counter-clockwise from +x to the point about c:
// bit 0 top, bit 1 left, bit 2 bottom; bit 3 stands for right.
std::uint32_t QuadrantCode(const float2& z, const float2& c) {
  // Each quadrant's code keeps the bits of the ones before it, so masking one code with the other
  // leaves the directions between them. Counter-clockwise from top right (0) to bottom left (3), 3
  // & ~0 gives top and left.
  if (z.y >= c.y) return z.x > c.x ? 0 : 1;
  return z.x > c.x ? 7 : 3;
}

struct TCircle {
  float2 c;
  double r;
};

// The circle of the arc, or nothing where its radius or centre cannot be found.
std::optional<TCircle> FindArcCircle(const TShapePoint& p, const TShapePoint& q) {
  try {
    return TCircle{ArcCentre(p, q), ArcRadius(p, q)};
  } catch (const Exception&) {
    return std::nullopt;
  }
}

void ExtendByArc(TRect2D& rect, const TShapePoint& p, const TShapePoint& q) {
  const std::optional<TCircle> circle = FindArcCircle(p, q);
  if (!circle) return;
  const auto [c, r] = *circle;
  const std::uint32_t from = QuadrantCode(p.spPosition(), c);
  const std::uint32_t to = QuadrantCode(q.spPosition(), c);
  const bool clockwise = p.spArcConvex;
  std::uint32_t passed = clockwise ? from & ~to : to & ~from;
  // Nothing between the two quadrants: the arc wraps through +x.
  if (passed == 0) passed = clockwise ? from | ~to : to | ~from;
  // All bits are set only when both ends lie in the same quadrant, where the codes cannot tell a
  // short arc from one that goes nearly all the way round. An angle below pi means the short one,
  // which passes no extreme point.
  if (passed == ~0u && p.spArcAngle() < std::numbers::pi) passed = 0;
  if (passed & 1) Extend(rect, c.x, c.y + r);
  if (passed & 2) Extend(rect, c.x - r, c.y);
  if (passed & 4) Extend(rect, c.x, c.y - r);
  if (passed & 8) Extend(rect, c.x + r, c.y);
}

// The two diagonals of the rectangle.
struct TDiagonal {
  float2 a;
  float2 b;
};

std::array<TDiagonal, 2> Diagonals(const TRect2D& r) {
  return {TDiagonal{{r.x1, r.y1}, {r.x2, r.y2}}, TDiagonal{{r.x2, r.y1}, {r.x1, r.y2}}};
}

bool Within(double v, double a, double b) {
  return v >= std::min(a, b) && v <= std::max(a, b);
}

// The segment p-q crosses the diagonal somewhere other than at the diagonal's own ends.
bool LineCrosses(const float2& p, const float2& q, const TDiagonal& d) {
  const float2 u = Minus(q, p);
  const float2 v = Minus(d.b, d.a);
  const double denominator = u.x * v.y - u.y * v.x;
  if (denominator == 0) return false;
  // The parameter of the crossing along p-q. For p (0, 0), q (4, 0) and the diagonal (1, -1) to
  // (3, 1) the denominator is 8 and t = (1 * 2 + 1 * 2) / 8 = 0.5, so they cross at (2, 0).
  const double t = ((d.a.x - p.x) * v.y - (d.a.y - p.y) * v.x) / denominator;
  const float2 x = {p.x + t * u.x, p.y + t * u.y};
  if (!Within(x.x, p.x, q.x) || !Within(x.y, p.y, q.y)) return false;
  if (!Within(x.x, d.a.x, d.b.x) || !Within(x.y, d.a.y, d.b.y)) return false;
  return x != d.a && x != d.b;
}

// Deeper than halving needs to shrink any finite curve below any positive rectangle, so the bound
// only ends the search for rectangles of no width or height, which the pieces never get below.
constexpr int MaxCurveDepth = 2200;

bool CurveHits(const float2& p0, const float2& p1, const float2& p2, const float2& p3, const TRect2D& r,
               int depth) {
  const double x1 = std::min({p0.x, p1.x, p2.x, p3.x});
  const double x2 = std::max({p0.x, p1.x, p2.x, p3.x});
  const double y1 = std::min({p0.y, p1.y, p2.y, p3.y});
  const double y2 = std::max({p0.y, p1.y, p2.y, p3.y});
  // A Bezier curve stays inside the box of its four control points, so a box clear of the
  // rectangle rules out the whole piece.
  if (x2 < r.x1 || x1 > r.x2 || y2 < r.y1 || y1 > r.y2) return false;
  // A piece smaller than the rectangle both ways whose box touches it counts as a hit without a
  // closer look, so a curve passing just outside can be reported too.
  if ((x2 - x1 < r.x2 - r.x1 && y2 - y1 < r.y2 - r.y1) || depth == MaxCurveDepth) return true;
  const TBezierHalves h = SplitBezierHalf(p0, p1, p2, p3);
  return CurveHits(p0, h.L1, h.L2, h.S, r, depth + 1) || CurveHits(h.S, h.R1, h.R2, p3, r, depth + 1);
}

bool ArcHits(const TShapePoint& p, const TShapePoint& q, const TRect2D& rect) {
  const std::optional<TCircle> circle = FindArcCircle(p, q);
  if (!circle) return false;
  const auto [c, r] = *circle;
  for (const TDiagonal& d : Diagonals(rect)) {
    const float2 v = Minus(d.b, d.a);
    // With w from the centre to the diagonal's start, the points w + t * v at distance r from the
    // centre solve a * t^2 + b * t + k = 0; t in 0..1 lies on the diagonal.
    const float2 w = Minus(d.a, c);
    const double a = v.x * v.x + v.y * v.y;
    const double b = 2 * (v.x * w.x + v.y * w.y);
    const double k = w.x * w.x + w.y * w.y - r * r;
    const double discriminant = b * b - 4 * a * k;
    if (a == 0 || discriminant < 0) continue;
    const double root = std::sqrt(discriminant);
    const double t1 = (-b - root) / (2 * a);
    const double t2 = (-b + root) / (2 * a);
    double t = 0;
    if (t1 >= 0 && t1 <= 1) {
      t = t1;
    } else if (t2 >= 0 && t2 <= 1) {
      t = t2;
    } else {
      continue;
    }
    const float2 x = {d.a.x + t * v.x, d.a.y + t * v.y};
    // Positive when the crossing lies left of the chord, the side a clockwise arc bulges to. From
    // (-1, 0) to (1, 0) a convex half circle passes (0, 1), where side is 2 * 1 - 0 = 2.
    const double side = (q.X - p.X) * (x.y - p.Y) - (q.Y - p.Y) * (x.x - p.X);
    if (p.spArcConvex ? side > 0 : side < 0) return true;
  }
  return false;
}

}  // namespace

double ArcRadius(const TShapePoint& p, const TShapePoint& q) {
  const double r = Length(Minus(q.spPosition(), p.spPosition())) / (2 * std::sin(p.spArcAngle() / 2));
  // Floating-point division by zero yields infinity or NaN instead of raising, so the result is
  // tested here.
  if (!std::isfinite(r)) throw EZeroDivide();
  return r;
}

float2 ArcCentre(const TShapePoint& p, const TShapePoint& q) {
  const float2 d = Minus(q.spPosition(), p.spPosition());
  const double length = Length(d);
  if (length <= DefaultDoubleTolerance) return p.spPosition();
  // Chord and radius meet at p at this angle, and the centre of a clockwise arc lies right of the
  // chord for angles below pi. From (0, 0) to (1, 0) with a convex angle of pi/2, the unit chord
  // turns by -pi/4 and is scaled by 0.707, giving the centre (0.5, -0.5).
  const double turn = (std::numbers::pi - p.spArcAngle()) / 2;
  const float2 u = Turned({d.x / length, d.y / length}, p.spArcConvex ? -turn : turn);
  const double r = ArcRadius(p, q);
  return {p.X + u.x * r, p.Y + u.y * r};
}

std::optional<float2> FindArcCentre(const TShapePoint& p, const TShapePoint& q) {
  try {
    return ArcCentre(p, q);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

TRect2D CShapeInfo::getBounds() {
  const std::int32_t count = _data->getCount();
  if (count == 0) return {};
  const TShapePoint first = _data->getPoint(0);
  // Starting from the first point instead of zeros keeps the origin out of the bounds of a shape
  // that lies away from it.
  TRect2D rect{first.X, first.Y, first.X, first.Y};
  for (std::int32_t i = 0; i < count; ++i) {
    const TShapePoint p = _data->getPoint(i);
    Extend(rect, p.X, p.Y);
    if (p.spType == ptArc) ExtendByArc(rect, p, _data->getPoint(i + 1));
  }
  return rect;
}

double CShapeInfo::getChordLength(std::int32_t i) {
  return Length(Minus(_data->getPoint(i + 1).spPosition(), _data->getPoint(i).spPosition()));
}

double CShapeInfo::getAngle(std::int32_t i) {
  // Both neighbours may lie across the seam: for point 0 of four they are points 3 and 1.
  return AngleBetween2D(_data->getPoint(i - 1).spPosition(), _data->getPoint(i).spPosition(),
                        _data->getPoint(i + 1).spPosition());
}

double CShapeInfo::getArcRadius(std::int32_t i) {
  return ArcRadius(_data->getPoint(i), _data->getPoint(i + 1));
}

float2 CShapeInfo::getArcCentre(std::int32_t i) {
  return ArcCentre(_data->getPoint(i), _data->getPoint(i + 1));
}

bool CShapeInfo::segmentHitsBox(std::int32_t i, const TRect2D& rect) {
  const TShapePoint p = _data->getPoint(i);
  const TShapePoint q = _data->getPoint(i + 1);
  switch (p.spType) {
    case ptLine:
      return std::ranges::any_of(Diagonals(rect), [&](const TDiagonal& d) {
        return LineCrosses(p.spPosition(), q.spPosition(), d);
      });
    case ptCurve:
      return CurveHits(p.spPosition(), p.spHandles[0], p.spHandles[1], q.spPosition(), rect, 0);
    case ptArc:
      return ArcHits(p, q, rect);
  }
  return false;
}

}  // namespace quorix
