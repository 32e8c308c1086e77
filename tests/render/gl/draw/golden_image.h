// Pictures compared with reference pictures under tests/render/gl/draw/data/golden, channel by
// channel within a few levels on a small share of the pixels, so that the rasteriser's rounding
// does not fail them. A failed comparison writes the picture beside the test log; with
// QUORIX_WRITE_GOLDENS set a missing reference is written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/raster/graphics_dibs.h"

namespace quorix::testing {

inline constexpr int GoldenTolerance = 3;              // levels a channel
inline constexpr double GoldenDifferingShare = 0.005;  // of the pixels

inline ::testing::AssertionResult MatchesGolden(const TDIB& image, const std::string& name) {
  const std::string path = std::string(QUORIX_TEST_DATA) + "/golden/" + name + ".png";
  if (!std::filesystem::exists(path)) {
    if (std::getenv("QUORIX_WRITE_GOLDENS")) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      SaveDIBToFile(path, TDIBFileKind::dfkPNG, image);
      return ::testing::AssertionSuccess() << "written " << path;
    }
    return ::testing::AssertionFailure() << "no reference picture " << path;
  }
  const TDIBHolder golden = LoadDIBFromFile(path, TDIBFileKind::dfkPNG);
  const auto fail = [&](const std::string& why) {
    SaveDIBToFile(name + ".actual.png", TDIBFileKind::dfkPNG, image);
    return ::testing::AssertionFailure()
           << name << ": " << why << "; the picture is in " << name << ".actual.png";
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
                   GoldenTolerance;
      differing += differs ? 1 : 0;
    }
  }
  const double share = double(differing) / (double(image.dibWidth) * image.dibHeight);
  if (share > GoldenDifferingShare) return fail(std::to_string(differing) + " pixels differ");
  return ::testing::AssertionSuccess();
}

}  // namespace quorix::testing
