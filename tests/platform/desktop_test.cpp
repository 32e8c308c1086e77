#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace quorix::platform {
namespace {

TEST(Desktop, DpiComesFromTheXftResourceElse96) {
  const struct {
    const char* resources;
    int dpi;
  } cases[] = {
      {"", 96},
      {"*customization:\t-color\nXft.antialias:\t1\n", 96},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"Xft.dpi: 120.5", 120},  // halves to even
      {"Xft.dpi:\t0\n", 96},
      {"Xft.dpi:\tlarge\n", 96},
      {"Xft.dpiScale:\t2\nXft.dpi:192", 192},  // only the exact key counts
  };
  for (const auto& c : cases) EXPECT_EQ(DpiFromResources(c.resources), c.dpi) << c.resources;
}

TEST(Desktop, ScaleDpiIsSensible) {
  const int dpi = GetDesktopScaleDpi();
  EXPECT_GE(dpi, 24);
  EXPECT_LE(dpi, 960);
}

}  // namespace
}  // namespace quorix::platform
