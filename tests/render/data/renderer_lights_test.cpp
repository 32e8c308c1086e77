/*
 * Checks how a project's light tree becomes a flat list of light records, and the matrix work
 * behind their shadows. The fixture gives the project and the view the same room; a test then adds
 * lamps, switches named nodes off and scans, and a scan rebuilds tree and list from the current
 * state. The sun and the camera light share one global record, while a lit lamp has its own. Boxes
 * are in scene units, 10000 to the metre, and light positions in metres. The light matrices keep
 * translations in the last column.
 */
#include "render/data/renderer_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <tuple>

#include "scene/lights/lights_fixture.h"
#include "support/near.h"

namespace quorix {
namespace {

using lights_test::LightsTest;
using lights_test::TBoxPart;
using testing::Near;

constexpr TBox Room{-20000, 0, -20000, 20000, 30000, 20000};

TMatrix_4x4 Identity() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

TMatrix_4x4 Rows(const float4& r0, const float4& r1, const float4& r2, const float4& r3) {
  return {{{r0, r1, r2, r3}}};
}

bool AllFinite(const TMatrix_4x4& m) {
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(m.element(i))) return false;
  }
  return true;
}

// The distinct points, rounded to a micrometre.
std::set<std::tuple<long, long, long>> Distinct(const TVector4Array& points) {
  // Corners computed from different planes can differ in their last bits; rounding lets the set
  // merge them into one.
  std::set<std::tuple<long, long, long>> result;
  for (const TVector_4& p : points)
    result.emplace(std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6));
  return result;
}

class LightRecords : public LightsTest {
 protected:
  LightRecords() {
    project.project->workingBox = Room;
    view.setBox(Room);
    view.setSize({400, 300});
    view.update();
  }

  IPtr<IList<TLightRec>> scan(TSunShadowMode mode = {}) {
    IPtr<IList<TLightRec>> list = NewLightList();
    const IPtr<IList<ILightProxy>> tops = GetLightTree(project.project);
    ScanLights(tops.get(), list.get(), project.project, view, mode);
    return list;
  }
  // A lighting part 2 m on each side with its minimum corner at the origin.
  TBoxPart* lamp() {
    TBoxPart* p = lightingPart();
    // The size is written straight into the field, so the box has to be invalidated by hand. The
    // centre of the lamp, where its spot stands, is then at (1, 1, 1) metres.
    p->size = MakeVector(20000, 20000, 20000);
    p->invalidateBox();
    return p;
  }
  void switchOff(std::string_view name) { node<ILight>(name)->setUse(false); }

  TViewInfo view;
};

TEST_F(LightRecords, WithoutAnyLitLightOneBlackGlobalRecord) {
  lamp();
  // Switching off the topmost group hides the sun, the camera light and the lamp together. The
  // list still gets one record, black and with a zero matrix, so it is not left empty.
  switchOff(LightsGroupName);
  const IPtr<IList<TLightRec>> list = scan();
  ASSERT_EQ(list->getCount(), 1);
  const TLightRec light = list->getItem(0);
  EXPECT_EQ(light.lightKind, lkGOD);
  EXPECT_EQ(light.lightColor, TSingleRGB{});
  EXPECT_EQ(light.lightCamColor, TSingleRGB{});
  EXPECT_EQ(light.lightMatrix, TMatrix_4x4{});
  EXPECT_TRUE(CastsShadow(light));
}

TEST_F(LightRecords, OnlySpotsGiveNoGlobalRecordAndTheSelectedSpotComesFirst) {
  TBoxPart* first = lamp();
  TBoxPart* second = lamp();
  TGroup* group = this->group();
  second->setParent(group);
  group->setSelected(true);
  switchOff(GlobalGroupName);
  const IPtr<IList<TLightRec>> list = scan();
  ASSERT_EQ(list->getCount(), 2);
  EXPECT_EQ(list->getItem(0).lightObj, second) << "inside the selection through its group";
  EXPECT_EQ(list->getItem(1).lightObj, first);
  for (const TLightRec& light : *list) {
    EXPECT_EQ(light.lightKind, lkSpotShadow);
    EXPECT_FLOAT_EQ(light.lightOffsetMul, 0.001f);
    EXPECT_EQ(light.lightGobo, nullptr) << "the built-in default texture projects nothing";
    EXPECT_TRUE(CastsShadow(light));
  }
}

