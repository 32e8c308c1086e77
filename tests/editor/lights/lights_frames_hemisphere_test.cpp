/*
 * Checks a control that sets the sun's direction on a disc seen from above. North is up and
 * azimuth runs clockwise; elevation falls evenly from 90 at the centre to 0 at the rim. Mouse
 * strokes and controls are turned into angles that get_data hands out, and set_data goes the other
 * way, placing the controls and the dot without announcing a change. get_data writes only the
 * angles the user has given and leaves the caller's values in the rest.
 */
#include "editor/lights/lights_frames_hemisphere.h"

#include <gtest/gtest.h>

#include <QTest>

#include "editor/lights/light_frame_fixture.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

using testing::SendMouse;
using testing::TChangeCount;

TEST(HemisphereGeometry, TheDiscOfTheHundredPixelBox) {
  const float2 c = HemisphereCentre(100, 100);
  EXPECT_EQ(c, (float2{50, 50}));
  // Half the box less 3 pixels.
  EXPECT_EQ(HemisphereRadius(c), 47);
  EXPECT_DOUBLE_EQ(ElevationToDistance(47, 90), 0);
  EXPECT_DOUBLE_EQ(ElevationToDistance(47, 0), 47);
  // Half the radius is half of 90 degrees: 90 * (1 - 23.5 / 47) = 45.
  EXPECT_DOUBLE_EQ(DistanceToElevation(47, 23.5), 45);
  struct TCase {
    float2 point;
    double azimuth;
  };
  // y grows downwards, so {50, 10} is north and {80, 20}, 30 right and 30 up, is 45. The centre
  // has no direction and counts as 0, as does a point a rounding error away from it.
  for (const TCase& t :
       {TCase{{50, 50}, 0}, TCase{{50, 50 - 1e-13}, 0}, TCase{{50, 10}, 0}, TCase{{90, 50}, 90},
        TCase{{50, 90}, 180}, TCase{{10, 50}, 270}, TCase{{80, 20}, 45}, TCase{{20, 20}, 315}}) {
    EXPECT_NEAR(AzimuthOfPoint(c, t.point), t.azimuth, 1e-9) << t.point.x << ", " << t.point.y;
  }
  const float2 p = PointAtAzimuth(c, 90, 47);
  EXPECT_NEAR(p.x, 97, 1e-12);
  EXPECT_NEAR(p.y, 50, 1e-12);
}

class HemisphereTest : public ::testing::Test {
 protected:
  HemisphereTest() {
    frame.set_on_chnage(changes.handler());
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }

  QWidget* disc() const { return frame.scrollbox_hemisphere->viewport(); }
  // Starts from -1, which is no valid angle, so whatever get_data leaves alone shows in the
  // result.
  TPoint data() {
    TPoint value{-1, -1};
    frame.get_data(value);
    return value;
  }
  QColor pixel(int x, int y) const { return frame.scrollbox_hemisphere->picture().image.pixelColor(x, y); }

  THemisphereFrame frame;
  TChangeCount changes;
};

TEST_F(HemisphereTest, AClickGivesTheAnglesOfItsPlaceAndOutsideTheDiscLandsOnTheRim) {
  struct TCase {
    QPointF click;
    TPoint angles;
  };
  // {50, 30} is 20 pixels from the centre: 90 * (1 - 20 / 47) = 51.7, rounded to 52. {99, 50} is
  // 49 away, beyond the radius of 47, and is drawn back to the rim at elevation 0.
  for (const TCase& t : {TCase{{50, 50}, {0, 90}}, TCase{{50, 30}, {0, 52}}, TCase{{99, 50}, {90, 0}},
                         TCase{{50, 99}, {180, 0}}, TCase{{0, 0}, {315, 0}}, TCase{{20, 50}, {270, 33}}}) {
    changes.count = 0;
    SendMouse(disc(), QEvent::MouseButtonPress, t.click);
    SendMouse(disc(), QEvent::MouseButtonRelease, t.click);
    EXPECT_EQ(data(), t.angles) << t.click.x() << ", " << t.click.y();
    EXPECT_EQ(changes.count, 2);  // the press and the release
    EXPECT_EQ(changes.sender, &frame);
  }
}

