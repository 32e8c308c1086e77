// Drives the micro-thread queue from the main thread's event loop, so that micro-threads run while
// the application is idle and keep running, slice by slice, while it is busy or inside a modal loop.
#pragma once

#include <QTimer>

#include "core/base/interfaced_objects.h"
#include "core/runtime/micro_threads.h"

namespace quorix {

// Made once by the program on its main thread, after the application object. Two timers step the
// queue: an idle timer (0 ms) runs while steps find work, so the queue runs flat out whenever
// nothing else is pending; a pulse timer (10 ms) steps it while other events keep the loop busy and
// re-arms the idle timer once a step finds work again (after the queue was locked, for example).
// Both wait while no micro-thread is scheduled: the queue's scheduled event starts them, so an
// empty queue costs no wake-ups.
class CMicroThreadsPump final : public Implements<TSafeUncountedObject, IMicroThreadQueueEvents> {
 public:
  CMicroThreadsPump();
  ~CMicroThreadsPump() override;
  CMicroThreadsPump(const CMicroThreadsPump&) = delete;
  CMicroThreadsPump& operator=(const CMicroThreadsPump&) = delete;

  void scheduled(IMicroThreadQueue* queue, IMicroThread* thread) override;
  void unscheduled(IMicroThreadQueue* queue, IMicroThread* thread) override;

 private:
  void onIdle();
  void onPulse();
  // One step of the queue; false when it ran no micro-thread or could not run here.
  bool step();
  bool holdsMicroThreads() const;
  void startTimers();
  void stopTimers();

  IPtr<IMicroThreadQueue> _queue;
  QTimer _idle;
  QTimer _pulse;
};

}  // namespace quorix
