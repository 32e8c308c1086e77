// Fibers: execution contexts of one thread with stacks of their own, switched explicitly. The
// thread's own context is its main fiber. Micro-threads and generators run on fibers.
//
// A fiber's body never lets an exception out: an EStopFiber (or descendant) ends it quietly, any
// other goes to the application's exception handler. When the body has returned, the fiber
// switches back to the fiber that last switched to it and never runs again; its owner deletes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core/base/exceptions.h"

namespace quorix {

// Ends a fiber's body quietly; cooperative cancellation derives from it.
class EStopFiber : public EAbort {
 public:
  EStopFiber() : EAbort("") {}
  using EAbort::EAbort;
};

// A fiber's own record; only the runtime's units see inside it.
class TFiber;

struct TFiberDeleter {
  // A fiber that is still suspended in its body is unwound first.
  void operator()(TFiber* fiber) const noexcept;
};
using TFiberPtr = std::unique_ptr<TFiber, TFiberDeleter>;

// A new fiber of the calling thread that runs method when it is first switched to. stackSize 0 is
// the default; the stack ends in a guard page.
TFiberPtr CreateFiber(std::function<void()> method, std::size_t stackSize = 0);

// Whether the fiber's body has returned.
bool FiberFinished(const TFiber* fiber) noexcept;

namespace fiber_detail {

// The calling thread's state, plain pointers so that every access is a single load: the fiber
// running now, the one the last switch came from (the fiber switched to stores that one's
// suspended context) and the main fiber once it has a record.
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* current = nullptr;
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* from = nullptr;
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* mainRecord = nullptr;

TFiber* MakeMainRecord();

}  // namespace fiber_detail

// The calling thread's main fiber; the fiber running now.
inline TFiber* MainFiber() {
  return fiber_detail::mainRecord ? fiber_detail::mainRecord : fiber_detail::MakeMainRecord();
}
inline TFiber* CurrentFiber() {
  if (!fiber_detail::current) fiber_detail::current = MainFiber();
  return fiber_detail::current;
}

// Switches to fiber (nullptr: the main fiber) and returns when some fiber switches back. Returns at
// once when fiber is the one running now or has ended.
void SwitchFiber(TFiber* fiber);

}  // namespace quorix
