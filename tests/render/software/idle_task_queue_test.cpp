/*
 * Drives idle tasks step by step and checks whose turn comes next, what a failing or finishing
 * step does and how the event loop picks the tasks up. The first test uses a CEventQueue of its
 * own. The others work through TIdleProcess objects on the shared queue, which RunNextIdleTask and
 * IdleEventQueue reach. That queue is common to all tests, and the last one expects it to be empty
 * once its own process has finished.
 */
#include "render/software/idle_task_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "core/base/exceptions.h"
#include "support/log_capture.h"

namespace quorix {
namespace {

// A process that writes its name down at every step and queues the same step again.
class TTicker final : public TIdleProcess {
 public:
  // The log is held by reference and shared by several tickers, so the string has to outlive them.
  TTicker(std::string name, std::string& log) : _name(std::move(name)), _log(log) {}
  void start() {
    setTask([this] { tick(); });
  }
  void tick() {
    _log += _name;
    // Queues the step again while it is still running, which is what keeps a ticker in the
    // rotation.
    start();
  }

 private:
  std::string _name;
  std::string& _log;
};

TEST(EventQueue, ProcessesTakeTurnsAndAReplacedTaskKeepsItsPlace) {
  CEventQueue queue;
  TIdleProcess a, b, c;
  std::string log;
  queue.setTask(&a, [&] { log += 'a'; });
  queue.setTask(&b, [&] { log += 'b'; });
  queue.setTask(&c, [&] { log += 'c'; });
  // A task without an owner is ignored: the count stays at 3 and no '?' reaches the log.
  queue.setTask(nullptr, [&] { log += '?'; });
  EXPECT_EQ(queue.getEventCount(), 3);
  // The turn begins after the task queued first, so a, b, c run as b, c, a.
  for (int i = 0; i < 3; ++i) queue.runNext();
  EXPECT_EQ(log, "bca");

  queue.setTask(&b, [&] { log += 'B'; });
  EXPECT_EQ(queue.getEventCount(), 3);
  for (int i = 0; i < 3; ++i) queue.runNext();
  EXPECT_EQ(log, "bcaBca");

  queue.setTask(&b, nullptr);
  EXPECT_FALSE(queue.findTask(&b));
  EXPECT_FALSE(queue.getTask(&b));
  EXPECT_TRUE(queue.getTask(&c));
  // With b gone the turn passes straight to c and then a.
  for (int i = 0; i < 2; ++i) queue.runNext();
  EXPECT_EQ(log, "bcaBcaca");
}

TEST(IdleProcess, TwoProcessesAlternate) {
  std::string log;
  TTicker a("a", log), b("b", log);
  a.start();
  b.start();
  for (int i = 0; i < 6; ++i) RunNextIdleTask();
  ASSERT_EQ(log.size(), 6u);
  // Which ticker starts is left open; only the alternation counts.
  for (std::size_t i = 1; i < log.size(); ++i) EXPECT_NE(log[i], log[i - 1]) << log;
  EXPECT_TRUE(a.GetWorking());
  EXPECT_TRUE(a.Terminate());
  EXPECT_FALSE(a.Terminate());  // no longer working
}

TEST(IdleProcess, WithoutIdleAChainRunsAtOnce) {
  TIdleProcess process;
  process.setIdle(false);
  int finished = 0;
  process.setOnFinished([&](TIdleProcess& sender) {
    EXPECT_EQ(&sender, &process);
    ++finished;
  });
  // The step names itself by reference. Each setTask runs it before returning, so the calls nest:
  // Iterator 1 and 2 queue again, 3 finishes.
  std::function<void()> step = [&] {
    if (++process.Iterator < 3)
      process.setTask(step);
    else
      process.finish();
  };
  process.setTask(step);
  EXPECT_EQ(process.Iterator, 3);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(process.GetWorking());
  // The exception of a step run at once does not reach the caller.
  EXPECT_NO_THROW(process.setTask([] { throw std::runtime_error("dropped"); }));
}

TEST(IdleProcess, ATaskRemovingItselfGivesDoneBack) {
  TIdleProcess process;
  process.setTask([&] { process.stop(); });
  EXPECT_TRUE(process.GetWorking());
  bool done = true;
  IdleEventQueue().idle(done);
  EXPECT_TRUE(done);
  EXPECT_FALSE(process.GetWorking());
  done = false;
  IdleEventQueue().idle(done);  // nothing to run: the caller's value stays
  EXPECT_FALSE(done);

  // While another process works, the loop is asked to come back at once.
  TIdleProcess other;
  other.setTask([] {});
  done = true;
  IdleEventQueue().idle(done);
  EXPECT_FALSE(done);
  other.stop();
}

TEST(IdleProcess, AStepThatKeepsFailingIsStoppedAndLogged) {
  testing::TLogCapture log;
  TIdleProcess process;
  int terminated = 0;
  process.setOnTerminate([&](TIdleProcess&) { ++terminated; });
  int runs = 0;
  process.setTask([&] {
    ++runs;
    throw Exception("step failed");
  });
  for (int i = 0; i < CEventQueue::MaxFailures - 1; ++i) RunNextIdleTask();
  EXPECT_TRUE(process.GetWorking());
  EXPECT_FALSE(log.written());
  RunNextIdleTask();
  EXPECT_EQ(runs, CEventQueue::MaxFailures);
  EXPECT_FALSE(process.GetWorking());
  EXPECT_EQ(terminated, 1);
  EXPECT_NE(log.text().find("step failed"), std::string::npos);

  // Failures must come in a row: a step that succeeds starts the count again.
  int calls = 0;
  // Calls 1, 2, 4, 5, 7 and 8 fail: six failures, but never more than two in a row.
  std::function<void()> flaky = [&] {
    if (++calls % 3 != 0) throw Exception("now and then");
  };
  process.setTask(flaky);
  for (int i = 0; i < 9; ++i) RunNextIdleTask();
  EXPECT_TRUE(process.GetWorking());
  process.stop();
}

TEST(IdleEventQueue, TheEventLoopRunsTheTasksUntilNoneAreLeft) {
  int argc = 1;
  char name[] = "idle_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  TIdleProcess process;
  process.setTask([&] {
    if (++process.Iterator < 50)
      process.setTask(process.getTask());
    else
      process.finish();
  });
  process.setOnFinished(
      [&](TIdleProcess&) { QTimer::singleShot(20, &application, &QCoreApplication::quit); });
  // A fallback: a chain that stalls ends the loop with code 1 after five seconds instead of
  // hanging the test.
  QTimer::singleShot(5000, &application, [&] { application.exit(1); });
  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(process.Iterator, 50);
  EXPECT_EQ(IdleEventQueue().getEventCount(), 0);
}

}  // namespace
}  // namespace quorix
