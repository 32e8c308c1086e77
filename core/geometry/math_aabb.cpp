/*
 * Joins two boxes into one that is sorted on each axis, after dropping an operand that has shrunk
 * to a point.
 */
#include "core/geometry/math_aabb.h"

#include <algorithm>

namespace quorix {

namespace {

bool isEmpty(const TAABB& b) {
  return SameValue(b.left, b.right) && SameValue(b.bottom, b.top) && SameValue(b.back, b.front);
}

TAABB ordered(const TAABB& b) {
  TAABB r;
  for (int axis = 0; axis < 3; ++axis) {
    r[axis] = std::min(b[axis], b[axis + 3]);
    r[axis + 3] = std::max(b[axis], b[axis + 3]);
  }
  return r;
}

}  // namespace

TAABB UnionAABB(const TAABB& a, const TAABB& b) {
  const bool aEmpty = isEmpty(a), bEmpty = isEmpty(b);
  // Two point boxes give the zero box at the origin, wherever they stood, so bounds cannot be
  // grown from single points.
  if (aEmpty && bEmpty) return TAABB{};
  if (aEmpty) return ordered(b);
  if (bEmpty) return ordered(a);
  TAABB r;
  for (int axis = 0; axis < 3; ++axis) {
    r[axis] = std::min({a[axis], a[axis + 3], b[axis], b[axis + 3]});
    r[axis + 3] = std::max({a[axis], a[axis + 3], b[axis], b[axis + 3]});
  }
  return r;
}

}  // namespace quorix
