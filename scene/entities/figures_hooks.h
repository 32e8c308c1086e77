// The one process-wide slot through which the scene model reaches the snapping of the scene
// editor without knowing the editor: the editor installs the object that makes moves, resizes and
// dimension ends snap to nearby geometry, and the model and the renderers call it through the
// entry points here. Points and vectors are in model units unless said otherwise; the hooks speak
// view units (metres).
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/geometry/math_aabb.h"
#include "core/geometry/math_vector.h"
#include "core/geometry/papi_structure.h"

namespace quorix {

enum TSnapKind : std::uint8_t { skMin, skCenter, skMax };

// A plane that the renderer draws while a snap holds.
struct TSnapPlaneView {
  float4 plane;
  TAABB box;
};

// A dimension end that snapped to a face of an entity's box.
struct TSnapDimensionRec {
  IPtr<INEntity> sdEntity;
  float4 sdPlane;
  TSnapKind sdKind = skMin;
  TAABB sdBox;
};

struct ISnapHook : virtual IInterface {
  static constexpr TGUID iid = "{081D5F6F-410B-47C8-BCE2-335DFB5074BB}"_guid;
  virtual IPtr<IIterator<TSnapPlaneView>> getSnapPlanes() = 0;
  // Per axis, how snapping applies; the snap finders decide what the values mean.
  virtual float3 getModifiers() = 0;
  // Drops the hook's snap planes and clears the snap flag of every entity of the project.
  virtual void collectSnaps(INProject* project) = 0;
};

// Snaps moves and resizes of elements.
struct IElementSnapHook : virtual ISnapHook {
  static constexpr TGUID iid = "{22E6B07E-F2C5-4B2F-BB04-0E81746EDB45}"_guid;
  virtual float3 snapDelta(INProject* project, const float3& vector, const float3& modifiers,
                           double radius) = 0;
};

// Finds the end of a dimension being drawn near the cursor. The line, the dimension and the forced
// end are objects of the dimension model, passed through as they come.
struct IDimensionSnapHook : virtual ISnapHook {
  static constexpr TGUID iid = "{67B31391-6CA7-42C3-999D-1AF2F03968F6}"_guid;
  virtual bool findDimensionEnd(INProject* project, IInterface* ignoredLine, IInterface* ignoredDimension,
                                IInterface* forcedEnd, const float3& cursor, const float3& imodifiers,
                                const float3& emodifiers, double radius, TSnapDimensionRec& found) = 0;
};

// Shows the plane a dimension end is tied to.
struct IDimensionPlaneHook : virtual ISnapHook {
  static constexpr TGUID iid = "{D5C06201-4248-4874-B0DA-A0111984A188}"_guid;
  virtual void visualizePlane(INProject* project, INEntity* entity, const float3& modifiers,
                              const float4& plane) = 0;
};

// A walk over no planes.
class CDummySnapPlaneIterator final : public Implements<TSafeInterfacedObject, IIterator<TSnapPlaneView>> {
 public:
  IPtr<IIterator<TSnapPlaneView>> getEnumerator() override { return this; }
  TSnapPlaneView getCurrent() override { return {}; }
  bool moveNext() override { return false; }
};

struct TSnapHook {
  // Installs the hook (nullptr removes it), first letting the installed one drop its data for the
  // project when a project is given.
  static void assign_hook(INProject* project, ISnapHook* hook);
  // The installed hook drops its data for the project; nothing without a hook.
  static void clear(INProject* project);
};

struct TSnapDimensionHook {
  // The installed hook's answer when it finds dimension ends (the cursor handed over in view
  // units); false and an empty found otherwise.
  static bool findEnding(INProject* project, IInterface* ignoredLine, IInterface* ignoredDimension,
                         IInterface* forcedEnd, const float3& cursor, const float3& imodifiers,
                         const float3& emodifiers, double radius, TSnapDimensionRec& found);
};

struct TFakeSnapDimensionHook {
  // Passed on to an installed hook that shows tied planes; nothing otherwise.
  static void visualize(INProject* project, INEntity* entity, const float3& modifiers, const float4& plane);
};

// The planes of the installed hook; none without one.
IPtr<IIterator<TSnapPlaneView>> GetSnapPlanes();
// The move or resize vector as the installed hook snaps it (through view units and back); the
// vector itself without a hook.
float3 SnapDelta(INProject* project, const float3& vector, const float3& modifiers, double radius);

}  // namespace quorix
