/*
 * Weighted sums of four control points give the points and tangents of a cubic, and a contour is
 * walked segment by segment into two rings of vertices at heights zt and -zt. Curves draw their
 * weights from one shared table, while arcs are made by turning a radius step by step. The rings
 * and their two crease arrays are parallel: one index means the same outline vertex in all four.
 * tessellate_shape_outline does that walk, and the centred outline and both box functions only
 * transform or measure its result.
 */
#include "scene/shapes/splines.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scene/shapes/shape_info.h"

namespace quorix {

TBaseFunctions BezierBasis(long double t) {
  const long double s = 1 - t;
  return {{s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t}};
}

// The four values sum to 0 at every t, so a tangent does not depend on where the curve lies. At t
// = 0.5 they are -0.75, -0.75, 0.75, 0.75.
TBaseFunctions BezierBasisDerivative(long double t) {
  return {{-3 * t * t + 6 * t - 3, 9 * t * t - 12 * t + 3, 6 * t - 9 * t * t, 3 * t * t}};
}

float2 BezierPointFromWeights(const float2& p0, const float2& p1, const float2& p2, const float2& p3,
                              const TBaseFunctions& w) {
  return {static_cast<double>(w.b[0] * p0.x + w.b[1] * p1.x + w.b[2] * p2.x + w.b[3] * p3.x),
          static_cast<double>(w.b[0] * p0.y + w.b[1] * p1.y + w.b[2] * p2.y + w.b[3] * p3.y)};
}

float2 BezierPoint(const float2& p0, const float2& p1, const float2& p2, const float2& p3, long double t) {
  return BezierPointFromWeights(p0, p1, p2, p3, BezierBasis(t));
}

float2 BezierTangent(const float2& p0, const float2& p1, const float2& p2, const float2& p3, long double t) {
  return BezierPointFromWeights(p0, p1, p2, p3, BezierBasisDerivative(t));
}

CBaseFunctionsCache::CBaseFunctionsCache(std::int32_t count) : fCount(count) {
  fFunctions.reserve(static_cast<std::size_t>(count) * (count + 1) / 2);
  for (std::int32_t n = 1; n <= count; ++n) {
    // k stops before n, so t = 1 is never stored; at k = 0 the weights are 1, 0, 0, 0 and give the
    // start point itself.
    for (std::int32_t k = 0; k < n; ++k) fFunctions.push_back(BezierBasis(static_cast<long double>(k) / n));
  }
}

std::span<const TBaseFunctions> CBaseFunctionsCache::getFunctions(std::int32_t n) const {
  if (n < 1 || n > fCount) throw ERangeError();
  // Counts 1 to n - 1 take 1 + 2 + ... + (n - 1) entries before this one: for n = 3 the view
  // covers entries 3 to 5. It points into the cache's own vector.
  return std::span(fFunctions)
      .subspan(static_cast<std::size_t>(n) * (n - 1) / 2, static_cast<std::size_t>(n));
}

const CBaseFunctionsCache& base_functions_cache() {
  static const CBaseFunctionsCache cache(MaxSubdivisions);
  return cache;
}

void TessellateBezier(const float2& p0, const float2& p1, const float2& p2, const float2& p3,
                      std::span<float2> points) {
  // The span's size picks the table row, and a size out of range raises here, before any point is
  // written.
  const std::span<const TBaseFunctions> weights =
      base_functions_cache().getFunctions(static_cast<std::int32_t>(points.size()));
  for (std::size_t k = 0; k < points.size(); ++k)
    points[k] = BezierPointFromWeights(p0, p1, p2, p3, weights[k]);
}

TBezierHalves SplitBezierHalf(const float2& p0, const float2& p1, const float2& p2, const float2& p3) {
  const float2 s = BezierPoint(p0, p1, p2, p3, 0.5L);
  const float2 t = BezierTangent(p0, p1, p2, p3, 0.5L);
  // Each half runs over half the parameter range, so its derivative at S is t / 2, and a cubic's
  // handle lies a third of the derivative from its end: hence t / 6. For x values 0, 0, 1, 1, S is
  // 0.5 and t is 1.5, which puts L2 at 0.25 and R1 at 0.75.
  return {{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2},
          {s.x - t.x / 6, s.y - t.y / 6},
          s,
          {s.x + t.x / 6, s.y + t.y / 6},
          {(p2.x + p3.x) / 2, (p2.y + p3.y) / 2}};
}

std::int32_t SubdivisionsForLOD(float size) {
  // Not a number counts as a negative size rather than reaching the conversion.
  if (!(size >= 0)) return MaxSubdivisions;
  // Capping at 2 first keeps huge sizes within the integer conversion. Size 1 gives 32, size 2 and
  // above 64, and size 0.05 gives 1, raised to 3.
  const float count = std::min(size, 2.0f) * 0.5f * 64.0f;
  return std::clamp(static_cast<std::int32_t>(count), 3, MaxSubdivisions);
}

TCurveSubdivision CurveSubdivisionForSize(float size) {
  TCurveSubdivision result{2.0f, 64};
  if (size > 0) {
    for (std::int32_t c = 1; c <= 8; ++c) {
      const float s = static_cast<float>(2.0 / c);
      // The steps 2 / c shrink as c grows, so the last one not below size wins: size 0.5 stops at
      // c = 5 (0.4) and keeps step 0.5 with count 16. Sizes above 2 keep the initial pair.
      if (size > s) break;
      result = {s, 64 / c};
    }
  }
  return result;
}

namespace {

// Fills one vertex of both rings.
void PutVertex(TVector4Array& top, TVector4Array& bottom, std::size_t index, double x, double y, double zt,
               double f) {
  top[index] = MakeVector(f * x, f * y, zt);
  bottom[index] = MakeVector(f * x, f * y, -zt);
}

// The flags of n vertices from index first cleared, a word at a time.
void ClearFlags(TBooleanArray& prev, TBooleanArray& next, std::size_t first, std::int32_t n) {
  const auto from = static_cast<std::ptrdiff_t>(first);
  std::fill(prev.begin() + from, prev.begin() + from + n, false);
  std::fill(next.begin() + from, next.begin() + from + n, false);
}

}  // namespace

std::int32_t tessellate_shape_outline(std::int32_t n, IShapeData& shape, TVector4Array& top,
                                      TVector4Array& bottom, TBooleanArray& prevUnConforms,
                                      TBooleanArray& nextUnConforms, double zt, double f) {
  const std::int32_t count = shape.getCount();
  if (count == 0) return 0;
  // n must fit the fixed curve buffer below. An empty shape has already returned, whatever n is.
  if (n < 1 || n > MaxSubdivisions) throw ERangeError();
  std::vector<TShapePoint> points(static_cast<std::size_t>(count));
  std::size_t reserved = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    points[i] = shape.getPoint(i);
    // An upper bound that the loop below cannot exceed; a type outside the enumeration reserves
    // nothing and matches no case there.
    reserved += points[i].spType == ptLine ? 1 : points[i].spType <= ptArc ? n : 0;
  }
  top.resize(reserved);
  bottom.resize(reserved);
  prevUnConforms.resize(reserved);
  nextUnConforms.resize(reserved);

