/*
 * Runs a restartable one-shot timer inside a live Qt event loop, and a point tracker that needs no
 * loop. The timer tests wait with QTest::qWait, which goes on processing events, so a pending
 * delay can come due during the wait. TFirings supplies the callback and notes when, and on which
 * thread, it ran.
 */
#include "editor/states/smachine_timer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

#include "editor/states/smachine_interpolator.h"

namespace quorix {
namespace {

// The times of the firings, in milliseconds of the test's clock.
struct TFirings {
  QElapsedTimer clock;
  std::vector<qint64> at;
  std::thread::id thread;
  TFirings() { clock.start(); }
  // The lambda keeps a pointer to this object, so a TFirings has to outlive its timers and stay at
  // one address.
  CTimer::TCallback callback() {
    return [this] {
      at.push_back(clock.elapsed());
      thread = std::this_thread::get_id();
    };
  }
};

TEST(Timer, ARestartReplacesThePendingDelayAndFiresOnceOnTheMainThread) {
  TFirings firings;
  CTimer timer(firings.callback());
  timer.start(200);
  QTest::qWait(120);
  ASSERT_TRUE(firings.at.empty());
  const qint64 restarted = firings.clock.elapsed();
  // The first delay has 80 ms left here. If it survived the restart, it would fire too early for
  // the 200 ms check and add a second entry.
  timer.start(200);
  QTest::qWait(500);
  ASSERT_EQ(firings.at.size(), 1u);
  EXPECT_GE(firings.at[0] - restarted, 200);
  EXPECT_EQ(firings.thread, std::this_thread::get_id());
}

TEST(Timer, StopNegativeStartAndDestructionFireNothing) {
  TFirings firings;
  {
    CTimer stopped(firings.callback());
    stopped.start(50);
    stopped.stop();
    CTimer cancelled(firings.callback());
    cancelled.start(50);
    // A negative delay cancels the pending one and starts none.
    cancelled.start(-1);
    auto destroyed = std::make_unique<CTimer>(firings.callback());
    destroyed->start(50);
    destroyed.reset();
    QTest::qWait(200);
  }
  EXPECT_TRUE(firings.at.empty());
}

TEST(Timer, TheCallbackMayStartTheNextDelay) {
  TFirings firings;
  // Declared before it is filled, because the callback captures it by reference to restart its own
  // timer.
  std::unique_ptr<CTimer> timer;
  timer = std::make_unique<CTimer>([&] {
    firings.at.push_back(firings.clock.elapsed());
    // The first firing makes the size 1 and starts another delay; the second makes it 2 and ends
    // the chain.
    if (firings.at.size() < 2) timer->start(20);
  });
  timer->start(20);
  QTest::qWait(300);
  EXPECT_EQ(firings.at.size(), 2u);
}

TEST(Interpolator, TraveledComparesTheSmallerAndTheLargerComponent) {
  struct {
    TPoint to;
    bool traveled;
  } const cases[] = {
      {{6, 0}, true}, {{-6, 0}, true}, {{5, 5}, false}, {{-5, -5}, false}, {{0, 6}, true}, {{3, -6}, true},
  };
  // The limit applies to each axis, not to the distance: {5, 5} is about 7.07 away and still
  // counts as not traveled, while 6 on one axis does.
  for (const auto& c : cases) {
    CInterpolator tracker;
    tracker.reset(100, 100);
    tracker.move(100 + c.to.X, 100 + c.to.Y);
    EXPECT_EQ(tracker.traveled(5), c.traveled) << c.to.X << ", " << c.to.Y;
  }
}

TEST(Interpolator, TakingPartOfTheDeltaAdvancesOnlyTheLastPoint) {
  CInterpolator tracker;
  tracker.reset(TPoint{10, 20});
  tracker.move(TPoint{17, 15});
  EXPECT_EQ(tracker.delta(), (TPoint{7, -5}));
  // Taking 4 of the 7 in x and the whole -5 in y moves the last point from (10, 20) to (14, 15),
  // which leaves (3, 0).
  tracker.setDelta({4, -5});
  EXPECT_EQ(tracker.delta(), (TPoint{3, 0}));
  EXPECT_EQ(tracker.last(), (TPoint{14, 15}));
  EXPECT_EQ(tracker.start(), (TPoint{10, 20}));
  // Without an argument, reset makes the current point the new start.
  tracker.reset();
  EXPECT_EQ(tracker.start(), (TPoint{17, 15}));
  EXPECT_EQ(tracker.delta(), (TPoint{0, 0}));
}

}  // namespace
}  // namespace quorix