TEST_F(LightRecords, AGroupSwitchedOffHidesTheLightsBelowIt) {
  lamp();
  switchOff(SpotsGroupName);
  const IPtr<IList<TLightRec>> list = scan();
  ASSERT_EQ(list->getCount(), 1);
  const TLightRec global = list->getItem(0);
  EXPECT_EQ(global.lightKind, lkGOD);
  // Sun 0.8 and camera 0.4 of white, both under the lit global group.
  EXPECT_FLOAT_EQ(global.lightColor.g, 0.8f);
  EXPECT_FLOAT_EQ(global.lightCamColor.g, 0.4f);
}

TEST_F(LightRecords, TheSpotMatrixTranslatesTurnsProjectsAndMirrors) {
  lamp();
  switchOff(GlobalGroupName);
  const TLightRec light = scan()->getItem(0);
  EXPECT_TRUE(Near(light.lightPosition, {1, 1, 1, 1}));
  EXPECT_TRUE(Near(light.lightDirection, {-1, 0, 0, 0}));
  // Field of view 90, near 0.2, far 10, after a move by (-1, -1, -1); x mirrored.
  const double a = -10.2 / 9.8, b = -4 / 9.8;
  // Since 1 / tan(45) = 1, x maps to -(x - 1) = 1 - x and y to y - 1. Depth is a(z - 1) + b, hence
  // the b - a in the last column, and w is 1 - z. At the near plane, z = 0.8, that gives -0.2 /
  // 0.2 = -1; at the far one, z = -9, it gives 10 / 10 = 1.
  EXPECT_TRUE(
      Near(light.lightMatrix, Rows({-1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, a, b - a}, {0, 0, -1, 1}), 1e-12));
  EXPECT_FLOAT_EQ(light.lightColor.r, 0.75f);
  // The inner angle is read as the outer one and the other way round.
  EXPECT_FLOAT_EQ(light.lightOuterAngleDeg, 90);
  EXPECT_FLOAT_EQ(light.lightInnerAngleDeg, 80);
  // The stored cosines belong to the half angles: 90 / 2 = 45 degrees and 80 / 2 = 40.
  EXPECT_FLOAT_EQ(light.lightOuterAngle, float(std::cos(std::numbers::pi / 4)));
  EXPECT_FLOAT_EQ(light.lightInnerAngle, float(std::cos(40 * std::numbers::pi / 180)));
}

TEST_F(LightRecords, ATurnedSpotShinesAlongItsPlacementAndANarrowConeTakesOneDegree) {
  TBoxPart* part = lamp();
  TMatrix_4x4 placement = Identity();
  RotateMatrixZDeg(placement, 90);
  part->setMatrix(placement);
  part->invalidateBox();
  switchOff(GlobalGroupName);
  // Because the two angles are swapped on reading, this makes the outer angle 0. The matrix then
  // takes one degree, a factor of 1 / tan(0.5) = 114.6, since a zero angle would have a zero
  // tangent to divide by. The record itself still reports 0.
  query<ISpotLight>(node(SpotLightName).get())->setInnerAngle(0);
  const TLightRec light = scan()->getItem(0);
  EXPECT_TRUE(Near(light.lightDirection, {0, -1, 0, 0}));
  const double f = 1 / std::tan(0.5 * std::numbers::pi / 180);
  // The rows of the turn are the placement's images of x, y and z.
  EXPECT_NEAR(light.lightMatrix[0][1], -f, 1e-9);
  EXPECT_NEAR(light.lightMatrix[1][0], -f, 1e-9);
  EXPECT_FLOAT_EQ(light.lightOuterAngleDeg, 0);
}

TEST(LightMath, AxesRotationNormalisesTheImagesOfTheAxesAndKeepsACollapsedOne) {
  TMatrix_4x4 m = Identity();
  RotateMatrixZDeg(m, 90);
  // The factor 2 must vanish when the axes are normalised. In the flat matrix below, the y axis
  // has length 0 and stays a zero row instead of becoming NaN through 0 / 0.
  ScaleMatrix(m, 2, 2, 2);
  EXPECT_TRUE(Near(AxesRotation(m), Rows({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})));
  TMatrix_4x4 flat = Identity();
  ScaleMatrix(flat, 1, 0, 1);
  EXPECT_TRUE(Near(AxesRotation(flat), Rows({1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})));
}

