/*
 * Checks a slider's geometry, hit testing and painting. The geometry test needs no canvas: it
 * feeds records to the free functions and compares rectangles and values. The pixel tests go
 * through a fixture that paints one record onto a black image and hands back a copy, from which
 * single pixels are read. Those pixels are found with the same bar rectangle function that the
 * geometry test pins to numbers, so a broken bar rectangle can make the pixel tests fail as well.
 */
#include "editor/lights/slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <cstdlib>

namespace quorix {
namespace {

// The canvas is left unset, which is enough for the geometry functions; a record meant for
// painting gets its painter in drawn().
TDrawSliderRec Rec(QRect bounds, float fill, float position, bool focused = false) {
  TDrawSliderRec rec;
  rec.dsBounds = bounds;
  rec.dsFill = fill;
  rec.dsPosition = position;
  rec.dsLeftColor = clBlue;
  rec.dsRightColor = clYellow;
  rec.dsFrameColor = clGray;
  rec.dsBackroundColor = clWhite;
  rec.dsFocused = focused;
  return rec;
}

TEST(SliderGeometry, BarThumbAndValue) {
  const QRect bounds(10, 20, 160, 18);
  // The bar is inset by 6 at the sides and 3 at top and bottom: 10 + 6 = 16, 160 - 12 = 148, 18 -
  // 6 = 12. Focus takes one more pixel from top and bottom, hence y 24 and height 10.
  EXPECT_EQ(GetSliderBarRect(Rec(bounds, 0, 0)), QRect(16, 23, 148, 12));
  EXPECT_EQ(GetSliderBarRect(Rec(bounds, 0, 0, true)), QRect(16, 24, 148, 10));
  // Track 18..162 (144 wide), 18 high: a = 6, thumb 12 wide around x.
  EXPECT_EQ(GetSliderThumbRect(Rec(bounds, 0, 0.5f)), QRect(18 + 72 - 6, 20, 12, 18));
  EXPECT_EQ(GetSliderThumbRect(Rec(bounds, 0, 0.5f)).width(), 2 * (18 / 3));
  // The point's distance along the track gives the value: 108 of 144 pixels is 0.75. Points left
  // or right of the track clamp to 0 and 1.
  EXPECT_FLOAT_EQ(GetSliderValue(Rec(bounds, 0, 0), QPoint(18 + 108, 25)), 0.75f);
  EXPECT_FLOAT_EQ(GetSliderValue(Rec(bounds, 0, 0), QPoint(0, 25)), 0.0f);
  EXPECT_FLOAT_EQ(GetSliderValue(Rec(bounds, 0, 0), QPoint(500, 25)), 1.0f);
  // Narrower than 16: no track, the position stands.
  EXPECT_FLOAT_EQ(GetSliderValue(Rec(QRect(0, 0, 15, 18), 0, 0.3f), QPoint(7, 5)), 0.3f);
  // A stored position outside 0..1 keeps the thumb on the track.
  EXPECT_EQ(GetSliderThumbRect(Rec(bounds, 0, 7.0f)), GetSliderThumbRect(Rec(bounds, 0, 1.0f)));
  EXPECT_EQ(GetSliderThumbRect(Rec(bounds, 0, -3.0f)), GetSliderThumbRect(Rec(bounds, 0, 0.0f)));
}

class SliderPixels : public ::testing::Test {
 protected:
  // The style is set before anything is drawn, because the expected colours hold for Fusion. Black
  // makes untouched pixels easy to tell from painted ones.
  SliderPixels() : image(200, 30, QImage::Format_RGB32) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    image.fill(QColor(0, 0, 0));
  }

  // The record is taken by value, so the pointer to the local painter does not outlive the call in
  // the caller's record. The image is not cleared between calls: a second draw in the same test
  // paints over the first.
  QImage drawn(TDrawSliderRec rec, bool direct = false) {
    QPainter painter(&image);
    rec.dsCanvas = &painter;
    drawer->draw(rec, direct);
    return image;
  }

