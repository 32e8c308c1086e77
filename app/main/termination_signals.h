// SIGTERM and SIGINT end the program as closing its main window does: the signal handler only
// writes a byte into a pipe, and the event loop reads it and calls the closing routine, so the
// settings are written and the project closed in the normal order.
#pragma once

#include <functional>

namespace quorix {

// Installs the handlers; onSignal runs on the main thread for each signal received. Needs the
// application object. False when the pipe or the handlers cannot be set up.
bool CatchTerminationSignals(std::function<void()> onSignal);

}  // namespace quorix
