// The axis crosses drawn for the selected entities when the render settings ask for axes.
#pragma once

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"
#include "render/data/renderer_settings.h"

namespace quorix {

class TContainer;

struct TAxesRec {
  float4x4 _matrix;  // rotation, position and the model-to-view scale of the cross
  float3 _size;      // axis lengths in model units

  // Rotated by angles (radians: y, then x, then z), moved to position and scaled to view units.
  void init(const float3& position, const float3& angles, const float3& size);
};

// The box's extents, each lengthened by a fifth of its diagonal (model units).
float3 AxesSize(const TBox& box);

IPtr<IList<TAxesRec>> NewAxesList();

// Refills axes with a cross per selected entity, in selection order: raObject turned with the
// entity from its reference point, raScene unturned from its box's minimum corner; none for raNone.
void BuildSelectionAxes(TContainer& container, TRenderAxes kind, IList<TAxesRec>* axes);

}  // namespace quorix