  float2 curve[MaxSubdivisions];
  std::size_t v = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const TShapePoint& p = points[i];
    const TShapePoint& q = points[(i + 1) % count];
    // Adding count keeps the index from going negative at i = 0. A single point is its own
    // neighbour on both sides.
    const TShapePoint& o = points[(i + count - 1) % count];
    switch (p.spType) {
      case ptLine:
        PutVertex(top, bottom, v, p.X, p.Y, zt, f);
        prevUnConforms[v] = true;
        nextUnConforms[v] = true;
        ++v;
        break;
      case ptCurve: {
        // The end point is left out because q's own segment starts with it, so the closed ring
        // repeats no vertex.
        TessellateBezier(p.spPosition(), p.spHandles[0], p.spHandles[1], q.spPosition(), std::span(curve, n));
        for (std::int32_t k = 0; k < n; ++k) PutVertex(top, bottom, v + k, curve[k].x, curve[k].y, zt, f);
        ClearFlags(prevUnConforms, nextUnConforms, v, n);
        // A curve runs smoothly into a neighbouring curve only through a conforming point.
        prevUnConforms[v] = !(p.spConformity != confNone && o.spType == ptCurve);
        // The last vertex lies before q, so its flag depends on how the contour passes through q.
        // With n = 1 it is the same vertex as v, carrying both flags.
        nextUnConforms[v + n - 1] = !(q.spConformity != confNone && q.spType == ptCurve);
        v += n;
        break;
      }
      case ptArc: {
        const std::optional<float2> centre = FindArcCentre(p, q);
        // v stays put, so the next segment takes over the places reserved for this arc.
        if (!centre) break;
        const float2 c = *centre;
        double step = p.spArcAngle() / n;
        if (p.spArcConvex) step = -step;
        // Checked before the sine and cosine, so a bad angle raises instead of filling the rings
        // with NaN.
        if (!std::isfinite(step)) throw EZeroDivide();
        const double cs = std::cos(step);
        const double sn = std::sin(step);
        double rx = p.X - c.x;
        double ry = p.Y - c.y;
        for (std::int32_t k = 0; k < n; ++k) {
          PutVertex(top, bottom, v + k, c.x + rx, c.y + ry, zt, f);
          // The old rx is still needed for ry, so the new x waits in a temporary. One sine and
          // cosine serve the whole arc: from radius (1, 0) with angle pi, n = 2 and no convex
          // flag, the vertices lie at (1, 0) and (0, 1) from the centre.
          const double x = rx * cs - ry * sn;
          ry = rx * sn + ry * cs;
          rx = x;
        }
        // Sharp only where the arc meets its neighbours.
        ClearFlags(prevUnConforms, nextUnConforms, v, n);
        prevUnConforms[v] = true;
        nextUnConforms[v + n - 1] = true;
        v += n;
        break;
      }
    }
  }
  // Drops the places that arcs without a centre left unused, so all four arrays end at the
  // returned count.
  top.resize(v);
  bottom.resize(v);
  prevUnConforms.resize(v);
  nextUnConforms.resize(v);
  return static_cast<std::int32_t>(v);
}