TEST(LightMath, TheSunTurnsByElevationThenByAzimuth) {
  // Azimuth 0, elevation 90: down the y axis turned half round.
  const TMatrix_4x4 s = SunRotation(0, 90);
  EXPECT_TRUE(Near(TransformVector(s, MakeDirection(-1, 0, 0)), {1, 0, 0, 0}, 1e-12));
  EXPECT_TRUE(Near(TransformVector(s, MakeDirection(0, 1, 0)), {0, 0, 1, 0}, 1e-12));
}

TEST(LightMath, PSMWithTheLightParallelToTheImagePlaneTakesTheOrthographicBranch) {
  // Seen through an identity camera the light keeps w = 0: at infinity.
  const double h = 1 / std::numbers::sqrt2;
  EXPECT_TRUE(Near(PerspectiveSunMatrix(Identity(), MakeDirection(0, -1, 0)),
                   Rows({-h, 0, 0, 0}, {0, 0, h, 0}, {0, h, 0, 0}, {0, 0, 0, 1}), 1e-12));
  // A light that lands on the eye point has no distance: the same branch, and nothing divides by 0.
  TMatrix_4x4 camera = Identity();
  // Row 3 yields w: the light's y goes into w, while y itself is wiped out here, so the point is
  // (0, 0, 0) after the division.
  camera[1][1] = 0;
  camera[3][1] = 1;
  EXPECT_TRUE(AllFinite(PerspectiveSunMatrix(camera, MakeDirection(0, -1, 0))));
}

TEST(LightMath, PSMAtADistanceLooksFromTheLightAtTheUnitCube) {
  // The light lands at (0, 0, 4) in post-perspective space and looks down -z at the unit cube.
  TMatrix_4x4 camera = Identity();
  // A direction with z = 1 gets w = 0.25, and 1 / 0.25 = 4. The light's own w row (0, 0, -1, 4)
  // times this camera has -1 + 4 * 0.25 = 0 in the z column, which is why the last row is expected
  // to be (0, 0, 0, 4).
  camera[3][2] = 0.25;
  const TMatrix_4x4 m = PerspectiveSunMatrix(camera, MakeDirection(0, 0, -1));
  // The cone just holds the cube's bounding sphere; the angle is converted with pi to six places.
  const double f = 1 / std::tan(std::atan(std::sqrt(3.0) / 4) * std::numbers::pi / 3.141592);
  EXPECT_NEAR(m[0][0], -f, 1e-12) << "x mirrored";
  EXPECT_NEAR(m[1][1], f, 1e-12);
  EXPECT_TRUE(Near(m[3], {0, 0, 0, 4}, 1e-12)) << "w is the distance from the light";
}

TEST(LightMath, PlanesMeetInOnePointOrNone) {
  TVector_4 p;
  ASSERT_TRUE(IntersectPlanes({{1, 0, 0, -1}}, {{0, 1, 0, -2}}, {{0, 0, 1, -3}}, p));
  EXPECT_TRUE(Near(p, {1, 2, 3, 1}));
  EXPECT_FALSE(IntersectPlanes({{1, 0, 0, -1}}, {{1, 0, 0, -2}}, {{0, 0, 1, -3}}, p));
  // The two plane builders use opposite signs. A point inside the box, x = 1.5, gives -1.5 + 1 =
  // -0.5 and 1.5 - 2 = -0.5, negative on both planes. The centre of the view volume gives 1 on
  // both of its planes, so there inside is positive.
  const TPlanes box = BoxPlanes({10000, 0, 0, 20000, 10000, 10000});
  EXPECT_TRUE(Near(box[0], {-1, 0, 0, 1}));
  EXPECT_TRUE(Near(box[1], {1, 0, 0, -2}));
  const TPlanes view = FrustumPlanes(Identity());
  EXPECT_TRUE(Near(view[0], {1, 0, 0, 1}));
  EXPECT_TRUE(Near(view[5], {0, 0, -1, 1}));
}

