/*
 * Calls the hook helpers on fake plug-ins and checks who was asked, in which order, and what came
 * of a failure. The fixture installs a plug-in host, and `add` puts recording plug-ins into it,
 * which write to one shared list. A test hands a helper a lambda that calls the hook and then
 * compares the list, the result, the log or the values passed by reference. Two tests stand apart
 * from the fixture: one needs that no host exists, the other fills and empties the global
 * automation slot.
 */
#include "editor/hooks/partsed_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "editor/hooks/automation_slot.h"
#include "support/fake_structure.h"
#include "support/log_capture.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

// The answers matter to the hooks that return bool. `failureStatus` changes only `editProject`; a
// bool hook answers false for it. `raises` throws from each hook except `getName`.
enum TBehaviour { answerFalse, answerTrue, raises, failureStatus };

using TCalls = std::vector<std::string>;

// A plug-in of every hook the helpers are shown with, recording each call as "<name>.<hook>".
class TRecordingPlugin final
    : public Implements<TSafeInterfacedObject, IPropertiesHook, IMoveHook, IProjectPropertiesPlugin,
                        ISizeHook, INHook_before_selection_resize, INHook_after_selection_resize> {
 public:
  // The list is held by reference, so several plug-ins write to one list and their order among
  // each other can be compared.
  TRecordingPlugin(std::string name, TBehaviour behaviour, TCalls& calls)
      : _name(std::move(name)), _behaviour(behaviour), _calls(calls) {}

  // What the size hook does with the changes it is given.
  std::function<void(double&, double&, double&)> sizing;
  // These pointers hold no reference and keep just the latest call's arguments; the tests compare
  // them and never call through them.
  IInterface* seenEntity = nullptr;
  IInterface* seenSelection = nullptr;
  INSelection* seenStructureSelection = nullptr;
  // Filled in the order dx, dy, dz, mx, my, mz, so `seen[3]` is mx.
  double seen[6] = {};

  bool showProperties(IInterface* selection) override {
    seenSelection = selection;
    return answer("properties");
  }
  bool move(IInterface*) override { return answer("move"); }
  HRESULT getName(std::string& name) override {
    name = _name;
    return S_OK;
  }
  // The call is recorded before it fails, so a failing plug-in still shows up in the list. The
  // status has its top bit set, which makes it negative as an HRESULT and therefore a failure;
  // both answers give S_OK.
  HRESULT editProject(IInterface*) override {
    record("edit");
    if (_behaviour == raises) throw Exception("the plug-in broke");
    return _behaviour == failureStatus ? static_cast<HRESULT>(0x80004005u) : S_OK;
  }
  void resize(IInterface* entity, IInterface* selection, double& dx, double& dy, double& dz, double mx,
              double my, double mz) override {
    seenEntity = entity;
    seenSelection = selection;
    // Copied before `sizing` runs, so `seen` shows what the plug-in received and not what it left
    // behind.
    const double values[6] = {dx, dy, dz, mx, my, mz};
    std::copy(std::begin(values), std::end(values), seen);
    record("resize");
    // Runs before the throw, so a plug-in can change a value and then fail; the test of failing
    // size hooks needs this order.
    if (sizing) sizing(dx, dy, dz);
    if (_behaviour == raises) throw Exception("the plug-in broke");
  }
  // One override serves both the before and the after hook, so their records look alike and only
  // their place around "step" tells them apart.
  void execute(INSelection* selection) override {
    seenStructureSelection = selection;
    record("resize hook");
    if (_behaviour == raises) throw Exception("the plug-in broke");
  }

 private:
  void record(const char* hook) { _calls.push_back(_name + "." + hook); }
  bool answer(const char* hook) {
    record(hook);
    if (_behaviour == raises) throw Exception("the plug-in broke");
    // Anything but `answerTrue` that gets this far, `failureStatus` included, is a false.
    return _behaviour == answerTrue;
  }

  std::string _name;
  TBehaviour _behaviour;
  TCalls& _calls;
};

// A plug-in that takes part in none of the hooks.
class TOtherPlugin final : public TSafeInterfacedObject {};

struct HookHelpers : ::testing::Test {
  test::THostInstalled installed;
  TCalls calls;

