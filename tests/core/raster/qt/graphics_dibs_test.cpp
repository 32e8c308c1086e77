/*
 * Checks the bridge between bitmaps held as rows of blue, green, red bytes and Qt's images and
 * painters. Known byte patterns are drawn, painted on or converted, and the results are compared
 * pixel by pixel through QRgb values. Painting has to end before the pixels are read, so painters
 * are ended, or a canvas goes out of scope, ahead of the checks. Transparency is compared in the
 * conversion test alone.
 */
#include "core/raster/qt/graphics_dibs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorix {
namespace {

// Pixels that differ in every channel and every position; alpha varies too.
TDIBHolder Pattern(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
  TDIBHolder dib(CreateDIB(width, height, bytesPerPixel));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width * bytesPerPixel; ++x)
      dib->scanLine(y)[x] = static_cast<std::uint8_t>(37 * y + 11 * x + 5);
  return dib;
}

// Ignores a fourth byte; qRgb sets alpha to 255. Comparisons that mask with 0xFFFFFF leave alpha
// out altogether.
QRgb DIBPixel(const TDIB& dib, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = dib.scanLine(y) + x * dib.dibByteCount;
  return qRgb(p[2], p[1], p[0]);
}

TEST(DrawDIB, PaintsTheSourcePixelsUpright) {
  for (const std::int32_t bytesPerPixel : {3, 4}) {
    TDIBHolder dib = Pattern(5, 3, bytesPerPixel);
    QImage target(9, 7, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    // The position is left, top, but the size is height, width: 3, 5 draws this 5 x 3 bitmap
    // unscaled.
    DrawDIB(painter, 2, 3, TStretchMode::smHalftone, TRasterOperation::roSrcCopy, dib.get(), 3, 5);
    painter.end();
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(target.pixel(2 + x, 3 + y) & 0xFFFFFF, DIBPixel(*dib, x, y) & 0xFFFFFF)
            << bytesPerPixel << " " << x << "," << y;
    // The neighbours to the left and above must stay black, which catches a picture shifted by
    // one.
    EXPECT_EQ(target.pixel(1, 3), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 0, 0));
  }
}

TEST(DrawDIB, StretchesMirrorsCombinesAndSkipsNil) {
  TDIBHolder dib = Pattern(2, 2, 3);
  QImage target(4, 4, QImage::Format_RGB32);
  target.fill(Qt::black);
  QPainter painter(&target);
  DrawDIB(painter, 0, 0, TStretchMode::smColorOnColor, TRasterOperation::roSrcCopy, dib.get(), 4, 4);
  // A null bitmap must leave the picture drawn just before it untouched.
  DrawDIB(painter, 0, 0, TStretchMode::smHalftone, TRasterOperation::roSrcCopy, nullptr, 4, 4);
  painter.end();
  // Doubling makes each source pixel a 2 x 2 block, so target (3, 1) shows source (1, 0).
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(target.pixel(x, y), DIBPixel(*dib, x / 2, y / 2));

  QImage mirrored(2, 2, QImage::Format_RGB32);
  mirrored.fill(Qt::black);
  QPainter mirror(&mirrored);
  // A width of -2 from left edge 2 covers columns 1 and 0, so the columns swap and the rows stay.
  DrawDIB(mirror, 2, 0, TStretchMode::smColorOnColor, TRasterOperation::roSrcCopy, dib.get(), 2, -2);
  mirror.end();
  EXPECT_EQ(mirrored.pixel(0, 0), DIBPixel(*dib, 1, 0));
  EXPECT_EQ(mirrored.pixel(1, 1), DIBPixel(*dib, 0, 1));

  QImage xored(2, 2, QImage::Format_RGB32);
  xored.fill(qRgb(0xFF, 0x0F, 0xF0));
  QPainter xorPainter(&xored);
  DrawDIB(xorPainter, 0, 0, TStretchMode::smColorOnColor, TRasterOperation::roSrcInvert, dib.get(), 2, 2);
  xorPainter.end();
  // Source pixel (1, 0) is red 0x3C, green 0x31, blue 0x26; combined with the background it gives
  // C3, 3E, D6.
  EXPECT_EQ(xored.pixel(1, 0) & 0xFFFFFF, (DIBPixel(*dib, 1, 0) ^ qRgb(0xFF, 0x0F, 0xF0)) & 0xFFFFFF);
}

TEST(DIBCanvas, PaintsOntoTheBitmapFromTheTopLeft) {
  TDIBHolder dib(CreateDIB(4, 3, 3));
  FillDIB(*dib, 0);
  {
    TDIBCanvas canvas(*dib);
    canvas.painter().fillRect(QRect(1, 0, 2, 1), QColor(10, 20, 30));
  }
  const std::uint8_t* top = dib->scanLine(0);
  EXPECT_EQ(top[3], 30);  // blue first
  EXPECT_EQ(top[4], 20);
  EXPECT_EQ(top[5], 10);
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(dib->scanLine(1)[3], 0);
}

TEST(BitmapConversion, KeepsScanLinesAndDepth) {
  EXPECT_EQ(BitmapToDIB(QImage()), nullptr);
  EXPECT_TRUE(DIBToBitmap(nullptr).isNull());

  QImage argb(3, 2, QImage::Format_ARGB32);
  argb.fill(qRgba(1, 2, 3, 4));
  argb.setPixel(2, 0, qRgba(5, 6, 7, 8));
  TDIBHolder deep(BitmapToDIB(argb));
  ASSERT_EQ(deep->dibByteCount, 4);
  // Two pixels of four bytes precede the one at x = 2.
  const std::uint8_t* p = deep->scanLine(0) + 8;
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), (std::vector<std::uint8_t>{7, 6, 5, 8}));
  EXPECT_EQ(DIBToBitmap(deep.get()).pixel(2, 0), qRgba(5, 6, 7, 8));

  QImage indexed = argb.convertToFormat(QImage::Format_RGB16);
  TDIBHolder shallow(BitmapToDIB(indexed));
  // A 16-bit source is widened to three bytes.
  EXPECT_EQ(shallow->dibByteCount, 3);

  TDIBHolder rgb = Pattern(3, 2, 3);
  const QImage image = DIBToBitmap(rgb.get());
  // This Qt format has the bitmap's own byte order, blue first.
  EXPECT_EQ(image.format(), QImage::Format_BGR888);
  EXPECT_EQ(image.pixel(2, 1), DIBPixel(*rgb, 2, 1));
  TDIBHolder grey = Pattern(3, 1, 1);
  EXPECT_EQ(DIBToBitmap(grey.get()).format(), QImage::Format_Grayscale8);
}

}  // namespace
}  // namespace quorix
