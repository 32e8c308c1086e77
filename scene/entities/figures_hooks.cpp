/*
 * Keeps the installed snap hook in one static slot and forwards the calls of the model and the
 * renderers to it. Entry points that need more than ISnapHook ask the hook for the narrower face,
 * and a hook without that face leaves the request unanswered. findEnding and SnapDelta scale model
 * units to view units on the way in; SnapDelta also scales the result back.
 */
#include "scene/entities/figures_hooks.h"

#include "core/geometry/dumb3d.h"

namespace quorix {

namespace {

constexpr double ViewUnitsPerModelUnit = 1 / ModelUnitsPerViewUnit;

IPtr<ISnapHook>& InstalledHook() {
  static IPtr<ISnapHook> hook;
  return hook;
}

float3 Scaled(const float3& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

}  // namespace

void TSnapHook::assign_hook(INProject* project, ISnapHook* hook) {
  IPtr<ISnapHook>& installed = InstalledHook();
  // Runs before the assignment below, which may drop the last reference to the old hook.
  if (project && installed) installed->collectSnaps(project);
  installed = hook;
}

void TSnapHook::clear(INProject* project) {
  // The local reference keeps the hook alive even if the slot changes during the call.
  if (const IPtr<ISnapHook> installed = InstalledHook()) installed->collectSnaps(project);
}

bool TSnapDimensionHook::findEnding(INProject* project, IInterface* ignoredLine, IInterface* ignoredDimension,
                                    IInterface* forcedEnd, const float3& cursor, const float3& imodifiers,
                                    const float3& emodifiers, double radius, TSnapDimensionRec& found) {
  // Emptied before the early returns, so a caller who ignores the answer finds no stale end.
  found = {};
  const IPtr<ISnapHook> installed = InstalledHook();
  if (!installed) return false;
  const IPtr<IDimensionSnapHook> dimensions = installed.query<IDimensionSnapHook>();
  if (!dimensions) return false;
  found = {};
  // Only the cursor is scaled; the modifiers and the radius go through as they come.
  return dimensions->findDimensionEnd(project, ignoredLine, ignoredDimension, forcedEnd,
                                      Scaled(cursor, ViewUnitsPerModelUnit), imodifiers, emodifiers, radius,
                                      found);
}

void TFakeSnapDimensionHook::visualize(INProject* project, INEntity* entity, const float3& modifiers,
                                       const float4& plane) {
  const IPtr<ISnapHook> installed = InstalledHook();
  if (const IPtr<IDimensionPlaneHook> planes = installed.query<IDimensionPlaneHook>())
    planes->visualizePlane(project, entity, modifiers, plane);
}

IPtr<IIterator<TSnapPlaneView>> GetSnapPlanes() {
  if (const IPtr<ISnapHook> installed = InstalledHook()) return installed->getSnapPlanes();
  return make<CDummySnapPlaneIterator>();
}

float3 SnapDelta(INProject* project, const float3& vector, const float3& modifiers, double radius) {
  const IPtr<ISnapHook> installed = InstalledHook();
  if (!installed) return vector;
  float3 result = Scaled(vector, ViewUnitsPerModelUnit);
  if (const IPtr<IElementSnapHook> elements = installed.query<IElementSnapHook>())
    result = elements->snapDelta(project, result, modifiers, radius);
  return Scaled(result, ModelUnitsPerViewUnit);
}

}  // namespace quorix
