/*
 * Checks how flat text outlines become extruded meshes: walls along the contours, a cap at the
 * front and one at the back, and eight windows of falling detail. Square and Circle supply
 * contours with sharp and with smooth junctions, Build turns them into a mesh, and the tests read
 * quads and triangles back through its windows. Outline x and y in font units become mesh x and z
 * times 0.0001, while the depth runs along y. A negative index in a quad or triangle marks a
 * visible edge, so VertexIndex has to recover the real index before a vertex is fetched.
 */
#include "plugins/builtin/text3d/geometry/edit_text_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/meshes/pimp_structure_mesh.h"
#include "support/mesh_windows.h"

namespace quorix {
namespace {

using mesh_windows::VertexIndex;
using mesh_windows::WindowQuads;

IPtr<IProgressiveMesh> Build(const TTextOutline& outline, double depth = 0.05) {
  IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  build_text_mesh(*mesh, outline, depth);
  return mesh;
}

// A square of four line segments, clockwise on the screen (y down).
TContourOutline Square(double x, double y, double side) {
  // Neighbouring segments repeat their shared corner and the last one returns to the first point,
  // so the contour is closed without further help.
  const float2 a{x, y}, b{x + side, y}, c{x + side, y + side}, d{x, y + side};
  return {{a, b}, {b, c}, {c, d}, {d, a}};
}

// A circle as two half-arcs of n points each.
TContourOutline Circle(std::int32_t n) {
  TContourOutline contour(2);
  for (int half = 0; half < 2; ++half)
    for (std::int32_t k = 0; k < n; ++k) {
      // Dividing by n - 1 puts the last point of the first half at pi, which is also where the
      // second half starts. That needs n of at least 2. With n = 20 the steps are about 9.5
      // degrees, so no junction is sharp.
      const double t = std::numbers::pi * (half + double(k) / (n - 1));
      contour[half].push_back({1000 * std::cos(t), 1000 * std::sin(t)});
    }
  return contour;
}

TEST(TextMesh, SegmentNormals) {
  const std::vector<float2> line = segment_normals({{0, 0}, {10, 0}}, -1);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0], (float2{0, -1}));
  EXPECT_EQ(line[1], line[0]);
  // Coinciding points have no direction; the normal must then be zero and not the result of a
  // division by zero length.
  const std::vector<float2> degenerate = segment_normals({{5, 5}, {5, 5}, {5, 5}}, -1);
  EXPECT_EQ(degenerate[1], (float2{0, 0}));
  const std::vector<float2> bend = segment_normals({{0, 0}, {10, 0}, {10, 10}}, -1);
  // The first piece has the normal (0, -1) and the second (1, 0). The middle point gets their sum
  // scaled to length 1.
  EXPECT_NEAR(bend[1].x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(bend[1].y, -std::sqrt(0.5), 1e-15);
}

TEST(TextMesh, ExtrusionEdgesOnlyAtSharpJunctions) {
  const IPtr<IProgressiveMesh> square = Build({{Square(0, 0, 1000)}});
  const std::vector<TMeshQuad> walls = WindowQuads(*square, 0);
  ASSERT_EQ(walls.size(), 4u);
  for (const TMeshQuad& q : walls) {
    // Slot 1 is the front corner at the end of a side, where the next side meets it at a right
    // angle. The other three slots stay unmarked, so each corner of the square is marked once.
    EXPECT_LT(q._vertices[1], 0) << "right angle: visible";
    EXPECT_GE(q._vertices[0], 0);
    EXPECT_GE(q._vertices[2], 0);
    EXPECT_GE(q._vertices[3], 0);
  }
  // The front points of a side come before its back points. With two points per side, 0 and 1 are
  // at the front and 2 is the first one at the back.
  const TMeshVertex front = square->getVertex(0), back = square->getVertex(2);
  EXPECT_EQ(front._position.y, 0);
  EXPECT_FLOAT_EQ(back._position.y, 0.05f);
  EXPECT_FLOAT_EQ(square->getVertex(1)._texcoord.x, 0.1f);  // 1000 font units along the outline
  // The first side runs along +x, so its unit normal (0, -1) lands on z, multiplied by 0.0001.
  EXPECT_FLOAT_EQ(front._normal.z, -0.0001f);               // the scale stays on the normal

  const IPtr<IProgressiveMesh> circle = Build({{Circle(20)}});
  for (const TMeshQuad& q : WindowQuads(*circle, 0))
    for (const std::int32_t v : q._vertices) EXPECT_GE(v, 0) << "smooth junctions: hidden";
}

TEST(TextMesh, CapsAndLevels) {
  const IPtr<IProgressiveMesh> mesh = Build({{Square(0, 0, 1000)}});
  const TMeshWindow w = mesh->getWindow(0);
  const std::int32_t triangles = IndexRangeCount(w._triangles);
  ASSERT_EQ(triangles, 4);
  for (std::int32_t t = 0; t < triangles / 2; ++t) {
    const TMeshTriangle back = mesh->getTriangle(w._triangles._first + t);
    // The back cap fills the first half of the range and the front cap the second half in reverse
    // order, so with four triangles 0 pairs with 3 and 1 with 2.
    const TMeshTriangle front = mesh->getTriangle(w._triangles._first + triangles - 1 - t);
    for (int k = 0; k < 3; ++k) {
      const TMeshVertex b = mesh->getVertex(VertexIndex(back._vertices[k]));
      // The front corners are stored in the opposite order, slot 2 - k for back slot k, which
      // turns the winding round so that the front cap faces the other way.
      const TMeshVertex f = mesh->getVertex(VertexIndex(front._vertices[2 - k]));
      EXPECT_FLOAT_EQ(b._position.y, 0.05f);
      EXPECT_EQ(f._position.y, 0);
      EXPECT_EQ(b._position.x, f._position.x);
      EXPECT_EQ(b._position.z, f._position.z);
      EXPECT_EQ(b._normal.y, 1);
      EXPECT_EQ(f._normal.y, -1);
      // The flag of the back edge k -> k + 1 sits on the front edge from slot 1 - k (mod 3) back.
      EXPECT_EQ(back._vertices[k] < 0, front._vertices[(4 - k) % 3] < 0);
    }
  }

  // Level 8 weaves a 6-point piece from column 0 to column 5.
  TContourOutline piece = Square(0, 0, 1000);
  // Six points on one side make front columns 0 to 5 and back columns 6 to 11.
  piece[0] = {{0, 0}, {200, 0}, {400, 0}, {600, 0}, {800, 0}, {1000, 0}};
  const IPtr<IProgressiveMesh> coarse = Build({{piece}});
  // Window 7 is level 8. Its first quad spans the whole side and skips the four inner columns,
  // hence 0 and 5 at the front, 11 and 6 at the back.
  const TMeshQuad first = WindowQuads(*coarse, 7).front();
  EXPECT_EQ(VertexIndex(first._vertices[0]), 0);
  EXPECT_EQ(VertexIndex(first._vertices[1]), 5);
  EXPECT_EQ(VertexIndex(first._vertices[2]), 11);
  EXPECT_EQ(VertexIndex(first._vertices[3]), 6);
  // The values fall from 2 for the finest window to 0.25 for the last.
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(coarse->getWindow(i)._lod, 2.0 / (i + 1));

  const IPtr<IProgressiveMesh> none = Build({});
  EXPECT_EQ(none->getVertexCount(), 0);
  // Empty text still gets its eight windows, each with an empty triangle range, so callers can
  // index them as usual.
  ASSERT_EQ(none->getWindowCount(), 8);
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(IndexRangeCount(none->getWindow(i)._triangles), 0);
}

TEST(TextMesh, TheCounterOfOStaysOpen) {
  IPtr<CFont> font = make<CFont>();
  font->setFace("DejaVu Sans");
  font->setPrecision(5);
  const TTextOutline o = font->getOutlines("O", 1);
  ASSERT_EQ(o.size(), 1u);
  ASSERT_EQ(o[0].size(), 2u);
  // The inner contour is the one with the smaller extent.
  const auto extent = [](const TContourOutline& c) {
    double lo = 1e9, hi = -1e9;
    for (const TPolyline2D& s : c)
      for (const float2& p : s) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    return hi - lo;
  };
  const TContourOutline& inner = extent(o[0][0]) < extent(o[0][1]) ? o[0][0] : o[0][1];
  float2 centre{0, 0};
  std::size_t count = 0;
  for (const TPolyline2D& s : inner)
    for (const float2& p : s) centre = {centre.x + p.x, centre.y + p.y}, ++count;
  // The mean of the inner contour's points lies in the hole of the O. It is scaled to mesh units
  // because it is compared with vertex positions.
  centre = {centre.x / count * 0.0001, centre.y / count * 0.0001};

  const IPtr<IProgressiveMesh> mesh = Build(o);
  const TMeshWindow w = mesh->getWindow(0);
  ASSERT_GT(IndexRangeCount(w._triangles), 0);
  // The range includes its last index.
  for (std::int32_t t = w._triangles._first; t <= w._triangles._last; ++t) {
    const TMeshTriangle tri = mesh->getTriangle(t);
    half3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = mesh->getVertex(VertexIndex(tri._vertices[k]))._position;
    // The sign tells on which side of the edge a -> b the centre lies. Three equal signs mean that
    // the triangle covers the centre, in whichever winding, and so that the hole was filled.
    const auto side = [&](int a, int b) {
      return (p[b].x - p[a].x) * (centre.y - p[a].z) - (p[b].z - p[a].z) * (centre.x - p[a].x);
    };
    const double s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
    EXPECT_FALSE((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) << "triangle " << t;
  }
}

}  // namespace
}  // namespace quorix
