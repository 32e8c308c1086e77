// The stretches of one axis that keep their length when a group is resized along it (the zones),
// and the map from the old extent to the new one that moves zones without stretching them and
// stretches the gaps between them evenly. Coordinates are model units.
#pragma once

#include "core/base/list.h"

namespace quorix {

struct TZone {
  double _min;
  double _max;  // _min <= _max
};

inline double ZoneLength(const TZone& zone) {
  return zone._max - zone._min;
}
inline void SetZone(TZone& zone, double min, double max) {
  zone._min = min;
  zone._max = max;
}

// The zones of one axis, ascending and pairwise apart: zones that overlap or touch are merged.
// A plain object, created and freed by its owner.
class CZoneList {
 public:
  CZoneList();
  CZoneList(const CZoneList&) = delete;
  CZoneList& operator=(const CZoneList&) = delete;
  virtual ~CZoneList();

  void clear();
  // Adds the interval between a and b (in either order), merging every zone it overlaps or touches.
  void add(double a, double b);
  // The sum of the zones' lengths.
  double getFixedLength();

  // Maps value from the old extent, walked from start towards stop, onto the new one: gaps between
  // zones (and before the first and after the last) are multiplied by scale, zones keep their
  // length, start stays. fixedSize becomes the total length of the zones passed before value,
  // negative when walking downwards (start >= stop). newValue is left as the caller set it when
  // value lies outside the range. The result is rounded to whole model units, halves to even,
  // except a value inside a zone or in a gap before one, which maps without rounding.
  // The zones must lie between start and stop.
  void scale_value(double& newValue, double& fixedSize, double start, double stop, double scale,
                   double value);

  const IPtr<IList<TZone>>& getZones() const noexcept { return _zones; }

 private:
  IPtr<IList<TZone>> _zones;
};

}  // namespace quorix
