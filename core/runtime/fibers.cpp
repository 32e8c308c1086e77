#include "core/runtime/fibers.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <exception>
#include <utility>

#include "core/base/exception_log.h"
#include "core/runtime/fiber_context.h"

#ifdef QUORIX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace quorix {

namespace context = boost::context;

namespace {

using fiber_detail::AnnounceSwitch;
using fiber_detail::ArriveFrom;

// Every fiber gets a megabyte of stack; pages are only committed when touched.
constexpr std::size_t DefaultStackSize = 1024 * 1024;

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
  ArriveFrom(nullptr, fiber_detail::from);
  fiber_detail::from->suspended = std::move(from);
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
  fiber_detail::current = next;
  fiber_detail::from = self;
  AnnounceSwitch(self, next, true);
  return std::move(next->suspended);
}

}  // namespace

TFiber* fiber_detail::MakeMainRecord() {
  thread_local TFiber record;
  return mainRecord = &record;
}

bool FiberFinished(const TFiber* fiber) noexcept {
  return fiber->finished;
}

void SwitchFiber(TFiber* fiber) {
  fiber_detail::Switch(fiber);
}

TFiberPtr CreateFiber(std::function<void()> method, std::size_t stackSize) {
  TFiberPtr fiber(new TFiber);
  fiber->method = std::move(method);
  TFiber* self = fiber.get();
  fiber->suspended =
      context::fiber(std::allocator_arg, TGuardedStack(self, stackSize ? stackSize : DefaultStackSize),
                     [self](context::fiber&& from) { return RunFiber(self, std::move(from)); });
  return fiber;
}

void TFiberDeleter::operator()(TFiber* fiber) const noexcept {
  if (!fiber) return;
  TFiber* self = CurrentFiber();
  if (fiber->suspended) {
    // Its body has not returned: it wakes up to a stop, unwinds and comes back here.
    fiber->unwinding = true;
    SwitchFiber(fiber);
  }
  if (fiber->suspended) {
    // It caught the stop and switched away again: its stack is unwound in place.
    fiber_detail::current = fiber;
    fiber->suspended = context::fiber();
    fiber_detail::current = self;
  }
  // A fiber that was switched to by this one must not return to it once it is gone.
  if (self->resumer == fiber) self->resumer = MainFiber();
  delete fiber;
}

}  // namespace quorix
