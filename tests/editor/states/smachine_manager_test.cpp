/*
 * Checks a state manager by logging every call it makes. Recording states write "name.event" into
 * the log of the manager that calls them, while attach and detach go to the controller's log,
 * which survives the manager. A test builds a manager on an initial state, usually clears the log,
 * triggers a switch or an event and compares the complete list, so missing, extra and misplaced
 * calls all fail. Refusals, replacements, delays and nested switches are set through the public
 * fields of the states before the step that needs them.
 */
#include "editor/states/smachine_manager.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

struct TFakeController {
  std::vector<std::string> log;
};

using TManagerBase = smachine::CStateManager<TFakeController>;
using TState = TManagerBase::CState;
using TStateClass = TManagerBase::CStateClass;

class TManager final : public TManagerBase {
 public:
  // create runs in this body and not in a base constructor because it calls virtual methods:
  // attach must reach the override here, and entering the state writes to log, which has to be
  // constructed already.
  TManager(TFakeController* controller, TStateClass initial) { create(controller, initial); }
  // destroy is called while the object is still a TManager; from the base destructor the detach
  // override would no longer be reached.
  ~TManager() override { destroy(); }

  using TManagerBase::setController;

  void setCursor(TCursor cursor) override { cursors.push_back(cursor); }
  // Dereferences the controller, so the manager may call this only with a non-null one.
  void attach(TFakeController* controller) override { controller->log.push_back("attach"); }
  void detach(TFakeController* controller) override { controller->log.push_back("detach"); }

  std::vector<std::string> log;
  std::vector<TCursor> cursors;
};

// A state that records what it is asked, with what a test gives it to do.
class TRecordingState final : public TState {
 public:
  explicit TRecordingState(std::string name) : _name(std::move(name)) {}

  bool refuse = false;
  // Written over the state proposed to accept, which tells the manager to enter this one instead.
  TStateClass replacement = nullptr;
  std::function<void(TManagerBase&)> onEnter;
  std::function<void(TManagerBase&)> onLeave;
  // Restarted on every enter.
  std::int32_t delay = -1;

  bool accept(TManagerBase& m, TStateClass& stateClass) const override {
    record(m, "accept");
    if (replacement) stateClass = replacement;
    return !refuse;
  }
  void enter(TManagerBase& m) const override {
    record(m, "enter");
    // Zero starts the timer too; only a negative delay means none. The start precedes onEnter, so
    // a hook that throws leaves the timer running.
    if (delay >= 0) m.timer().start(delay);
    if (onEnter) onEnter(m);
  }
  void leave(TManagerBase& m) const override {
    record(m, "leave");
    if (onLeave) onLeave(m);
  }
  void timerElapsed(TManagerBase& m) const override { record(m, "timer"); }
  // The button and the shift set are logged as numbers: the right button with Shift gives "down 1
  // 1".
  void mouseDown(TManagerBase& m, TMouseButton button, TShiftState shift) const override {
    record(m, "down " + std::to_string(button) + " " + std::to_string(shift.bits()) + " at " + position(m));
  }
  void mouseMove(TManagerBase& m, TShiftState) const override { record(m, "move at " + position(m)); }
  void mouseUp(TManagerBase& m, TMouseButton, TShiftState) const override {
    record(m, "up at " + position(m));
  }
  void keyDown(TManagerBase& m, std::int32_t& key, TShiftState) const override {
    record(m, "key down " + std::to_string(key));
    // Zero tells the caller that the key was used. keyUp below leaves its key alone, so a test can
    // tell the two apart.
    key = 0;
  }
  void keyUp(TManagerBase& m, std::int32_t& key, TShiftState) const override {
    record(m, "key up " + std::to_string(key));
  }
  void cancelMode(TManagerBase& m) const override { record(m, "cancel"); }

 private:
  void record(TManagerBase& m, const std::string& what) const {
    // The downcast holds because every manager in these tests is a TManager.
    static_cast<TManager&>(m).log.push_back(_name + "." + what);
  }
  // Reads the tracker because the events carry no coordinates to the state. A correct position
  // therefore proves that the manager moved the tracker before passing the event on.
  static std::string position(TManagerBase& m) {
    const TPoint p = m.interpolator().current();
    return std::to_string(p.X) + "," + std::to_string(p.Y);
  }

  std::string _name;
};

using TLog = std::vector<std::string>;

// The managers are locals of the test bodies, so the controller and the states, to which they hold
// plain pointers, outlive them.
struct StateManager : ::testing::Test {
  TFakeController controller;
  TRecordingState a{"a"}, b{"b"}, c{"c"};
};

TEST_F(StateManager, CreationAttachesAndEntersTheInitialStateAndDestructionOnlyDetaches) {
  {
    TManager manager(&controller, &a);
    EXPECT_EQ(manager.log, (TLog{"a.accept", "a.enter"}));
    EXPECT_EQ(manager.state(), &a);
    EXPECT_EQ(manager.controller(), &controller);
    // Setting the same controller again must do nothing; otherwise the list below would hold a
    // second detach and attach.
    manager.setController(&controller);
  }
  EXPECT_EQ(controller.log, (TLog{"attach", "detach"}));
}

