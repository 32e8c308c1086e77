// One resize of parts along one axis around the zones that keep their length: the stretch factor
// comes from the requested size change, is lowered where a part would run into an obstacle, and
// moves and resizes every listed part. Coordinates are internal units.
#pragma once

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "scene/entities/figures_zones.h"
#include "scene/parts/parts.h"

namespace quorix {

class TPartZoneList : public CZoneList {
 public:
  // collisions: whether the parts' move tests may limit the growth.
  explicit TPartZoneList(bool collisions);

  // Resizes the listed parts along axis for the box extent aMin .. aMax. delta is the change of the
  // extent asked for and returns the change applied; modifier is +1 when the maximum side moves,
  // -1 when the minimum side moves and 0 for no change. The stretchable length never falls below
  // one unit. A degenerate extent resizes nothing. Raises EZeroDivide, with every part unchanged,
  // when an obstacle's limit cannot be turned into a factor.
  void check_scale(double aMin, double aMax, double& delta, double modifier, TAxis axis);

  // The parts to resize, filled by the caller; they stay for all three axes while the zones are
  // cleared after each.
  const IPtr<IList<TPart*>>& getParts() const noexcept { return _parts; }
  bool getCollisions() const noexcept { return _collisions; }

 private:
  IPtr<IList<TPart*>> _parts;
  bool _collisions;
};

}  // namespace quorix
