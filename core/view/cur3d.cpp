/*
 * Keeps a 3-D cursor on the grid of its box. A window point is lifted onto the plane through a
 * with normal n, mapped to the world by the view, scaled to model units and snapped by
 * set_location.
 */
#include "core/view/cur3d.h"

#include <utility>

#include "core/view/view3d.h"

namespace quorix {

namespace {

constexpr double GridStep = 10;

}  // namespace

void TCursor3D::set_location(const TVector_4& location) {
  TVector_4 snapped = location;
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    const double origin = _box.minima(axis);
    // With a minimum of 3, a coordinate of 27 gives 2.4 steps, rounds to 2 and lands on 23.
    snapped[axis] = RoundHalfEven(CheckedQuotient(location[axis] - origin, GridStep)) * GridStep + origin;
  }
  _location = snapped;
}

TVector_4 TCursor3D::get_distance() const {
  return DirectionFromTo(_reference, _location);
}

void TCursor3D::set_distance(const TVector_4& distance) {
  set_location(AddVectors(_reference, distance));
}

bool TCursor3D::is_selection_changed() {
  return std::exchange(_changed, false);
}

void TCursor3D::selection_changed() {
  _changed = true;
  _rotate = false;
}

TVector_4 TCursor3D::calc_position(std::int32_t x, std::int32_t y) const {
  const double r = CheckedReciprocal(n.z);
  const double z = (n.x * a.x + n.y * a.y + n.z * a.z - n.x * x - n.y * y) * r;
  return MakeVector(x, y, z);
}

void TCursor3D::set_position(const TViewInfo& view, std::int32_t x, std::int32_t y) {
  set_location(ScaleVector(view.reverseMap(calc_position(x, y)), ModelUnitsPerViewUnit));
}

}  // namespace quorix
