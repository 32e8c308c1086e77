// Registered window messages and posting them to the main window. A message name gets one number
// for the program's whole run, taken from Qt's user event types; the shell fills the slot through
// which messages reach its main window, and without a main window nothing is posted.
#pragma once

#include <QEvent>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quorix::platform {

using TWindowMessage = std::uint32_t;

// The number of a message name: the first call for a name takes a new event type, later calls
// for the same name give that number back. Raises std::runtime_error when Qt has none left.
TWindowMessage RegisterWindowMessage(std::string_view name);

// A posted message as the main window receives it: the event's type is the message number.
class TWindowMessageEvent final : public QEvent {
 public:
  TWindowMessageEvent(TWindowMessage message, std::intptr_t wParam, std::intptr_t lParam)
      : QEvent(static_cast<QEvent::Type>(message)), _wParam(wParam), _lParam(lParam) {}
  std::intptr_t wParam() const { return _wParam; }
  std::intptr_t lParam() const { return _lParam; }

 private:
  std::intptr_t _wParam;
  std::intptr_t _lParam;
};

// How the shell hands a message to its main window (queued to the main thread by the shell).
using TMainFormPoster =
    std::function<void(TWindowMessage message, std::intptr_t wParam, std::intptr_t lParam)>;

// Set by the shell when its main window exists; an empty poster when the window goes.
void SetMainFormPoster(TMainFormPoster poster);

// Posts the message to the main window; false, and nothing posted, when the shell set no poster.
bool PostToMainForm(TWindowMessage message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

}  // namespace quorix::platform
