// The one-shot delay of the editor's state machine. The callback runs on the thread that made the
// timer (the main thread) from its event loop, so it never races with the states: a start or a stop
// takes effect at once, and a delay that was replaced or stopped can never fire late.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

namespace quorix {

class CTimer {
 public:
  using TCallback = std::function<void()>;

  explicit CTimer(TCallback callback);
  // A pending delay dies with the timer: its callback never runs.
  ~CTimer() = default;
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // The callback runs once, interval milliseconds from now; a pending delay is replaced. A negative
  // interval only cancels the pending one.
  void start(std::int32_t interval);
  // Cancels a pending delay.
  void stop();

 private:
  TCallback _callback;
  QTimer _timer;
};

}  // namespace quorix
