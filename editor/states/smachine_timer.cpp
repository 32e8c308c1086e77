#include "editor/states/smachine_timer.h"

#include <utility>

namespace quorix {

CTimer::CTimer(TCallback callback) : _callback(std::move(callback)) {
  _timer.setSingleShot(true);
  // The states time holds and hovers in milliseconds; a coarse timer may fire a twentieth early.
  _timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&_timer, &QTimer::timeout, [this] {
    if (_callback) _callback();
  });
}

void CTimer::start(std::int32_t interval) {
  if (interval < 0) {
    stop();
    return;
  }
  _timer.start(interval);
}

void CTimer::stop() {
  _timer.stop();
}

}  // namespace quorix
