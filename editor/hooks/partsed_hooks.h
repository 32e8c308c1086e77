// How the scene editor calls its plug-in hooks. Every registered plug-in that supports the hook is
// called in registration order, each in a guard of its own: the call receives the plug-in and
// computes the arguments it passes inside the guard, so a failure there counts as that plug-in's.
// An exception, or a failure status answered by a plug-in of the older protocol, goes to the
// exception log and the next plug-in runs; no plug-in can stop a command. Only a stop request of
// the running fiber goes on. Without a plug-in host nothing is called.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>

#include "core/base/exception_log.h"
#include "core/base/interfaces.h"
#include "core/geometry/papi_hooks.h"
#include "core/geometry/papi_structure.h"
#include "core/runtime/fibers.h"
#include "core/runtime/generators.h"
#include "core/runtime/papi_plugins.h"

namespace quorix {

namespace hooks_detail {

// One plug-in's call in its guard; true when it answered True.
template <class T, class Call>
bool Guarded(Call& call, T* plugin) {
  using Result = std::invoke_result_t<Call&, T*>;
  try {
    if constexpr (std::is_void_v<Result>) {
      call(plugin);
    } else if constexpr (std::is_same_v<Result, HRESULT>) {
      OleCheck(call(plugin));
    } else {
      static_assert(std::is_same_v<Result, bool>, "a hook call answers nothing, a status or a Boolean");
      return call(plugin);
    }
  } catch (const EStopFiber&) {
    throw;
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
  return false;
}

}  // namespace hooks_detail

// Calls every plug-in; the answers are ignored.
template <Interface T, class Call>
void CallHooks(Call&& call) {
  for (const IPtr<T>& plugin : CPlugins<T>::plugins()) hooks_detail::Guarded(call, plugin.get());
}

// Calls every plug-in, also after one answered True; true when any did. A failed call answers false.
template <Interface T, class Call>
bool CallHooksOr(Call&& call) {
  bool any = false;
  for (const IPtr<T>& plugin : CPlugins<T>::plugins()) any = hooks_detail::Guarded(call, plugin.get()) || any;
  return any;
}

// Calls the plug-ins until one answers True; true when one did.
template <Interface T, class Call>
bool CallHooksUntilTrue(Call&& call) {
  for (const IPtr<T>& plugin : CPlugins<T>::plugins()) {
    if (hooks_detail::Guarded(call, plugin.get())) return true;
  }
  return false;
}

// Calls only the first registered plug-in; true when there is one, whether its call succeeded or not.
template <Interface T, class Call>
bool CallFirstPlugin(Call&& call) {
  const IPtr<T> plugin = CPlugins<T>::getPlugin();
  if (!plugin) return false;
  hooks_detail::Guarded(call, plugin.get());
  return true;
}

// Where a hook's automation argument comes from; asked inside each plug-in's guard.
using TObjectSource = std::function<IPtr<IInterface>()>;

// Lets the ISizeHook plug-ins change a resize. The changes are model units; the plug-ins see and
// change them in metres. A plug-in whose call fails or leaves a value that is not finite changes
// nothing; the others' changes come back as model units. entity may be empty (a resize of the whole
// selection).
void CallSizeHooks(const TObjectSource& entity, const TObjectSource& selection, double& dx, double& dy,
                   double& dz, double mx, double my, double mz);

// Runs a resize step of the project's selection between the before- and the after-resize hooks. The
// after-hooks run also when the step fails; its error then goes on.
void RunSelectionResizeStep(INProject* project, const std::function<void()>& step);

}  // namespace quorix