std::int32_t TessellateFlatOutline(std::int32_t n, IShapeData& shape, TVector4Array& top,
                                   TVector4Array& bottom, TBooleanArray& prevUnConforms,
                                   TBooleanArray& nextUnConforms, double zt, double f) {
  const std::int32_t count =
      tessellate_shape_outline(n, shape, top, bottom, prevUnConforms, nextUnConforms, zt, f);
  // With no vertices there is no top[0] to start the box from, and the arrays may still hold a
  // caller's earlier outline.
  if (count <= 0) return count;
  double x1 = top[0].x, x2 = top[0].x, y1 = top[0].y, y2 = top[0].y;
  for (const TVector_4& p : top) {
    x1 = std::min(x1, p.x);
    x2 = std::max(x2, p.x);
    y1 = std::min(y1, p.y);
    y2 = std::max(y2, p.y);
  }
  const double cx = (x1 + x2) / 2;
  const double cy = (y1 + y2) / 2;
  // Both rings use the top ring's centre and so stay aligned. Turning y and z over together is a
  // half turn about the x axis, not a mirror image. In a box of 0 to 100 by 0 to 40, the vertex
  // (0, 40) goes to (-50, -20).
  for (TVector4Array* ring : {&top, &bottom}) {
    for (TVector_4& p : *ring) {
      p.x -= cx;
      p.y = -(p.y - cy);
      p.z = -p.z;
    }
  }
  return count;
}

void OutlineBox(IShapeData& shape, TBox& box, double zt, double f) {
  TVector4Array top, bottom;
  TBooleanArray prev, next;
  if (tessellate_shape_outline(MaxSubdivisions, shape, top, bottom, prev, next, zt, f) <= 0) return;
  // Starting from a real vertex keeps the box's previous contents out of the result; the bottom
  // ring then adds the -zt side.
  box = {top[0].x, top[0].y, top[0].z, top[0].x, top[0].y, top[0].z};
  ExtendBoxByPoints(box, top);
  ExtendBoxByPoints(box, bottom);
}

void CentredOutlineBox(IShapeData& shape, TBox& box, double zt, double f) {
  OutlineBox(shape, box, zt, f);
  const TVector_4 c = BoxCenter(box);
  OffsetBox(box, -c.x, -c.y, 0);
  // Negating a range swaps its ends, so each new minimum comes from the old maximum: z from 2 to 5
  // becomes -5 to -2.
  box = {box.xMin, -box.yMax, -box.zMax, box.xMax, -box.yMin, -box.zMin};
}

}  // namespace quorix
