/*
 * Checks the curve arithmetic and then the outlines tessellated from it. Subdivision counts,
 * Bezier points, halves and tangents come first; the later tests turn small shapes into a top and
 * a bottom ring of vertices with crease flags, through Tessellate or the flat variant. Expected
 * coordinates follow from the shape by hand: x and y are multiplied by the factor f, and the rings
 * lie at plus and minus zt.
 */
#include "scene/shapes/splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shape_test_support.h"

namespace quorix {
namespace {

using namespace shape_test;

// The rings and flags of one tessellation.
struct TRings {
  TVector4Array top, bottom;
  // Entry i concerns the edge from vertex i to the one after it: prev is a crease at its start,
  // next a crease at its end. A sharp joint therefore shows in next of one edge and prev of the
  // following one.
  TBooleanArray prev, next;
  std::int32_t count = 0;
};

TRings Tessellate(IInterface* shape, std::int32_t n, double zt = 0.5, double f = 1) {
  TRings r;
  r.count = tessellate_shape_outline(n, *query<IShapeData>(shape), r.top, r.bottom, r.prev, r.next, zt, f);
  return r;
}

TEST(Splines, SubdivisionCounts) {
  // The count is 32 times the size, cut to a whole number and kept within 3 to 64: 0.99 gives
  // 31.68, so 31, and 0.0625 gives 2, raised to 3. The negative size and NaN get the maximum.
  const std::pair<float, std::int32_t> lod[] = {{-1, 64}, {0, 3},       {1, 32},     {2, 64},
                                                {5, 64},  {0.0625f, 3}, {0.99f, 31}, {NAN, 64}};
  for (const auto& [size, count] : lod) EXPECT_EQ(SubdivisionsForLOD(size), count) << size;

  // The count is 32 times the step, so 0.2 goes to step 0.25 and count 8. Unlike above, size 0
  // gives the maximum here, not the minimum.
  const std::tuple<float, float, std::int32_t> curve[] = {{0, 2, 64},       {-1, 2, 64}, {0.5f, 0.5f, 16},
                                                          {0.2f, 0.25f, 8}, {1, 1, 32},  {3, 2, 64}};
  for (const auto& [size, step, count] : curve) {
    const TCurveSubdivision s = CurveSubdivisionForSize(size);
    EXPECT_EQ(s.step, step) << size;
    EXPECT_EQ(s.count, count) << size;
  }
}

TEST(Splines, CachedCurvePointsAreTheCurveAndHalvesTraceIt) {
  EXPECT_EQ(base_functions_cache().getCount(), 64);
  const float2 p0{0, 0}, p1{1, 3}, p2{4, -2}, p3{5, 1};
  float2 points[7];
  TessellateBezier(p0, p1, p2, p3, points);
  // Seven points sit at k / 7, so the curve's end p3 is not among them; the segment that follows
  // supplies it.
  for (int k = 0; k < 7; ++k) {
    const float2 expected = BezierPoint(p0, p1, p2, p3, k / 7.0L);
    EXPECT_NEAR(points[k].x, expected.x, 1e-12);
    EXPECT_NEAR(points[k].y, expected.y, 1e-12);
  }
  // One more than the 64 entries of the cache, so there are no base functions for it.
  float2 none[65];
  EXPECT_THROW(TessellateBezier(p0, p1, p2, p3, none), ERangeError);

  const TBezierHalves h = SplitBezierHalf(p0, p1, p2, p3);
  // Parameter u on a half is u / 2 on the whole curve, plus 0.5 for the right half: 0.8 stands for
  // 0.4 and 0.9.
  for (const long double u : {0.1L, 0.5L, 0.8L}) {
    const float2 left = BezierPoint(p0, h.L1, h.L2, h.S, u);
    const float2 right = BezierPoint(h.S, h.R1, h.R2, p3, u);
    const float2 a = BezierPoint(p0, p1, p2, p3, u / 2);
    const float2 b = BezierPoint(p0, p1, p2, p3, 0.5L + u / 2);
    EXPECT_NEAR(left.x, a.x, 1e-12);
    EXPECT_NEAR(left.y, a.y, 1e-12);
    EXPECT_NEAR(right.x, b.x, 1e-12);
    EXPECT_NEAR(right.y, b.y, 1e-12);
  }
  // At 0 the tangent is 3 * (p1 - p0), so (1, 3) gives (3, 9): it is not normalised.
  const float2 tangent = BezierTangent(p0, p1, p2, p3, 0);
  EXPECT_DOUBLE_EQ(tangent.x, 3);
  EXPECT_DOUBLE_EQ(tangent.y, 9);
}

TEST(Tessellation, SquareGivesFourCreasedVerticesOnBothRings) {
  const TRings r = Tessellate(CreateClosedShape(2).get(), 16, 0.5, 10);
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.top[2], MakeVector(20, 20, 0.5));
  EXPECT_EQ(r.bottom[1], MakeVector(0, 20, -0.5));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.prev[i] && r.next[i]);

