// The 3-D cursor of a scene window: a point in model units that follows the pointer on a plane
// and always lies on a grid of 10 model units starting at the minimum of its box.
#pragma once

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"

namespace quorix {

class TViewInfo;

using TSnapAxes = TEnumSet<TAxis>;

// Its accessors are spelt get_box, get_location, ...; the camelCase getBox, getLocation, ... of
// the 3-D view are the view's own, not the cursor's.
class TCursor3D {
 public:
  const TBox& get_box() const { return _box; }
  void set_box(const TBox& box) { _box = box; }
  bool get_visible() const { return _visible; }
  void set_visible(bool visible) { _visible = visible; }
  TSnapAxes get_snap_axis() const { return _snap_axis; }
  void set_snap_axis(TSnapAxes axes) { _snap_axis = axes; }
  const float3& get_modifiers() const { return _modifiers; }
  void set_modifiers(const float3& modifiers) { _modifiers = modifiers; }
  const TVector_4& get_reference() const { return _reference; }
  void set_reference(const TVector_4& reference) { _reference = reference; }
  const float3& get_center() const { return _center; }
  void set_center(const float3& center) { _center = center; }
  bool get_rotate() const { return _rotate; }
  void set_rotate(bool rotate) { _rotate = rotate; }

  const TVector_4& get_location() const { return _location; }
  // Stores the point snapped to the grid of the box (nearest, halves to even); EZeroDivide for a
  // coordinate that is not finite, storing nothing.
  void set_location(const TVector_4& location);
  // The location relative to the reference, as a direction.
  TVector_4 get_distance() const;
  void set_distance(const TVector_4& distance);

  // Whether the selection changed since the last question.
  bool is_selection_changed();
  void selection_changed();

  // The window point (x, y) lifted onto the cursor plane through a with normal n, in window space;
  // EZeroDivide when the plane is seen edge-on.
  TVector_4 calc_position(std::int32_t x, std::int32_t y) const;
  // Moves the cursor to the world point under the window point (x, y) on its plane.
  void set_position(const TViewInfo& view, std::int32_t x, std::int32_t y);

  TVector_4 a;  // a point of the cursor plane, in window space
  TVector_4 n;  // the plane's normal, in window space
  TAxis axis = xAxis;

 private:
  bool _visible = false;
  TVector_4 _location;
  TVector_4 _reference;
  TBox _box;
  TSnapAxes _snap_axis;
  float3 _modifiers;
  float3 _center;
  bool _rotate = false;
  bool _changed = false;
};

}  // namespace quorix
