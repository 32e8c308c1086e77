#include "core/runtime/micro_threads.h"

#include <exception>
#include <utility>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/runtime/fiber_context.h"

namespace quorix {

namespace {

class CMicroThreadQueueEx final : public Implements<TSafeInterfacedObject, IMicroThreadQueue> {
 public:
  CMicroThreadQueueEx() { _queue.add(nullptr); }

  std::int32_t getCount() override { return _queue.getCount(); }
  IPtr<IMicroThreadEx> getItem(std::int32_t index) override { return _queue.at(index); }

  // Inline: a micro-thread's every switching yield is one.
  [[gnu::always_inline]] bool step() override {
    IMicroThreadEx* next = nullptr;
    const bool taken = take(next);
    fiber_detail::Switch(next ? next->getFiber() : MainFiber());
    return taken;
  }

  void lock() override { ++_locks; }
  void unlock() override {
    if (_locks > 0) --_locks;
  }

  void schedule(IMicroThreadEx* thread) override {
    _queue.insert(0, thread);
    for (const IPtr<IMicroThreadQueueEvents>& target : EventTargets<IMicroThreadQueueEvents>(this)) {
      target->scheduled(this, thread);
    }
  }

  void unschedule(IMicroThreadEx* thread) override {
    forget(thread);
    for (const IPtr<IMicroThreadQueueEvents>& target : EventTargets<IMicroThreadQueueEvents>(this)) {
      target->unscheduled(this, thread);
    }
  }

  // Removes the micro-thread's entries without telling anybody.
  void forget(IMicroThreadEx* thread) { _queue.remove(thread); }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return Implements::getInterface(iid == IMicroThreadQueueOtherIID ? IMicroThreadQueue::iid : iid, obj);
  }

 private:
  // The head entry moves to the tail; nothing is taken while the queue is locked. next is the
  // micro-thread taken, nullptr for the main fiber's entry.
  bool take(IMicroThreadEx*& next) {
    const std::int32_t count = _queue.getCount();
    if (_locks > 0 || count == 0) return false;
    next = _queue.at(0);
    // The queue is short: exchanges move the head to the tail without a call.
    for (std::int32_t i = 0; i + 1 < count; ++i) _queue.swap(i, i + 1);
    return next != nullptr;
  }

  // Held in place, so that the scheduler's calls go straight to it.
  CPointerList<IMicroThreadEx*> _queue;
  std::int32_t _locks = 0;
};

CMicroThreadQueueEx& Queue() {
  static const IPtr<CMicroThreadQueueEx> queue = make<CMicroThreadQueueEx>();
  return *queue;
}

// Tells the listeners of IMicroThreadEvents, with the micro-thread as source.
template <class Tell>
void TellMicroThreadEvents(IMicroThread* thread, Tell tell) {
  for (const IPtr<IMicroThreadEvents>& target : EventTargets<IMicroThreadEvents>(thread)) tell(*target);
}

class CMicroThreadEx final : public Implements<TSafeInterfacedObject, IMicroThread, IMicroThreadEx> {
 public:
  CMicroThreadEx(IExecutable* executable, std::uint32_t budget)
      : _executable(executable), _budget(budget), _fiber(CreateFiber([this] { run(); })) {
    IMicroThread* self = this;
    TellMicroThreadEvents(self, [&](IMicroThreadEvents& events) { events.created(self); });
    try {
      _queue->schedule(this);
    } catch (...) {
      // A listener failed: the entry must not outlive the object that is not made after all.
      _queue->forget(this);
      throw;
    }
  }

  void suspend() override {
    if (_suspended || _done) return;
    _suspended = true;
    _queue->unschedule(this);
  }

  void resume() override {
    if (!_suspended || _done) return;
    _suspended = false;
    _queue->schedule(this);
  }

  TFiber* getFiber() override { return _fiber.get(); }

  [[gnu::always_inline]] bool yield(IYieldFrame* frame) {
    if (_stop) throw EStopMicroThread();
    if (_budget != 0 && !_ticks.beyond(_budget)) return false;
    if (frame) frame->beforeSwitch();
    try {
      _queue->step();
    } catch (...) {
      if (frame) frame->afterSwitch();
      throw;
    }
    if (frame) frame->afterSwitch();
    if (_stop) throw EStopMicroThread();
    // Only a budget needs the start of the slice.
    if (_budget != 0) _ticks.start();
    return true;
  }

