/*
 * Checks the lathe plugin from its contour to the finished mesh. The small builders below fill a
 * TLatheData and turn it into a mesh, whose vertices, quads, cap triangles and level-of-detail
 * windows are then compared with values worked out by hand. Further tests cover the cap
 * tessellation alone, the text form of contours and properties, and the normalized contour of the
 * preview. Where a build or a read fails, the tests also check what is left in the target.
 */
#include "plugins/builtin/lathe/geometry/lathe_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "scene/entities/property_list.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "support/mesh_windows.h"

namespace quorix {
namespace {

using mesh_windows::VertexIndex;
using mesh_windows::WindowQuads;

constexpr float HalfTolerance = 1e-4f;

const TPolyline2D Line{{120, 0}, {120, 45.5}};
const TPolylines2D TwoSharing{{{0, 0}, {10, 0}}, {{10, 0}, {10, 20}}};
const TPolyline2D FivePoints{{10, 0}, {20, 0}, {25, 5}, {25, 15}, {20, 20}};

// The builder fills a mesh that the caller owns, so each call starts from an empty proxy.
IPtr<IProgressiveMesh> Build(const TLatheData& data) {
  IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  build_lathe_mesh(data, *mesh);
  return mesh;
}

// The members not set here keep the defaults of TLatheData. Zero steps leaves the step count to
// the builder, which then makes a smooth surface with shared rings; a given count makes separate
// flat strips.
TLatheData Lathe(TPolylines2D contour, std::int32_t steps, double angle, double height = 0) {
  TLatheData data;
  data._contour = std::move(contour);
  data._steps = steps;
  data._angle = angle;
  data._height = height;
  return data;
}

void ExpectNear(const half3& actual, const float3& expected) {
  EXPECT_NEAR(actual.x, expected.x, HalfTolerance);
  EXPECT_NEAR(actual.y, expected.y, HalfTolerance);
  EXPECT_NEAR(actual.z, expected.z, HalfTolerance);
}

TEST(LatheMesh, StepCountsAndWindows) {
  // Without a given count there is one step per 5 degrees and at least one: 360 / 5 = 72, 12.5 / 5
  // = 2.5 gives 2, and 2 / 5 still gives 1. One ring more than steps, at two points each, makes 2
  // * 73 = 146 vertices for the full turn.
  const struct {
    double angle;
    std::int32_t steps;
  } cases[] = {{360, 72}, {7, 1}, {12.5, 2}, {2, 1}};
  for (const auto& c : cases) {
    const IPtr<IProgressiveMesh> mesh = Build(Lathe({Line}, 0, c.angle));
    // A line has no area to cap: only the rings.
    EXPECT_EQ(mesh->getVertexCount(), 2 * (c.steps + 1)) << c.angle;
    EXPECT_EQ(WindowQuads(*mesh, 0).size(), std::size_t(c.steps)) << c.angle;
  }
  const IPtr<IProgressiveMesh> mesh = Build(Lathe({FivePoints}, 0, 360));
  ASSERT_EQ(mesh->getWindowCount(), 8);
  // The level falls from 2 in the first window to 2 / 8 = 0.25 in the last.
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(mesh->getWindow(i)._lod, 2.0 / (i + 1));
  // Level 8 of five points: one quad per row, from column 0 to column 4.
  for (const TMeshQuad& q : WindowQuads(*mesh, 7)) {
    // A ring has five vertices in a row, so the index modulo 5 is the column.
    EXPECT_EQ(VertexIndex(q._vertices[0]) % 5, 0);
    EXPECT_EQ(VertexIndex(q._vertices[1]) % 5, 4);
  }
  EXPECT_EQ(WindowQuads(*mesh, 7).size(), 9u);  // rows 0, 8 ... 64 of 72
}

TEST(LatheMesh, CapsFaceAlongTheTurnedAxisUnlessClosed) {
  const TPolyline2D profile{{10, 0}, {20, 0}, {20, 10}, {10, 10}};
  const IPtr<IProgressiveMesh> closed = Build(Lathe({profile}, 0, 360));
  EXPECT_EQ(closed->getTriangleCount(), 0);
  // The sign of a quad's entry tells whether its edge is drawn: negative is visible, zero or more
  // is hidden. VertexIndex takes the index out of either form.
  for (const TMeshQuad& q : WindowQuads(*closed, 0)) {
    EXPECT_GE(q._vertices[0], 0) << "first ring hidden";
    EXPECT_GE(q._vertices[2], 0) << "last ring hidden";
  }
  // A lathe is open when it turns less than a full circle, or when it makes the full circle but
  // climbs, here by 5, so that its ends do not meet.
  for (const TLatheData& open : {Lathe({profile}, 0, 90), Lathe({profile}, 0, 360, 5)}) {
    const IPtr<IProgressiveMesh> mesh = Build(open);
    const TMeshWindow w = mesh->getWindow(0);
    // The window's triangles hold the two caps one after the other, the start cap in the first
    // half.
    const std::int32_t perCap = IndexRangeCount(w._triangles) / 2;
    ASSERT_GT(perCap, 0);
    // The caps look in opposite directions. After a full turn the end normal is therefore (0, 1,
    // 0) against (0, -1, 0) at the start; a clockwise quarter turn carries it on to (1, 0, 0).
    const float3 endNormal = open._angle == 90 ? float3{1, 0, 0} : float3{0, 1, 0};
    ExpectNear(mesh->getVertex(VertexIndex(mesh->getTriangle(w._triangles._first)._vertices[0]))._normal,
               {0, -1, 0});
    ExpectNear(
        mesh->getVertex(VertexIndex(mesh->getTriangle(w._triangles._first + perCap)._vertices[0]))._normal,
        endNormal);
  }
  TLatheData flipped = Lathe({profile}, 0, 90);
  flipped._flip = true;
  const IPtr<IProgressiveMesh> mirror = Build(flipped);
  const TMeshWindow w = mirror->getWindow(0);
  ExpectNear(mirror->getVertex(VertexIndex(mirror->getTriangle(w._triangles._first)._vertices[0]))._normal,
             {0, 1, 0});
  // The last triangle belongs to the end cap. Flipping reverses both normals of the 90-degree case
  // above.
  ExpectNear(mirror->getVertex(VertexIndex(mirror->getTriangle(w._triangles._last)._vertices[0]))._normal,
             {-1, 0, 0});
}

TEST(LatheMesh, FacetedStripsAndCorners) {
  const IPtr<IProgressiveMesh> faceted = Build(Lathe({Line}, 3, 360));
  // Three strips, each with two rings of two points of its own.
  EXPECT_EQ(faceted->getVertexCount(), 2 * 2 * 3);
  std::set<std::int32_t> used;
  for (const TMeshQuad& q : WindowQuads(*faceted, 0)) {
    // The ring edges between flat strips are drawn, unlike those of the smooth closed surface.
    EXPECT_LT(q._vertices[0], 0);
    EXPECT_LT(q._vertices[2], 0);
    for (const std::int32_t v : q._vertices)
      EXPECT_TRUE(used.insert(VertexIndex(v)).second) << "strips share no vertex";
  }

  const auto radius = [](IProgressiveMesh& mesh, std::int32_t vertex) {
    const half3 p = mesh.getVertex(vertex)._position;
    return std::hypot(p.x, p.y);
  };
  TLatheData corner = Lathe({Line}, 2, 90);
  corner._offset = 10;
  corner._corner = true;
  // The middle ring stands at 45 degrees. Moving it out by 1 / cos 45, the square root of 2, puts
  // it where the two end tangents meet, so the quarter turn becomes a square corner.
  const IPtr<IProgressiveMesh> square = Build(corner);
  // Strip 0: ring 0 (vertices 0, 1), ring 1 (2, 3); the middle ring is pushed out.
  EXPECT_NEAR(radius(*square, 2) / radius(*square, 0), std::sqrt(2.0), 1e-5);
  corner._steps = 4;
  corner._angle = 360;
  const IPtr<IProgressiveMesh> full = Build(corner);
  // With four steps over the full circle the same option leaves the radius as it was.
  EXPECT_NEAR(radius(*full, 2) / radius(*full, 0), 1, 1e-6);
}

TEST(LatheMesh, TwoPointLineAtFourStepsByHand) {
  TLatheData data = Lathe({Line}, 4, 360);
  data._offset = 10;
  const IPtr<IProgressiveMesh> mesh = Build(data);
  ASSERT_EQ(mesh->getVertexCount(), 16);
  // The first strip runs from (10, 0) to (0, -10). Its chord, 10 times the square root of 2, is
  // the width of the texture, and its flat normal lies halfway between the two rings, pointing at
  // the axis.
  const double k = 10 * std::sqrt(2.0), r = std::sqrt(0.5);
  const struct {
    float3 position;
    float3 normal;
    float2 texcoord;
  } expected[] = {{{10, 0, 0}, {-r, r, 0}, {k, 45.5}},
                  {{10, 0, 45.5}, {-r, r, 0}, {k, 0}},
                  {{0, -10, 0}, {-r, r, 0}, {0, 45.5}},
                  {{0, -10, 45.5}, {-r, r, 0}, {0, 0}}};
  for (std::int32_t i = 0; i < 4; ++i) {
    const TMeshVertex v = mesh->getVertex(i);
    ExpectNear(v._position, expected[i].position);
    ExpectNear(v._normal, expected[i].normal);
    EXPECT_NEAR(v._texcoord.x, expected[i].texcoord.x, HalfTolerance);
    EXPECT_NEAR(v._texcoord.y, expected[i].texcoord.y, HalfTolerance);
  }
}

TEST(LatheMesh, FlipMirrorsAndTurnsNormals) {
  TLatheData data = Lathe({{{100, 0}, {120, 10}}}, 0, 360);
  const IPtr<IProgressiveMesh> plain = Build(data);
  data._flip = true;
  const IPtr<IProgressiveMesh> flipped = Build(data);
  for (std::int32_t i = 0; i < 2; ++i) {
    const TMeshVertex a = plain->getVertex(i), b = flipped->getVertex(i);
    // The contour is 20 wide and starts at the axis, so mirroring takes x to 20 - x.
    EXPECT_NEAR(b._position.x, 20 - a._position.x, HalfTolerance);
    // Mirroring negates the x of the normal and turning the surface over negates both parts.
    // Together x comes out unchanged and z reversed.
    EXPECT_NEAR(flipped->getVertex(i)._normal.x, plain->getVertex(i)._normal.x, HalfTolerance);
    EXPECT_NEAR(flipped->getVertex(i)._normal.z, -plain->getVertex(i)._normal.z, HalfTolerance);
  }
}

TEST(LatheMesh, SharedEndsDegenerateSegmentsAndLimits) {
  const IPtr<IProgressiveMesh> two = Build(Lathe(TwoSharing, 0, 360));
  // Two polylines of two points over 73 rings make 292 vertices; the common point (10, 0) is not
  // merged.
  EXPECT_EQ(two->getVertexCount(), 2 * 2 * 73) << "each polyline its own grid";

  const IPtr<IProgressiveMesh> degenerate = Build(Lathe({{{0, 0}, {0, 0}, {10, 10}}}, 0, 360));
  // The first segment has no length and so no direction. Its vertex gets a fixed unit normal, not
  // a division by zero.
  ExpectNear(degenerate->getVertex(0)._normal, {0, 0, 1});

  TLatheData huge = Lathe({TPolyline2D(10000, float2{1, 1})}, 1000, 360);
  // Gives each point its own height, so that the contour is not a heap of equal points.
  for (std::size_t i = 0; i < huge._contour[0].size(); ++i) huge._contour[0][i].y = double(i);
  IPtr<IProgressiveMesh> kept = Build(Lathe({Line}, 0, 360));
  const std::int32_t before = kept->getVertexCount();
  // 10000 points on two rings for each of 1000 strips would be 20 million vertices. The builder
  // has to refuse before it touches the target, which keeps its old mesh.
  EXPECT_THROW(build_lathe_mesh(huge, *kept), ERangeError);
  EXPECT_EQ(kept->getVertexCount(), before);
}

TEST(LatheCaps, CrossingEdgesGiveTheirDoublePoint) {
  // A bow tie: the tessellator makes the crossing (5, 5), which comes back in double precision.
  const IPtr<CTessellation> cap = lathe_cap_triangles({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 1);
  // The bow tie falls into two triangles, hence six corners. Its points are the four given ones
  // and the crossing, which each triangle uses once.
  ASSERT_EQ(cap->_vertices.size(), 6u);
  ASSERT_EQ(cap->_points.size(), 5u);
  EXPECT_EQ(cap->_points[4], (float2{5, 5}));
  EXPECT_EQ(std::count(cap->_vertices.begin(), cap->_vertices.end(), float2{5, 5}), 2);
  EXPECT_EQ(std::count(cap->_edges.begin(), cap->_edges.end(), true), 6) << "every edge on the outline";
}

TEST(LatheProperties, ContourTextsAndKeys) {
  // A space parts the coordinates, ";" the points and "|" the polylines.
  const std::optional<TPolylines2D> line = contour_from_text("120 0;120 45.5");
  ASSERT_TRUE(line);
  EXPECT_TRUE(SamePolylines(*line, {Line}));
  EXPECT_EQ(contour_to_text(*line), "120 0;120 45.5");
  EXPECT_EQ(contour_to_text({{{0.1, -1e-6}}, {{1.0 / 3, 2}}}), "0.1 -1E-6|0.333333333333333 2");

  // Empty points and empty polylines are passed over, which leaves "1 2;;3 4" and "5 6".
  const std::optional<TPolylines2D> skipped = contour_from_text("|1 2;;3 4||5 6|");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->size(), 2u);

  std::string manyPoints, manyPolylines;
  // The loops run up to and including the limit, so each text has one piece too many.
  for (int i = 0; i <= MaxLatheContourPoints; ++i) manyPoints += "1 1;";
  for (int i = 0; i <= MaxLatheContourPolylines; ++i) manyPolylines += "1 1|";
  for (const std::string& bad : {std::string("120;1 1"), std::string("1 x"), std::string("1 1e999"),
                                 std::string("1  2"), manyPoints, manyPolylines})
    EXPECT_FALSE(contour_from_text(bad)) << bad.substr(0, 20);

  const IPtr<CPropertySet> properties = make<CPropertySet>(nullptr);
  TLatheData written = Lathe({Line}, 12, 90);
  written._corner = true;
  write_lathe_properties(written, *properties);
  EXPECT_EQ(properties->getValue(".lathe.segments"), "120 0;120 45.5");
  // A zero or false value is stored as the empty text, and a set flag as "-1".
  EXPECT_EQ(properties->getValue(".lathe.offset"), "");
  EXPECT_EQ(properties->getValue(".lathe.flip"), "");
  EXPECT_EQ(properties->getValue(".lathe.corner"), "-1");
  TLatheData read;
  EXPECT_TRUE(read_lathe_properties(read, *properties));
  EXPECT_EQ(read._steps, 12);
  EXPECT_EQ(read._angle, 90);
  EXPECT_TRUE(read._corner);

  properties->setValue(".lathe.angle", "abc");
  properties->setValue(".lathe.steps", "1001");
  // A bad number does not fail the reading: the angle falls back to 360 and the steps to 0, not to
  // the 90 and 12 read before.
  EXPECT_TRUE(read_lathe_properties(read, *properties));
  EXPECT_EQ(read._angle, 360);
  EXPECT_EQ(read._steps, 0);
  properties->setValue(".lathe.segments", "120;120 45.5");
  // A bad contour does fail it, and the contour of the earlier reading is cleared.
  EXPECT_FALSE(read_lathe_properties(read, *properties));
  EXPECT_TRUE(read._contour.empty());
}

TEST(LathePreview, NormalizedContourSitsOnTheAxis) {
  TLatheData data = Lathe({{{100, 0}, {120, 10}}}, 0, 360);
  // The smallest x moves to 0, while y is centred and turned over: 0 becomes 5 and 10 becomes -5.
  // The offset of 1 below moves x by 2.
  EXPECT_TRUE(SamePolylines(normalized_lathe_contour(data), {{{0, 5}, {20, -5}}}));
  data._offset = 1;
  EXPECT_TRUE(SamePolylines(normalized_lathe_contour(data), {{{2, 5}, {22, -5}}}));
}

}  // namespace
}  // namespace quorix
