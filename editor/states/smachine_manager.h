// The core of the editor's state machine. It receives the drawing surface's mouse, key and
// cancel-mode events, keeps the last pointer position, owns a one-shot timer for the states, and
// switches between states with an acceptance check and leave and enter steps.
//
// A state is a static descriptor: a CState whose operations all receive the manager, so that the
// manager points to the current one and whatever a state remembers lives in the manager's
// subclass. The subclass connects the handlers to its controller (attach, detach) and shows the
// cursors; it calls create at the end of its constructor and destroy at the start of its
// destructor, so that those steps reach its own operations.
#pragma once

#include <QObject>
#include <cstdint>

#include "core/base/update.h"
#include "editor/states/shift_state.h"
#include "editor/states/smachine_interpolator.h"
#include "editor/states/smachine_timer.h"
#include "platform/qt/desktop.h"

// The generic core has a namespace of its own: the editor's manager derives from it under the same name.
namespace quorix::smachine {

template <class TController>
class CStateManager {
 public:
  class CState;
  using CStateClass = const CState*;

  // The base of all states; each operation does nothing unless a state gives it something to do.
  class CState {
   public:
    // Asked before the manager switches to this state; may name another state to enter instead.
    virtual bool accept(CStateManager& /*manager*/, CStateClass& /*stateClass*/) const { return true; }
    virtual void enter(CStateManager& /*manager*/) const {}
    virtual void leave(CStateManager& /*manager*/) const {}
    virtual void timerElapsed(CStateManager& /*manager*/) const {}
    // The mouse operations read the pointer position from the manager's interpolator.
    virtual void mouseDown(CStateManager& /*manager*/, TMouseButton /*button*/, TShiftState /*shift*/) const {
    }
    virtual void mouseMove(CStateManager& /*manager*/, TShiftState /*shift*/) const {}
    virtual void mouseUp(CStateManager& /*manager*/, TMouseButton /*button*/, TShiftState /*shift*/) const {}
    // May change the key, or clear it to 0 when the state took it.
    virtual void keyDown(CStateManager& /*manager*/, std::int32_t& /*key*/, TShiftState /*shift*/) const {}
    virtual void keyUp(CStateManager& /*manager*/, std::int32_t& /*key*/, TShiftState /*shift*/) const {}
    virtual void cancelMode(CStateManager& /*manager*/) const {}
    virtual TCursor getDefaultCursor(CStateManager& /*manager*/) const { return crDefault; }

   protected:
    CState() = default;
    ~CState() = default;
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;
  };

  virtual ~CStateManager() = default;
  CStateManager(const CStateManager&) = delete;
  CStateManager& operator=(const CStateManager&) = delete;

  TController* controller() const { return _controller; }
  CTimer& timer() { return _timer; }
  CInterpolator& interpolator() { return _interpolator; }
  CStateClass state() const { return _state; }

  virtual void mouseDown(QObject* /*sender*/, TMouseButton button, TShiftState shift, std::int32_t x,
                         std::int32_t y) {
    _interpolator.move(x, y);
    if (_state) _state->mouseDown(*this, button, shift);
  }
  virtual void mouseMove(QObject* /*sender*/, TShiftState shift, std::int32_t x, std::int32_t y) {
    _interpolator.move(x, y);
    if (_state) _state->mouseMove(*this, shift);
  }
  virtual void mouseUp(QObject* /*sender*/, TMouseButton button, TShiftState shift, std::int32_t x,
                       std::int32_t y) {
    _interpolator.move(x, y);
    if (_state) _state->mouseUp(*this, button, shift);
  }
  virtual void keyDown(QObject* /*sender*/, std::int32_t& key, TShiftState shift) {
    if (_state) _state->keyDown(*this, key, shift);
  }
  virtual void keyUp(QObject* /*sender*/, std::int32_t& key, TShiftState shift) {
    if (_state) _state->keyUp(*this, key, shift);
  }
  // The timer's callback.
  virtual void timerElapsed() {
    if (_state) _state->timerElapsed(*this);
  }
  virtual void cancelMode(QObject* /*sender*/) {
    if (_state) _state->cancelMode(*this);
  }

  virtual void setController(TController* controller) {
    if (controller == _controller) return;
    if (_controller) detach(_controller);
    _controller = controller;
    if (_controller) attach(_controller);
  }

  // Ignored while a switch runs (a state asking for another from its enter or leave). A state that
  // refuses in accept changes nothing, its pending delay included; otherwise the delay is stopped,
  // the current state leaves and the (possibly replaced) state enters. No state drops every event.
  virtual void setState(CStateClass stateClass) {
    const TBinaryLock::TGuard guard(_lock);
    if (!guard) return;
    if (stateClass && !stateClass->accept(*this, stateClass)) return;
    _timer.stop();
    if (_state) _state->leave(*this);
    _state = stateClass;
    if (_state) _state->enter(*this);
  }

  virtual void setCursor(TCursor cursor) = 0;
  // Connects the manager's handlers to the controller's events, and takes them off again.
  virtual void attach(TController* controller) = 0;
  virtual void detach(TController* controller) = 0;

  // Whether the key is down at the moment of the call, not when its message was queued.
  static bool isKeyDown(std::int32_t virtualKey) { return platform::IsKeyDown(virtualKey); }

 protected:
  CStateManager() : _timer([this] { timerElapsed(); }) {}

  void create(TController* controller, CStateClass initialState) {
    setController(controller);
    setState(initialState);
  }
  void destroy() { setController(nullptr); }

 private:
  TController* _controller = nullptr;
  CInterpolator _interpolator;
  CTimer _timer;
  CStateClass _state = nullptr;
  TBinaryLock _lock;
};

}  // namespace quorix::smachine
