#include "core/runtime/micro_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"
#include "support/log_capture.h"

namespace quorix {

class EWorkProbe : public Exception {
 public:
  using Exception::Exception;
};

namespace {

using namespace std::chrono_literals;

std::vector<std::string> g_trace;

TTicksCounter::TClock::time_point g_now{};
TTicksCounter::TClock::time_point FakeNow() {
  return g_now;
}

class TWork : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  explicit TWork(std::function<void(IYield*)> work) : _work(std::move(work)) {}
  ~TWork() override { g_trace.push_back("work released"); }
  void execute(IYield* yield) override { _work(yield); }

 private:
  std::function<void(IYield*)> _work;
};

IPtr<IMicroThread> Start(std::function<void(IYield*)> work, std::uint32_t budget = 0, bool runNow = false) {
  const IPtr<IExecutable> executable = make<TWork>(std::move(work));
  return CreateMicroThread(executable.get(), "test", budget, runNow);
}

// Records what it runs, then leaves the rest to the clean-up when it is stopped.
struct TCleanup {
  std::string name;
  ~TCleanup() { g_trace.push_back(name + " cleanup"); }
};

// Yields for ever at every turn, recording each turn.
std::function<void(IYield*)> Turns(const std::string& name) {
  return [name](IYield* yield) {
    TCleanup cleanup{name};
    for (int turn = 1;; ++turn) {
      g_trace.push_back(name + std::to_string(turn));
      yield->yield(nullptr);
    }
  };
}

class TFrame : public Implements<TSafeInterfacedObject, IYieldFrame> {
 public:
  explicit TFrame(std::string name) : _name(std::move(name)) {}
  void beforeSwitch() override { g_trace.push_back(_name + " before"); }
  void afterSwitch() override { g_trace.push_back(_name + " after"); }

 private:
  std::string _name;
};

class TWaitUI : public Implements<TSafeInterfacedObject, IWaitUI> {
 public:
  bool cancelled = false;
  bool canContinue() override {
    g_trace.push_back("canContinue");
    return !cancelled;
  }
  void setInfo(const std::string&) override {}
  void showProgress(std::int32_t, std::int32_t) override {}
  void reset() override {}
  void beginWait() override { g_trace.push_back("beginWait"); }
  void endWait() override { g_trace.push_back("endWait"); }
};

class MicroThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace.clear();
    g_now = {};
    TTicksCounter::SetSource(&FakeNow);
    queue = GetMicroThreadQueue();
  }
  void TearDown() override {
    TTicksCounter::SetSource(nullptr);
    // Every test leaves the queue as it found it: the main fiber's entry alone, unlocked.
    EXPECT_EQ(queue->getCount(), 1);
    EXPECT_FALSE(queue->getItem(0));
    EXPECT_EQ(CurrentFiber(), MainFiber());
  }
  IPtr<IMicroThreadQueue> queue;
};

TEST_F(MicroThreads, EachStepFromTheMainFiberRunsOneFullCycle) {
  IPtr<IMicroThread> a = Start(Turns("A"));
  IPtr<IMicroThread> b = Start(Turns("B"));
  // Scheduled A then B: [B, A, main].
  ASSERT_EQ(queue->getCount(), 3);
  EXPECT_EQ(queue->getItem(0).get(), b.query<IMicroThreadEx>().get());
  EXPECT_EQ(queue->getItem(1).get(), a.query<IMicroThreadEx>().get());
  EXPECT_FALSE(queue->getItem(2));
  EXPECT_TRUE(g_trace.empty());
  EXPECT_TRUE(queue->step());
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace, (std::vector<std::string>{"B1", "A1", "B2", "A2"}));
  // A suspended micro-thread leaves the rotation; resumed it is the next to run.
  a->suspend();
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace.back(), "B3");
  a->resume();
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace.back(), "B4");
  EXPECT_EQ(g_trace[g_trace.size() - 2], "A3");
  a = nullptr;
  b = nullptr;
  // With only the main fiber's entry a step rotates it and runs nothing.
  EXPECT_FALSE(queue->step());
}

TEST_F(MicroThreads, BudgetDecidesWhetherAYieldSwitches) {
  struct Case {
    std::uint32_t budget;
    std::chrono::milliseconds elapsed;
    bool switches;
  };
  const Case cases[] = {{0, 0ms, true}, {10, 5ms, false}, {10, 10ms, false}, {10, 11ms, true}};
  for (const Case& c : cases) {
    std::optional<bool> result;
    IPtr<IMicroThread> thread = Start(
        [&](IYield* yield) {
          g_now += c.elapsed;
          result = yield->yield(nullptr);
        },
        c.budget);
    EXPECT_TRUE(queue->step());
    // A yield that switched has not returned yet; one that did not returned false.
    EXPECT_EQ(!result.has_value(), c.switches) << c.budget << " " << c.elapsed.count();
    EXPECT_NE(result, std::optional<bool>(true));
  }
}

