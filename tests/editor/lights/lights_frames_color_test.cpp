/*
 * Checks the colour conversions first, then the frame that shows one colour as channel controls, a
 * hue bar and a saturation and value field. Each view has to follow a change made in another. A
 * counter on the frame's change handler tells the two directions apart: a colour assigned by code
 * is silent, while one set through a control, the mouse or the clipboard is announced. The
 * clipboard tests put a memory clipboard in place of the system's for their duration.
 */
#include "editor/lights/lights_frames_color.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <random>

#include "editor/lights/color_clipboard.h"
#include "editor/lights/light_frame_fixture.h"
#include "platform/system_clipboard.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

using testing::SendMouse;
using testing::TChangeCount;

TEST(ColorArithmetic, ThePrimariesAndSecondariesHaveTheirHues) {
  struct TCase {
    TSingleRGB rgb;
    float hue;
  };
  // Yellow lies halfway between red at 0 and green at 120, hence 60. Grey has no hue of its own
  // and gets 0. The value is the largest channel in each case.
  for (const TCase& t :
       {TCase{{1, 0, 0}, 0}, TCase{{0, 1, 0}, 120}, TCase{{0, 0, 1}, 240}, TCase{{1, 1, 0}, 60},
        TCase{{0, 1, 1}, 180}, TCase{{1, 0, 1}, 300}, TCase{{0.5f, 0.5f, 0.5f}, 0}}) {
    const TSingleHSV hsv = RgbToHsv(t.rgb);
    EXPECT_EQ(hsv.h, t.hue) << t.rgb.r << " " << t.rgb.g << " " << t.rgb.b;
    EXPECT_EQ(hsv.v, std::max({t.rgb.r, t.rgb.g, t.rgb.b}));
  }
  EXPECT_EQ(fmod360(360), 0);
  // Two full turns come off: 725 - 720 = 5.
  EXPECT_EQ(fmod360(725), 5);
  // With a value of 0 the result is black whatever the hue and saturation.
  EXPECT_EQ(HsvToRgb({240, 1, 0}), (TSingleRGB{0, 0, 0}));
  EXPECT_EQ(HsvToRgb({-30, 1, 1}), (TSingleRGB{0, 0, 0}));  // a negative hue is black
  EXPECT_EQ(HsvToRgb({360, 1, 1}), (TSingleRGB{1, 0, 0}));
}

TEST(ColorArithmetic, EveryColourSurvivesTheRoundTripWithinTheTolerance) {
  // The fixed seed repeats the same colours on each run, so the index in a failure message leads
  // back to the same colour.
  std::mt19937 random(20261228);
  std::uniform_real_distribution<float> channel(0, 1);
  for (int i = 0; i < 100000; ++i) {
    const TSingleRGB rgb{channel(random), channel(random), channel(random)};
    const TSingleRGB back = HsvToRgb(RgbToHsv(rgb));
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(back[c], rgb[c], 1e-4) << i << ": " << rgb.r << " " << rgb.g << " " << rgb.b;
  }
}

class ColorFrameTest : public ::testing::Test {
 protected:
  ColorFrameTest() {
    // Connected before the frame is shown, so a change announced while showing would also be
    // counted.
    frame.set_on_chnage(changes.handler());
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }

  TColorFrame2 frame;
  TChangeCount changes;
};

TEST_F(ColorFrameTest, AssigningAColourSetsTheControlsAndMarkersWithoutAChange) {
  frame.set_rgb({1, 0.5f, 0});
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(frame.edit_red->getValue(), 255);
  // 0.5 * 255 = 127.5, shown as 128.
  EXPECT_EQ(frame.edit_green->getValue(), 128);
  EXPECT_EQ(frame.trackbar_green->value(), 128);
  EXPECT_EQ(frame.edit_blue->getValue(), 0);
  EXPECT_FLOAT_EQ(frame.hsv().h, 30);
  EXPECT_EQ(frame.hueMarker()._position.x(), 8);  // 100 * 30 / 360
  // Saturation runs to the right and value upwards over 100 pixels: full saturation gives x = 100
  // and full value gives y = 0.
  EXPECT_EQ(frame.fieldMarker()._position, QPoint(100, 0));
  EXPECT_TRUE(frame.fieldMarker()._enabled);
  const QImage& swatch = frame.image_rgb->picture().image;
  EXPECT_EQ(swatch.pixelColor(20, 10), QColor(255, 128, 0));
  // The corner belongs to the swatch's grey border, not to the colour.
  EXPECT_EQ(swatch.pixelColor(0, 0), QColor(128, 128, 128));
  // The field shows the hue: full saturation and value at its top right.
  EXPECT_EQ(frame.image_sv->picture().image.pixelColor(99, 0), QColor(255, 129, 3));
}

TEST_F(ColorFrameTest, GreyKeepsTheHueAndBlackPutsTheFieldMarkerAtTheBottom) {
  frame.set_rgb({0, 0, 1});
  const QPoint hue = frame.hueMarker()._position;
  frame.set_rgb({0.5f, 0.5f, 0.5f});
  // Grey and black carry no hue, so the frame keeps the last one, 240. Otherwise the hue marker
  // would jump to red whenever the colour passed through grey.
  EXPECT_EQ(frame.hsv().h, 240);
  EXPECT_EQ(frame.hueMarker()._position, hue);
  EXPECT_EQ(frame.fieldMarker()._position, QPoint(0, 50));
  frame.set_rgb({0, 0, 0});
  EXPECT_EQ(frame.hsv().h, 240);
  EXPECT_EQ(frame.hueMarker()._position, hue);
  // Only the height is checked, because black has no definite saturation to place the marker
  // sideways.
  EXPECT_EQ(frame.fieldMarker()._position.y(), 100);
}

