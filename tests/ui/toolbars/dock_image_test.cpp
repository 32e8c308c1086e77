/*
 * Checks the two ways of showing where a dragged toolbar would dock: a frame of four thin windows
 * and one translucent window. Both take the same rectangle and border width, but the frame lies
 * inside the rectangle and the translucent window reaches outside it.
 */
#include "ui/toolbars/dock_image.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace quorix {
namespace {

TEST(DockImage, TheFrameIsFourBandsThatASecondShowTakesAway) {
  TAncientDockImage image;
  image.showImage(QRect(100, 50, 200, 30), 3);
  const auto& bands = image.bands();
  // Top, right, bottom, left, as the inverted frame's bands lay.
  EXPECT_EQ(bands[0]->geometry(), QRect(103, 50, 197, 3));
  // Each band leaves one corner to its neighbour, so none overlap: the top one starts at 100 + 3,
  // and this one starts below it at 50 + 3 and is 30 - 3 high.
  EXPECT_EQ(bands[1]->geometry(), QRect(297, 53, 3, 27));
  EXPECT_EQ(bands[2]->geometry(), QRect(100, 77, 197, 3));
  EXPECT_EQ(bands[3]->geometry(), QRect(100, 50, 3, 27));
  for (const auto& band : bands) {
    EXPECT_TRUE(band->isVisible());
    EXPECT_TRUE(band->windowFlags() & Qt::WindowTransparentForInput);
  }
  // The same rectangle again works as a toggle, as inverting the same pixels twice would.
  image.showImage(QRect(100, 50, 200, 30), 3);
  for (const auto& band : bands) EXPECT_FALSE(band->isVisible());
  image.showImage(QRect(10, 10, 50, 50), 1);
  EXPECT_TRUE(bands[0]->isVisible());
  image.hideImage();
  EXPECT_FALSE(bands[0]->isVisible());
}

TEST(DockImage, TheTranslucentImageReachesAroundTheRectangle) {
  TAlphaDockImage image;
  image.showImage(QRect(100, 50, 200, 30), 3);
  // Three pixels are added on each side: 100 - 3 = 97 and 200 + 2 * 3 = 206.
  EXPECT_EQ(image.window()->geometry(), QRect(97, 47, 206, 36));
  EXPECT_TRUE(image.window()->isVisible());
  EXPECT_NEAR(image.window()->windowOpacity(), DockImageAlpha / 255.0, 0.01);
  EXPECT_TRUE(image.window()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(image.window()->windowFlags() & Qt::WindowTransparentForInput);
  // Without a compositing manager (the offscreen platform, a bare X server) the frame is made.
  if (!WindowsComposited()) {
    const IPtr<IDockImage> made = MakeDockImage();
    EXPECT_TRUE(dynamic_cast<TAncientDockImage*>(made.get()));
  }
}

}  // namespace
}  // namespace quorix
