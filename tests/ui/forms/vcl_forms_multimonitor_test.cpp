/*
 * Checks how a form rectangle is moved from one screen to another with its offset kept and its
 * edges held inside the target.
 */
#include "ui/forms/vcl_forms_multimonitor.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(PlaceOnScreen, KeepsThePlaceOnTheOtherScreenInsideIt) {
  const QRect left(0, 0, 1920, 1080);
  const QRect right(1920, 0, 1280, 1024);
  // Second row: x 1700 + 1920 = 3620 is limited to 1920 + 1280 - 400 = 2800, and y 900 to 1024 -
  // 300 = 724.
  const struct {
    QRect form, from, to, expected;
  } cases[] = {
      {{100, 200, 400, 300}, left, right, {2020, 200, 400, 300}},
      {{1700, 900, 400, 300}, left, right, {2800, 724, 400, 300}},  // kept inside
      {{2100, 50, 400, 300}, right, left, {180, 50, 400, 300}},
      {{0, 0, 2000, 1100}, left, right, {1920, 0, 2000, 1100}},  // larger: its top left on it
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceOnScreen(c.form, c.from, c.to), c.expected) << c.form.x();
}

}  // namespace
}  // namespace quorix
