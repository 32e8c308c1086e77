// Pictures of our own drawing against committed reference pictures in the test area's data folder:
// channel by channel within a tolerance, on at most a share of the pixels, so that the rasteriser's
// rounding does not fail them. A failed comparison writes the picture beside the test log; with
// QUORIX_WRITE_GOLDENS set a missing reference is written instead (look at it before committing).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"

namespace quorix::testing {

struct TGoldenTolerance {
  int channel;            // levels a channel may be off
  double differingShare;  // of the pixels that may be off by more
};
// Drawing steps and frames whose every pixel llvmpipe settles the same way.
inline constexpr TGoldenTolerance FineTolerance{3, 0.005};
// Whole pictures whose edges and filtered textures llvmpipe and the software rasteriser round apart.
inline constexpr TGoldenTolerance CoarseTolerance{12, 0.01};

inline QImage ImageOfDIB(const TDIB& dib) {
  QImage image(dib.dibWidth, dib.dibHeight, QImage::Format_RGB888);
  for (std::int32_t y = 0; y < dib.dibHeight; ++y)
    for (std::int32_t x = 0; x < dib.dibWidth; ++x) {
      const std::uint8_t* p = dib.scanLine(y) + x * dib.dibByteCount;
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  return image;
}

// The pixels of two pictures of one size with a channel off by more than channel levels.
inline int DifferingPixels(const QImage& a, const QImage& b, int channel) {
  int off = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      off += std::abs(qRed(p) - qRed(q)) > channel || std::abs(qGreen(p) - qGreen(q)) > channel ||
             std::abs(qBlue(p) - qBlue(q)) > channel;
    }
  return off;
}

// file names the reference below the area's data folder ("golden/bloom.png").
inline ::testing::AssertionResult MatchesGolden(const TDIB& image, const std::string& file,
                                                TGoldenTolerance tolerance) {
  const std::filesystem::path path = std::filesystem::path(QUORIX_TEST_DATA) / file;
  if (!std::filesystem::exists(path)) {
    if (std::getenv("QUORIX_WRITE_GOLDENS")) {
      std::filesystem::create_directories(path.parent_path());
      SaveDIBToFile(path.string(), TDIBFileKind::dfkPNG, image);
      return ::testing::AssertionSuccess() << "written " << path;
    }
    return ::testing::AssertionFailure() << "no reference picture " << path;
  }
  const TDIBHolder golden = LoadDIBFromFile(path.string(), TDIBFileKind::dfkPNG);
  const std::string actual = path.stem().string() + ".actual.png";
  const auto fail = [&](const std::string& why) {
    SaveDIBToFile(actual, TDIBFileKind::dfkPNG, image);
    return ::testing::AssertionFailure() << file << ": " << why << "; the picture is in " << actual;
  };
  if (golden->dibWidth != image.dibWidth || golden->dibHeight != image.dibHeight) return fail("other size");
  std::int64_t differing = 0;
  for (std::int32_t y = 0; y < image.dibHeight; ++y) {
    const std::uint8_t* a = image.scanLine(y);
    const std::uint8_t* b = golden->scanLine(y);
    for (std::int32_t x = 0; x < image.dibWidth; ++x) {
      bool differs = false;
      for (int c = 0; c < 3; ++c)
        differs |= std::abs(int(a[x * image.dibByteCount + c]) - int(b[x * golden->dibByteCount + c])) >
                   tolerance.channel;
      differing += differs ? 1 : 0;
    }
  }
  const double share = double(differing) / (double(image.dibWidth) * image.dibHeight);
  if (share > tolerance.differingShare) return fail(std::to_string(differing) + " pixels differ");
  return ::testing::AssertionSuccess();
}

}  // namespace quorix::testing
