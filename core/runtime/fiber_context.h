// The inside of a fiber, for the runtime's own units only: the record on Boost.Context and the
// inline switch. No header outside core/runtime includes this one.
#pragma once

#include <boost/context/fiber.hpp>
#include <cstddef>
#include <functional>
#include <utility>

#include "core/runtime/fibers.h"

#ifdef QUORIX_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorix {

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

namespace fiber_detail {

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

// SwitchFiber, inline: the scheduler's every step is one.
[[gnu::always_inline]] inline void Switch(TFiber* fiber) {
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

}  // namespace fiber_detail

}  // namespace quorix
