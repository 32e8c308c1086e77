/*
 * Exercises TViewInfo, the camera behind the 3D view, from its projection numbers down to its
 * stored bytes. ViewFixture hands each of its tests a fresh view and counts the change
 * notifications, so a test can tell a real change from a call that altered nothing. The tests set
 * box, window size, orientation, angles and zoom, then compare projection, origin and scales with
 * values worked out by hand. Angles are often written straight to view.observer, while turning,
 * panning and zooming go through the view. The last part reads and writes views in several format
 * versions and compares them with hand-laid bytes.
 */
#include "core/view/view3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "support/class_stream_helpers.h"
#include "support/near.h"

namespace quorix {
namespace {

using testing::Near;

// A room of 4 x 2.5 x 3 m around (1, 1.25, 0.5), in model units.
const TBox Room{-10000, 0, -10000, 30000, 25000, 20000};

// Both members are initialised before the constructor body runs, so the count starts at zero and
// leaves out whatever the view does while it is being built. The listener captures this, which is
// sound because view and counter live in the same fixture object.
struct ViewFixture : ::testing::Test {
  ViewFixture() {
    view.setOnChange([this](TViewInfo&) { ++changes; });
  }
  TViewInfo view;
  int changes = 0;
};

TEST_F(ViewFixture, NewPerspectiveViewOfOnePixel) {
  view.update();
  EXPECT_EQ(changes, 1);
  // The window is one pixel, so the scale is also the visible extent: 7.45 gives half widths of
  // 3.725, and a focal factor of 0.8 gives F = 7.45 * 0.8 = 5.96. The projection reference point
  // lies 0.05 behind that, at 6.01.
  EXPECT_DOUBLE_EQ(view.getMaxScale(), 7.45);
  EXPECT_DOUBLE_EQ(view.projection->Umin, -3.725);
  EXPECT_DOUBLE_EQ(view.projection->Umax, 3.725);
  EXPECT_DOUBLE_EQ(view.projection->Vmin, -3.725);
  EXPECT_DOUBLE_EQ(view.projection->Vmax, 3.725);
  EXPECT_DOUBLE_EQ(view.projection->F, 5.96);
  EXPECT_DOUBLE_EQ(view.projection->PRP.z, 6.01);
  EXPECT_EQ(view.getZoomScale(), 0);  // perspective views leave the zoom alone
  EXPECT_TRUE(Near(view.light, NormalizeVector(MakeDirection(0.15, 0.4, 0.6))));
  EXPECT_TRUE(Near(view.getLocation(), float3{0, 0, 7}));
}

// The three stored angles have different range rules: x is clamped to 90 at the top, y wraps into
// one full turn (-5.5 becomes 354.5) and z is clamped to 180. A fixed orientation answers with its
// own angles and leaves the stored ones untouched, so they are back once voCustom is set.
TEST_F(ViewFixture, FixedOrientationsOverrideTheStoredAngles) {
  TObserver& o = *view.observer;
  o.set_angle_x(30);
  o.set_angle_y(-5.5);
  o.set_angle_z(200);
  EXPECT_EQ(o.get_angle_x(), 30);
  EXPECT_EQ(o.get_angle_y(), 354.5);
  EXPECT_EQ(o.get_angle_z(), 180);
  o.set_angle_x(120);
  EXPECT_EQ(o.get_angle_x(), 90);

  const struct {
    TNViewOrientation orientation;
    double x, y, z;
  } cases[] = {{voAxonometry, 0, 0, 0}, {voPlan, 90, 0, 0}, {voN, 0, 0, 0},
               {voW, 0, -90, 0},        {voS, 0, 180, 0},   {voE, 0, 90, 0}};
  for (const auto& c : cases) {
    view.setOrientation(c.orientation);
    EXPECT_FALSE(view.getPerspect());
    EXPECT_EQ(o.get_angle_x(), c.x);
    EXPECT_EQ(o.get_angle_y(), c.y);
    EXPECT_EQ(o.get_angle_z(), c.z);
  }
  view.setOrientation(voCustom);
  EXPECT_EQ(o.get_angle_x(), 90);
  EXPECT_EQ(o.get_angle_y(), 354.5);
  EXPECT_EQ(o.get_int_angle_Y(), 354);  // halves to even
}

// A drag is halved into whole degrees and subtracted from the angles: y = 95 with a turn of 3
// gives 92, which is near enough to 90 to snap there. Landing 5 degrees off, as 5 - 10 = 355 does,
// is left alone. The x angle snaps too (86 + 2 = 88 becomes 90) and stops at the poles, so 20 -
// 200 ends at -90.
TEST_F(ViewFixture, TurningSnapsToThePrincipalDirections) {
  view.setBox(Room);
  const struct {
    std::int32_t x, y;  // whole degrees before
    std::int32_t a, b;  // horizontal and vertical turn
    std::int32_t toX, toY;
  } cases[] = {
      {0, 355, -10, 0, 0, 5}, {0, 10, 12, 0, 0, 0},  {88, 0, 0, -2, 90, 0},   {86, 0, 0, -2, 90, 0},
      {80, 0, 0, -2, 82, 0},  {0, 95, 3, 0, 0, 90},  {0, 5, 10, 0, 0, 355},   {0, 200, -70, 0, 0, 270},
      {-85, 0, 0, 3, -90, 0}, {10, 40, 0, 4, 6, 40}, {20, 0, 0, 200, -90, 0}, {0, 180, 0, 0, 0, 180},
  };
  for (const auto& c : cases) {
    view.observer->set_int_angle_X(c.x);
    view.observer->set_int_angle_Y(c.y);
    // rotateWorld halves what it gets, so doubling the table's turn here makes a and b exact
    // degrees.
    const TPoint delta{2 * c.a, 2 * c.b};
    const int before = changes;
    const TPoint applied = view.rotateWorld(delta);
    EXPECT_EQ(view.observer->get_int_angle_X(), c.toX) << c.x << " " << c.y << " by " << c.a << " " << c.b;
    EXPECT_EQ(view.observer->get_int_angle_Y(), c.toY) << c.x << " " << c.y << " by " << c.a << " " << c.b;
    const bool turned = c.toX != c.x || c.toY != c.y;
    // The return value is the whole drag when the view turned and zero when it did not. The second
    // case of no turn is a drag of zero itself, and neither result may come without the matching
    // notification count.
    EXPECT_EQ(applied, (turned ? delta : TPoint{0, 0}));
    EXPECT_EQ(changes, before + (turned ? 1 : 0));
  }
  view.observer->set_int_angle_Y(100);
  // The y angle loses the halved turn, 100 - (-10) = 110. Rounding -21 / 2 down to -11 would give
  // 111 instead.
  view.rotateWorld({-21, 1});  // halves truncate toward zero: -10 and 0
  EXPECT_EQ(view.observer->get_int_angle_Y(), 110);
}

TEST_F(ViewFixture, PanningInParallelViewsMovesTheOriginOnTheFace) {
  view.setBox(Room);
  view.setSize({400, 300});
  view.setOrientation(voPlan);  // looking down on the top face: u = x, v = z
  const TVector_4 origin = view.getOrigin();
  const double zoom = view.getZoomScale();
  // In a parallel view the same call pans instead of turning. The drag is not halved here: each
  // pixel moves the origin by one zoom scale, and the component along the line of sight, y for the
  // plan, stays as it was.
  EXPECT_EQ(view.rotateWorld({10, -4}), (TPoint{10, -4}));
  EXPECT_TRUE(Near(view.getOrigin(), AddVectors(origin, MakeDirection(10 * zoom, 0, -4 * zoom))));
}

// getFaces lists the visible faces, while getFace picks the main one and getHorzFace the main side
// wall. Top or bottom wins from 30 degrees of tilt on: 29 still gives Right, 30 gives Top. The
// walls change just past the diagonals, so 45 is Front and 46 is Left, 315 is Right and 316 is
// Front. At 85 degrees the front no longer counts as visible.
TEST_F(ViewFixture, FacesSeenFromTheAngles) {
  const struct {
    double x, y;
    TFaces faces;
    TFace face, horz;
  } cases[] = {
      {45, 0, {TFace::Top, TFace::Front}, TFace::Top, TFace::Front},
      {85, 0, {TFace::Top}, TFace::Top, TFace::Front},
      {0, 45, {TFace::Left, TFace::Front}, TFace::Front, TFace::Front},
      {0, 46, {TFace::Left, TFace::Front}, TFace::Left, TFace::Left},
      {-20, 180, {TFace::Bottom, TFace::Back}, TFace::Back, TFace::Back},
      {-30, 136, {TFace::Bottom, TFace::Left, TFace::Back}, TFace::Bottom, TFace::Back},
      {29, -90, {TFace::Top, TFace::Right}, TFace::Right, TFace::Right},
      {30, 315, {TFace::Top, TFace::Right, TFace::Front}, TFace::Top, TFace::Right},
      {0, 316, {TFace::Right, TFace::Front}, TFace::Front, TFace::Front},
  };
  for (const auto& c : cases) {
    view.observer->set_angle_x(c.x);
    view.observer->set_angle_y(c.y);
    EXPECT_EQ(view.getFaces(), c.faces) << c.x << " " << c.y;
    EXPECT_EQ(view.getFace(), c.face) << c.x << " " << c.y;
    EXPECT_EQ(view.getHorzFace(), c.horz) << c.x << " " << c.y;
  }
}

TEST_F(ViewFixture, EyeDistanceAndFocus) {
  view.setBox(Room);  // diagonal 5.59 m: the eye may go 13.98 m away
  // From the starting distance of 7, an amount of 60 moves the eye back by 2 m. At that rate -600
  // would go 20 m forward, far past the origin, so the distance stops at 0.
  EXPECT_EQ(view.translateWorld(60, false), 60);
  EXPECT_DOUBLE_EQ(view.getDistance(), 9);
  const int before = changes;
  EXPECT_EQ(view.translateWorld(0, true), 0);
  EXPECT_EQ(changes, before);
  view.translateWorld(-600, false);
  EXPECT_EQ(view.getDistance(), 0);
  // With the flag set, an amount of 1 takes the eye from 0 to 9, where the unflagged rate would
  // move it by only about 0.03 m.
  view.translateWorld(1, true);
  EXPECT_EQ(view.getDistance(), 9);
  view.setDistance(1000);
  EXPECT_DOUBLE_EQ(view.getDistance(), view.getMaxDistance());
  EXPECT_NEAR(view.getMaxDistance(), std::sqrt(31.25) * 2.5, 1E-12);

  view.setDistance(2);
  // The old factor is 0.8 and the clamped new one 3, so the distance grows from 2 to 2 * 3 / 0.8 =
  // 7.5. Scaling both together ties the eye's position to the focus, which is why setFocus changes
  // two values.
  view.setFocus(10);  // clamped to 3; the distance follows the focal factor
  EXPECT_EQ(view.getFocus(), 3);
  EXPECT_DOUBLE_EQ(view.getDistance(), 2 * 3 / 0.8);
  const int afterFocus = changes;
  view.setFocus(3);
  EXPECT_EQ(changes, afterFocus);

  view.setOrientation(voN);  // parallel views keep their eye where it is
  view.setDistance(2);
  EXPECT_DOUBLE_EQ(view.getDistance(), 7.5);
}

TEST_F(ViewFixture, AxonometryIsAnObliqueProjection) {
  view.setOrientation(voAxonometry);
  view.update();
  const TProjection& p = *view.projection;
  // The direction of projection runs q sideways for each 4q of depth, and that ratio is the
  // quarter shear checked on the matrix below.
  const double q = p.PRP.z / 4;
  EXPECT_TRUE(Near(p.CW, MakeVector(2.5, 2.5, 0)));
  EXPECT_TRUE(Near(p.DOP, MakeDirection(-q, -q, -p.PRP.z)));
  // The shear moves x and y by -1/4 of the depth before the window is scaled.
  TMatrix_4x4 m = view.viewMtx;
  // Dividing by the diagonal element cancels the window scale, which multiplies the whole row, and
  // leaves the bare shear factor.
  EXPECT_NEAR(m[0][2] / m[0][0], -0.25, 1E-12);
  EXPECT_NEAR(m[1][2] / m[1][1], -0.25, 1E-12);
}

TEST_F(ViewFixture, SettingTheBox) {
  view.setBox(Room);
  EXPECT_EQ(changes, 2);  // the new origin, then the box
  EXPECT_TRUE(Near(view.getOrigin(), MakeVector(1, 1.25, 0.5)));
  // The room measures 4 x 2.5 x 3 m, so the squared diagonal is 16 + 6.25 + 9 = 31.25. Setting the
  // same box a second time must not notify.
  EXPECT_DOUBLE_EQ(view.pgNSize, std::sqrt(31.25) / 2);
  view.setBox(Room);
  EXPECT_EQ(changes, 2);

  const TBox flat{0, 0, 0, 50000, 0, 50000};
  // A box without height is stored and reported once, but the origin keeps its old place, so there
  // is one notification here instead of two.
  view.setBox(flat);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(view.getBox(), flat);
  EXPECT_TRUE(Near(view.getOrigin(), MakeVector(1, 1.25, 0.5)));

  view.setOrientation(voN);
  view.setAutoscaleMargin(0.5);  // takes the box again: flat, so nothing moves
  EXPECT_TRUE(Near(view.getOrigin(), MakeVector(1, 1.25, 0.5)));
  view.setBox(Room);
  view.setSize({100, 100});
  // The 4 m extent plus the 0.5 m margin spread over 100 pixels gives 0.045 m per pixel. The new
  // margin shows up here because auto scale is still on.
  EXPECT_DOUBLE_EQ(view.getZoomScale(), (4 + 0.5) / 100);  // auto scale shows the largest extent
}

// Brackets nest, and only the outermost endUpdate notifies, once for everything inside. Without a
// change inside, closing stays silent unless it is given true. What waits is the notification, not
// the computation.
TEST_F(ViewFixture, UpdateBracketsDeferTheNotification) {
  view.beginUpdate();
  view.beginUpdate();
  view.setSize({200, 100});
  EXPECT_EQ(changes, 0);
  EXPECT_DOUBLE_EQ(view.scale->XSize, 200);  // recomputed at once
  view.endUpdate();
  EXPECT_EQ(changes, 0);
  view.endUpdate();
  EXPECT_EQ(changes, 1);
  view.beginUpdate();
  view.endUpdate();
  EXPECT_EQ(changes, 1);
  view.beginUpdate();
  view.endUpdate(true);
  EXPECT_EQ(changes, 2);
}

TEST_F(ViewFixture, ZoomAndResolution) {
  view.setBox(Room);
  view.setOrientation(voN);
  view.setSize({400, 300});
  const double fit = view.getZoomScale();
  EXPECT_TRUE(view.getAutoScale());
  // Setting a scale by hand turns auto scale off and keeps the replaced scale as the last one.
  // restoreZoomScale swaps the two, so calling it twice would return to 0.02.
  view.setZoomScale(0.02);
  EXPECT_FALSE(view.getAutoScale());
  EXPECT_EQ(view.getLastScale(), fit);
  view.restoreZoomScale();
  EXPECT_EQ(view.getZoomScale(), fit);
  EXPECT_EQ(view.getLastScale(), 0.02);

  view.setDrawRes(96);
  view.setZoomScale(0.01);
  // The zoom scale is metres per pixel and the draw scale the denominator of a 1:n scale. At 96
  // pixels per inch, 0.01 m per pixel is 0.96 m per inch, and dividing by 0.0254 gives about 37.8.
  EXPECT_DOUBLE_EQ(view.getDrawScale(), 0.01 * 96 * 1000 / 25.4);
  // The draw scale is what stays when the resolution changes: twice the pixels per inch means half
  // the metres per pixel, from 0.01 to 0.005.
  view.setDrawRes(192);  // the same size on a denser screen
  EXPECT_DOUBLE_EQ(view.getZoomScale(), 0.005);
  view.setDrawScale(1000);
  EXPECT_DOUBLE_EQ(view.getDrawScale(), 1000);

  // Zooming into the right half of the window: the centre moves right by 100 pixels.
  view.setZoomScale(0.01);
  const TVector_4 origin = view.getOrigin();
  // The rectangle's centre is at x = 300 and the window's at 200, so the origin moves 100 * 0.01 =
  // 1 m. The larger of the two side ratios sets the zoom, so the whole rectangle stays visible.
  // Its full height makes that ratio 1.
  view.setZoomRect({200, 0, 400, 300});
  EXPECT_TRUE(Near(view.getOrigin(), AddVectors(origin, MakeDirection(1, 0, 0))));
  EXPECT_DOUBLE_EQ(view.getZoomScale(), 0.01);  // max(200/400, 300/300)

  view.setScaleFix(true);
  // With the scale fixed, the visible extent is kept instead of the metres per pixel: 400 pixels
  // showed 4 m, and 4 / 800 = 0.005. In the taller window below, the 250 pixel side shows those
  // same 4 m, at 0.016 per pixel.
  view.setSize({800, 500});  // still wider than tall: the visible width stays
  EXPECT_DOUBLE_EQ(view.getZoomScale(), 0.005);
  view.setSize({250, 400});  // now taller: the new shorter side takes the old longer one
  EXPECT_DOUBLE_EQ(view.getZoomScale(), 0.005 * 800 / 250);

  EXPECT_THROW(view.setZoomScale(0), EZeroDivide);  // a window of no extent
}

// getPosition and setPosition must undo each other in perspective and in parallel views. The
// angles set in the loop count only for voCustom, since the fixed orientations override them.
TEST_F(ViewFixture, ScrollPositionRoundTrips) {
  view.setBox(Room);
  view.setSize({400, 300});
  for (TNViewOrientation o : {voCustom, voPlan, voN, voW}) {
    view.setOrientation(o);
    view.observer->set_angle_x(20);
    view.observer->set_angle_y(30);
    view.update();
    const TPoint page = view.getPgSize();
    EXPECT_EQ(page.X, page.Y);
    // A view centred on the box sits in the middle of the page.
    EXPECT_EQ(view.getPosition(), (TPoint{(page.X - 400) / 2, (page.Y - 300) / 2})) << int(o);
    view.setPosition({(page.X - 400) / 2 + 40, (page.Y - 300) / 2 - 30});
    EXPECT_EQ(view.getPosition(), (TPoint{(page.X - 400) / 2 + 40, (page.Y - 300) / 2 - 30})) << int(o);
    // Puts the view back in the centre of the box. The loop keeps one view for all orientations,
    // so the next pass would otherwise start off centre and fail its first check.
    view.setPosition({(page.X - 400) / 2, (page.Y - 300) / 2});
  }
  view.setOrientation(voCustom);
  EXPECT_EQ(view.getPgSize(), (TPoint{RoundToInt((4 + 0.2) * 2000), RoundToInt((4 + 0.2) * 2000)}));
}

TEST_F(ViewFixture, HelpersAndDimensions) {
  view.setBox(Room);
  view.setSize({400, 300});
  EXPECT_TRUE(Near(view.getLocation(), float3{1, 1.25, 7.5}));
  // The point is the eye itself, (1, 1.25, 7.5) m in model units of 10000 to the metre. At no
  // distance the radius falls back to its minimum of 0.05. The next point is 7 m away, and a
  // hundredth of that is 0.07.
  EXPECT_DOUBLE_EQ(view.calcSnapRadius(MakeVector(10000, 12500, 75000)), 0.05);
  EXPECT_NEAR(view.calcSnapRadius(MakeVector(10000, 12500, 5000)), 7.0 / 100, 1E-12);
  EXPECT_DOUBLE_EQ(view.calc_focal(), view.projection->PRP.z / (300 * view.getMaxScale()));
  view.setOrientation(voS);
  // A parallel view has no nearer or farther, so the radius is ten pixels' worth of metres
  // whatever the point.
  EXPECT_DOUBLE_EQ(view.calcSnapRadius({}), 10 * view.getZoomScale());
  EXPECT_DOUBLE_EQ(view.calcArrowSize(), 0.328 * view.getZoomScale());

  const struct {
    TNViewOrientation orientation;
    bool can;
    TAxis axis;
  } cases[] = {{voCustom, false, yAxis}, {voAxonometry, false, zAxis}, {voPlan, true, yAxis},
               {voN, true, zAxis},       {voW, true, xAxis},           {voS, true, zAxis},
               {voE, true, xAxis}};
  for (const auto& c : cases) {
    view.setOrientation(c.orientation);
    // Starts with a value outside the axes used in the table, so a call that left the argument
    // unset would fail the comparison. The axis is filled in even where the answer is false.
    TAxis axis = TAxis(3);
    EXPECT_EQ(view.canShowDimensions(axis), c.can);
    EXPECT_EQ(axis, c.axis);
    EXPECT_EQ(view.canShowDimensions(), c.can);
  }
  EXPECT_EQ(ViewOrientationNames[voW], "W");
  EXPECT_EQ(ViewOrientationCaptions[voPlan], "План");
}

TEST_F(ViewFixture, AssignCopiesTheObserverAndOnRequestTheWindow) {
  view.setBox(Room);
  view.setSize({640, 480});
  view.observer->set_angle_x(12.5);
  view.observer->set_angle_z(-7);
  view.setDistance(3);
  TViewInfo copy;
  // Passing false takes over the viewpoint, meaning angles, roll, distance and origin, while the
  // copy keeps its own window of one pixel. Passing true brings the size and the box along too.
  copy.assign(view, false);
  EXPECT_EQ(copy.observer->get_angle_x(), 12.5);
  EXPECT_EQ(copy.observer->get_angle_z(), -7);
  EXPECT_EQ(copy.getDistance(), 3);
  EXPECT_EQ(copy.getOrigin(), view.getOrigin());
  EXPECT_EQ(copy.getSize(), (TPoint{1, 1}));
  copy.assign(view, true);
  EXPECT_EQ(copy.getSize(), (TPoint{640, 480}));
  EXPECT_EQ(copy.getBox(), Room);
  // The matrices are compared only after an update of the copy, so they are derived from the
  // copied values under test.
  copy.update();
  EXPECT_TRUE(Near(copy.obsViewMtx, view.obsViewMtx, 1E-12));

  view.reset(Room);
  EXPECT_EQ(view.observer->get_angle_x(), 0);
  EXPECT_EQ(view.getDistance(), 7);
  EXPECT_TRUE(view.getAutoScale());
}

TEST_F(ViewFixture, ForcedViewsSeeNinetyDegreesAcross) {
  view.setBox(Room);
  view.setSize({256, 256});
  view.force();
  EXPECT_TRUE(view.getForced());
  EXPECT_EQ(view.getDistance(), 0);
  // The window's half width equals the eye's distance from it, so the edge is seen under atan(1) =
  // 45 degrees on either side. This holds for the square window set here.
  EXPECT_EQ(view.projection->PRP.z, view.projection->Umax);
  // The eye sits at the origin; a point 45 degrees to the right lies on the right edge.
  const TVector_4 p = AddVectors(view.getOrigin(), MakeDirection(2, 0, -2));
  const TVector_4 c = Dehomogenize(TransformVector(view.obsViewMtx, p));
  EXPECT_NEAR(c.x, 1, 1E-12);
  EXPECT_NEAR(c.y, 0, 1E-12);
}

// The window point of a world point that lies inside the view volume.
std::optional<TVector_4> ToScreen(const TViewInfo& view, const TVector_4& p) {
  const TVector_4 c = TransformVector(view.obsViewMtx, p);
  // Works on homogeneous coordinates before the division: a point with w at or below zero must be
  // dropped first, as dividing by it would mirror the point or fail. The depth range runs from -w
  // to 0, and points exactly on a boundary are left out.
  if (!(c.w > 0) || !(-c.w < c.x && c.x < c.w && -c.w < c.y && c.y < c.w && -c.w < c.z && c.z < 0)) return {};
  return TransformVector(view.scaleMtx, Dehomogenize(c));
}

// Maps a grid of world points to the window and back through reverseMap, which needs the depth
// kept in the screen point's z to find the one original on the line of sight.
TEST(ViewInfo, ReverseMapInvertsTheForwardMapping) {
  int mapped = 0;
  for (TNViewOrientation orientation : {voCustom, voAxonometry, voPlan, voN, voW, voS, voE})
    for (double ax : {-60.0, 0.0, 35.0})
      for (double ay : {0.0, 120.0, 290.0})
        for (TPoint size : {TPoint{640, 480}, TPoint{300, 700}})
          for (bool forced : {false, true}) {
            // Forcing is tried only with the perspective view, which leaves 126 ordinary and 18
            // forced setups.
            if (forced && orientation != voCustom) continue;
            TViewInfo view;
            view.setBox(Room);
            view.setOrientation(orientation);
            view.observer->set_angle_x(ax);
            view.observer->set_angle_y(ay);
            view.observer->set_angle_z(ax / 3);
            // Comes after the angles because those are written directly to the observer, and the
            // change of size makes the view compute its matrices again with them.
            view.setSize(size);
            if (orientation == voN) view.setZoomScale(0.004);
            if (forced) view.force();
            int seen = 0;
            for (double x = -2; x <= 4; x += 0.75)
              for (double y = -1; y <= 3.5; y += 0.75)
                for (double z = -2; z <= 3; z += 0.75) {
                  const TVector_4 p = MakeVector(x, y, z);
                  const std::optional<TVector_4> screen = ToScreen(view, p);
                  if (!screen) continue;
                  ++mapped;
                  ++seen;
                  EXPECT_TRUE(Near(view.reverseMap(*screen), p, 1E-7))
                      << "orientation " << int(orientation) << " angles " << ax << ", " << ay;
                }
            // Guards against an empty pass: if clipping dropped every point, the loop would
            // compare nothing and still succeed. Each setup tries 9 * 7 * 7 = 441 points.
            EXPECT_GT(seen, 10) << "orientation " << int(orientation) << " angles " << ax << ", " << ay;
          }
  EXPECT_GT(mapped, 20000);
}

// The stored form: golden bytes laid out by hand, field by field.

using classio_test::Bytes;
using classio_test::Dbl;
using classio_test::Int;
using classio_test::TBytes;
using classio_test::TChunk;
using classio_test::Vec;

// A perspective view of 200 x 100 pixels whose stored maximum scale is the one an update computes
// (2.5 / 100), so that reading and writing it again gives the same bytes.
TBytes StoredView(const char* version, TChunk angles) {
  // clang-format off
  return Bytes({"PSTS", Int(10), version,
                Int(9), "TViewInfo",
                Int(200), Int(100),                                                    // size
                {0},                                                                   // auto scale
                Dbl(-10000), Dbl(0), Dbl(-10000), Dbl(30000), Dbl(25000), Dbl(20000),  // box
                Vec(1, 1.25, 0.5, 1),                                                  // origin
                {0, 0, 0, 0, 0, 0, 0xE0, 0x3F},                                        // zoom scale 0.5
                Dbl(0.25),                                                             // last scale
                Dbl(0.025),                                                            // maximum scale
                Dbl(0.75),                                                             // focus
                Dbl(6),                                                                // page extent
                Dbl(2.5),                                                              // half the diagonal
                Int(96),                                                               // resolution
                Vec(0, 0, 1, 0),                                                       // light
                Int(9), "TObserver",
                angles,
                Vec(1, 1.25, 0.5, 1),                                                  // observer origin
                {voCustom},                                                            // orientation
                Dbl(7.5)});                                                            // distance
  // clang-format on
}

// The two layouts differ only in the angles: three doubles from 612, but two 32-bit integers
// without roll in 604.
const TBytes At612 = StoredView("Version612", Bytes({Dbl(12.5), Dbl(300.25), Dbl(-7.5)}));
const TBytes At604 = StoredView("Version604", Bytes({Int(12), Int(300)}));

TStreamablePtr<TViewInfo> ReadView(const TBytes& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  TStreamablePtr<TViewInfo> view = reader->createObjectAs<TViewInfo>();
  reader->complete();
  // A byte left over would mean the reader and the hand-laid layout disagree about some field's
  // size, even if all values looked right.
  EXPECT_EQ(stream.remaining(), 0);
  return view;
}

// The version passed in selects the layout written, so one view can be saved in an older form than
// the one it was read from.
TBytes WriteView(TViewInfo& view, const TVersionInfoClass& version) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
  writer->writeHeader();
  writer->writeVersionInfo(&view);
  writer->complete();
  return stream.getBytes();
}

TEST(ViewInfoStream, Version612KeepsAllThreeAngles) {
  const TStreamablePtr<TViewInfo> view = ReadView(At612);
  EXPECT_EQ(view->getSize(), (TPoint{200, 100}));
  EXPECT_FALSE(view->getAutoScale());
  EXPECT_EQ(view->getBox(), (TBox{-10000, 0, -10000, 30000, 25000, 20000}));
  EXPECT_EQ(view->getZoomScale(), 0.5);
  EXPECT_EQ(view->getLastScale(), 0.25);
  EXPECT_EQ(view->getFocus(), 0.75);
  EXPECT_EQ(view->getDrawRes(), 96);
  EXPECT_EQ(view->observer->get_angle_x(), 12.5);
  EXPECT_EQ(view->observer->get_angle_y(), 300.25);
  EXPECT_EQ(view->observer->get_angle_z(), -7.5);
  EXPECT_EQ(view->getDistance(), 7.5);
  // The projection is recomputed on reading.
  EXPECT_DOUBLE_EQ(view->projection->F, 2.5 * 0.75);
  EXPECT_EQ(WriteView(*view, Version612::classInfo), At612);
  // The view's fields are laid out alike in 612 and 615, so only the version name in the header
  // differs.
  EXPECT_EQ(WriteView(*view, Version615::classInfo),
            StoredView("Version615", Bytes({Dbl(12.5), Dbl(300.25), Dbl(-7.5)})));
}

TEST(ViewInfoStream, BeforeVersion612TheAnglesAreWholeDegreesWithoutRoll) {
  const TStreamablePtr<TViewInfo> view = ReadView(At604);
  EXPECT_EQ(view->observer->get_angle_x(), 12);
  EXPECT_EQ(view->observer->get_angle_y(), 300);
  EXPECT_EQ(view->observer->get_angle_z(), 0);
  EXPECT_EQ(WriteView(*view, Version604::classInfo), At604);

  // Saving in the older form loses data for good: the fraction is rounded away and the roll of
  // -7.5 is not stored, so it reads back as zero.
  const TStreamablePtr<TViewInfo> rolled = ReadView(At612);
  const TStreamablePtr<TViewInfo> down = ReadView(WriteView(*rolled, Version604::classInfo));
  EXPECT_EQ(down->observer->get_angle_x(), 12);  // 12.5 to the even neighbour
  EXPECT_EQ(down->observer->get_angle_z(), 0);
}

TEST(ViewInfoStream, ReadingUpdatesAndTellsTheListener) {
  TViewInfo view;
  int changes = 0;
  view.setOnChange([&](TViewInfo&) { ++changes; });
  TMemoryStream stream(At612);
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  // view.read starts at the fields, so the class name in front of them has to be consumed first.
  EXPECT_EQ(reader->readString().toUtf8(), "TViewInfo");
  view.read(*reader);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(view.scale->XSize, 200);
}

TEST(ViewInfoStream, DamagedViewsAreRefusedAndKeepTheirObserver) {
  TBytes badOrientation = At612;
  // The last eight bytes are the distance and the byte before them is the orientation, hence the
  // offset of 9.
  badOrientation[badOrientation.size() - 9] = 7;
  EXPECT_THROW(ReadView(badOrientation), EReadError);

  // Leaves five of the last double's eight bytes, so the read fails only after the observer's
  // other fields have been taken in. The view must still have an observer that update can use.
  const TBytes truncated(At612.begin(), At612.end() - 3);
  TViewInfo view;
  TMemoryStream stream(truncated);
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  reader->readString();
  EXPECT_THROW(view.read(*reader), EReadError);
  ASSERT_NE(view.observer, nullptr);
  EXPECT_NO_THROW(view.update());
}

}  // namespace
}  // namespace quorix