TEST_F(ColorFrameTest, AChannelAboveOneShowsTwoHundredFiftyFiveAndKeepsItsValue) {
  frame.set_rgb({1.5f, 0.2f, 0.2f});
  // The controls stop at 255, though 1.5 would be 382.5. The stored colour must not be read back
  // from them, or brightness above one would be lost.
  EXPECT_EQ(frame.edit_red->getValue(), 255);
  EXPECT_EQ(frame.trackbar_red->value(), 255);
  EXPECT_EQ(frame.rgb().r, 1.5f);
}

TEST_F(ColorFrameTest, TheChannelControlsSetTheirChannelAndAnnounceIt) {
  frame.set_rgb({0.2f, 0.4f, 0.6f});
  frame.trackbar_green->setValue(255);
  EXPECT_EQ(changes.count, 1);
  // Red and blue are compared exactly: moving one channel must not rewrite the others from their
  // rounded controls.
  EXPECT_EQ(frame.rgb(), (TSingleRGB{0.2f, 255 * TColorFrame2::ChannelStep, 0.6f}));
  frame.edit_blue->setText("0");
  // One announcement only, although the edit also moves its trackbar; the pair must not echo each
  // other.
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(frame.rgb().b, 0);
  EXPECT_EQ(frame.trackbar_blue->value(), 0);
}

TEST_F(ColorFrameTest, TheHueBarAndTheFieldSetTheColourAndAClickAtTheMarkerDoesNothing) {
  frame.set_rgb({1, 0, 0});
  QWidget* bar = frame.image_h->viewport();
  SendMouse(bar, QEvent::MouseButtonPress, {0, 9});  // the marker's own x
  SendMouse(bar, QEvent::MouseButtonRelease, {0, 9});
  EXPECT_EQ(changes.count, 0);
  SendMouse(bar, QEvent::MouseButtonPress, {50, 9});
  EXPECT_EQ(changes.count, 1);
  // 50 of 100 pixels is half of 360, so red turns to cyan.
  EXPECT_FLOAT_EQ(frame.hsv().h, 180);
  EXPECT_EQ(frame.rgb(), (TSingleRGB{0, 1, 1}));
  SendMouse(bar, QEvent::MouseMove, {150, 9});  // dragged past the end
  EXPECT_EQ(frame.hueMarker()._position.x(), 100);
  SendMouse(bar, QEvent::MouseButtonRelease, {150, 9});
  SendMouse(bar, QEvent::MouseMove, {20, 9});
  // The drag added one change. The release at the same place and the move after it added none.
  EXPECT_EQ(changes.count, 2);

  QWidget* field = frame.image_sv->viewport();
  SendMouse(field, QEvent::MouseButtonPress, {50, 75});
  SendMouse(field, QEvent::MouseButtonRelease, {50, 75});
  // x = 50 gives a saturation of 0.5, and y = 75 gives a value of 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(frame.hsv().s, 0.5f);
  EXPECT_FLOAT_EQ(frame.hsv().v, 0.25f);
  EXPECT_EQ(frame.fieldMarker()._position, QPoint(50, 75));
  QTest::keyClick(frame.image_sv, Qt::Key_Up);
  EXPECT_EQ(frame.fieldMarker()._position, QPoint(50, 74));
  EXPECT_FLOAT_EQ(frame.hsv().v, 0.26f);
  // The press in the field and the key add one each; the release falls on the marker and adds
  // nothing.
  EXPECT_EQ(changes.count, 4);
}

class ColorClipboardTest : public ColorFrameTest {
 protected:
  ColorClipboardTest() { platform::SetSystemClipboard(clipboard); }
  // Takes the memory clipboard out again, so later tests do not find this one's contents.
  ~ColorClipboardTest() override { platform::SetSystemClipboard(nullptr); }

  std::shared_ptr<platform::TMemoryClipboard> clipboard = std::make_shared<platform::TMemoryClipboard>();
};

TEST_F(ColorClipboardTest, CopyPutsSixteenBytesThatAnotherFramePastesExactly) {
  // A channel above one shows that the clipboard carries the floats themselves and not values cut
  // to 0 to 255.
  const TSingleRGB colour{0.1f, 0.7f, 1.25f};
  frame.set_rgb(colour);
  frame.button_copy->click();
  const auto bytes = clipboard->getBytes(ColorClipboardFormat);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, EncodeClipboardColor(colour));
  EXPECT_EQ(clipboard->formats(), std::vector<std::string>{std::string(ColorClipboardFormat)});

  TColorFrame2 other;
  TChangeCount pasted;
  other.set_on_chnage(pasted.handler());
  other.button_paste->click();
  EXPECT_EQ(other.rgb(), colour);
  EXPECT_EQ(pasted.count, 1);
}

TEST_F(ColorClipboardTest, PastingWithoutAColourStillAnnouncesAndChangesNothing) {
  const TSingleRGB colour{0.3f, 0.3f, 0.9f};
  frame.set_rgb(colour);
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> longer = EncodeClipboardColor({1, 0, 0});
  // The first sixteen bytes are a valid colour, so this case shows that the length must match
  // exactly.
  longer.push_back(0);
  for (const TCase& t : {TCase{"nothing", {}}, TCase{"twelve bytes", std::vector<std::uint8_t>(12, 0)},
                         TCase{"seventeen bytes", longer}}) {
    clipboard->clear();
    if (!t.bytes.empty()) clipboard->setBytes(ColorClipboardFormat, t.bytes);
    changes.count = 0;
    frame.button_paste->click();
    EXPECT_EQ(frame.rgb(), colour) << t.what;
    EXPECT_EQ(changes.count, 1) << t.what;
  }
  testing::GrabForReview(frame, "color_frame");
}

}  // namespace
}  // namespace quorix