 protected:
  // Stops work that has not ended: it wakes up in its yield to EStopMicroThread, or, when it
  // never ran, skips its work; either way it ends and comes back here.
  void beforeDestruction() override {
    Implements::beforeDestruction();
    if (!_done) {
      _stop = true;
      SwitchFiber(_fiber.get());
    }
    _fiber.reset();
    try {
      IMicroThread* self = this;
      TellMicroThreadEvents(self, [&](IMicroThreadEvents& events) { events.destroyed(self); });
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }

 private:
  // The work may hold its yield point without keeping the micro-thread alive.
  class TYieldFace final : public Implements<TSafeUncountedObject, IYield> {
   public:
    explicit TYieldFace(CMicroThreadEx& owner) : _owner(owner) {}
    bool yield(IYieldFrame* frame) override { return _owner.yield(frame); }

   private:
    CMicroThreadEx& _owner;
  };

  void run() {
    _ticks.start();
    try {
      if (!_stop && _executable) _executable->execute(&_yieldFace);
    } catch (...) {
      endWork();
      throw;
    }
    endWork();
  }

  // Whatever ended the work: the executable goes, the micro-thread is done and leaves the queue
  // (done first, so that a listener told of that cannot schedule it again).
  void endWork() {
    _executable = nullptr;
    _done = true;
    _queue->unschedule(this);
  }

  IPtr<CMicroThreadQueueEx> _queue = &Queue();
  IPtr<IExecutable> _executable;
  std::uint32_t _budget;
  TFiberPtr _fiber;
  bool _suspended = false;
  bool _done = false;
  bool _stop = false;
  TTicksCounter _ticks;
  TYieldFace _yieldFace{*this};
};

class CYieldWrapper final : public Implements<TSafeInterfacedObject, IYield, IYieldFrame> {
 public:
  CYieldWrapper(IYield* yield, IYieldFrame* frame) : _yield(yield), _internalFrame(frame) {}

  bool yield(IYieldFrame* frame) override {
    _externalFrame = frame;
    struct TClear {
      IYieldFrame*& frame;
      ~TClear() { frame = nullptr; }
    } clear{_externalFrame};
    return _yield->yield(this);
  }

  void beforeSwitch() override {
    if (_externalFrame) _externalFrame->beforeSwitch();
    if (_internalFrame) _internalFrame->beforeSwitch();
  }

  void afterSwitch() override {
    if (_internalFrame) _internalFrame->afterSwitch();
    if (_externalFrame) _externalFrame->afterSwitch();
  }

 private:
  IPtr<IYield> _yield;
  IPtr<IYieldFrame> _internalFrame;
  IYieldFrame* _externalFrame = nullptr;
};

class CWaitUIYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  CWaitUIYield(IWaitUI* ui, std::uint32_t budget) : _ui(ui), _budget(budget / 10) {
    _queue->lock();
    try {
      _ui->beginWait();
    } catch (...) {
      _queue->unlock();
      throw;
    }
    _ticks.start();
  }

  ~CWaitUIYield() override {
    try {
      _ui->endWait();
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
    _queue->unlock();
  }

  bool yield(IYieldFrame* frame) override {
    if (_stop) throw EStopMicroThread();
    if (_budget == 0 || !_ticks.beyond(_budget)) return false;
    if (frame) frame->beforeSwitch();
    try {
      _stop = !_ui->canContinue();
    } catch (...) {
      if (frame) frame->afterSwitch();
      throw;
    }
    if (frame) frame->afterSwitch();
    if (_stop) throw EStopMicroThread();
    _ticks.start();
    return true;
  }

 private:
  IPtr<CMicroThreadQueueEx> _queue = &Queue();
  IPtr<IWaitUI> _ui;
  TTicksCounter _ticks;
  std::uint32_t _budget;
  bool _stop = false;
};

}  // namespace

IPtr<IMicroThreadQueue> GetMicroThreadQueue() {
  return &Queue();
}

IPtr<IMicroThread> CreateMicroThread(IExecutable* executable, const std::string& /*name*/,
                                     std::uint32_t budget, bool runNow) {
  IPtr<IMicroThread> thread = make<CMicroThreadEx>(executable, budget);
  if (runNow) Queue().step();
  return thread;
}

IPtr<IYield> CreateYieldWrapper(IYield* yield, IYieldFrame* frame) {
  if (!yield) return nullptr;
  return make<CYieldWrapper>(yield, frame);
}

IPtr<IYield> CreateWaitUIYield(IWaitUI* ui, std::uint32_t budget) {
  if (!ui) return nullptr;
  return make<CWaitUIYield>(ui, budget);
}

}  // namespace quorix
