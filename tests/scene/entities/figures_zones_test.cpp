#include "scene/entities/figures_zones.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorix {
namespace {

std::vector<std::pair<double, double>> Zones(CZoneList& list) {
  std::vector<std::pair<double, double>> zones;
  for (const TZone& zone : list.getZones()) zones.emplace_back(zone._min, zone._max);
  return zones;
}

TEST(Zones, AddedIntervalsMergeWithEveryZoneTheyOverlapOrTouch) {
  CZoneList list;
  list.add(10, 5);
  EXPECT_EQ(Zones(list), (std::vector<std::pair<double, double>>{{5, 10}}));
  list.add(10, 20);  // touches
  EXPECT_EQ(Zones(list), (std::vector<std::pair<double, double>>{{5, 20}}));
  list.add(30, 40);
  list.add(-3, 1);
  EXPECT_EQ(Zones(list), (std::vector<std::pair<double, double>>{{-3, 1}, {5, 20}, {30, 40}}));
  EXPECT_DOUBLE_EQ(list.getFixedLength(), 4 + 15 + 10);
  list.add(15, 35);  // bridges two zones
  EXPECT_EQ(Zones(list), (std::vector<std::pair<double, double>>{{-3, 1}, {5, 40}}));
  list.add(0, 100);
  EXPECT_EQ(Zones(list), (std::vector<std::pair<double, double>>{{-3, 100}}));
  list.clear();
  EXPECT_TRUE(Zones(list).empty());
  EXPECT_EQ(list.getFixedLength(), 0);
}

struct ScaleCase {
  double start, stop, scale, value;
  double expected;
  double fixed;
};

TEST(Zones, ScaleValueMovesZonesUnstretchedAndStretchesTheGaps) {
  CZoneList list;
  list.add(40, 60);
  const ScaleCase cases[] = {
      // Upwards: the zone moves from 40..60 to 80..100.
      {0, 100, 2, 20, 40, 0},
      {0, 100, 2, 50, 90, 0},
      {0, 100, 2, 80, 140, 20},
      {0, 100, 2, 100, 180, 20},
      {0, 100, 2, 40, 80, 0},    // the lower end belongs to the zone
      {0, 100, 2, 60, 100, 20},  // the upper end to the following gap
      // Downwards from 100: the zone moves from 60..40 to 20..0.
      {100, 0, 2, 80, 60, 0},
      {100, 0, 2, 50, 10, 0},
      {100, 0, 2, 20, -40, -20},
  };
  for (const ScaleCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.start << ".." << test.stop << " value " << test.value);
    double new_value = 0;
    double fixed = 99;
    list.scale_value(new_value, fixed, test.start, test.stop, test.scale, test.value);
    EXPECT_DOUBLE_EQ(new_value, test.expected);
    EXPECT_DOUBLE_EQ(fixed, test.fixed);
  }
}

TEST(Zones, ScaleValueRoundsOnlyBeyondTheLastZone) {
  CZoneList none;
  double new_value = 0, fixed = 0;
  // Without zones the map is linear and rounded, halves to the even whole number.
  none.scale_value(new_value, fixed, 10, 20, 1.25, 12);  // 12.5
  EXPECT_EQ(new_value, 12);
  none.scale_value(new_value, fixed, 10, 20, 1.25, 14);  // 15
  EXPECT_EQ(new_value, 15);
  none.scale_value(new_value, fixed, 10, 20, 1.5, 13);  // 14.5
  EXPECT_EQ(new_value, 14);
  // A value outside the range keeps the caller's value, rounded.
  new_value = 7.5;
  none.scale_value(new_value, fixed, 10, 20, 2, 25);
  EXPECT_EQ(new_value, 8);
  // Inside a zone, and in a gap before one, the result is not rounded.
  CZoneList list;
  list.add(40, 60);
  list.scale_value(new_value, fixed, 0, 100, 1.25, 50.5);
  EXPECT_DOUBLE_EQ(new_value, 60.5);
  list.scale_value(new_value, fixed, 0, 100, 1.25, 2);
  EXPECT_DOUBLE_EQ(new_value, 2.5);
}

}  // namespace
}  // namespace quorix
