/*
 * Tells whether the pointer has moved beyond a given distance on either axis.
 */
#include "editor/states/smachine_interpolator.h"

#include <algorithm>

namespace quorix {

// The limit itself is inside: for distance 4, (4, -4) is false, (5, 0) true.
bool CInterpolator::traveled(std::int32_t distance) const {
  const TPoint d = delta();
  return std::min(d.X, d.Y) < -distance || std::max(d.X, d.Y) > distance;
}

}  // namespace quorix
