// The eight mouse handles around the selection, on the face of its box that the view looks at:
// dragging one resizes the selection on the sides it names. The overlay draws them and the frame
// renderer's handle search hit-tests them.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"

namespace quorix {

struct IConfiguration;
class TContainer;
class TViewInfo;

// [edit] "HandleSize": half the side of a handle in pixels; both renderers draw and place their
// handles with it.
extern std::int32_t HandleSize;
void RegisterHandleSettings(IConfiguration* configuration);

struct TMouseHandleRec {
  TPoint handle_position;   // centre in window pixels
  float3 handle_modifiers;  // per axis -1 the minimum side moves, 1 the maximum side, 0 none
  TVector_4 handle_A;       // a point of the box's view face, in screen coordinates
  TVector_4 handle_N;       // that face's normal in screen coordinates, unit when it could be
};

IPtr<IList<TMouseHandleRec>> NewMouseHandleList();

// Refills handles for a selection box (model units) seen in view: nothing for a box flat on some
// axis; otherwise up to eight handles in ring order around the face, each pushed handleSize + 1
// pixels outward from the face outline (that distance times the square root of 2 at corners),
// skipping the points outside the view. A box thinner than 1000 units on any axis has its
// handles in its middle plane along the face's axis.
void BuildBoxHandles(const TBox& box, const TViewInfo& view, std::int32_t handleSize,
                     IList<TMouseHandleRec>* handles);

// Refills handles around the project's selection box (leaving out the entities marked to have
// none), pushed out by HandleSize; none while nothing is selected.
void BuildSelectionHandles(TContainer& container, const TViewInfo& view, IList<TMouseHandleRec>* handles);

}  // namespace quorix
