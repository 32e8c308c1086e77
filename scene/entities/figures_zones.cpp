/*
 * Keeps the fixed stretches of an axis as a sorted list of separate intervals and maps coordinates
 * across them. add maintains that order, and scale_value relies on it to walk zones and gaps in
 * one pass, upwards or downwards.
 */
#include "scene/entities/figures_zones.h"

#include <algorithm>
#include <cmath>

namespace quorix {

CZoneList::CZoneList() : _zones(make<CList<TZone>>()) {}

CZoneList::~CZoneList() {
  // Empties the list also for anyone still holding it through getZones.
  _zones->clear();
}

void CZoneList::clear() {
  _zones->clear();
}

// With [0,10], [20,30] and [40,50], add(25, 10) absorbs the first two and stops at the third,
// leaving [0,30] and [40,50]. The index stays put after a deletion, so it ends at the sorted
// insertion place.
void CZoneList::add(double a, double b) {
  double new_min = std::min(a, b);
  double new_max = std::max(a, b);
  std::int32_t i = 0;
  while (i < _zones->getCount()) {
    const TZone zone = _zones->getItem(i);
    if (zone._max < new_min) {
      ++i;
    } else if (zone._min > new_max) {
      break;
    } else {
      new_min = std::min(new_min, zone._min);
      new_max = std::max(new_max, zone._max);
      _zones->deleteAt(i);
    }
  }
  _zones->insert(i, TZone{new_min, new_max});
}

double CZoneList::getFixedLength() {
  double length = 0;
  for (std::int32_t i = 0; i < _zones->getCount(); ++i) length += ZoneLength(_zones->getItem(i));
  return length;
}

// old_pos and new_pos are the same point in the old and the new extent. From 0 to 100 with zone
// [10,20] and scale 2, value 15 gives 20 + 5 = 25, and 50 gives 30 + 30 * 2 = 90 with fixedSize
// 10.
void CZoneList::scale_value(double& newValue, double& fixedSize, double start, double stop, double scale,
                            double value) {
  fixedSize = 0;
  double old_pos = start;
  double new_pos = start;
  const std::int32_t count = _zones->getCount();
  if (start < stop) {
    for (std::int32_t i = 0; i < count; ++i) {
      const TZone zone = _zones->getItem(i);
      // Upwards, a zone owns its lower end and the following gap its upper end.
      if (old_pos <= value && value < zone._min) {
        newValue = new_pos + (value - old_pos) * scale;
        return;
      }
      new_pos += (zone._min - old_pos) * scale;
      old_pos = zone._min;
      if (zone._min <= value && value < zone._max) {
        newValue = new_pos + (value - old_pos);
        return;
      }
      new_pos += zone._max - old_pos;
      old_pos = zone._max;
      fixedSize += ZoneLength(zone);
    }
    if (old_pos <= value && value <= stop) newValue = new_pos + (value - old_pos) * scale;
  } else {
    // Downwards the ends swap roles: a zone owns its upper end, and the steps are negative.
    for (std::int32_t i = count - 1; i >= 0; --i) {
      const TZone zone = _zones->getItem(i);
      if (zone._max < value && value <= old_pos) {
        newValue = new_pos + (value - old_pos) * scale;
        return;
      }
      new_pos += (zone._max - old_pos) * scale;
      old_pos = zone._max;
      if (zone._min < value && value <= zone._max) {
        newValue = new_pos + (value - old_pos);
        return;
      }
      new_pos += zone._min - old_pos;
      old_pos = zone._min;
      fixedSize -= ZoneLength(zone);
    }
    if (stop <= value && value <= old_pos) newValue = new_pos + (value - old_pos) * scale;
  }
  // The process keeps the default rounding: to nearest, halves to even.
  newValue = std::nearbyint(newValue);
}

}  // namespace quorix