TEST_F(MicroThreads, RunNowStartsTheWorkBeforeCreationReturns) {
  IPtr<IMicroThread> thread = Start(Turns("A"), 0, true);
  EXPECT_EQ(g_trace, std::vector<std::string>{"A1"});
  thread = nullptr;
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A1", "A cleanup", "work released"}));
}

class TListener : public Implements<TSafeInterfacedObject, IMicroThreadQueueEvents, IMicroThreadEvents> {
 public:
  void scheduled(IMicroThreadQueue*, IMicroThread*) override { g_trace.push_back("scheduled"); }
  void unscheduled(IMicroThreadQueue*, IMicroThread*) override { g_trace.push_back("unscheduled"); }
  void created(IMicroThread*) override { g_trace.push_back("created"); }
  void destroyed(IMicroThread*) override { g_trace.push_back("destroyed"); }
};

TEST_F(MicroThreads, AStopRequestUnwindsTheWorkThroughItsCleanup) {
  IPtr<IInterface> listener = static_cast<IMicroThreadEvents*>(make<TListener>());
  ConnectEvents(queue.get(), listener.get());
  AddEventListener(IMicroThreadEvents::iid, listener.get());
  IPtr<IMicroThread> thread = Start([](IYield* yield) {
    TCleanup cleanup{"A"};
    yield->yield(nullptr);
    g_trace.push_back("after the stop");
  });
  EXPECT_TRUE(queue->step());
  thread = nullptr;
  EXPECT_EQ(g_trace, (std::vector<std::string>{"created", "scheduled", "A cleanup", "work released",
                                               "unscheduled", "destroyed"}));
  DisconnectEvents(queue.get(), listener.get());
  RemoveEventListener(IMicroThreadEvents::iid, listener.get());
}

TEST_F(MicroThreads, DestroyingANeverRunMicroThreadRunsNothingOfIt) {
  IPtr<IMicroThread> thread = Start([](IYield*) { g_trace.push_back("ran"); });
  EXPECT_EQ(queue->getCount(), 2);
  thread = nullptr;
  EXPECT_EQ(g_trace, std::vector<std::string>{"work released"});
}

TEST_F(MicroThreads, NoExceptionCrossesASwitch) {
  testing::TLogCapture log;
  IPtr<IMicroThread> failing = Start([](IYield* yield) {
    TCleanup cleanup{"F"};
    yield->yield(nullptr);
    throw EWorkProbe("render failed");
  });
  IPtr<IMicroThread> other = Start(Turns("B"));
  EXPECT_NO_THROW(queue->step());  // B1, then F up to its yield
  // B2, then F raises: it ends, leaves the queue, is logged, and goes back to B, which switched to
  // it and finishes its turn.
  EXPECT_NO_THROW(queue->step());
  EXPECT_EQ(queue->getCount(), 2);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"B1", "B2", "F cleanup", "work released", "B3"}));
  EXPECT_NO_THROW(queue->step());
  EXPECT_EQ(g_trace.back(), "B4");
  const std::string text = log.text();
  EXPECT_NE(text.find("Exception EWorkProbe in module core_runtime_tests at "), std::string::npos) << text;
  EXPECT_NE(text.find("render failed."), std::string::npos);
  failing = nullptr;
  other = nullptr;
  // Stopping is quiet: one entry only.
  EXPECT_EQ(log.text(), text);
}

TEST_F(MicroThreads, WrappedYieldFramesNestTheCallersFrameOutside) {
  IPtr<IYieldFrame> inner = make<TFrame>("inner");
  IPtr<IYieldFrame> outer = make<TFrame>("outer");
  EXPECT_FALSE(CreateYieldWrapper(nullptr, inner.get()));
  IPtr<IMicroThread> thread = Start([&](IYield* yield) {
    const IPtr<IYield> wrapped = CreateYieldWrapper(yield, inner.get());
    wrapped->yield(outer.get());
    g_trace.push_back("resumed");
    wrapped->yield(nullptr);
  });
  EXPECT_TRUE(queue->step());
  g_trace.push_back("main");
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace, (std::vector<std::string>{"outer before", "inner before", "main", "inner after",
                                               "outer after", "resumed", "inner before"}));
  g_trace.clear();
  thread = nullptr;
  // The stop raised by the wrapped yield still closes the frames it opened.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"inner after", "work released"}));
}