  // The returned pointer holds no reference; tests use it only while the plug-in is still in the
  // host.
  TRecordingPlugin* add(const std::string& name, TBehaviour behaviour) {
    TRecordingPlugin* plugin = make<TRecordingPlugin>(name, behaviour, calls);
    installed.host->add(plugin);
    return plugin;
  }
};

TEST_F(HookHelpers, EachVariantAsksThePluginsItShouldAndCombinesTheirAnswers) {
  // `all` stands for CallHooks, which gives no answer, so its row expects the initial false. In
  // the first `untilTrue` row "b" answers true and "c" is never asked, while `orOfAll` goes on to
  // "b" although "a" was already true.
  enum TVariant { all, orOfAll, untilTrue };
  struct {
    TVariant variant;
    std::vector<TBehaviour> plugins;
    TCalls asked;
    bool answer;
  } const cases[] = {
      {orOfAll, {answerTrue, answerFalse}, {"a.properties", "b.properties"}, true},
      {orOfAll, {raises, answerFalse}, {"a.properties", "b.properties"}, false},
      {orOfAll, {raises, answerTrue}, {"a.properties", "b.properties"}, true},
      {orOfAll, {}, {}, false},
      {untilTrue, {answerFalse, answerTrue, answerTrue}, {"a.move", "b.move"}, true},
      {untilTrue, {raises, answerFalse}, {"a.move", "b.move"}, false},
      {all, {raises, answerTrue, answerFalse}, {"a.properties", "b.properties", "c.properties"}, false},
  };
  for (const auto& c : cases) {
    // The fixture lives for the whole test, so plug-ins and calls of the previous row have to go
    // first.
    installed.host->removeAll();
    calls.clear();
    // Implements none of the hooks and comes first in the host; the helpers must pass over it
    // without a record or a change of the answer.
    installed.host->add(make<TOtherPlugin>());
    std::string name = "a";
    for (const TBehaviour behaviour : c.plugins) {
      add(name, behaviour);
      // Counts the names up by letter: "a", "b", "c".
      ++name[0];
    }
    bool answer = false;
    switch (c.variant) {
      case all:
        CallHooks<IPropertiesHook>([](IPropertiesHook* hook) { hook->showProperties(nullptr); });
        break;
      case orOfAll:
        answer =
            CallHooksOr<IPropertiesHook>([](IPropertiesHook* hook) { return hook->showProperties(nullptr); });
        break;
      case untilTrue:
        answer = CallHooksUntilTrue<IMoveHook>([](IMoveHook* hook) { return hook->move(nullptr); });
        break;
    }
    // The pointer difference is the row's index, which names the failing row.
    EXPECT_EQ(calls, c.asked) << "case " << &c - cases;
    EXPECT_EQ(answer, c.answer) << "case " << &c - cases;
  }
}

TEST_F(HookHelpers, AFailureGoesToTheExceptionLogAndTheNextPluginRuns) {
  // Has to exist before the hooks run in order to catch what they log.
  const testing::TLogCapture log;
  add("a", raises);
  add("b", answerFalse);
  CallHooks<IPropertiesHook>([](IPropertiesHook* hook) { hook->showProperties(nullptr); });
  EXPECT_EQ(calls, (TCalls{"a.properties", "b.properties"}));
  EXPECT_NE(log.text().find("the plug-in broke"), std::string::npos);
}

// The lambda throws before it reaches the hook, so "a" leaves no record. The failure is charged to
// that plug-in alone: "b" is still asked and its true becomes the result.
TEST_F(HookHelpers, AFailingArgumentCountsAsThatPluginsFailure) {
  add("a", answerTrue);
  add("b", answerTrue);
  int asked = 0;
  const bool answer = CallHooksOr<IPropertiesHook>([&](IPropertiesHook* hook) {
    if (++asked == 1) throw Exception("no selection object");
    return hook->showProperties(nullptr);
  });
  EXPECT_TRUE(answer);
  EXPECT_EQ(calls, (TCalls{"b.properties"}));
}

TEST_F(HookHelpers, AStopRequestGoesOn) {
  add("a", answerFalse);
  add("b", answerFalse);
  // Unlike an ordinary exception, EStopFiber must pass through the guard to the caller; swallowing
  // it would keep a fiber running that was told to stop.
  EXPECT_THROW(CallHooks<IPropertiesHook>([](IPropertiesHook*) { throw EStopFiber(); }), EStopFiber);
}

