// Pictures of the renderers against committed golden images: channels within 12, at most 1% of the
// pixels off, so that llvmpipe's rounding does not fail them. A picture that fails is written
// beside the log.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "core/raster/graphics_dibs.h"

namespace quorix::testing {

inline QImage ImageOfDIB(const TDIB& dib) {
  QImage image(dib.dibWidth, dib.dibHeight, QImage::Format_RGB888);
  for (std::int32_t y = 0; y < dib.dibHeight; ++y)
    for (std::int32_t x = 0; x < dib.dibWidth; ++x) {
      const std::uint8_t* p = dib.scanLine(y) + x * 3;
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  return image;
}

// The pixels of two pictures of one size whose channels differ by more than 12.
inline int DifferingPixels(const QImage& a, const QImage& b) {
  int off = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      off += std::abs(qRed(p) - qRed(q)) > 12 || std::abs(qGreen(p) - qGreen(q)) > 12 ||
             std::abs(qBlue(p) - qBlue(q)) > 12;
    }
  return off;
}

// name is a file of the test data folder.
inline void ExpectGoldenImage(const TDIB& dib, const std::string& folder, const std::string& name) {
  const QImage actual = ImageOfDIB(dib);
  const QImage golden(QString::fromStdString(folder + "/" + name));
  if (golden.isNull()) {
    actual.save(QString::fromStdString(name));
    FAIL() << name << " is missing; the picture is written beside the log";
  }
  ASSERT_EQ(golden.size(), actual.size());
  const int off = DifferingPixels(golden, actual);
  if (off > golden.width() * golden.height() / 100) {
    actual.save(QString::fromStdString(name));
    ADD_FAILURE() << name << ": " << off << " pixels differ; the picture is written beside the log";
  }
}

}  // namespace quorix::testing