TEST_F(MicroThreads, AWaitYieldLocksTheQueueAndSwitchesOnItsOwnBudget) {
  IPtr<IWaitUI> ui = make<TWaitUI>();
  EXPECT_FALSE(CreateWaitUIYield(nullptr, 25));
  IPtr<IMicroThread> thread = Start(Turns("A"));
  {
    const IPtr<IYield> wait = CreateWaitUIYield(ui.get(), 25);
    EXPECT_EQ(g_trace, std::vector<std::string>{"beginWait"});
    EXPECT_FALSE(queue->step());  // locked: no micro-thread runs
    // 25 ms give a turn every 2 ms: not at 2 ms, at 3 ms.
    g_now += 2ms;
    EXPECT_FALSE(wait->yield(nullptr));
    g_now += 1ms;
    EXPECT_TRUE(wait->yield(nullptr));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"beginWait", "canContinue"}));
    // A budget below 10 ms never gives a turn.
    const IPtr<IYield> never = CreateWaitUIYield(ui.get(), 9);
    g_now += 1h;
    EXPECT_FALSE(never->yield(nullptr));
  }
  EXPECT_EQ(g_trace.back(), "endWait");
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace.back(), "A1");
}

TEST_F(MicroThreads, ACancelledWaitRaisesTheQuietStopInItsCaller) {
  testing::TLogCapture log;
  IPtr<TWaitUI> ui = make<TWaitUI>();
  IPtr<IYieldFrame> frame = make<TFrame>("frame");
  const IPtr<IYield> wait = CreateWaitUIYield(ui.get(), 10);
  ui->cancelled = true;
  g_now += 2ms;
  EXPECT_THROW(wait->yield(frame.get()), EStopMicroThread);
  EXPECT_THROW(wait->yield(nullptr), EStopMicroThread);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"beginWait", "frame before", "canContinue", "frame after"}));
  HandleApplicationException(std::make_exception_ptr(EStopMicroThread()));
  EXPECT_FALSE(log.written());
}

TEST_F(MicroThreads, NestedWaitsKeepTheQueueLockedUntilTheOutermostEnds) {
  IPtr<IWaitUI> ui = make<TWaitUI>();
  IPtr<IMicroThread> thread = Start(Turns("A"));
  IPtr<IYield> outer = CreateWaitUIYield(ui.get(), 10);
  IPtr<IYield> inner = CreateWaitUIYield(ui.get(), 10);
  inner = nullptr;
  EXPECT_FALSE(queue->step());
  EXPECT_EQ(g_trace, (std::vector<std::string>{"beginWait", "beginWait", "endWait"}));
  outer = nullptr;
  EXPECT_TRUE(queue->step());
  EXPECT_EQ(g_trace.back(), "A1");
  // An unlock without a lock does not leave the queue owing one.
  queue->unlock();
  queue->lock();
  EXPECT_FALSE(queue->step());
  queue->unlock();
  EXPECT_TRUE(queue->step());
}

TEST_F(MicroThreads, WaitWindowsComeFromTheRegisteredFactory) {
  class TFactory : public CWaitUIFactory {
   public:
    IPtr<IWaitUI> createWaitUI(const std::string& info) const override {
      g_trace.push_back("create " + info);
      return make<TWaitUI>();
    }
  };
  EXPECT_FALSE(CreateWaitUI("Печать..."));
  const TFactory factory;
  SetWaitUIFactory(&factory);
  EXPECT_TRUE(CreateWaitUI("Печать..."));
  SetWaitUIFactory(nullptr);
  EXPECT_FALSE(CreateWaitUI("Печать..."));
  EXPECT_EQ(g_trace, std::vector<std::string>{"create Печать..."});
}

TEST_F(MicroThreads, TheQueueAnswersBothOfItsIdentifiers) {
  void* face = nullptr;
  ASSERT_EQ(queue->QueryInterface(IMicroThreadQueueOtherIID, &face), S_OK);
  const IPtr<IMicroThreadQueue> other = IPtr<IMicroThreadQueue>::adopt(static_cast<IMicroThreadQueue*>(face));
  EXPECT_EQ(other.get(), queue.get());
}

// On the real clock: no yield switches before the budget is used up, and none goes on long after.
// The upper bound is loose on purpose: the process may be descheduled between two clock reads of a
// loaded machine, which says nothing about the pacing.
TEST(MicroThreadBudget, IsHonouredOnTheRealClock) {
  using TClock = std::chrono::steady_clock;
  constexpr std::uint32_t budget = 30;
  TClock::duration latestGoingOn{}, switchedAt{};
  const IPtr<IMicroThread> thread = Start(
      [&](IYield* yield) {
        const TClock::time_point start = TClock::now();
        for (;;) {
          const TClock::duration asked = TClock::now() - start;
          if (yield->yield(nullptr)) break;
          latestGoingOn = asked;
        }
        switchedAt = TClock::now() - start;
      },
      budget, false);
  GetMicroThreadQueue()->step();
  GetMicroThreadQueue()->step();
  // The budget is used up once its last whole millisecond has passed.
  EXPECT_LE(latestGoingOn, std::chrono::milliseconds(2 * budget));
  EXPECT_GE(switchedAt, std::chrono::milliseconds(budget));
}

}  // namespace
}  // namespace quorix
