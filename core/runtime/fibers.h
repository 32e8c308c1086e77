// Fibers: execution contexts of one thread with stacks of their own, switched explicitly. The
// thread's own context is its main fiber. Micro-threads and generators run on fibers.
//
// A fiber's body never lets an exception out: an EStopFiber (or descendant) ends it quietly, any
// other goes to the application's exception handler. When the body has returned, the fiber
// switches back to the fiber that last switched to it and never runs again; its owner deletes it.
#pragma once

#include <boost/context/fiber.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "core/base/exceptions.h"

#ifdef QUORIX_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorix {

// Ends a fiber's body quietly; cooperative cancellation derives from it.
class EStopFiber : public EAbort {
 public:
  EStopFiber() : EAbort("") {}
  using EAbort::EAbort;
};

// A fiber's own record. Only the fiber functions below touch its fields.
class TFiber {
 public:
  // The suspended context: empty while the fiber runs and once its body has returned.
  boost::context::fiber suspended;
  // The fiber that switched to this one last; the body returns to it.
  TFiber* resumer = nullptr;
  std::function<void()> method;
  bool finished = false;
  // Set by the deleter of a fiber that never returned: it wakes up to an EStopFiber.
  bool unwinding = false;
#ifdef QUORIX_ASAN
  // The stack's usable range and the fake stack of the context while it is switched out.
  const void* stackBottom = nullptr;
  std::size_t stackSize = 0;
  void* fakeStack = nullptr;
#endif
};

struct TFiberDeleter {
  // A fiber that is still suspended in its body is unwound first.
  void operator()(TFiber* fiber) const noexcept;
};
using TFiberPtr = std::unique_ptr<TFiber, TFiberDeleter>;

// A new fiber of the calling thread that runs method when it is first switched to. stackSize 0 is
// the default; the stack ends in a guard page.
TFiberPtr CreateFiber(std::function<void()> method, std::size_t stackSize = 0);

// Whether the fiber's body has returned.
inline bool FiberFinished(const TFiber* fiber) noexcept {
  return fiber->finished;
}

namespace fiber_detail {

// The calling thread's state, plain pointers so that every access is a single load: the fiber
// running now, the one the last switch came from (the fiber switched to stores that one's
// suspended context) and the main fiber once it has a record.
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* current = nullptr;
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* from = nullptr;
[[gnu::tls_model("initial-exec")]] inline constinit thread_local TFiber* mainRecord = nullptr;

TFiber* MakeMainRecord();

// Tells the address sanitizer about stack switches; nothing in other builds.
#ifdef QUORIX_ASAN
inline void AnnounceSwitch(TFiber* self, TFiber* to, bool selfEnds) {
  __sanitizer_start_switch_fiber(selfEnds ? nullptr : &self->fakeStack, to->stackBottom, to->stackSize);
}
// The main fiber's stack becomes known here, on the first switch away from it.
inline void ArriveFrom(TFiber* self, TFiber* source) {
  __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, &source->stackBottom, &source->stackSize);
}
#else
inline void AnnounceSwitch(TFiber*, TFiber*, bool) {}
inline void ArriveFrom(TFiber*, TFiber*) {}
#endif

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
// once when fiber is the one running now or has ended. Inline: the scheduler's every step is one.
[[gnu::always_inline]] inline void SwitchFiber(TFiber* fiber) {
  TFiber* self = CurrentFiber();
  TFiber* target = fiber ? fiber : MainFiber();
  if (target == self || !target->suspended) return;
  target->resumer = self;
  fiber_detail::current = target;
  fiber_detail::from = self;
  fiber_detail::AnnounceSwitch(self, target, false);
  boost::context::fiber source = std::move(target->suspended).resume();
  fiber_detail::ArriveFrom(self, fiber_detail::from);
  fiber_detail::from->suspended = std::move(source);
  if (self->unwinding) {
    self->unwinding = false;
    throw EStopFiber();
  }
}

}  // namespace quorix
