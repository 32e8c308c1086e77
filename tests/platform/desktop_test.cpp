/*
 * Checks the desktop helpers mostly by tables of inputs and expected results. They cover reading
 * the DPI out of X resource text, moving a rectangle into the work area and judging the characters
 * of a file name.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace quorix::platform {
namespace {

// A missing key, a zero and a value that is no number all end in the default of 96.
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

// The real value depends on the machine, so only a range is checked: a quarter of 96 up to ten
// times 96.
TEST(Desktop, ScaleDpiIsSensible) {
  const int dpi = GetDesktopScaleDpi();
  EXPECT_GE(dpi, 24);
  EXPECT_LE(dpi, 960);
}

// The position is changed in place and the result says whether it moved. At left 900 with width
// 300 the right edge would be 1200, so left becomes 1000 - 300 = 700; with a margin of 5 the limit
// is 695.
TEST(Desktop, ClampToWorkAreaKeepsTheMarginAndTheNearEdgeWins) {
  const TWorkArea area{0, 0, 1000, 800};
  const struct {
    std::int32_t left, top, width, height, margin;
    std::int32_t newLeft, newTop;
    bool changed;
  } cases[] = {
      {100, 100, 300, 200, 0, 100, 100, false},  // inside
      {900, 700, 300, 200, 0, 700, 600, true},   // past the right and bottom edges
      {-50, -20, 300, 200, 10, 10, 10, true},    // before the left and top edges
      {100, 100, 1200, 200, 5, 5, 100, true},    // wider than the area: the left edge wins
      {100, 100, 300, 900, 0, 100, 0, true},     // taller: the top edge wins
      {695, 595, 300, 200, 5, 695, 595, false},  // exactly at the margin
      {696, 100, 300, 200, 5, 695, 100, true},
  };
  for (const auto& c : cases) {
    std::int32_t left = c.left, top = c.top;
    EXPECT_EQ(ClampToWorkArea(left, top, c.width, area, c.margin, c.height), c.changed)
        << c.left << "," << c.top;
    EXPECT_EQ(left, c.newLeft) << c.left << "," << c.top;
    EXPECT_EQ(top, c.newTop) << c.left << "," << c.top;
  }
  std::int32_t left = 0, top = 0;
  // An area away from the origin: the limits count from its own corner, 200 + 7 and 300 + 7.
  ClampToWorkArea(left, top, 100, {200, 300, 400, 500}, 7, 50);
  EXPECT_EQ(left, 207);
  EXPECT_EQ(top, 307);
}

// Only the characters are judged, so an empty name and one with a leading space pass.
TEST(Desktop, FileNamesMayHoldNoneOfTheReservedCharacters) {
  for (const char* name : {"plan 2.sto", "a.b.c", "Кухня угловая.sto", "", " .x"})
    EXPECT_TRUE(IsValidFileName(name)) << name;
  for (const char* name : {"a:b", "a\\b", "a/b", "a*", "a?", "a\"b", "<a", "a>", "a|b"})
    EXPECT_FALSE(IsValidFileName(name)) << name;
}

}  // namespace
}  // namespace quorix::platform