// The result says whether a plug-in was there, not whether it succeeded: it is true for a normal
// return, a failure status and an exception alike. "b" is never tried in place of a failed "a".
TEST_F(HookHelpers, OnlyTheFirstPluginIsCalledAndAFailureStatusStillCountsAsOne) {
  for (const TBehaviour first : {answerFalse, failureStatus, raises}) {
    installed.host->removeAll();
    calls.clear();
    add("a", first);
    add("b", answerFalse);
    const bool existed = CallFirstPlugin<IProjectPropertiesPlugin>(
        [](IProjectPropertiesPlugin* plugin) { return plugin->editProject(nullptr); });
    EXPECT_TRUE(existed);
    EXPECT_EQ(calls, (TCalls{"a.edit"}));
  }
}

// The lambda returns the HRESULT instead of dropping it, and the helper turns a failure into a
// logged error. "b" still runs, and the log holds the status in hexadecimal digits.
TEST_F(HookHelpers, AFailureStatusRaisesInsideTheGuard) {
  const testing::TLogCapture log;
  add("a", failureStatus);
  add("b", answerFalse);
  CallHooks<IProjectPropertiesPlugin>(
      [](IProjectPropertiesPlugin* plugin) { return plugin->editProject(nullptr); });
  EXPECT_EQ(calls, (TCalls{"a.edit", "b.edit"}));
  EXPECT_NE(log.text().find("80004005"), std::string::npos);
}

TEST(HookHelpersWithoutHost, NothingIsCalledAndNoArgumentIsComputed) {
  // With a host left installed the checks below would prove nothing, so the test stops here.
  ASSERT_FALSE(GetPluginHost());
  int computed = 0;
  // Takes any pointer type, so one counter serves lambdas for different hook interfaces.
  const auto compute = [&](auto*) {
    ++computed;
    return true;
  };
  CallHooks<IPropertiesHook>([&](IPropertiesHook* hook) { compute(hook); });
  EXPECT_FALSE(CallHooksOr<IPropertiesHook>(compute));
  EXPECT_FALSE(CallHooksUntilTrue<IMoveHook>(compute));
  EXPECT_FALSE(CallFirstPlugin<IProjectPropertiesPlugin>([&](IProjectPropertiesPlugin*) { return S_OK; }));
  double dx = 1, dy = 2, dz = 3;
  // Counts as well: the sources of the entity and the selection must not be asked when there is
  // nobody to hand the objects to.
  const TObjectSource source = [&] {
    ++computed;
    return IPtr<IInterface>();
  };
  CallSizeHooks(source, source, dx, dy, dz, 1, 1, 1);
  EXPECT_EQ(computed, 0);
  EXPECT_EQ(dx, 1);
}

// A model unit is 0.0001 m here: dx 1000 reaches the first plug-in as 0.1, is doubled to 0.2,
// which the second one sees, and returns as 2000. The values mx, my and mz are passed on
// unconverted.
TEST_F(HookHelpers, SizeHooksSeeMetresAndTheirChangesComeBackAsModelUnits) {
  TRecordingPlugin* doubling = add("a", answerFalse);
  doubling->sizing = [](double& dx, double&, double&) { dx *= 2; };
  TRecordingPlugin* watching = add("b", answerFalse);
  const IPtr<IInterface> selection = make<TOtherPlugin>();
  int selectionAsked = 0;
  double dx = 1000, dy = 3, dz = -250;
  CallSizeHooks(
      {},
      [&] {
        // Asked anew for each plug-in, hence two requests for two plug-ins.
        ++selectionAsked;
        return selection;
      },
      dx, dy, dz, 0.5, 1, 0);
  EXPECT_DOUBLE_EQ(doubling->seen[0], 0.1);
  EXPECT_DOUBLE_EQ(watching->seen[0], 0.2);
  EXPECT_DOUBLE_EQ(watching->seen[2], -0.025);
  EXPECT_EQ(watching->seen[3], 0.5);
  // An empty source is allowed and gives the hook a null entity.
  EXPECT_EQ(watching->seenEntity, nullptr);
  EXPECT_EQ(watching->seenSelection, selection.get());
  EXPECT_EQ(selectionAsked, 2);
  EXPECT_DOUBLE_EQ(dx, 2000);
  // Unchanged values come back exactly as they went.
  EXPECT_EQ(dy, 3);
  EXPECT_EQ(dz, -250);
}

