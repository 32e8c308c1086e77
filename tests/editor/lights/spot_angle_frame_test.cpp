/*
 * Exercises the frame that edits a spot light's two cone angles, and the preview it draws of them.
 * An angle can be set by the setters, the track bars or the spin edits; whichever is used, the
 * frame keeps the inner angle at or below the outer one by moving the other, and brings the
 * controls into line. The fixture starts at 90 and 45 and counts change notifications. The preview
 * is tested both as a free function and through the frame's cache.
 */
#include "editor/lights/spot_angle_frame.h"

#include <gtest/gtest.h>

#include <QTest>

#include "editor/lights/light_frame_fixture.h"
#include "editor/lights/qt_colors.h"
#include "support/grab_for_review.h"
#include "support/wait_for.h"

namespace quorix {
namespace {

using testing::TChangeCount;

class SpotAngleFrameTest : public ::testing::Test {
 protected:
  // The handler is connected after the angles are set, so the count starts at zero for the tests.
  SpotAngleFrameTest() {
    frame.set_outer(90);
    frame.set_inner(45);
    frame.set_onchange(changes.handler());
  }

  TSpotAngleFrame frame;
  TChangeCount changes;
};

TEST_F(SpotAngleFrameTest, TheInnerAngleNeverExceedsTheOuter) {
  struct TCase {
    bool setInner;
    std::int32_t value;
    std::int32_t inner, outer;
  };
  // The angle being set wins and the other gives way: an inner of 100 lifts the outer from 90 to
  // 100, and an outer of 30 pulls the inner from 45 down to 30. The other two cases leave the
  // second angle alone.
  for (const TCase& t : {TCase{true, 100, 100, 100}, TCase{true, 60, 60, 90}, TCase{false, 30, 30, 30},
                         TCase{false, 120, 45, 120}}) {
    frame.set_outer(90);
    frame.set_inner(45);
    // Going back to 90 and 45 can itself notify, so the count is cleared after the reset and
    // before the call under test.
    changes.count = 0;
    t.setInner ? frame.set_inner(t.value) : frame.set_outer(t.value);
    EXPECT_EQ(frame.inner(), t.inner) << t.value;
    EXPECT_EQ(frame.outer(), t.outer) << t.value;
    // One call notifies once, even when it moves both angles.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, &frame);
    EXPECT_EQ(frame.InnerTrackBar->value(), t.inner);
    EXPECT_EQ(frame.OuterTrackBar->value(), t.outer);
    EXPECT_EQ(frame.InnerSpin->getValue(), t.inner);
    EXPECT_EQ(frame.OuterSpin->getValue(), t.outer);
  }
  changes.count = 0;
  // Setting the value already held is no change and must not notify.
  frame.set_outer(frame.outer());
  EXPECT_EQ(changes.count, 0);
}

TEST_F(SpotAngleFrameTest, TheControlsSetTheAnglesWithinZeroToOneHundredSixty) {
  // The steps build on each other: 30 pulls the inner down from 45, then 150 typed as the inner
  // lifts the outer from 30.
  frame.OuterTrackBar->setValue(30);
  EXPECT_EQ(frame.outer(), 30);
  EXPECT_EQ(frame.inner(), 30);
  frame.InnerSpin->setText("150");
  EXPECT_EQ(frame.inner(), 150);
  EXPECT_EQ(frame.outer(), 150);
  // A negative cone would reach the renderer: the spin edit holds it at 0.
  frame.OuterSpin->setText("-20");
  EXPECT_EQ(frame.outer(), 0);
  EXPECT_EQ(frame.inner(), 0);
  frame.OuterSpin->setText("500");
  EXPECT_EQ(frame.outer(), TSpotAngleFrame::MaxAngle);
}

TEST_F(SpotAngleFrameTest, TheSpinEditBeingTypedIntoKeepsItsText) {
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(testing::ActivateWindow(&frame));
  frame.InnerSpin->setFocus();
  // The text is kept only for the edit that has the keyboard focus, so the window must be active
  // and the focus must have arrived before the track bar moves.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame.InnerSpin->hasFocus(); }));
  frame.InnerTrackBar->setValue(70);
  EXPECT_EQ(frame.inner(), 70);
  // The angle is already 70 while the edit still shows the old 45; rewriting it would disturb what
  // the user is typing.
  EXPECT_EQ(frame.InnerSpin->text(), "45");
  EXPECT_EQ(frame.OuterSpin->getValue(), 90);
}

TEST(SpotPreview, EqualAnglesGiveAHardEdgedPoolAndWiderOnesASoftOne) {
  const TSingleRGB white{1, 1, 1};
  // The outer angle comes before the inner one in the arguments: 60, 60 is the hard pool, while
  // 90, 60 fades between the two cones.
  const QImage hard = DrawSpotPreview(100, 100, white, 60, 60);
  const QImage soft = DrawSpotPreview(100, 100, white, 90, 60);
  // The cone of 60 degrees meets the floor 28 pixels from the middle.
  EXPECT_EQ(hard.pixelColor(50, 50), QColor(255, 255, 255));
  EXPECT_EQ(hard.pixelColor(50 + 22, 50), QColor(255, 255, 255));
  EXPECT_EQ(hard.pixelColor(50 + 30, 50), QColor(0, 0, 0));
  EXPECT_EQ(soft.pixelColor(50 + 22, 50), QColor(255, 255, 255));
  // 40 pixels out is beyond the inner cone's 28 but still inside the outer cone, so the light is
  // partial there.
  const int between = soft.pixelColor(50 + 40, 50).red();
  EXPECT_GT(between, 0);
  EXPECT_LT(between, 255);
  const QColor frameColor = ToQColor(clBtnShadow);
  for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(99, 99), QPoint(0, 99), QPoint(50, 99)})
    EXPECT_EQ(hard.pixelColor(corner), frameColor) << corner.x() << ", " << corner.y();
}

TEST(SpotPreview, ThePoolTakesTheLightsColour) {
  const QImage image = DrawSpotPreview(100, 100, {1, 0.5f, 0}, 90, 80);
  // Half intensity is 0.5 * 255 = 127.5, which is rounded up to 128.
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 128, 0));
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
}

TEST_F(SpotAngleFrameTest, TheCachedPreviewIsRedrawnOnlyForANewColourOrNewAngles) {
  // QImage's cache key identifies the image's contents, so an equal key shows that the preview was
  // not drawn again.
  const qint64 first = frame.preview().cacheKey();
  frame.set_color({0.8f, 0.8f, 0.9f});
  // The key stays the same because this is the colour the frame starts with. It shows as 204, 204,
  // 230, from 0.8 * 255 = 204 and 0.9 * 255 = 229.5 rounded up.
  EXPECT_EQ(frame.preview().cacheKey(), first);
  EXPECT_EQ(frame.preview().pixelColor(50, 50), QColor(204, 204, 230));
  frame.set_color({0, 1, 0});
  EXPECT_EQ(frame.preview().pixelColor(50, 50), QColor(0, 255, 0));
  // A new colour only tints the preview; it is not reported as a change of the angles.
  EXPECT_EQ(changes.count, 0);
  const qint64 green = frame.preview().cacheKey();
  frame.set_inner(10);
  EXPECT_NE(frame.preview().cacheKey(), green);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  testing::GrabForReview(frame, "spot_angle_frame");
}

}  // namespace
}  // namespace quorix
