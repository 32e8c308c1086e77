/*
 * Small helpers for update brackets, triangle winding and intensity curves, none keeping state
 * between calls.
 */
#include "core/geometry/papi_structure.h"

#include <cmath>

#include "core/base/exceptions.h"

namespace quorix {

void BeginStructureUpdate(IInterface* intf) {
  if (IPtr<IStructureUpdate> update = query<IStructureUpdate>(intf)) update->beginUpdate();
}

void EndStructureUpdate(IInterface* intf) {
  if (IPtr<IStructureUpdate> update = query<IStructureUpdate>(intf)) update->endUpdate();
}

int FlipTriangleVertex(int i) {
  static constexpr int flipped[3] = {0, 2, 1};
  if (i < 0 || i > 2) throw ERangeError();
  return flipped[i];
}

double ApplyStrength(double value, double strength) {
  // The exponent runs from 0.25 at strength 0 through 1 to 4, taking value 0.5 to about 0.16, 0.5
  // and 0.94.
  return 1 - std::pow(1 - value, std::pow(4.0, 2 * strength) / 4);
}

}  // namespace quorix
