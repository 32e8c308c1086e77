// Waiting in tests for what the event loop brings about (a window shown, a context made).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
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

// Makes the window the active one, asking again every quarter second: the test processes share one
// display, and a window another one shows can take the activation first.
inline bool ActivateWindow(QWidget* window) {
  QElapsedTimer asked;
  return WaitFor([&] {
    if (window->isActiveWindow()) return true;
    if (!asked.isValid() || asked.elapsed() > 250) {
      window->activateWindow();
      asked.start();
    }
    return false;
  });
}

}  // namespace quorix::testing
