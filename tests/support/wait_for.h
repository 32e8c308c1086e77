// Waiting in tests for what the event loop brings about (a window shown, a context made).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace quorix::testing {

// Runs the event loop until the condition holds, for at most five seconds.
inline bool WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace quorix::testing
