/*
 * Runs the resize hooks of the plug-ins through CallHooks, converting between model units and the
 * plug-ins' units and holding back each plug-in's values until its call has succeeded. The
 * selection hooks are called as a pair around a step.
 */
#include "editor/hooks/partsed_hooks.h"

#include <cmath>

#include "core/base/exceptions.h"

namespace quorix {

namespace {

constexpr double ToPluginUnits = 0.0001;
constexpr double ToModelUnits = 10000;

template <Interface T>
void CallSelectionHooks(INProject* project) {
  CallHooks<T>([project](T* hook) { hook->execute(project->getSelection().get()); });
}

}  // namespace

void CallSizeHooks(const TObjectSource& entity, const TObjectSource& selection, double& dx, double& dy,
                   double& dz, double mx, double my, double mz) {
  double* const model[3] = {&dx, &dy, &dz};
  double handed[3];
  for (int i = 0; i < 3; ++i) handed[i] = *model[i] * ToPluginUnits;
  // The running result: each plug-in starts from what the last successful one left. A change of
  // 10000 model units arrives as 1.0 and, doubled by one plug-in, reaches the next as 2.0.
  double kept[3] = {handed[0], handed[1], handed[2]};
  CallHooks<ISizeHook>([&](ISizeHook* hook) {
    const IPtr<IInterface> entityObject = entity ? entity() : nullptr;
    const IPtr<IInterface> selectionObject = selection ? selection() : nullptr;
    double d[3] = {kept[0], kept[1], kept[2]};
    hook->resize(entityObject.get(), selectionObject.get(), d[0], d[1], d[2], mx, my, mz);
    for (const double value : d) {
      // Thrown before the copy to kept, so all three values of this plug-in are dropped together.
      if (!std::isfinite(value)) throw EInvalidOp();
    }
    for (int i = 0; i < 3; ++i) kept[i] = d[i];
  });
  // A value no plug-in changed stays exactly as it came.
  for (int i = 0; i < 3; ++i) {
    if (kept[i] != handed[i]) *model[i] = kept[i] * ToModelUnits;
  }
}

void RunSelectionResizeStep(INProject* project, const std::function<void()>& step) {
  CallSelectionHooks<INHook_before_selection_resize>(project);
  try {
    step();
  } catch (...) {
    CallSelectionHooks<INHook_after_selection_resize>(project);
    throw;
  }
  CallSelectionHooks<INHook_after_selection_resize>(project);
}

}  // namespace quorix