  // An empty shape returns 0 and leaves the arrays at their old size, so callers must go by the
  // count and not by the array.
  TRings untouched;
  untouched.top.resize(3);
  const IPtr<IShapeFS> empty = ShapeOf({});
  EXPECT_EQ(tessellate_shape_outline(8, *empty.query<IShapeData>(), untouched.top, untouched.bottom,
                                     untouched.prev, untouched.next, 1, 1),
            0);
  EXPECT_EQ(untouched.top.size(), 3u);
}

TEST(Tessellation, CurvesCreaseUnlessTheyJoinThroughAConformingPoint) {
  TShapePoint curve = Curve(0, 0, {1, 2}, {3, 2});
  curve.spConformity = confSmooth;
  const TRings single = Tessellate(ShapeOf({Line(0, -1), curve, Line(4, 0)}).get(), 8);
  // One vertex for the first line, eight for the curve and one for the last line. The curve's end
  // is emitted only as the next point's vertex, so it is not doubled.
  ASSERT_EQ(single.count, 10);
  EXPECT_TRUE(single.prev[1]);  // the previous segment is a line
  EXPECT_TRUE(single.next[8]);
  for (int k = 2; k < 9; ++k) EXPECT_FALSE(single.prev[k]) << k;
  EXPECT_EQ(single.top[1], MakeVector(0, 0, 0.5));
  EXPECT_EQ(single.top[9], MakeVector(4, 0, 0.5));

  TShapePoint second = Curve(4, 0, {5, -2}, {1, -2});
  const TRings pair = Tessellate(ShapeOf({curve, second}).get(), 4);
  // Vertices 0 to 3 belong to the first curve and 4 to 7 to the second. The joint at vertex 4
  // creases on both sides, while the closing joint at vertex 0 is smooth on both.
  ASSERT_EQ(pair.count, 8);
  EXPECT_TRUE(pair.next[3]);  // the second curve's own point does not conform
  EXPECT_TRUE(pair.prev[4]);
  EXPECT_FALSE(pair.prev[0]);  // the first one does, after a curve
  EXPECT_FALSE(pair.next[7]);
}

TEST(Tessellation, ArcsTurnAboutTheirCentreAndAnAngleOfZeroIsSkipped) {
  const TRings half = Tessellate(ShapeOf({Arc(1, 0, std::numbers::pi, true), Line(-1, 0)}).get(), 4);
  ASSERT_EQ(half.count, 5);
  // The centre is the origin and four steps of 45 degrees cover the half circle, so vertex 2 is
  // its middle. A convex arc bulges to negative y here.
  EXPECT_NEAR(half.top[2].x, 0, 1e-12);
  EXPECT_NEAR(half.top[2].y, -1, 1e-12);
  EXPECT_TRUE(half.prev[0]);
  EXPECT_FALSE(half.next[0]);
  EXPECT_TRUE(half.next[3]);

  const TRings skipped = Tessellate(ShapeOf({Line(0, 0), Arc(1, 0, 0, false), Line(1, 1)}).get(), 8);
  // The skipped arc does not even leave its own point, so (1, 1) moves up to index 1.
  EXPECT_EQ(skipped.count, 2);
  EXPECT_EQ(skipped.top[1], MakeVector(1, 1, 0.5));
}

TEST(Tessellation, FlatOutlineIsCentredAndTurnedOver) {
  const IPtr<IShapeFS> shape = ShapeOf({Line(0, 0), Line(0, 2), Line(4, 2), Line(4, 0)});
  TRings r;
  ASSERT_EQ(TessellateFlatOutline(8, *shape.query<IShapeData>(), r.top, r.bottom, r.prev, r.next, 0.5, 1), 4);
  // The 4 by 2 outline is centred on (2, 1), then y and z change sign: (0, 2) becomes (-2, 1) and
  // ends as (-2, -1), on the other side in z.
  EXPECT_EQ(r.top[1], MakeVector(-2, -1, -0.5));
  EXPECT_EQ(r.bottom[3], MakeVector(2, 1, 0.5));

  // The nines lie outside the outline's z range, so they would show if the box were extended
  // instead of replaced.
  TBox box = MakeBox(9, 9, 9, 9, 9, 9);
  OutlineBox(*shape.query<IShapeData>(), box, 0.5, 10);
  EXPECT_EQ(box, MakeBox(0, 0, -0.5, 40, 20, 0.5));
  // A half circle above its chord, the bulge of the arc included.
  const IPtr<IShapeFS> dome = ShapeOf({Arc(1, 0, std::numbers::pi, false), Line(-1, 0)});
  CentredOutlineBox(*dome.query<IShapeData>(), box, 0.25, 1);
  EXPECT_NEAR(box.xMin, -1, 1e-12);
  EXPECT_NEAR(box.xMax, 1, 1e-12);
  // The arc rises from y 0 to 1, which centring turns into -0.5 to 0.5; the two points alone would
  // give a height of 0.
  EXPECT_NEAR(box.yMin, -0.5, 1e-12);
  EXPECT_NEAR(box.yMax, 0.5, 1e-12);
  EXPECT_EQ(box.zMin, -0.25);
}

}  // namespace
}  // namespace quorix
