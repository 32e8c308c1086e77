#include "scene/dimensions/pimp_structure_dimensions_spacer.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace quorix {
namespace {

TFloatSpacer Spacer(std::initializer_list<TFloatSpace> spaces) {
  TFloatSpacer spacer;
  for (const TFloatSpace& s : spaces) spacer.add(s);
  return spacer;
}

TEST(FloatSpacer, AddSortsAndUnitesTouchingAndOverlappingSpaces) {
  struct Case {
    std::initializer_list<TFloatSpace> added;
    TFloatSpaces expected;
  };
  const Case cases[] = {
      {{{1, 2}, {2, 3}}, {{1, 3}}},
      {{{5, 6}, {1, 2}}, {{1, 2}, {5, 6}}},
      {{{1, 2}, {5, 6}, {0, 10}}, {{0, 10}}},
      {{{1, 2}, {5, 6}, {1.5, 5}}, {{1, 6}}},
      {{{5, 6}, {1, 2}, {3, 4}}, {{1, 2}, {3, 4}, {5, 6}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Spacer(c.added).spaces(), c.expected);
}

TEST(FloatSpacer, IsFreeAllowsTouchingButNotOverlapping) {
  const TFloatSpacer spacer = Spacer({{0, 2}, {5, 7}});
  EXPECT_TRUE(spacer.isFree(2, 5));
  EXPECT_FALSE(spacer.isFree(1.9, 5));
  EXPECT_FALSE(spacer.isFree(2, 5.1));
  EXPECT_FALSE(spacer.isFree(-1, 8));
  EXPECT_TRUE(TFloatSpacer().isFree(-1, 8));
}

TEST(FloatSpacer, IndexAtIsStrictOnBothEnds) {
  const TFloatSpacer spacer = Spacer({{0, 2}, {5, 7}});
  EXPECT_EQ(spacer.indexAt(1), 0);
  EXPECT_EQ(spacer.indexAt(6), 1);
  EXPECT_FALSE(spacer.indexAt(0));
  EXPECT_FALSE(spacer.indexAt(2));
  EXPECT_FALSE(spacer.indexAt(5));
  EXPECT_FALSE(spacer.indexAt(3));
}

TEST(FloatSpacer, ComplementRunsFromFarBelowToFarAbove) {
  EXPECT_EQ(TFloatSpacer().complement(), (TFloatSpaces{{-2147483647.0, 2147483647.0}}));
  EXPECT_EQ(Spacer({{0, 2}, {5, 7}}).complement(),
            (TFloatSpaces{{-2147483647.0, 0}, {2, 5}, {7, 2147483647.0}}));
}

TEST(FloatSpacer, FindPlaceMovesTheBlockAsLittleAsPossible) {
  const TFloatSpacer taken = Spacer({{0.9, 1.2}});
  // Upward: the gap below is too low for the block's top, the one above takes it at 1.25.
  EXPECT_DOUBLE_EQ(taken.findGroupPlace(+1, 1.0, 1.0), 1.25);
  // A block already clear stays.
  EXPECT_DOUBLE_EQ(taken.findGroupPlace(+1, 2.0, 2.3), 2.0);
  // Downward: the new top is just below the space.
  EXPECT_DOUBLE_EQ(taken.findGroupPlace(-1, 1.0, 1.0), 0.85);
  EXPECT_DOUBLE_EQ(taken.findGroupPlace(-1, 0.2, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(taken.findGroupPlace(0, 1.0, 1.0), NoFloatPlace);
  // A gap narrower than the block with its room is skipped.
  const TFloatSpacer narrow = Spacer({{0, 1}, {1.25, 3}});
  EXPECT_DOUBLE_EQ(narrow.findGroupPlace(+1, 1.0, 1.2), 3.05);
}

}  // namespace
}  // namespace quorix
