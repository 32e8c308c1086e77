// Cubic Bezier arithmetic and the tessellation of a closed shape into the two vertex rings of a
// board. Curves take their basis values from a process-wide cache for every subdivision count up
// to 64, so tessellating a curve evaluates no polynomial.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"
#include "scene/shapes/shapes.h"

namespace quorix {

// The four cubic Bernstein values (or their derivatives) at one parameter.
struct TBaseFunctions {
  long double b[4] = {};
};

TBaseFunctions BezierBasis(long double t);
TBaseFunctions BezierBasisDerivative(long double t);
float2 BezierPointFromWeights(const float2& p0, const float2& p1, const float2& p2, const float2& p3,
                              const TBaseFunctions& w);
float2 BezierPoint(const float2& p0, const float2& p1, const float2& p2, const float2& p3, long double t);
float2 BezierTangent(const float2& p0, const float2& p1, const float2& p2, const float2& p3, long double t);

// The highest subdivision count the cache holds, and so the most points a curve or arc yields.
inline constexpr std::int32_t MaxSubdivisions = 64;

// For every count n from 1 to the highest, the basis at t = 0/n .. (n - 1)/n; the entries of n
// start at n (n - 1) / 2.
class CBaseFunctionsCache {
 public:
  explicit CBaseFunctionsCache(std::int32_t count);

  std::int32_t getCount() const noexcept { return fCount; }
  // The n entries of count n (1 <= n <= getCount()).
  std::span<const TBaseFunctions> getFunctions(std::int32_t n) const;

 private:
  std::vector<TBaseFunctions> fFunctions;
  std::int32_t fCount;
};

// The cache of 64, made on first use.
const CBaseFunctionsCache& base_functions_cache();

// points[k] := the curve point at k / n for k = 0 .. n - 1, n being the span's size (1 to 64, else
// ERangeError); the end point is not included.
void TessellateBezier(const float2& p0, const float2& p1, const float2& p2, const float2& p3,
                      std::span<float2> points);

// De Casteljau halving: the left half is p0, L1, L2, S and the right half S, R1, R2, p3.
struct TBezierHalves {
  float2 L1;
  float2 L2;
  float2 S;
  float2 R1;
  float2 R2;
};
TBezierHalves SplitBezierHalf(const float2& p0, const float2& p1, const float2& p2, const float2& p3);

// The subdivision count of a level-of-detail size (3 to 64; 64 for a negative size).
std::int32_t SubdivisionsForLOD(float size);
// The renderer's curve step for a size and the subdivision count that goes with it.
struct TCurveSubdivision {
  float step;
  std::int32_t count;
};
TCurveSubdivision CurveSubdivisionForSize(float size);

// The rings of a board: each line point gives one vertex, each curve and arc point n (1 to 64),
// at (f x, f y, zt) on top and (f x, f y, -zt) below. A crease flag is true where the side faces
// have a sharp edge on that side of the vertex. An arc whose centre cannot be found gives nothing.
// Returns the number of vertices; with no points it returns 0 and leaves the arrays alone.
std::int32_t tessellate_shape_outline(std::int32_t n, IShapeData& shape, TVector4Array& top,
                                      TVector4Array& bottom, TBooleanArray& prevUnConforms,
                                      TBooleanArray& nextUnConforms, double zt, double f);
// The same rings centred on the top ring's box in x and y, with y and z turned over (x - cx,
// -(y - cy), -z): the flat part's own frame.
std::int32_t TessellateFlatOutline(std::int32_t n, IShapeData& shape, TVector4Array& top,
                                   TVector4Array& bottom, TBooleanArray& prevUnConforms,
                                   TBooleanArray& nextUnConforms, double zt, double f);
// The box of both rings at n = 64; left as it was when the outline gives no vertex.
void OutlineBox(IShapeData& shape, TBox& box, double zt, double f);
// OutlineBox centred in x and y, its y and z bounds negated.
void CentredOutlineBox(IShapeData& shape, TBox& box, double zt, double f);

}  // namespace quorix
