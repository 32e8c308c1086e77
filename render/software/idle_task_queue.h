// The software renderer's long work (setting up and scanning triangles, generating shadows) runs as
// idle-time tasks: small steps taken whenever the event loop has nothing else to do, one step per
// turn, so that the user interface stays responsive and a newer request cancels older work simply by
// removing its task. Each process holds at most one task, its next step; the queue gives the
// processes their turns in list order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorix {

class TIdleProcess;

// One step of a process; an empty function stands for "no task".
using TIdleTask = std::function<void()>;

struct TTaskEntry {
  TIdleProcess* process = nullptr;  // the key: one entry per process
  TIdleTask task;
  std::int32_t failures = 0;  // steps that raised, in a row
};

// A locked list of task entries: the lock is taken for every access and released while a task runs,
// so a task may set, replace or remove tasks (its own included).
class CEventQueue {
 public:
  // A process whose steps raise this many times in a row is terminated and the failure logged:
  // it would otherwise be run again at every turn, for ever.
  static constexpr std::int32_t MaxFailures = 3;

  CEventQueue() = default;
  virtual ~CEventQueue() = default;
  CEventQueue(const CEventQueue&) = delete;
  CEventQueue& operator=(const CEventQueue&) = delete;

  // Runs the task after the one run last. What the task raises is caught here.
  void runNext();
  // Adds or replaces the process's task (a replaced one keeps its turn), or with an empty task
  // removes it; then wakes the queue. Nothing happens for a nil process.
  void setTask(TIdleProcess* process, TIdleTask task);
  // The process's task; empty when it has none.
  TIdleTask getTask(const TIdleProcess* process) const;
  std::optional<TTaskEntry> findTask(const TIdleProcess* process) const;
  std::int32_t getEventCount() const;

  // Tells whatever drives the queue that there is work; the plain queue is driven by hand.
  virtual void wake() {}

 private:
  // The entry's position, or -1; the lock is held.
  std::int32_t indexOf(const TIdleProcess* process) const;
  // Counts a step of the process that raised (or resets the count after one that did not); answers
  // whether the process has now failed too often.
  bool noteStep(const TIdleProcess* process, bool failed);

  mutable std::mutex _lock;
  std::vector<TTaskEntry> fEventList;
  std::int32_t fCurrentEvent = 0;
};

// The queue driven by the application's event loop: a 0 ms timer runs one task per turn of the loop
// while tasks exist. The timer is made on the application's thread once an application exists;
// until then the queue is driven by RunNextIdleTask alone.
class CIdleEventQueue final : public CEventQueue {
 public:
  CIdleEventQueue();
  ~CIdleEventQueue() override;

  // One turn of the loop's idle work: runs a task; done stays true only when no task is left.
  void idle(bool& done);
  void wake() override;

 private:
  struct TTimer;
  std::unique_ptr<TTimer> fEvents;
};

// The queue of the program.
CIdleEventQueue& IdleEventQueue();
// One step of the program's queue, for code that waits for its own work to finish.
void RunNextIdleTask();

// The base of every process that runs through the program's queue. A process is idle (no task),
// working (one task) or gone; destroying it removes its task. A descendant that overrides stop
// calls it from its own destructor too.
class TIdleProcess {
 public:
  using TNotifyEvent = std::function<void(TIdleProcess& sender)>;

  TIdleProcess() = default;
  virtual ~TIdleProcess();
  TIdleProcess(const TIdleProcess&) = delete;
  TIdleProcess& operator=(const TIdleProcess&) = delete;

  // With Idle, queues the task as the process's next step; without it, runs the task at once (its
  // exceptions caught), so that a chain of steps, each setting the next, runs inside this call.
  void setTask(TIdleTask task);
  TIdleTask getTask() const;
  virtual bool GetWorking() const;
  // Fires OnUpdate.
  virtual void doUpdate();
  // Removes the task.
  virtual void stop();
  // When working: stops, then fires OnTerminate. Answers whether it was working.
  bool Terminate();
  // The normal end: stops, then fires OnFinished.
  void finish();

  const TNotifyEvent& getOnFinished() const { return fOnFinished; }
  void setOnFinished(TNotifyEvent event) { fOnFinished = std::move(event); }
  const TNotifyEvent& getOnTerminate() const { return fOnTerminate; }
  void setOnTerminate(TNotifyEvent event) { fOnTerminate = std::move(event); }
  const TNotifyEvent& getOnUpdate() const { return fOnUpdate; }
  void setOnUpdate(TNotifyEvent event) { fOnUpdate = std::move(event); }
  bool getIdle() const { return fIdle; }
  void setIdle(bool idle) { fIdle = idle; }

  // Free for the process's own stepping.
  std::int32_t Iterator = 0;

 private:
  TNotifyEvent fOnFinished;
  TNotifyEvent fOnTerminate;
  TNotifyEvent fOnUpdate;
  bool fIdle = true;
};

}  // namespace quorix