TEST_F(StateManager, SwitchingAsksTheNewStateThenLeavesAndEnters) {
  TManager manager(&controller, &a);
  manager.log.clear();
  manager.setState(&b);
  EXPECT_EQ(manager.log, (TLog{"b.accept", "a.leave", "b.enter"}));

  // The same state runs every step again.
  manager.log.clear();
  manager.setState(&b);
  EXPECT_EQ(manager.log, (TLog{"b.accept", "b.leave", "b.enter"}));

  // A replaced state enters without being asked itself.
  manager.log.clear();
  a.replacement = &c;
  // b is current and a names c in its place: a is asked, b leaves and c enters. No "c.accept"
  // appears, so c could not refuse.
  manager.setState(&a);
  EXPECT_EQ(manager.log, (TLog{"a.accept", "b.leave", "c.enter"}));
  EXPECT_EQ(manager.state(), &c);

  // No state: the current one leaves and nothing is asked.
  manager.log.clear();
  manager.setState(nullptr);
  EXPECT_EQ(manager.log, (TLog{"c.leave"}));
  EXPECT_EQ(manager.state(), nullptr);
}

TEST_F(StateManager, ARefusingStateChangesNothingAndThePendingDelayRunsOn) {
  a.delay = 30;
  b.refuse = true;
  // Entering a during construction starts its 30 ms delay, which is the one that must survive the
  // refusal.
  TManager manager(&controller, &a);
  manager.log.clear();
  manager.setState(&b);
  EXPECT_EQ(manager.log, (TLog{"b.accept"}));
  EXPECT_EQ(manager.state(), &a);
  QTest::qWait(150);
  // The wait covers five delays but one entry is expected, so the timer fires once per start.
  EXPECT_EQ(manager.log, (TLog{"b.accept", "a.timer"}));
}

TEST_F(StateManager, ASwitchStopsThePendingDelayAlsoWhenTheStateStays) {
  a.delay = 30;
  TManager switched(&controller, &a);
  // b starts no delay of its own.
  switched.setState(&b);
  // Built while a still has its delay, so both managers begin with a timer pending. The delay may
  // be changed only after this line.
  TManager reentered(&controller, &a);
  // On its second enter a starts none.
  a.delay = -1;
  reentered.setState(&a);
  switched.log.clear();
  reentered.log.clear();
  QTest::qWait(150);
  EXPECT_EQ(switched.log, TLog{});
  EXPECT_EQ(reentered.log, TLog{});
}

TEST_F(StateManager, ASwitchAskedForInsideEnterOrLeaveIsIgnored) {
  a.onLeave = [&](TManagerBase& m) { m.setState(&c); };
  b.onEnter = [&](TManagerBase& m) { m.setState(&c); };
  TManager manager(&controller, &a);
  manager.log.clear();
  manager.setState(&b);
  // No "c.accept" is logged: the nested request is dropped before c is asked, and it is not kept
  // for later either.
  EXPECT_EQ(manager.log, (TLog{"b.accept", "a.leave", "b.enter"}));
  EXPECT_EQ(manager.state(), &b);
}

TEST_F(StateManager, AFailingEnterGoesUpAndLeavesTheManagerFreeToSwitch) {
  b.onEnter = [](TManagerBase&) { throw EInvalidOp(); };
  TManager manager(&controller, &a);
  EXPECT_THROW(manager.setState(&b), EInvalidOp);
  // The new state is already current when its enter runs, so the exception leaves b in place and
  // not a.
  EXPECT_EQ(manager.state(), &b);
  manager.log.clear();
  manager.setState(&c);
  // b is left in the normal way although its enter failed, and the guard against nested switches
  // no longer blocks.
  EXPECT_EQ(manager.log, (TLog{"c.accept", "b.leave", "c.enter"}));
}

TEST_F(StateManager, EventsReachTheCurrentStateAndTheMouseMovesTheTracker) {
  TManager manager(&controller, &a);
  manager.log.clear();
  std::int32_t key = 65;
  manager.mouseDown(nullptr, mbRight, {ssShift}, 10, 20);
  manager.mouseMove(nullptr, {}, 11, 22);
  manager.mouseUp(nullptr, mbRight, {}, 12, 24);
  manager.keyDown(nullptr, key, {});
  EXPECT_EQ(key, 0);
  // Given a value again because keyDown has zeroed it.
  key = 66;
  manager.keyUp(nullptr, key, {});
  EXPECT_EQ(key, 66);
  manager.timerElapsed();
  manager.cancelMode(nullptr);
  EXPECT_EQ(manager.log, (TLog{"a.down 1 1 at 10,20", "a.move at 11,22", "a.up at 12,24", "a.key down 65",
                               "a.key up 66", "a.timer", "a.cancel"}));

  // Without a state every event is dropped; the pointer is still followed.
  manager.setState(nullptr);
  manager.log.clear();
  manager.mouseDown(nullptr, mbLeft, {}, 1, 2);
  manager.mouseMove(nullptr, {}, 3, 4);
  manager.keyDown(nullptr, key, {});
  manager.timerElapsed();
  manager.cancelMode(nullptr);
  EXPECT_EQ(manager.log, TLog{});
  // The move to 3,4 came after the press at 1,2, so the tracker shows the latest position even
  // with no state to receive it.
  EXPECT_EQ(manager.interpolator().current(), (TPoint{3, 4}));
  EXPECT_EQ(key, 66);
}

TEST_F(StateManager, ANewControllerIsAttachedAfterTheOldOneWasDetached) {
  TFakeController other;
  TManager manager(&controller, &a);
  manager.setController(&other);
  // Null detaches the old controller and attaches nothing, leaving the manager without one.
  manager.setController(nullptr);
  EXPECT_EQ(controller.log, (TLog{"attach", "detach"}));
  EXPECT_EQ(other.log, (TLog{"attach", "detach"}));
  EXPECT_EQ(manager.controller(), nullptr);
}

}  // namespace
}  // namespace quorix
