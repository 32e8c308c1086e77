/*
 * Hands out one process-wide number per message name and forwards posted messages to a single
 * installed callback. One mutex guards both the name table and the callback.
 */
#include "platform/qt/window_messages.h"

#include <QEvent>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorix::platform {

namespace {

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

std::map<std::string, TWindowMessage, std::less<>>& Registered() {
  static std::map<std::string, TWindowMessage, std::less<>> registered;
  return registered;
}

TMainFormPoster& Poster() {
  static TMainFormPoster poster;
  return poster;
}

}  // namespace

TWindowMessage RegisterWindowMessage(std::string_view name) {
  const std::lock_guard lock(Guard());
  auto& registered = Registered();
  // Search and insertion share one lock, so two threads registering the same name get the same
  // number.
  if (const auto found = registered.find(name); found != registered.end()) return found->second;
  const int type = QEvent::registerEventType();
  // Qt returns -1 when its event types run out; throwing here leaves the name unregistered.
  if (type < 0) throw std::runtime_error("No message number left for \"" + std::string(name) + "\"");
  const auto message = static_cast<TWindowMessage>(type);
  registered.emplace(std::string(name), message);
  return message;
}

void SetMainFormPoster(TMainFormPoster poster) {
  const std::lock_guard lock(Guard());
  Poster() = std::move(poster);
}

bool PostToMainForm(TWindowMessage message, std::intptr_t wParam, std::intptr_t lParam) {
  TMainFormPoster poster;
  {
    const std::lock_guard lock(Guard());
    // Since a copy is called, a poster replaced meanwhile may still receive this message, and what
    // it captures must allow for that.
    poster = Poster();
  }
  // Called outside the lock: the poster may register or post itself.
  if (!poster) return false;
  poster(message, wParam, lParam);
  return true;
}

}  // namespace quorix::platform