// Each bad plug-in spoils another value: "a" sets dx and then throws, "b" makes dy infinite, "c"
// makes dz not a number. Their changes are dropped, so "d" still receives the starting values. It
// triples dy from 0.002 to 0.006 m, which comes back as 60.
TEST_F(HookHelpers, ASizeHookThatFailsOrLeavesANonFiniteValueChangesNothing) {
  TRecordingPlugin* broken = add("a", raises);
  broken->sizing = [](double& dx, double&, double&) { dx = 1; };
  TRecordingPlugin* infinite = add("b", answerFalse);
  infinite->sizing = [](double&, double& dy, double&) { dy = std::numeric_limits<double>::infinity(); };
  TRecordingPlugin* notANumber = add("c", answerFalse);
  notANumber->sizing = [](double&, double&, double& dz) { dz = std::nan(""); };
  TRecordingPlugin* tripling = add("d", answerFalse);
  tripling->sizing = [](double&, double& dy, double&) { dy *= 3; };
  double dx = 10, dy = 20, dz = 30;
  CallSizeHooks({}, {}, dx, dy, dz, 1, 1, 1);
  // Compared exactly, so even a rounding trace of a dropped change would show.
  EXPECT_EQ(tripling->seen[0], 10 * 0.0001);
  EXPECT_EQ(tripling->seen[1], 20 * 0.0001);
  EXPECT_EQ(dx, 10);
  EXPECT_DOUBLE_EQ(dy, 60);
  EXPECT_EQ(dz, 30);
}

TEST_F(HookHelpers, TheAfterResizeHooksRunAlsoWhenTheStepFails) {
  const IPtr<test::TFakeProject> project = make<test::TFakeProject>();
  TRecordingPlugin* plugin = add("a", answerFalse);
  add("b", raises);
  // "b" fails both before and after the step, yet neither failure stops the step or reaches the
  // caller.
  RunSelectionResizeStep(project.get(), [&] { calls.push_back("step"); });
  EXPECT_EQ(calls, (TCalls{"a.resize hook", "b.resize hook", "step", "a.resize hook", "b.resize hook"}));
  // The cast picks the same interface of the object that the hook received, so that the addresses
  // can be compared.
  EXPECT_EQ(plugin->seenStructureSelection, static_cast<INSelection*>(project->selection.get()));
  // Two plug-ins, each called before and after the step, make four requests for the selection.
  EXPECT_EQ(project->selectionRequests, 4);

  calls.clear();
  // The step's own exception does reach the caller, but only after the after hooks have run, so
  // whatever a plug-in began in its before hook can be ended.
  EXPECT_THROW(RunSelectionResizeStep(project.get(),
                                      [&] {
                                        calls.push_back("step");
                                        throw EInvalidOp();
                                      }),
               EInvalidOp);
  EXPECT_EQ(calls, (TCalls{"a.resize hook", "b.resize hook", "step", "a.resize hook", "b.resize hook"}));
}

TEST(AutomationSlot, EmptyGivesNilAndAFilledSlotIsAsked) {
  // Relies on the global slot being empty when the test starts.
  EXPECT_FALSE(ProjectObjectOf(nullptr));
  EXPECT_FALSE(CurrentSelectionObject());
  const IPtr<IInterface> object = make<TOtherPlugin>();
  int entityAsked = 0;
  SetAutomationObjects({.project = [&](TPartsEditor*) { return object; },
                        .entity =
                            [&](TEntity*) {
                              ++entityAsked;
                              return object;
                            },
                        .currentSelection = [&] { return object; }});
  // The project function is asked even for a null editor, in contrast to the entity function
  // below.
  EXPECT_EQ(ProjectObjectOf(nullptr), object);
  EXPECT_EQ(CurrentSelectionObject(), object);
  // No entity has no object; the slot is not asked for it.
  EXPECT_FALSE(EntityObjectOf(nullptr));
  EXPECT_EQ(entityAsked, 0);
  // Empties the global slot again; the functions in it refer to locals of this test and must not
  // outlive it.
  SetAutomationObjects({});
  EXPECT_FALSE(CurrentSelectionObject());
}

}  // namespace
}  // namespace quorix
