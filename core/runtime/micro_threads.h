// Cooperative micro-threads: long work runs on the main thread in fibers of its own and calls a
// yield point often; when its time budget is used up the yield hands the processor to the next
// micro-thread of one rotating queue, in which the main fiber takes its turn too.
//
// Who drives the queue: the micro-thread pump steps it from the application's idle time and every
// 10 ms; a micro-thread yields when its budget is used up, and a stop request (releasing it) raises
// EStopMicroThread at its next yield. Everything here runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/base/interfaces.h"
#include "core/runtime/fibers.h"
#include "core/runtime/wait_ui_intf.h"

namespace quorix {

struct IYieldFrame;

// A yield point of long work.
struct IYield : virtual IInterface {
  static constexpr TGUID iid = "{B3F4FA38-F384-45FD-8839-9851E2C3ED15}"_guid;
  // True when it switched to other work. frame (may be nullptr) is told around the switch.
  virtual bool yield(IYieldFrame* frame) = 0;
};

// Told around every switch of a yield, for example to let a list view repaint now and then.
struct IYieldFrame : virtual IInterface {
  static constexpr TGUID iid = "{6C5F016D-7587-494F-9E3F-19576582B5D5}"_guid;
  virtual void beforeSwitch() = 0;
  virtual void afterSwitch() = 0;
};

// The work of a micro-thread.
struct IExecutable : virtual IInterface {
  static constexpr TGUID iid = "{49B56E05-E539-4E8B-9D6D-4209F49A523F}"_guid;
  virtual void execute(IYield* yield) = 0;
};

// A cooperative micro-thread; whoever created it holds it through this interface.
struct IMicroThread : virtual IInterface {
  static constexpr TGUID iid = "{548F2B78-843E-4791-B048-582E8E395215}"_guid;
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

// A micro-thread as the queue sees it.
struct IMicroThreadEx : virtual IMicroThread {
  static constexpr TGUID iid = "{85A77086-51CC-48D8-B43A-C64BC7C212A9}"_guid;
  virtual TFiber* getFiber() = 0;
};

// The process-wide rotating queue. It holds one entry (nullptr) for the main fiber, which stays in
// the rotation for ever, and does not keep its micro-threads alive.
struct IMicroThreadQueue : virtual IInterface {
  static constexpr TGUID iid = "{94556423-9988-4886-96D1-D9D23BEEA10C}"_guid;
  // Entries, the main fiber's included.
  virtual std::int32_t getCount() = 0;
  // The micro-thread at index, or nullptr for the main fiber's entry.
  virtual IPtr<IMicroThreadEx> getItem(std::int32_t index) = 0;
  // Moves the head entry to the tail and switches to it (the main fiber when there is none to
  // take); true when it took a micro-thread. Returns when this fiber runs again.
  virtual bool step() = 0;
  // While locked no micro-thread is taken. Locks nest: the queue runs again at the last unlock.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // Puts the micro-thread at the head: it runs next.
  virtual void schedule(IMicroThreadEx* thread) = 0;
  // Removes every entry of the micro-thread.
  virtual void unschedule(IMicroThreadEx* thread) = 0;
};
// The queue answers this identifier too, with the same interface.
inline constexpr TGUID IMicroThreadQueueOtherIID = "{C038449A-BE6F-46C2-B11A-2AD583F7B984}"_guid;

// Fired with the queue as source.
struct IMicroThreadQueueEvents : virtual IInterface {
  static constexpr TGUID iid = "{22B038E8-C9EE-44E5-9209-83B4EF6CA098}"_guid;
  virtual void scheduled(IMicroThreadQueue* queue, IMicroThread* thread) = 0;
  virtual void unscheduled(IMicroThreadQueue* queue, IMicroThread* thread) = 0;
};

// Fired with the micro-thread as source, so only listeners of the interface hear them.
struct IMicroThreadEvents : virtual IInterface {
  static constexpr TGUID iid = "{D140C3E4-945E-45D0-93C2-10E2DF937CC6}"_guid;
  virtual void created(IMicroThread* thread) = 0;
  virtual void destroyed(IMicroThread* thread) = 0;
};

// Raised at the next yield of a micro-thread that is asked to stop, and by a wait yield whose user
// cancelled; it unwinds the work quietly.
class EStopMicroThread : public EStopFiber {
 public:
  EStopMicroThread() = default;
};

// Milliseconds since a start, from the steady clock (or the stand-in that tests install).
class TTicksCounter {
 public:
  using TClock = std::chrono::steady_clock;
  using TSource = TClock::time_point (*)();

  void start() noexcept {
    _start = _lastLook = Now();
    _countdown = 1;
  }
  // Truncated to 32 bits, like every budget.
  std::uint32_t elapsedMilliseconds() const noexcept {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Now() - _start).count());
  }
  // elapsedMilliseconds() > budget, for yields, which ask it all the time: reading the clock costs
  // more than a yield that goes on, so the clock is read every stride-th call, the stride adapted
  // (1 to 256) to keep the readings about 100 microseconds apart at the pace the calls come. The
  // budget is met within a millisecond while the calls keep that pace within a factor of ten.
  bool beyond(std::uint32_t budget) noexcept {
    if (--_countdown > 0) return false;
    const TClock::time_point now = Now();
    if (source == &SteadyNow) {
      const TClock::duration gap = now - _lastLook;
      if (gap < std::chrono::microseconds(50) && _stride < 256) {
        _stride *= 2;
      } else if (gap > std::chrono::microseconds(200) && _stride > 1) {
        _stride /= 2;
      }
    }
    _lastLook = now;
    _countdown = _stride;
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - _start).count() > budget;
  }

  static TClock::time_point Now() noexcept { return source(); }
  // nullptr goes back to the steady clock.
  static void SetSource(TSource clock) noexcept { source = clock ? clock : &SteadyNow; }

 private:
  static TClock::time_point SteadyNow() noexcept { return TClock::now(); }
  static inline TSource source = &SteadyNow;

  TClock::time_point _start{};
  TClock::time_point _lastLook{};
  std::int32_t _stride = 1;
  std::int32_t _countdown = 1;
};

// The process-wide queue, made on first use.
IPtr<IMicroThreadQueue> GetMicroThreadQueue();

// A new micro-thread running executable, scheduled at the head of the queue. budget is in
// milliseconds; 0 switches at every yield. With runNow the queue takes one step at once, so the
// work runs up to its first switching yield before this returns. The name only documents the call.
IPtr<IMicroThread> CreateMicroThread(IExecutable* executable, const std::string& name, std::uint32_t budget,
                                     bool runNow);

// A yield that tells frame around every switch of yield, inside the frame of each call: the
// caller's before, frame's before, frame's after, the caller's after. nullptr when yield is.
IPtr<IYield> CreateYieldWrapper(IYield* yield, IYieldFrame* frame);

// A yield for work outside any micro-thread: while it exists the queue is locked and ui's wait is
// open; once budget / 10 milliseconds have passed since the last turn it lets the window process
// its messages, and raises EStopMicroThread when the user has cancelled. nullptr when ui is.
IPtr<IYield> CreateWaitUIYield(IWaitUI* ui, std::uint32_t budget);

}  // namespace quorix
