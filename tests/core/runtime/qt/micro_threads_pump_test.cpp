#include "core/runtime/qt/micro_threads_pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/micro_thread_work.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Switches at every yield, so each slice is one step of the queue.
IPtr<IMicroThread> StartLazy(std::function<void(IYield*)> work) {
  return testing::StartFunctionWork(std::move(work), 0, false);
}

// Counts the pump's wake-ups: timer events delivered to a QTimer (the tests use none of their own).
class TWakeUps : public QObject {
 public:
  TWakeUps() { QCoreApplication::instance()->installEventFilter(this); }
  ~TWakeUps() override { QCoreApplication::instance()->removeEventFilter(this); }

  int idle = 0;
  int pulse = 0;
  int all() const { return idle + pulse; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      if (const QTimer* timer = qobject_cast<QTimer*>(receiver)) ++(timer->interval() == 0 ? idle : pulse);
    }
    return false;
  }
};

// Runs loop until something quits it, or fails after a limit no healthy run comes near.
void Exec(QEventLoop& loop) {
  bool timedOut = false;
  QTimer::singleShot(20s, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  loop.exec();
  ASSERT_FALSE(timedOut);
}

void RunFor(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Work of so many slices that ends by quitting loop.
std::function<void(IYield*)> Slices(int count, int& ran, QEventLoop& loop) {
  return [count, &ran, &loop](IYield* yield) {
    for (ran = 1; ran < count; ++ran) yield->yield(nullptr);
    loop.quit();
  };
}

TEST(MicroThreadsPump, RunsTheQueueWhileTheLoopIsIdle) {
  QEventLoop loop;
  int ran = 0;
  // Made before the pump: it waits for the pump to start.
  const IPtr<IMicroThread> thread = StartLazy(Slices(200, ran, loop));
  CMicroThreadsPump pump;
  TWakeUps wakeUps;
  Exec(loop);
  EXPECT_EQ(ran, 200);
  // The idle timer does the bulk; the pulse fires at most once per pass of the loop.
  EXPECT_GE(wakeUps.idle, 50);
  EXPECT_GE(wakeUps.all(), 199);
}

// Posts itself again and again, each event keeping the loop busy for a millisecond.
class TFlood : public QObject {
 public:
  static inline const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());

  TFlood(int events, QEventLoop& loop) : _left(events), _loop(loop) {}
  void start() { QCoreApplication::postEvent(this, new QEvent(kind)); }
  int handled = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != kind) return QObject::event(event);
    const auto until = std::chrono::steady_clock::now() + 1ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    ++handled;
    if (--_left > 0) {
      start();
    } else {
      _loop.quit();
    }
    return true;
  }

 private:
  int _left;
  QEventLoop& _loop;
};

TEST(MicroThreadsPump, KeepsSteppingWhilePostedEventsFloodTheLoop) {
  QEventLoop loop;
  TFlood flood(300, loop);
  std::vector<int> seen;  // flood events handled at each slice
  const IPtr<IMicroThread> thread = StartLazy([&](IYield* yield) {
    for (;;) {
      seen.push_back(flood.handled);
      yield->yield(nullptr);
    }
  });
  CMicroThreadsPump pump;
  flood.start();
  Exec(loop);
  ASSERT_EQ(flood.handled, 300);
  // Every flood event takes at least a millisecond, so 10 ms pass within ten of them whatever the
  // load; the bound leaves room for the events one pass of the loop handles.
  seen.push_back(flood.handled);
  int widest = seen.front();
  for (std::size_t i = 1; i < seen.size(); ++i) widest = std::max(widest, seen[i] - seen[i - 1]);
  EXPECT_LE(widest, 40);
}

TEST(MicroThreadsPump, StepsInsideANestedEventLoop) {
  CMicroThreadsPump pump;
  QEventLoop outer;
  std::vector<int> levels;
  IPtr<IMicroThread> thread;
  QTimer::singleShot(0, &outer, [&] {
    QEventLoop nested;
    thread = StartLazy([&](IYield* yield) {
      for (int slice = 0; slice < 20; ++slice) {
        levels.push_back(QThread::currentThread()->loopLevel());
        yield->yield(nullptr);
      }
      nested.quit();
    });
    nested.exec();
    outer.quit();
  });
  Exec(outer);
  ASSERT_EQ(levels.size(), 20u);
  EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](int level) { return level == 2; }));
  thread = nullptr;
}

TEST(MicroThreadsPump, LeavesAMicroThreadsOwnEventLoopOnItsFiber) {
  CMicroThreadsPump pump;
  QEventLoop loop;
  int running = 2;
  const auto ended = [&] {
    if (--running == 0) loop.quit();
  };
  std::vector<std::string> trace;
  const IPtr<IMicroThread> other = StartLazy([&](IYield* yield) {
    for (int slice = 0; slice < 3; ++slice) {
      trace.push_back("other");
      yield->yield(nullptr);
    }
    ended();
  });
  // Runs first (the newest is at the head of the queue).
  const IPtr<IMicroThread> looping = StartLazy([&](IYield* /*yield*/) {
    trace.push_back("loop in");
    RunFor(30ms);
    trace.push_back("loop out");
    ended();
  });
  Exec(loop);
  const std::vector<std::string> expected{"loop in", "loop out", "other", "other", "other"};
  EXPECT_EQ(trace, expected);
}

TEST(MicroThreadsPump, AnEmptyQueueCostsNoWakeUps) {
  CMicroThreadsPump pump;
  TWakeUps wakeUps;
  RunFor(50ms);
  EXPECT_EQ(wakeUps.all(), 0) << "before any work";

  QEventLoop loop;
  int ran = 0;
  const IPtr<IMicroThread> finished = StartLazy(Slices(5, ran, loop));
  Exec(loop);
  ASSERT_EQ(ran, 5);
  wakeUps.idle = wakeUps.pulse = 0;
  RunFor(50ms);
  EXPECT_EQ(wakeUps.all(), 0) << "after the last micro-thread ended";

  // A suspended micro-thread is out of the queue.
  const IPtr<IMicroThread> waiting = StartLazy([](IYield* yield) {
    for (;;) yield->yield(nullptr);
  });
  waiting->suspend();
  RunFor(50ms);
  EXPECT_EQ(wakeUps.all(), 0) << "with a suspended micro-thread";
}

TEST(MicroThreadsPump, ResumesWhenTheQueueIsUnlocked) {
  CMicroThreadsPump pump;
  const IPtr<IMicroThreadQueue> queue = GetMicroThreadQueue();
  QEventLoop loop;
  int ran = 0;
  queue->lock();
  const IPtr<IMicroThread> thread = StartLazy(Slices(10, ran, loop));
  RunFor(30ms);
  EXPECT_EQ(ran, 0);
  // Unlocking schedules nothing, so no event tells the pump: its pulse finds the work again.
  queue->unlock();
  Exec(loop);
  EXPECT_EQ(ran, 10);
}

TEST(MicroThreadsPump, DestroyingItStopsBothTimers) {
  auto pump = std::make_unique<CMicroThreadsPump>();
  int ran = 0;
  const auto work = [&](IYield* yield) {
    for (;;) {
      ++ran;
      yield->yield(nullptr);
    }
  };
  const IPtr<IMicroThread> before = StartLazy(work);
  pump.reset();
  // Scheduled after the pump went: nobody may hear of it.
  const IPtr<IMicroThread> after = StartLazy(work);
  TWakeUps wakeUps;
  RunFor(50ms);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakeUps.all(), 0);
}

}  // namespace
}  // namespace quorix