  // Inside the bar, away from the thumb: just right of the bar's left edge, just left of its right.
  static QPoint leftPart(const TDrawSliderRec& rec) { return GetSliderBarRect(rec).topLeft() + QPoint(2, 3); }
  static QPoint rightPart(const TDrawSliderRec& rec) {
    // QRect::topRight() is the last column inside the rectangle, so two pixels to the left of it
    // is still within the bar.
    return GetSliderBarRect(rec).topRight() + QPoint(-2, 3);
  }

  QImage image;
  IPtr<ISliderDrawer> drawer = CreateSliderDrawer();
};

TEST_F(SliderPixels, FillSplitsTheBarAndClampsOutOfRangeValues) {
  const QColor blue(0, 0, 255), yellow(255, 255, 0);
  struct Case {
    float fill, position;
    QColor left, right;
  } cases[] = {
      {0.0f, 0.5f, yellow, yellow},  {1.0f, 0.5f, blue, blue}, {0.5f, 0.5f, blue, yellow},
      {-2.0f, 0.5f, yellow, yellow}, {9.0f, 0.5f, blue, blue},
  };
  for (const Case& c : cases) {
    const TDrawSliderRec rec = Rec(QRect(0, 0, 200, 20), c.fill, c.position);
    const QImage out = drawn(rec);
    EXPECT_EQ(QColor(out.pixel(leftPart(rec))), c.left) << c.fill;
    EXPECT_EQ(QColor(out.pixel(rightPart(rec))), c.right) << c.fill;
    // Nothing outside the slider's bounds.
    EXPECT_EQ(QColor(out.pixel(0, 25)), QColor(0, 0, 0));
  }
}

TEST_F(SliderPixels, OpacityBlendsTheWholeBufferOverTheCanvas) {
  TDrawSliderRec rec = Rec(QRect(0, 0, 200, 20), 0.5f, 0.5f);
  rec.dsOpacity = 103;
  const QImage out = drawn(rec);
  // The background corner: white at 103/255 over black.
  const QColor corner(out.pixel(1, 1));
  EXPECT_NEAR(corner.red(), 255 * 103 / 255, 1);
  EXPECT_NEAR(corner.green(), 103, 1);
  const QColor left(out.pixel(leftPart(rec)));
  EXPECT_NEAR(left.blue(), 103, 1);
  // Red stays 0 because the finished picture is blended once. Had the white background and the
  // blue bar been blended one after the other, the background's red of 103 would shine through the
  // blue as about 103 * 152 / 255 = 61.
  EXPECT_EQ(left.red(), 0);
}

TEST_F(SliderPixels, TheFocusedGradientRunsFromNearWhiteToTheLeftColour) {
  // A full bar puts the left colour under the sampled column, and the position of 0.9 keeps the
  // thumb away from it.
  const TDrawSliderRec rec = Rec(QRect(0, 0, 200, 20), 1.0f, 0.9f, true);
  const QImage out = drawn(rec);
  // One pixel is taken off each side so that the samples miss the bar's frame and hit the first
  // and last rows of the gradient.
  const QRect inner = GetSliderBarRect(rec).adjusted(1, 1, -1, -1);
  const QColor top(out.pixel(inner.left() + 3, inner.top()));
  const QColor bottom(out.pixel(inner.left() + 3, inner.bottom()));
  EXPECT_GE(top.red(), 225);
  EXPECT_GE(top.green(), 225);
  EXPECT_EQ(top.blue(), 255);
  EXPECT_LT(bottom.red(), 40);
  EXPECT_EQ(bottom.blue(), 255);
}

TEST_F(SliderPixels, DirectDrawingLeavesTheCanvasOutsideTheBarAlone) {
  const TDrawSliderRec rec = Rec(QRect(0, 0, 200, 20), 0.5f, 0.5f);
  const QImage out = drawn(rec, true);
  // The buffered drawing paints its background at this same corner, as the opacity test shows;
  // direct drawing leaves it black.
  EXPECT_EQ(QColor(out.pixel(1, 1)), QColor(0, 0, 0));
  EXPECT_EQ(QColor(out.pixel(leftPart(rec))), QColor(0, 0, 255));
}

TEST_F(SliderPixels, AnEmptyBoundsDrawsNothing) {
  const QImage out = drawn(Rec(QRect(5, 5, 0, 10), 0.5f, 0.5f));
  EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(0, 0, 0));
}

}  // namespace
}  // namespace quorix
