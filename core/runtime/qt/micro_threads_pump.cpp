#include "core/runtime/qt/micro_threads_pump.h"

#include "core/base/events.h"
#include "core/runtime/fibers.h"

namespace quorix {

CMicroThreadsPump::CMicroThreadsPump() : _queue(GetMicroThreadQueue()) {
  _idle.setInterval(0);
  _pulse.setInterval(10);
  QObject::connect(&_idle, &QTimer::timeout, &_idle, [this] { onIdle(); });
  QObject::connect(&_pulse, &QTimer::timeout, &_pulse, [this] { onPulse(); });
  ConnectEvents(_queue.get(), this, "MicroThreadQueue -> CMicroThreadsPump");
  // Micro-threads made before the pump wait for it.
  if (holdsMicroThreads()) startTimers();
}

CMicroThreadsPump::~CMicroThreadsPump() {
  DisconnectEvents(_queue.get(), this);
  stopTimers();
}

void CMicroThreadsPump::scheduled(IMicroThreadQueue* /*queue*/, IMicroThread* /*thread*/) {
  startTimers();
}

void CMicroThreadsPump::unscheduled(IMicroThreadQueue* /*queue*/, IMicroThread* /*thread*/) {
  if (!holdsMicroThreads()) stopTimers();
}

void CMicroThreadsPump::onIdle() {
  if (!step()) _idle.stop();
}

void CMicroThreadsPump::onPulse() {
  if (step() && holdsMicroThreads() && !_idle.isActive()) _idle.start();
}

bool CMicroThreadsPump::step() {
  // An event loop that a micro-thread runs (a wait window's) must not switch away from its fiber:
  // the loop's frames would be left on a suspended stack while the main fiber's loop goes on.
  if (CurrentFiber() != MainFiber()) return false;
  const bool ran = _queue->step();
  // The last micro-thread may have ended in this step; its unscheduled event stopped the timers.
  if (!holdsMicroThreads()) stopTimers();
  return ran;
}

bool CMicroThreadsPump::holdsMicroThreads() const {
  // The main fiber's entry is always there.
  return _queue->getCount() > 1;
}

void CMicroThreadsPump::startTimers() {
  if (!_idle.isActive()) _idle.start();
  if (!_pulse.isActive()) _pulse.start();
}

void CMicroThreadsPump::stopTimers() {
  _idle.stop();
  _pulse.stop();
}

}  // namespace quorix
