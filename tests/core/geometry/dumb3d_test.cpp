/*
 * Pins down the conventions of the 3D geometry functions with small cases worked out by hand.
 * Vectors have four components, with w = 1 for points and w = 0 for directions, and matrices act
 * on them as columns. Boxes are given by their minimum and maximum on three axes, and several
 * tests fix the tolerances for calling a box flat or two boxes overlapping. Failures are checked
 * as well: which exception is thrown, and that an output argument keeps its value.
 */
#include "core/geometry/dumb3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/near.h"

namespace quorix {
namespace {

using testing::Near;
constexpr double pi = std::numbers::pi;

TMatrix_4x4 Identity() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

TEST(Dumb3D, NormalizingDividesAllFourComponents) {
  TVector_4 out = MakeVector(9, 9, 9);
  // MakeVector sets w to 1, so a length of 0 shows that only x, y and z count.
  EXPECT_EQ(VectorLength(MakeVector(0, 0, 0)), 0);
  EXPECT_FALSE(TryNormalizeVector(MakeVector(0, 0, 0), out));
  EXPECT_EQ(out, MakeVector(9, 9, 9));
  EXPECT_THROW(NormalizeVector(MakeVector(0, 0, 0)), EVectorDegenerated);

  // The length is the root of 9 + 16, which is 5. The fourth component is divided too: 5 / 5 = 1.
  const TVector_4 v{{3, 0, 4, 5}};
  ASSERT_TRUE(TryNormalizeVector(v, out));
  EXPECT_TRUE(Near(out, {0.6, 0, 0.8, 1}));
  // The dot product includes w, which adds 1 * 1 to the 32 of the other three.
  EXPECT_EQ(DotProduct(MakeVector(1, 2, 3), MakeVector(4, 5, 6)), 4 + 10 + 18 + 1);
  EXPECT_EQ(CrossProduct(MakeDirection(1, 0, 0), MakeDirection(0, 1, 0)), MakeDirection(0, 0, 1));
  // The result is a point with w = 1, although both arguments have w = 0.
  EXPECT_EQ(MidPoint(MakeDirection(0, 2, 4), MakeDirection(2, 2, 0)), MakeVector(1, 2, 2));
  EXPECT_THROW(DivideVector(v, 0), EZeroDivide);
  EXPECT_THROW(Dehomogenize(MakeDirection(1, 1, 1)), EZeroDivide);
  EXPECT_EQ(Dehomogenize(TVector_4{{2, 4, 6, 2}}), MakeVector(1, 2, 3));
}

TEST(Dumb3D, MatricesComposeLikeTheSinglePrecisionFamily) {
  TMatrix_4x4 t = Identity(), r = Identity();
  TranslateMatrix(t, 1, 0, 0);
  RotateMatrixZDeg(r, 90);
  // The left matrix acts first: the origin moves to (1, 0, 0) and is then turned to (0, 1, 0). In
  // the other order it would end at (1, 0, 0).
  EXPECT_TRUE(Near(TransformVector(MultiplyMatrices(t, r), MakeVector(0, 0, 0)), MakeVector(0, 1, 0)));

  TMatrix_4x4 s = Identity();
  // x grows by 0.5 * z and y by -1 * z, so z = 2 gives 1 and -2.
  ShearMatrix(s, 0.5, -1);
  EXPECT_TRUE(Near(TransformVector(s, MakeVector(0, 0, 2)), MakeVector(1, -2, 2)));

  TMatrix_4x4 axes = Identity();
  // The axes are normalized, and each result is the component along one of them: y = 2, z = 3, x =
  // 1.
  RotateMatrixToAxes(axes, MakeDirection(0, 3, 0), MakeDirection(0, 0, 2), MakeDirection(5, 0, 0));
  EXPECT_TRUE(Near(TransformVector(axes, MakeVector(1, 2, 3)), MakeVector(2, 3, 1)));
  EXPECT_THROW(
      RotateMatrixToAxes(axes, MakeDirection(0, 0, 0), MakeDirection(0, 0, 2), MakeDirection(1, 0, 0)),
      EVectorDegenerated);

  TMatrix_4x4 mirror = Identity();
  // The plane is given as 2y - 2 = 0 and need not be normalized. The point at y = 3 lies 2 above
  // it and goes to y = -1.
  MirrorMatrix(mirror, TVector_4{{0, 2, 0, -2}});  // the plane y = 1
  EXPECT_TRUE(Near(TransformVector(mirror, MakeVector(4, 3, 5)), MakeVector(4, -1, 5)));
}

TEST(Dumb3D, PerspectiveEqualsTheSymmetricFrustum) {
  TMatrix_4x4 p = Identity(), f = Identity();
  // At 90 degrees the half height at distance 1 is tan 45° = 1, which is the frustum from -1 to 1
  // below.
  MakePerspectiveMatrix(p, 90, 1, 1, 100);
  MakeFrustumMatrix(f, -1, 1, -1, 1, 1, 100);
  EXPECT_TRUE(Near(p, f, 1E-12));
  // The last row makes w equal to -z, so the view goes along negative z.
  EXPECT_EQ(f[3], (float4{0, 0, -1, 0}));
  // The near plane maps to depth -1, the far one to +1.
  EXPECT_NEAR(Dehomogenize(TransformVector(f, MakeVector(0, 0, -1))).z, -1, 1E-12);
  EXPECT_NEAR(Dehomogenize(TransformVector(f, MakeVector(0, 0, -100))).z, 1, 1E-12);

  TMatrix_4x4 o = Identity();
  MakeOrthoMatrix(o, 0, 4, -1, 1, 1, 3);
  EXPECT_TRUE(Near(TransformVector(o, MakeVector(4, 1, -3)), MakeVector(1, 1, 1)));
  EXPECT_TRUE(Near(TransformVector(o, MakeVector(0, -1, -1)), MakeVector(-1, -1, -1)));

  TMatrix_4x4 kept = Identity();
  // Bottom equals top here, and near equals far in the next call. Both must throw before the
  // matrix is touched, so kept is still the identity.
  EXPECT_THROW(MakeFrustumMatrix(kept, -1, 1, 2, 2, 1, 100), EZeroDivide);
  EXPECT_THROW(MakeOrthoMatrix(kept, -1, 1, -1, 1, 5, 5), EZeroDivide);
  EXPECT_EQ(kept, Identity());
}

// The ranges stay inside ±pi for heading and bank and inside ±pi/2 for attitude, where the three
// angles are unique and can be compared directly.
TEST(Dumb3D, QuaternionsRoundTripEulerAngles) {
  for (double heading = -3; heading <= 3; heading += 0.75)
    for (double attitude = -1.5; attitude <= 1.5; attitude += 0.5)
      for (double bank = -3; bank <= 3; bank += 1.5) {
        double h, a, b;
        QuaternionToEuler(QuaternionFromEuler(heading, attitude, bank), h, a, b);
        EXPECT_NEAR(h, heading, 1E-9);
        EXPECT_NEAR(a, attitude, 1E-9);
        EXPECT_NEAR(b, bank, 1E-9);
      }
  double h, a, b;
  // At the pole heading and bank turn about the same axis and cannot be told apart. The whole turn
  // is reported as heading, and bank is exactly 0.
  QuaternionToEuler(QuaternionFromEuler(0.5, pi / 2, 0), h, a, b);  // the north pole
  EXPECT_NEAR(a, pi / 2, 1E-12);
  EXPECT_NEAR(h, 0.5, 1E-9);
  EXPECT_EQ(b, 0);

  const TQuaternion i{1, 0, 0, 0}, j{0, 1, 0, 0};
  EXPECT_EQ(MultiplyQuaternions(i, j), (TQuaternion{0, 0, 1, 0}));
  EXPECT_EQ(MultiplyQuaternions(j, i), (TQuaternion{0, 0, -1, 0}));
}

TEST(Dumb3D, EmptyBoxesDifferFromFlatOnes) {
  // Empty means no extent on any axis, flat means an extent within the tolerance on at least one.
  // The sides of 1E-13 and 1E-11 fix the tolerance between these two values.
  const struct {
    TBox box;
    bool empty, flat;
  } cases[] = {
      {{}, true, true},
      {{1, 2, 3, 1, 2, 3}, true, true},
      {{0, 0, 5, 4, 4, 5}, false, true},          // flat in z only
      {{0, 0, 1, 4, 4, 1 + 1E-13}, false, true},  // flat within the tolerance
      {{0, 0, 0, 1E-11, 1E-11, 1E-11}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBoxEmpty(c.box), c.empty);
    EXPECT_EQ(IsBoxFlat(c.box), c.flat);
  }

  // The corners are sorted on each axis, so x from 5 to 1 becomes 1 to 5.
  EXPECT_EQ(MakeBox(5, 0, 0, 1, 1, 1), (TBox{1, 0, 0, 5, 1, 1}));
  TBox box{};
  UnionBox(box, TBox{2, 2, 2, 1, 1, 1});
  EXPECT_EQ(box, (TBox{1, 1, 1, 2, 2, 2}));
  // An empty box adds nothing to a union; otherwise its zeros would pull the minimum to the
  // origin.
  UnionBox(box, TBox{0, 0, 0, 0, 0, 0});
  EXPECT_EQ(box, (TBox{1, 1, 1, 2, 2, 2}));
  UnionBox(box, TBox{0, 5, 1.5, 3, 5, 1.5});  // flat but not empty
  EXPECT_EQ(box, (TBox{0, 1, 1, 3, 5, 2}));

  TBox extended{};
  const TVector_4 points[] = {MakeVector(1, -2, 3), MakeVector(-1, 4, 0)};
  ExtendBoxByPoints(extended, points);  // the empty box keeps its zero corner
  EXPECT_EQ(extended, (TBox{-1, -2, 0, 1, 4, 3}));
}

TEST(Dumb3D, BoxesIntersectBeyondTwoModelUnits) {
  const TBox a{0, 0, 0, 10, 10, 10};
  // Boxes must overlap by more than 2 on each axis. From 8 to 10 is exactly 2 and does not count,
  // from 7.5 to 10 is 2.5 and does.
  const struct {
    TBox b;
    bool intersect;
  } cases[] = {
      {{10, 0, 0, 20, 10, 10}, false},      // sharing a face
      {{8, 0, 0, 20, 10, 10}, false},       // 2 units on x
      {{7.5, 7.5, 7.5, 20, 20, 20}, true},  // 2.5 on every axis
      {{-5, -5, 7.5, 15, 15, 20}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoxesIntersect(a, c.b), c.intersect);
    EXPECT_EQ(BoxesIntersect(c.b, a), c.intersect);
  }
}

TEST(Dumb3D, MovementStopsAtTheObstacle) {
  const TBox a{0, 0, 0, 100, 100, 100};
  // Box a moves by dx, dy, dz, and each part is cut to the gap before b. In the first case 150 -
  // 100 leaves 50 of the 80. The result is true only if something was cut.
  const struct {
    TBox b;
    double dx, dy, dz;
    double cutX, cutY, cutZ;
    bool cut;
  } cases[] = {
      {{150, 0, 0, 250, 100, 100}, 80, 0, 0, 50, 0, 0, true},
      {{150, 0, 0, 250, 100, 100}, 30, 0, 0, 30, 0, 0, false},
      {{90, 0, 0, 200, 100, 100}, 5, 0, 0, 0, 0, 0, true},        // already overlapping
      {{-250, 0, 0, -150, 100, 100}, 80, 0, 0, 80, 0, 0, false},  // behind the movement
      {{-250, 0, 0, -150, 100, 100}, -80, 0, 0, -80, 0, 0, false},
      {{-250, 0, 0, -50, 100, 100}, -80, 0, 0, -50, 0, 0, true},
      {{-250, 0, 0, 10, 100, 100}, -80, 0, 0, 0, 0, 0, true},
      {{150, 99, 0, 250, 200, 100}, 80, 0, 0, 80, 0, 0, false},    // 1 unit of overlap in y
      {{0, 120, 0, 100, 200, 100}, 80, 70, -5, 80, 20, -5, true},  // y alone is cut
      {{0, 0, -300, 100, 100, -110}, 0, 0, -150, 0, 0, -110, true},
  };
  for (const auto& c : cases) {
    // Copies, because the movement is shortened in place.
    double dx = c.dx, dy = c.dy, dz = c.dz;
    EXPECT_EQ(ClipBoxMovement(a, c.b, dx, dy, dz), c.cut);
    EXPECT_EQ(dx, c.cutX);
    EXPECT_EQ(dy, c.cutY);
    EXPECT_EQ(dz, c.cutZ);
  }
}

TEST(Dumb3D, BoxMeasuresAndCorners) {
  const TBox box{1, 2, 3, 4, 6, 15};
  // The sides are 3, 4 and 12, and the root of 9 + 16 + 144 is 13.
  EXPECT_EQ(BoxDiagonal(box), 13);
  EXPECT_EQ(BoxExtent(box, zAxis), 12);
  EXPECT_EQ(BoxCenter(box), MakeVector(2.5, 4, 9));
  // Top is the maximum of y, so y points up.
  EXPECT_EQ(box.face(TFace::Top), 6);
  const auto corners = GetBoxCorners(box, 2);
  // The second argument scales the corners: (1, 2, 3) becomes (2, 4, 6). Corner 1 differs from it
  // in z only, corner 3 in x only, and corner 6 lies opposite.
  EXPECT_EQ(corners[0], MakeVector(2, 4, 6));
  EXPECT_EQ(corners[1], MakeVector(2, 4, 30));
  EXPECT_EQ(corners[3], MakeVector(8, 4, 6));
  EXPECT_EQ(corners[6], MakeVector(8, 12, 30));
  EXPECT_EQ(BoxToModelUnits(TBox{0, 0, 0, 1, 2, 3}), (TBox{0, 0, 0, 10000, 20000, 30000}));
  // A negative factor swaps minimum and maximum, so xMin comes from the old xMax of 4.
  EXPECT_EQ(ScaleBox(box, -1).xMin, -4);

  EXPECT_EQ(OppositeFace(TFace::Top), TFace::Bottom);
  EXPECT_EQ(OppositeFace(TFace::Left), TFace::Right);
  EXPECT_EQ(OppositeFace(TFace::Front), TFace::Back);
  EXPECT_EQ(FaceNames[int(TFace::Back)], "back");
}

TEST(Dumb3D, PlaneHelpers) {
  // The angle at v is measured counter-clockwise from a to c and lies between 0 and 2 pi. Swapping
  // a and c turns pi/2 into 3 pi/2, not into a negative angle.
  const struct {
    float2 a, v, c;
    double angle;
  } cases[] = {
      {{1, 0}, {0, 0}, {0, 1}, pi / 2},
      {{0, 1}, {0, 0}, {1, 0}, 3 * pi / 2},
      {{2, 1}, {1, 1}, {0, 1}, pi},
  };
  for (const auto& c : cases) EXPECT_NEAR(AngleBetween2D(c.a, c.v, c.c), c.angle, 1E-12);
  // The first point equals the vertex, so there is no direction to measure from.
  EXPECT_THROW(AngleBetween2D({0, 0}, {0, 0}, {1, 0}), EZeroDivide);

  const float2 points[] = {{1, 5}, {-2, 3}, {4, 4}};
  EXPECT_EQ(BoundsOfPoints2D(points), (TRect2D{-2, 3, 4, 5}));
  EXPECT_THROW(BoundsOfPoints2D({}), EDumb3DError);
  // Touching edges count as overlap here, unlike in BoxesIntersect.
  EXPECT_TRUE(RectsOverlap2D({0, 0, 1, 1}, {1, 1, 2, 2}));  // touching edges
  EXPECT_FALSE(RectsOverlap2D({0, 0, 1, 1}, {1.5, 0, 2, 1}));
}

}  // namespace
}  // namespace quorix
