/*
 * Turns SIGTERM and SIGINT into an ordinary call from the Qt event loop. OnSignal does no more
 * than an async-signal-safe write, and the notifier on the pipe's other end runs the callback
 * outside the signal's context.
 */
#include "app/main/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace quorix {

namespace {

int gPipe[2] = {-1, -1};

void OnSignal(int) {
  // The interrupted code may be about to read errno.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; dropping this one loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool CatchTerminationSignals(std::function<void()> onSignal) {
  // A later call reuses the pipe. Non-blocking ends keep the handler from waiting and let the read
  // loop stop when empty.
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
    char bytes[64];
    // Signals that pile up are drained together and give one call.
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
    onSignal();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace quorix
