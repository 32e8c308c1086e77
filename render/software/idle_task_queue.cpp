/*
 * Steps the queued tasks in turn and ties the program's queue to the application's event loop. A
 * process files its next step through setTask, which changes the list under the lock and then
 * calls wake; each timeout of the timer goes through idle to runNext, until the list is empty and
 * the timer stops. The list, its turn counter and the failure counts are shared state behind one
 * mutex that no step runs under. Processes reach the same queue through IdleEventQueue, and stop
 * takes them out again.
 */
#include "render/software/idle_task_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>
#include <utility>

#include "core/base/exception_log.h"

namespace quorix {

// ---- CEventQueue --------------------------------------------------------------------------------

std::int32_t CEventQueue::indexOf(const TIdleProcess* process) const {
  for (std::size_t i = 0; i < fEventList.size(); ++i)
    if (fEventList[i].process == process) return static_cast<std::int32_t>(i);
  return -1;
}

void CEventQueue::runNext() {
  TIdleProcess* process = nullptr;
  TIdleTask task;
  {
    const std::lock_guard lock(_lock);
    const auto n = static_cast<std::int32_t>(fEventList.size());
    if (n == 0) return;
    // Removals leave fCurrentEvent alone, so the modulo also brings a stale position back into
    // range: 2 with three entries gives (2 + 1) % 3 = 0, and with one entry left any position
    // gives 0.
    fCurrentEvent = (fCurrentEvent + 1) % n;
    const TTaskEntry& entry = fEventList[static_cast<std::size_t>(fCurrentEvent)];
    process = entry.process;
    task = entry.task;  // a copy: the step may replace or remove its own entry
  }
  std::exception_ptr failure;
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
  // The process may be gone by now; it is only touched when its entry is still listed.
  if (noteStep(process, failure != nullptr)) {
    // Only the failure that reaches the limit is reported; the ones before it in the row pass
    // without a word.
    HandleApplicationException(failure);
    process->Terminate();
  }
}

// The process is looked up by address because the step may have moved or removed its entry.
// Raising twice, succeeding once and raising again counts 1, 2, 0, 1, so the process goes on.
bool CEventQueue::noteStep(const TIdleProcess* process, bool failed) {
  const std::lock_guard lock(_lock);
  const std::int32_t index = indexOf(process);
  if (index < 0) return false;
  TTaskEntry& entry = fEventList[static_cast<std::size_t>(index)];
  entry.failures = failed ? entry.failures + 1 : 0;
  return entry.failures >= MaxFailures;
}

void CEventQueue::setTask(TIdleProcess* process, TIdleTask task) {
  if (!process) return;
  {
    const std::lock_guard lock(_lock);
    const std::int32_t index = indexOf(process);
    if (!task) {
      if (index >= 0) fEventList.erase(fEventList.begin() + index);
    } else if (index >= 0) {
      // The failure count stays, so a step that queues its successor and then raises still counts
      // towards the limit.
      fEventList[static_cast<std::size_t>(index)].task = std::move(task);
    } else {
      fEventList.push_back({process, std::move(task), 0});
    }
  }
  // Called after the lock is released: the timer queue's wake asks getEventCount, which takes the
  // same non-recursive mutex and would deadlock.
  wake();
}

TIdleTask CEventQueue::getTask(const TIdleProcess* process) const {
  const std::optional<TTaskEntry> entry = findTask(process);
  return entry ? entry->task : TIdleTask();
}

// Returns a copy, which stays valid when another call changes the list after the lock is gone.
std::optional<TTaskEntry> CEventQueue::findTask(const TIdleProcess* process) const {
  const std::lock_guard lock(_lock);
  const std::int32_t index = indexOf(process);
  if (index < 0) return std::nullopt;
  return fEventList[static_cast<std::size_t>(index)];
}

std::int32_t CEventQueue::getEventCount() const {
  const std::lock_guard lock(_lock);
  return static_cast<std::int32_t>(fEventList.size());
}

// ---- CIdleEventQueue ----------------------------------------------------------------------------

// The 0 ms timer, a child of the application so that it goes with it; a later application gets a
// new one.
struct CIdleEventQueue::TTimer {
  QPointer<QTimer> timer;
};

CIdleEventQueue::CIdleEventQueue() : fEvents(std::make_unique<TTimer>()) {}

CIdleEventQueue::~CIdleEventQueue() {
  // The pointer is null when the application has already deleted its child; otherwise the timer
  // must go here, since its handler holds this queue.
  if (fEvents->timer) delete fEvents->timer.data();
}

void CIdleEventQueue::idle(bool& done) {
  runNext();
  done = done && getEventCount() == 0;
}

void CIdleEventQueue::wake() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  if (QThread::currentThread() != application->thread()) {
    // A QTimer may only be started from its own thread, so the call is posted to the application's
    // thread and does its work there.
    QMetaObject::invokeMethod(
        application, [this] { wake(); }, Qt::QueuedConnection);
    return;
  }
  if (!fEvents->timer) {
    QTimer* timer = new QTimer(application);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
      bool done = true;
      idle(done);
      if (done) timer->stop();
    });
    fEvents->timer = timer;
  }
  // An active timer is left running, as starting it again would only restart its interval.
  if (getEventCount() > 0 && !fEvents->timer->isActive()) fEvents->timer->start();
}

CIdleEventQueue& IdleEventQueue() {
  static CIdleEventQueue queue;
  return queue;
}

void RunNextIdleTask() {
  IdleEventQueue().runNext();
}

// ---- TIdleProcess -------------------------------------------------------------------------------

TIdleProcess::~TIdleProcess() {
  // The descendant's part is already destroyed here, so only this class's stop can run.
  TIdleProcess::stop();
}

void TIdleProcess::setTask(TIdleTask task) {
  if (fIdle) {
    IdleEventQueue().setTask(this, std::move(task));
    return;
  }
  // Without idle mode an empty task does nothing, not even to a step queued earlier; stop is the
  // way to remove that one.
  if (!task) return;
  try {
    task();
  } catch (...) {
    // A step run at once fails as a queued one does: silently; the caller sees the process's state.
  }
}

TIdleTask TIdleProcess::getTask() const {
  return IdleEventQueue().getTask(this);
}

bool TIdleProcess::GetWorking() const {
  return IdleEventQueue().findTask(this).has_value();
}

void TIdleProcess::doUpdate() {
  if (fOnUpdate) fOnUpdate(*this);
}

void TIdleProcess::stop() {
  // Goes to the queue directly, not through the process's own setTask, so that a queued step is
  // removed even after idle mode was switched off.
  IdleEventQueue().setTask(this, nullptr);
}

bool TIdleProcess::Terminate() {
  if (!GetWorking()) return false;
  // Stopping comes first, so the handler finds the process without a task and may give it a new
  // one.
  stop();
  if (fOnTerminate) fOnTerminate(*this);
  return true;
}

void TIdleProcess::finish() {
  stop();
  if (fOnFinished) fOnFinished(*this);
}

}  // namespace quorix
