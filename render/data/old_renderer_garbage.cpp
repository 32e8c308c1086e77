/*
 * Buffers enter the shared list on construction and leave it on destruction, while a background
 * loop walks that list under the same lock and only raises a flag in each.
 */
#include "render/data/old_renderer_garbage.h"

#include <algorithm>

namespace quorix {

TGarbaged::TGarbaged() {
  GarbageThread().add(this);
}

TGarbaged::~TGarbaged() {
  GarbageThread().remove(this);
}

// The thread is the last member, so the lock, list and flags exist before execute() uses them.
TGarbageThread::TGarbageThread(std::chrono::milliseconds period)
    : _period(period), _thread([this] { execute(); }) {}

TGarbageThread::~TGarbageThread() {
  terminate();
  if (_thread.joinable()) _thread.join();
}

void TGarbageThread::add(TGarbaged* object) {
  const std::lock_guard lock(_lock);
  _items.push_back(object);
}

void TGarbageThread::remove(TGarbaged* object) {
  const std::lock_guard lock(_lock);
  // Order carries no meaning, so the last pointer fills the gap: removing B from A, B, C, D leaves
  // A, D, C.
  if (const auto found = std::find(_items.begin(), _items.end(), object); found != _items.end()) {
    *found = _items.back();
    _items.pop_back();
  }
}

void TGarbageThread::terminate() {
  {
    const std::lock_guard lock(_lock);
    _terminated = true;
  }
  _event.notify_all();
}

void TGarbageThread::setPeriod(std::chrono::milliseconds period) {
  {
    const std::lock_guard lock(_lock);
    _period = period;
    _restart = true;
  }
  _event.notify_all();
}

void TGarbageThread::execute() {
  std::unique_lock lock(_lock);
  while (!_terminated) {
    // True means terminate() or setPeriod() woke the wait, so this round sends no requests; false
    // means a full period passed.
    if (_event.wait_for(lock, _period, [this] { return _terminated || _restart; })) {
      _restart = false;
      continue;
    }
    for (TGarbaged* item : _items) item->requestClear();
  }
}

TGarbageThread& GarbageThread() {
  static TGarbageThread thread;
  return thread;
}

}  // namespace quorix