TEST_F(HemisphereTest, MovesApplyOnlyDuringADragAndCtrlKeepsTheElevation) {
  // No button is down yet, so the pointer only passes over.
  SendMouse(disc(), QEvent::MouseMove, {90, 50});
  EXPECT_EQ(changes.count, 0);
  struct TCase {
    Qt::KeyboardModifiers modifiers;
    TPoint angles;
  };
  // {90, 50} is 40 pixels out, which gives 90 * (1 - 40 / 47) = 13.4 and so 13. With Ctrl only the
  // azimuth follows the pointer, and the 52 from the press stays.
  for (const TCase& t : {TCase{Qt::NoModifier, {90, 13}}, TCase{Qt::ControlModifier, {90, 52}}}) {
    SendMouse(disc(), QEvent::MouseButtonPress, {50, 30});  // elevation 52
    SendMouse(disc(), QEvent::MouseMove, {90, 50}, t.modifiers);
    EXPECT_EQ(data(), t.angles);
    SendMouse(disc(), QEvent::MouseButtonRelease, {90, 50}, t.modifiers);
  }
}

// Dragged past the rim just left of north, the dot's azimuth rounds to 360, which both controls take.
TEST_F(HemisphereTest, JustLeftOfNorthGivesThreeHundredSixtyWhichTheControlsAccept) {
  SendMouse(disc(), QEvent::MouseButtonPress, {49, 10});
  // One pixel left of the centre and 150 above it is 0.38 degrees short of a full turn: 359.62
  // rounds to 360, not to 0.
  SendMouse(disc(), QEvent::MouseMove, {49, -100});
  SendMouse(disc(), QEvent::MouseButtonRelease, {49, -100});
  const TPoint angles = data();
  EXPECT_EQ(angles, (TPoint{360, 0}));
  frame.set_data(angles);
  EXPECT_EQ(frame.spin_azimuth->getValue(), 360);
  EXPECT_EQ(frame.trackbar_azimuth->value(), 360);
}

TEST_F(HemisphereTest, LoadingSetsEveryControlAndTheDotWithoutAChange) {
  frame.set_data({135, 45});
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(frame.spin_azimuth->getValue(), 135);
  EXPECT_EQ(frame.trackbar_azimuth->value(), 135);
  EXPECT_EQ(frame.spin_elevation->getValue(), 45);
  EXPECT_EQ(frame.trackbar_elevation->value(), 45);
  // Elevation 45 puts the dot 23.5 pixels out, and at 135 degrees that splits evenly to the right
  // and downwards, to about 66.6 on both axes.
  EXPECT_NEAR(frame.sunPosition().x, 50 + 23.5 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(frame.sunPosition().y, 50 + 23.5 * std::sqrt(0.5), 1e-9);
  // Nothing changed since: the data passed in stays.
  EXPECT_EQ(data(), (TPoint{-1, -1}));
}

TEST_F(HemisphereTest, EachControlGivesOnlyItsOwnAngle) {
  frame.set_data({135, 45});
  frame.trackbar_elevation->setValue(60);
  EXPECT_EQ(data(), (TPoint{-1, 60}));
  frame.spin_azimuth->setValue(200);
  // The elevation given before is not repeated: it reads -1 again, so a caller applies just the
  // angle that was moved.
  EXPECT_EQ(data(), (TPoint{200, -1}));
  EXPECT_EQ(changes.count, 2);
}

// The sun south-east at 45 degrees: its disc at the dot, the post at the centre, the post's shadow
// towards north-west and nothing between the post and the sun.
TEST_F(HemisphereTest, TheSunThePostAndItsShadowAreDrawnWhereTheyBelong) {
  frame.set_data({135, 45});
  EXPECT_EQ(pixel(67, 67), QColor(255, 207, 0));
  EXPECT_EQ(pixel(50, 50), QColor(170, 170, 170));
  EXPECT_EQ(pixel(39, 39), QColor(224, 224, 224));
  EXPECT_EQ(pixel(61, 61), QColor(Qt::white));
  EXPECT_EQ(pixel(50, 75), QColor(224, 224, 224));  // the north-south line
  // With the sun on the opposite side its dot moves to about 33.4, and the pixel that was white
  // before now lies in the shadow.
  frame.set_data({315, 45});
  EXPECT_EQ(pixel(33, 33), QColor(255, 207, 0));
  EXPECT_EQ(pixel(61, 61), QColor(224, 224, 224));
  testing::GrabForReview(frame, "hemisphere_frame");
}

}  // namespace
}  // namespace quorix
