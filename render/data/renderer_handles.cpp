/*
 * Turns a selection box into up to eight screen-space handle records on the face turned to the
 * viewer. Points start in view units, pass through the observer matrix to clip space and then to
 * pixels, and are pushed outward along a direction measured on the screen. Even ring slots are
 * face corners and odd slots edge midpoints, an order that the modifier table, the plane
 * calculation and the corner test share.
 */
#include "render/data/renderer_handles.h"

#include <array>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"
#include "core/config/config_intf.h"
#include "core/geometry/clip3d.h"
#include "core/view/view3d.h"
#include "render/data/scan_helpers.h"
#include "scene/container/figures_container.h"

namespace quorix {

namespace {

constexpr double ViewUnits = 0.0001;
// Below this extent in view units a box's handles move to its middle plane.
constexpr double ThinExtent = 0.1;
// How far, in view units, the direction points of the ring lie outside it.
constexpr double OuterStep = 0.01;

using TRing = std::array<TVector_4, 8>;

TAxis FaceAxis(TFace face) {
  return static_cast<TAxis>(static_cast<int>(face) % 3);
}

TVector_4 ToScreen(const TViewInfo& view, const TVector_4& clip) {
  return TransformVector(view.scaleMtx, Dehomogenize(clip));
}

// A point of the view face (A) and its normal (N) in screen coordinates, from the part of the
// face quad inside the view. Left as they are when fewer than three corners remain.
void FacePlane(const TViewInfo& view, const TRing& ring, TVector_4& a, TVector_4& n) {
  // Works on clip coordinates so that the face is cut to the view before anything is mapped to the
  // screen; the plane comes from the clipped corners, not the original ones.
  TFaceInfo face;
  ReserveFaceEdges(face, 3);
  face.edgeCount = 4;
  for (std::size_t i = 0; i < 4; ++i) face.edges[i].point = ring[2 * i];
  if (!ClipFace(face, false) || face.edgeCount <= 2) return;
  std::array<TVector_4, 3> e;
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = ToScreen(view, face.edges[i].point);
  a = e[1];
  n = CrossProduct(DirectionFromTo(e[2], e[1]), DirectionFromTo(e[1], e[0]));
  // The face is seen edge-on: n keeps its unnormalized length and a its mapped coordinates.
  if (n.z == 0) return;
  TryNormalizeVector(n, n);
  try {
    a = Dehomogenize(a);
  } catch (const EZeroDivide&) {
    // a stays as it was mapped
  }
}

}  // namespace

std::int32_t HandleSize = 3;

void RegisterHandleSettings(IConfiguration* configuration) {
  Bind(configuration, HandleSize, "edit", "HandleSize");
}

IPtr<IList<TMouseHandleRec>> NewMouseHandleList() {
  return make<CList<TMouseHandleRec>>();
}

void BuildBoxHandles(const TBox& box, const TViewInfo& view, std::int32_t handleSize,
                     IList<TMouseHandleRec>* handles) {
  handles->clear();
  if (IsBoxFlat(box)) return;
  const TFace face = view.getFace();
  const auto f = static_cast<std::size_t>(face);
  const auto corners = GetBoxCorners(box, ViewUnits);

  TRing ring;
  for (std::size_t i = 0; i < 4; ++i)
    ring[2 * i] = corners[static_cast<std::size_t>(BoxFaceTable[f].corners[i])];
  // The index wraps, so slot 7 is the midpoint of slots 6 and 0.
  for (std::size_t i = 0; i < 4; ++i) ring[2 * i + 1] = MidPoint(ring[2 * i], ring[(2 * i + 2) % 8]);

  const bool thin = BoxExtent(box, xAxis) * ViewUnits < ThinExtent ||
                    BoxExtent(box, yAxis) * ViewUnits < ThinExtent ||
                    BoxExtent(box, zAxis) * ViewUnits < ThinExtent;
  // Thinness on any axis triggers the move, but the move is along the face's axis. A depth of 900
  // units measures 0.09 and shifts by 0.045, up from a minimum side and down from a maximum side.
  // The outer points are made afterwards, so they follow.
  if (thin) {
    const TAxis axis = FaceAxis(face);
    const bool minimumSide = static_cast<int>(face) < 3;
    const double shift = BoxExtent(box, axis) * ViewUnits / 2 * (minimumSide ? 1 : -1);
    for (TVector_4& point : ring) point[axis] += shift;
  }

  TRing outer;
  for (std::size_t k = 0; k < 8; ++k) {
    const float3& d = HandleModifiers[f][k];
    outer[k] = AddVectors(ring[k], MakeDirection(d.x * OuterStep, d.y * OuterStep, d.z * OuterStep));
  }
  for (std::size_t k = 0; k < 8; ++k) {
    ring[k] = TransformVector(view.obsViewMtx, ring[k]);
    outer[k] = TransformVector(view.obsViewMtx, outer[k]);
  }

  TVector_4 a;
  TVector_4 n;
  FacePlane(view, ring, a, n);

  // With handleSize 3 the push is 4 pixels, and about 5.66 at a corner, which on a 45 degree
  // diagonal is 4 both across and down.
  const double push = handleSize + 1;
  for (std::size_t k = 0; k < 8; ++k) {
    // Skipped points leave no gap, so a handle's list index is not its ring slot; its modifiers
    // identify it.
    if (!IsPointInside(ring[k])) continue;
    const TVector_4 at = ToScreen(view, ring[k]);
    TVector_4 d = DirectionFromTo(at, ToScreen(view, outer[k]));
    // Without a measurable direction the handle is not pushed.
    if (!TryNormalizeVector(d, d)) d = MakeDirection(0, 0, 0);
    if (k % 2 == 0) d = ScaleVector(d, std::sqrt(2.0));
    const TVector_4 centre = AddVectors(at, ScaleVector(d, push));
    TMouseHandleRec handle;
    handle.handle_position = MakePoint(RoundToInt(centre.x + 1), RoundToInt(centre.y + 1));
    handle.handle_modifiers = HandleModifiers[f][k];
    handle.handle_A = a;
    handle.handle_N = n;
    handles->add(handle);
  }
}

void BuildSelectionHandles(TContainer& container, const TViewInfo& view, IList<TMouseHandleRec>* handles) {
  handles->clear();
  if (container.getSelection()->getCount() == 0) return;
  BuildBoxHandles(container.getCheckedSelectionBox(), view, HandleSize, handles);
}

}  // namespace quorix
