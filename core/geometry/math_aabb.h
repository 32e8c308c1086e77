// Axis-aligned boxes over the 64-bit records of core/math_vector.h.
#pragma once

#include "core/geometry/math_vector.h"

namespace quorix {

struct TAABB {
  double left = 0;
  double bottom = 0;
  double back = 0;
  double right = 0;
  double top = 0;
  double front = 0;

  double& xmin() { return left; }
  double& ymin() { return bottom; }
  double& zmin() { return back; }
  double& xmax() { return right; }
  double& ymax() { return top; }
  double& zmax() { return front; }
  double xmin() const { return left; }
  double ymin() const { return bottom; }
  double zmin() const { return back; }
  double xmax() const { return right; }
  double ymax() const { return top; }
  double zmax() const { return front; }
  float3 mins() const { return {left, bottom, back}; }
  float3 maxs() const { return {right, top, front}; }
  // The six values in storage order.
  double& operator[](int i) { return this->*values[i]; }
  double operator[](int i) const { return this->*values[i]; }

  friend constexpr bool operator==(const TAABB&, const TAABB&) = default;

 private:
  static constexpr double TAABB::*values[] = {&TAABB::left,  &TAABB::bottom, &TAABB::back,
                                              &TAABB::right, &TAABB::top,    &TAABB::front};
};

static_assert(sizeof(TAABB) == 48);

inline double AABBCenterX(const TAABB& b) {
  return (b.left + b.right) / 2;
}
inline double AABBCenterY(const TAABB& b) {
  return (b.bottom + b.top) / 2;
}
inline double AABBCenterZ(const TAABB& b) {
  return (b.back + b.front) / 2;
}

// The smallest box enclosing both. A box whose minimum equals its maximum on all three axes (within
// the default tolerance) is empty and adds nothing; a box flat on one or two axes is not empty.
// The result is ordered on every axis.
TAABB UnionAABB(const TAABB& a, const TAABB& b);

}  // namespace quorix