TEST(LightMath, TheClippedBoxKeepsTheCornersOfWhatTheViewSees) {
  struct Case {
    TBox box;
    double low, high;  // the part inside, on every axis, in view units
  };
  // The identity's view volume is the cube -1..1.
  const Case cases[] = {{{-5000, -5000, -5000, 5000, 5000, 5000}, -0.5, 0.5},
                        {{0, 0, 0, 20000, 20000, 20000}, 0, 1},
                        {{-30000, -30000, -30000, 30000, 30000, 30000}, -1, 1}};
  for (const Case& c : cases) {
    std::set<std::tuple<long, long, long>> expected;
    for (double x : {c.low, c.high}) {
      for (double y : {c.low, c.high}) {
        for (double z : {c.low, c.high})
          expected.emplace(std::lround(x * 1e6), std::lround(y * 1e6), std::lround(z * 1e6));
      }
    }
    EXPECT_EQ(Distinct(ClipBoxByFrustum(c.box, Identity())), expected) << c.low << ".." << c.high;
  }
  EXPECT_TRUE(ClipBoxByFrustum({30000, 30000, 30000, 40000, 40000, 40000}, Identity()).empty());
}

TEST_F(LightRecords, VSSMFitsTheShadowToTheViewAndFallsBackToTheSphereOutsideIt) {
  switchOff(CameraLightName);
  const TMatrix_4x4 whole = scan({false, false})->getFirst().lightMatrix;
  // This assertion and the one on the far box are preconditions: the room must overlap the view
  // for the fitted matrix to differ, and the far box must miss it for the fallback to be taken.
  ASSERT_FALSE(ClipBoxByFrustum(Room, TransposeMatrix(view.obsViewMtx)).empty());
  EXPECT_NE(scan({false, true})->getFirst().lightMatrix, whole);

  // A working box far behind the eye.
  const TBox away{-20000, 0, 90000000, 20000, 30000, 90040000};
  project.project->workingBox = away;
  ASSERT_TRUE(ClipBoxByFrustum(away, TransposeMatrix(view.obsViewMtx)).empty());
  EXPECT_EQ(scan({false, true})->getFirst().lightMatrix, scan({false, false})->getFirst().lightMatrix);
}

TEST_F(LightRecords, TheSunAndTheCameraLightShareTheGlobalRecord) {
  const TLightRec global = scan()->getFirst();
  EXPECT_EQ(global.lightKind, lkGOD);
  // The position is the middle of the room: (-20000 + 20000) / 2 = 0 in x and z, and (0 + 30000) /
  // 2 = 15000, or 1.5 metres, in y.
  EXPECT_TRUE(Near(global.lightPosition, {0, 1.5, 0, 1}));
  EXPECT_FLOAT_EQ(global.lightOffsetMul, 0.05f);
  EXPECT_NEAR(VectorLength(global.lightDirection), 1, 1e-12);
  EXPECT_TRUE(
      Near(global.lightCamDirection, TransformVector(view.getObserverInverse(), MakeDirection(-1, 0, 0))));
  EXPECT_NE(global.lightCamColor, TSingleRGB{});
  EXPECT_NE(global.lightColor, TSingleRGB{});
}

TEST_F(LightRecords, DegenerateAndNonFiniteInputsGiveAWrongLightNeverAFailure) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TBox boxes[] = {
      {}, {nan, nan, nan, nan, nan, nan}, {-inf, 0, 0, inf, 1, 1}, {1e300, 0, 0, 1e300, 1, 1}};
  // The NaN colour stays in place for all twelve scans, four boxes in three modes. They must not
  // throw and must give one record; its values are not checked there, as such input has no right
  // answer.
  node<IColoredLight>(SunLightName)->setColor({float(nan), 1, 1});
  for (const TBox& box : boxes) {
    project.project->workingBox = box;
    const TSunShadowMode modes[] = {{false, false}, {false, true}, {true, false}};
    for (const TSunShadowMode mode : modes) {
      IPtr<IList<TLightRec>> list;
      EXPECT_NO_THROW(list = scan(mode));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->getCount(), 1);
    }
  }
  project.project->workingBox = {};
  EXPECT_TRUE(AllFinite(scan({false, true})->getFirst().lightMatrix))
      << "an empty box keeps a small shadow volume";
}

}  // namespace
}  // namespace quorix
