/*
 * Checks clipping in homogeneous coordinates, where a point is inside if x and y lie in -w..w and
 * z in -w..0, and then the 3D cursor. Faces and lines are clipped in place: the calls return
 * whether something is left, and the tests compare the changed vertices, counts and endpoints with
 * values worked out by hand. Further tests cover outcodes, box visibility, the growth of the edge
 * and line arrays, and face normals. The cursor tests follow a location from the pointer through a
 * plane and the view to the snapped grid position.
 */
#include "core/geometry/clip3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "support/near.h"

namespace quorix {
namespace {

using testing::Near;

// Uses the same x, y, z for the clip-space point and the original position, so both can be checked
// with the same numbers. Ix gets a nonzero value so that SameVertex notices if it is lost.
TPointInfo Vertex(double x, double y, double z, double w, bool visible, bool aa, double shading = 0) {
  TPointInfo p;
  p.point = {{x, y, z, w}};
  p.pointOrg = MakeVector(x, y, z);
  p.edgeVisible = visible;
  p.edgeAA = aa;
  p.shading = shading;
  p.OoW = 1 / w;
  p.Ix = 7;
  return p;
}

// ReserveFaceEdges gets the old count, makes room for that index and returns it, while edgeCount
// already counts the new vertex. The array must grow before the element is accessed.
TFaceInfo Face(std::initializer_list<TPointInfo> vertices) {
  TFaceInfo face;
  for (const TPointInfo& v : vertices) face.edges[ReserveFaceEdges(face, face.edgeCount++)] = v;
  return face;
}

// Compares without tolerance, so it suits only vertices that clipping must pass through untouched,
// not newly computed ones.
bool SameVertex(const TPointInfo& a, const TPointInfo& b) {
  return a.point == b.point && a.pointOrg == b.pointOrg && a.normal == b.normal &&
         a.edgeVisible == b.edgeVisible && a.edgeAA == b.edgeAA && a.shading == b.shading && a.OoW == b.OoW &&
         a.Ix == b.Ix;
}

TEST(Clip3D, ATriangleInsideComesBackUnchanged) {
  TFaceInfo face = Face({Vertex(0, 0, -0.5, 1, true, false), Vertex(0.5, 0.2, -0.2, 1, false, true),
                         Vertex(-0.3, 0.9, -0.9, 1, true, true)});
  const TFaceInfo before = face;
  ASSERT_TRUE(ClipFace(face, true));
  ASSERT_EQ(face.edgeCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameVertex(face.edges[i], before.edges[i])) << i;
}

TEST(Clip3D, OneVertexBeyondTheRightPlaneMakesAQuadrangle) {
  const TPointInfo a = Vertex(0, 0, -0.5, 1, true, true, 0);
  const TPointInfo b = Vertex(3, 0, -0.5, 1, false, true, 3);  // x > w
  const TPointInfo c = Vertex(0, 0.5, -0.5, 1, true, false, 6);
  TFaceInfo face = Face({a, b, c});
  ASSERT_TRUE(ClipFace(face, true));
  ASSERT_EQ(face.edgeCount, 4);
  EXPECT_TRUE(SameVertex(face.edges[0], a));
  // The new vertices take the place of b, in the order of the outline. Edge a-b meets x = w after
  // 1/3 of its length, edge b-c after 2/3, which gives y = 0.5 x 2/3 = 1/3 and shading 3 + 3 x 2/3
  // = 5.
  const TPointInfo& leaving = face.edges[1];
  const TPointInfo& entering = face.edges[2];
  EXPECT_TRUE(SameVertex(face.edges[3], c));
  EXPECT_TRUE(Near(leaving.point, {1, 0, -0.5, 1}));
  EXPECT_TRUE(Near(entering.point, {1, 1.0 / 3, -0.5, 1}));
  // The vertex leaving the volume keeps the flags of the outside vertex; the one entering again
  // has both cleared.
  EXPECT_FALSE(leaving.edgeVisible);
  EXPECT_TRUE(leaving.edgeAA);
  EXPECT_FALSE(entering.edgeVisible);
  EXPECT_FALSE(entering.edgeAA);
  EXPECT_NEAR(leaving.shading, 1, 1E-12);
  EXPECT_NEAR(entering.shading, 3 + (6 - 3) * 2.0 / 3, 1E-12);
  EXPECT_TRUE(Near(entering.pointOrg, MakeVector(1, 1.0 / 3, -0.5)));
}

TEST(Clip3D, AttributesFollowThePerspective) {
  // Eye-space triangle through a frustum: the interpolated eye-space positions of the new vertices
  // must project onto the new clip-space positions.
  TMatrix_4x4 frustum;
  MakeIdentityMatrix(frustum);
  MakeFrustumMatrix(frustum, -1, 1, -1, 1, 1, 100);
  // Turn the projection's depth from -1..1 into the volume's -1..0.
  TMatrix_4x4 depth;
  MakeIdentityMatrix(depth);
  // Halving and then subtracting 0.5 keeps -1 at -1 and brings 1 to 0.
  ScaleMatrix(depth, 1, 1, 0.5);
  TranslateMatrix(depth, 0, 0, -0.5);
  const TMatrix_4x4 m = MultiplyMatrices(frustum, depth);
  const TVector_4 eye[] = {MakeVector(0, 0, -2), MakeVector(30, 1, -20),
                           MakeVector(-1, -90, -60)};  // beyond Right, beyond Bottom
  TFaceInfo face;
  for (const TVector_4& e : eye) {
    TPointInfo p;
    p.point = TransformVector(m, e);
    p.pointOrg = e;
    // The normal's x repeats the eye-space x, so that an interpolated attribute can later be
    // compared with the interpolated position.
    p.normal = MakeDirection(e.x, 1, 0);
    p.OoW = 1 / p.point.w;
    face.edges[ReserveFaceEdges(face, face.edgeCount++)] = p;
  }
  ASSERT_TRUE(ClipFace(face, true));
  // Right replaces the second vertex by two and Bottom does the same to the third, so three
  // vertices become at least five.
  EXPECT_GE(face.edgeCount, 5);
  for (int i = 0; i < face.edgeCount; ++i) {
    const TPointInfo& p = face.edges[i];
    EXPECT_TRUE(IsPointInside(p.point));
    EXPECT_TRUE(Near(TransformVector(m, p.pointOrg), p.point, 1E-9)) << i;
    EXPECT_NEAR(p.pointOrg.w, 1, 1E-12);
    EXPECT_NEAR(p.normal.x, p.pointOrg.x, 1E-9);  // linear in the eye space, as the position
    // 1/w is not linear along an edge: halfway between w = 2 and w = 20 it is 1/11, not the mean
    // 0.275. OoW therefore has to belong to the new w.
    EXPECT_NEAR(p.OoW, 1 / p.point.w, 1E-9);
  }
}

TEST(Clip3D, FacesOutsideVanish) {
  TFaceInfo face = Face({Vertex(0, 0, 0.5, 1, true, true), Vertex(1, 0, 0.2, 1, true, true),
                         Vertex(0, 1, 0.1, 1, true, true)});  // in front of the eye
  EXPECT_FALSE(ClipFace(face, false));
  EXPECT_EQ(face.edgeCount, 0);
  TFaceInfo empty;
  EXPECT_FALSE(ClipFace(empty, true));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so this vertex cannot count as inside, and no crossing can be
  // computed for its edges. The result must be an exception, not a face with NaN in it.
  TFaceInfo broken = Face({Vertex(0, 0, -0.5, 1, true, true), Vertex(nan, 0, -0.5, 1, true, true),
                           Vertex(0, 0.5, -0.5, 1, true, true)});
  try {
    ClipFace(broken, false);
    FAIL();
  } catch (const EClip3DError& e) {
    EXPECT_EQ(e.getMessage(), "ClipFace: division by 0");
  }
  // The count claims three vertices that were never stored; this has to fail before they are read.
  TFaceInfo overstated;
  overstated.edgeCount = 3;
  EXPECT_THROW(ClipFace(overstated, false), ERangeError);
}

TEST(Clip3D, PointsOnAPlane) {
  const struct {
    TVector_4 point;
    TFace plane;
  } onPlanes[] = {{{{0, 0, 0, 1}}, TFace::Front},
                  {{{1, 0, -0.5, 1}}, TFace::Right},
                  {{{0, -1, -0.5, 1}}, TFace::Bottom},
                  {{{0, 0, -1, 1}}, TFace::Back}};
  for (const auto& c : onPlanes) {
    EXPECT_FALSE(IsInsideClipPlane(c.point, c.plane));  // strict for faces
    EXPECT_TRUE(IsPointInside(c.point));                // but inside for outcodes
    // The other endpoint is inside, so the line is kept whole and the endpoint on the plane must
    // stay exactly equal, without rounding from a needless cut.
    TVector_4 a = c.point, b{{0, 0, -0.5, 1}};
    EXPECT_TRUE(ClipLine(a, b));
    EXPECT_EQ(a, c.point);
  }
  EXPECT_EQ(ClipOutcode({{2, 2, 1, 1}}), ocTop | ocRight | ocFront);
  EXPECT_EQ(ClipOutcode({{-2, -2, -3, 1}}), ocBottom | ocLeft | ocBack);
}

TEST(Clip3D, Lines) {
  // Crossing the Left and the Right plane: clipped twice.
  TVector_4 a{{-3, 0, -0.5, 1}}, b{{3, 0.5, -0.5, 1}};
  // x runs from -3 to 3, so the planes are met at 1/3 and 2/3 of the original line, where y is 1/6
  // and 1/3. The second cut starts from the already shortened line and must still give these
  // values.
  ASSERT_TRUE(ClipLine(a, b));
  EXPECT_TRUE(Near(a, {-1, 1.0 / 6, -0.5, 1}));
  EXPECT_TRUE(Near(b, {1, 1.0 / 3, -0.5, 1}));

  TVector_4 c{{2, 0, -0.5, 1}}, d{{3, 5, -0.2, 1}};  // both beyond Right
  const TVector_4 c0 = c, d0 = d;
  // A rejected line must leave both endpoints as they were.
  EXPECT_FALSE(ClipLine(c, d));
  EXPECT_EQ(c, c0);
  EXPECT_EQ(d, d0);

  TVector_4 e{{0, 0, -0.5, 1}}, f{{0, 0, 0.5, 1}};  // through the eye's plane
  ASSERT_TRUE(ClipLine(e, f));
  EXPECT_TRUE(Near(f, {0, 0, 0, 1}));

  TVector_4 g{{std::numeric_limits<double>::infinity(), 0, -0.5, 1}}, h{{0, 0, -0.5, 1}};
  EXPECT_THROW(ClipLine(g, h), EZeroDivide);

  TCubeInfo cube;
  // The rejected lines stand first and between the visible ones, so the kept lines have to move up
  // without changing their order. The last line was clipped above already and ends on the Front
  // plane, which still counts as visible.
  const TLineInfo lines[] = {{c0, d0}, {{{-3, 0, -0.5, 1}}, {{3, 0.5, -0.5, 1}}}, {c0, d0}, {e, f}};
  for (const TLineInfo& l : lines) cube.ciLines[ReserveCubeLines(cube, cube.ciLineCount++)] = l;
  ASSERT_TRUE(ClipCubeLines(cube));
  ASSERT_EQ(cube.ciLineCount, 2);
  EXPECT_TRUE(Near(cube.ciLines[0].liEndPoint, b));
  EXPECT_EQ(cube.ciLines[1].liStartPoint, e);
}

TEST(Clip3D, BoxesAndArrays) {
  TBox beyond{2, -1, -0.5, 3, 1, -0.1};
  // Starts as true so that the first call has to clear it. The last box finds it false and has to
  // set it again, so no result may depend on the value passed in.
  bool allInside = true;
  auto corners = GetBoxCorners(beyond, 1);
  EXPECT_FALSE(IsBoxVisible(corners, allInside));
  EXPECT_FALSE(allInside);
  corners = GetBoxCorners(TBox{-2, -0.5, -0.5, 0.5, 0.5, -0.2}, 1);
  EXPECT_TRUE(IsBoxVisible(corners, allInside));
  EXPECT_FALSE(allInside);
  corners = GetBoxCorners(TBox{-0.5, -0.5, -0.5, 0.5, 0.5, -0.2}, 1);
  EXPECT_TRUE(IsBoxVisible(corners, allInside));
  EXPECT_TRUE(allInside);

  // The argument is an index, not a count: the array must be larger than it. Index 31 still fits
  // 32 entries, while 40 needs 64.
  TFaceInfo face;
  EXPECT_EQ(ReserveFaceEdges(face, 0), 0);
  EXPECT_EQ(face.edges.size(), 32u);
  EXPECT_EQ(ReserveFaceEdges(face, 10), 10);
  EXPECT_EQ(face.edges.size(), 32u);
  EXPECT_EQ(ReserveFaceEdges(face, 40), 40);
  EXPECT_EQ(face.edges.size(), 64u);
  TCubeInfo cube;
  ReserveCubeLines(cube, 31);
  EXPECT_EQ(cube.ciLines.size(), 32u);
  EXPECT_THROW(ReserveCubeLines(cube, -1), ERangeError);
}

TEST(Clip3D, FaceNormals) {
  TFaceInfo face;
  for (const TVector_4& p :
       {TVector_4{{0, 0, 2, 2}}, TVector_4{{2, 0, 2, 2}}, TVector_4{{2, 2, 2, 2}}, TVector_4{{0, 2, 2, 2}}}) {
    TPointInfo v;
    v.pointOrg = p;
    face.edges[ReserveFaceEdges(face, face.edgeCount++)] = v;
  }
  // Divided by w = 2, the points form a unit square at z = 1, running from x towards y. The cross
  // product of its first two edges points to +z, so the expected normal is the opposite one.
  ASSERT_TRUE(CalcFaceNormal(face));
  EXPECT_TRUE(Near(face.faceNormal, MakeDirection(0, 0, -1)));

  for (int i = 0; i < 4; ++i) face.edges[i].pointOrg = MakeVector(i, 2 * i, 0);  // on one line
  EXPECT_FALSE(CalcFaceNormal(face));
  // With w = 0 the position has no finite point to divide down to, which is an error and not
  // merely a face without a normal.
  face.edges[2].pointOrg.w = 0;
  EXPECT_THROW(CalcFaceNormal(face), EZeroDivide);
}

TEST(Cursor3D, LocationSnapsToTheGridOfItsBox) {
  TCursor3D cursor;
  cursor.set_box({3, 0, 0, 100, 100, 100});
  // The grid has steps of 10 counted from the box's lower corner, not from 0. For x, (18 - 3) / 10
  // = 1.5 rounds to 2 and gives 3 + 20 = 23; for z, 2.5 rounds to the even 2 and gives 20.
  cursor.set_location(MakeVector(18, 4, 25));
  EXPECT_EQ(cursor.get_location(), MakeVector(23, 0, 20));
  cursor.set_location(MakeVector(-2, -5, 35));  // halves to even: -0.5 -> 0, 3.5 -> 4
  EXPECT_EQ(cursor.get_location(), MakeVector(3, 0, 40));

  cursor.set_reference(MakeVector(1, 1, 1));
  EXPECT_EQ(cursor.get_distance(), MakeDirection(2, -1, 39));
  // Reference plus distance is 21 on each axis, and this sum is snapped like any location: x goes
  // to 23, y and z to 20. The distance read back can thus differ from the one set.
  cursor.set_distance(MakeDirection(20, 20, 20));
  EXPECT_EQ(cursor.get_location(), MakeVector(23, 20, 20));

  const TVector_4 kept = cursor.get_location();
  EXPECT_THROW(cursor.set_location(MakeVector(std::numeric_limits<double>::infinity(), 0, 0)), EZeroDivide);
  EXPECT_EQ(cursor.get_location(), kept);

  cursor.set_rotate(true);
  EXPECT_FALSE(cursor.is_selection_changed());
  cursor.selection_changed();
  EXPECT_FALSE(cursor.get_rotate());
  // Asking also clears the flag, so the second call returns false. A caller that needs the answer
  // twice has to keep it.
  EXPECT_TRUE(cursor.is_selection_changed());
  EXPECT_FALSE(cursor.is_selection_changed());
}

TEST(Cursor3D, FollowsThePointerOnItsPlane) {
  TCursor3D cursor;
  cursor.n = MakeDirection(0, 1, 0);
  EXPECT_THROW(cursor.calc_position(10, 10), EZeroDivide);  // seen edge-on

  cursor.a = MakeVector(0, 0, 0.5);
  // The plane through a gives the depth as 0.5 - 0.5 x 100 / 1 = -49.5 at x = 100. The division is
  // by n.z, which is why the edge-on normal above fails.
  cursor.n = MakeDirection(0.5, 0, 1);  // depth falls to the right
  EXPECT_TRUE(Near(cursor.calc_position(100, 40), MakeVector(100, 40, 0.5 - 50)));

  TViewInfo view;
  view.setBox({-10000, 0, -10000, 30000, 25000, 20000});
  view.setSize({400, 300});
  cursor.n = MakeDirection(0, 0, 1);
  // The plane now faces the viewer and still passes through a, so the depth is 0.5 everywhere, the
  // same depth that is given to reverseMap below.
  cursor.set_position(view, 200, 150);
  const TVector_4 world = view.reverseMap(MakeVector(200, 150, 0.5));
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    // World coordinates times 10000 are the cursor's units. Snapping to steps of 10 moves a value
    // by at most 5, hence the tolerance.
    EXPECT_NEAR(cursor.get_location()[axis], world[axis] * 10000, 5);
    // std::remainder measures from the nearest multiple, so a value just below one would give a
    // small negative number instead of nearly 10.
    EXPECT_DOUBLE_EQ(std::remainder(cursor.get_location()[axis], 10), 0);
  }
}

}  // namespace
}  // namespace quorix
