#include "core/fibers.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <exception>
#include <utility>

#include "core/exception_log.h"

#ifdef QUORIX_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorix {

namespace context = boost::context;

class TFiber {
 public:
  // The suspended context: empty while the fiber runs and once its body has returned.
  context::fiber suspended;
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

namespace {

// Windows gives every fiber a megabyte of reserved stack; pages are only committed when touched.
constexpr std::size_t DefaultStackSize = 1024 * 1024;

// The hot state of the calling thread, plain pointers so that every access is a single load.
[[gnu::tls_model("initial-exec")]] constinit thread_local TFiber* t_current = nullptr;
// The fiber a switch came from; the fiber switched to stores that fiber's suspended context.
[[gnu::tls_model("initial-exec")]] constinit thread_local TFiber* t_from = nullptr;

TFiber* MainRecord() {
  thread_local TFiber main;
  return &main;
}

TFiber* Current() {
  if (!t_current) t_current = MainRecord();
  return t_current;
}

// Tells the address sanitizer about stack switches; nothing in other builds.
#ifdef QUORIX_ASAN
void AnnounceSwitch(TFiber* from, TFiber* to, bool fromEnds) {
  __sanitizer_start_switch_fiber(fromEnds ? nullptr : &from->fakeStack, to->stackBottom, to->stackSize);
}
void ArriveFrom(TFiber* self, TFiber* from) {
  // The main fiber's stack becomes known here, on the first switch away from it.
  __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, &from->stackBottom, &from->stackSize);
}
#else
void AnnounceSwitch(TFiber*, TFiber*, bool) {}
void ArriveFrom(TFiber*, TFiber*) {}
#endif

// Guarded stacks that tell the sanitizer where they lie and leave no poisoned shadow behind.
class TGuardedStack {
 public:
  TGuardedStack(TFiber* fiber, std::size_t size) : _stack(size), _fiber(fiber) {}

  context::stack_context allocate() {
    context::stack_context stack = _stack.allocate();
#ifdef QUORIX_ASAN
    const std::size_t guard = context::stack_traits::page_size();
    _fiber->stackBottom = static_cast<char*>(stack.sp) - stack.size + guard;
    _fiber->stackSize = stack.size - guard;
#endif
    return stack;
  }

  void deallocate(context::stack_context& stack) noexcept {
#ifdef QUORIX_ASAN
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(stack.sp) - stack.size, stack.size);
#endif
    _stack.deallocate(stack);
  }

 private:
  context::protected_fixedsize_stack _stack;
  [[maybe_unused]] TFiber* _fiber;
};

// The body of every fiber; no exception ever leaves it.
context::fiber RunFiber(TFiber* self, context::fiber&& from) {
  ArriveFrom(nullptr, t_from);
  t_from->suspended = std::move(from);
  try {
    if (!self->unwinding) self->method();
  } catch (const context::detail::forced_unwind&) {
    throw;  // a fiber deleted while suspended unwinds through here
  } catch (const EStopFiber&) {
    // a quiet end
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
  self->method = nullptr;
  self->finished = true;
  TFiber* next = self->resumer;
  t_current = next;
  t_from = self;
  AnnounceSwitch(self, next, true);
  return std::move(next->suspended);
}

}  // namespace

TFiber* MainFiber() { return MainRecord(); }

TFiber* CurrentFiber() { return Current(); }

void SwitchFiber(TFiber* fiber) {
  TFiber* self = Current();
  TFiber* target = fiber ? fiber : MainRecord();
  if (target == self || !target->suspended) return;
  target->resumer = self;
  t_current = target;
  t_from = self;
  AnnounceSwitch(self, target, false);
  context::fiber from = std::move(target->suspended).resume();
  ArriveFrom(self, t_from);
  t_from->suspended = std::move(from);
  if (self->unwinding) {
    self->unwinding = false;
    throw EStopFiber();
  }
}

TFiberPtr CreateFiber(std::function<void()> method, std::size_t stackSize) {
  TFiberPtr fiber(new TFiber);
  fiber->method = std::move(method);
  TFiber* self = fiber.get();
  fiber->suspended = context::fiber(std::allocator_arg, TGuardedStack(self, stackSize ? stackSize : DefaultStackSize),
                                    [self](context::fiber&& from) { return RunFiber(self, std::move(from)); });
  return fiber;
}

bool FiberFinished(const TFiber* fiber) noexcept { return fiber->finished; }

void TFiberDeleter::operator()(TFiber* fiber) const noexcept {
  if (!fiber) return;
  TFiber* self = Current();
  if (fiber->suspended) {
    // Its body has not returned: it wakes up to a stop, unwinds and comes back here.
    fiber->unwinding = true;
    SwitchFiber(fiber);
  }
  if (fiber->suspended) {
    // It caught the stop and switched away again: its stack is unwound in place.
    t_current = fiber;
    fiber->suspended = context::fiber();
    t_current = self;
  }
  // A fiber that was switched to by this one must not return to it once it is gone.
  if (self->resumer == fiber) self->resumer = MainRecord();
  delete fiber;
}

}  // namespace quorix
