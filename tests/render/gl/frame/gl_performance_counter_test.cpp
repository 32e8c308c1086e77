/*
 * Runs the performance counter on a hand-driven clock, so that exact milliseconds can be expected.
 * Time between beforeSwitch and afterSwitch must be missing from the frame and scene times but
 * present in the total.
 */
#include "render/gl/frame/gl_performance_counter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorix {
namespace {

TTicksCounter::TClock::time_point gNow{};

TTicksCounter::TClock::time_point FakeNow() {
  return gNow;
}

void Advance(int ms) {
  gNow += std::chrono::milliseconds(ms);
}

class PerformanceCounter : public ::testing::Test {
 protected:
  // The counter member is built before this body installs the clock, so its times count only from
  // beginScene.
  PerformanceCounter() { TTicksCounter::SetSource(&FakeNow); }
  ~PerformanceCounter() override { TTicksCounter::SetSource(nullptr); }

  IPtr<IPerformanceCounter> counter = make<CPerformanceCounter>();
};

TEST_F(PerformanceCounter, TimeAwayInYieldsCountsOnlyInTheTotal) {
  counter->beginScene();
  Advance(5);
  counter->beginFrame();
  Advance(10);
  counter->beforeSwitch();
  Advance(100);
  counter->afterSwitch();
  Advance(20);
  // 5 + 10 + 20 drawing; the 100 away appear only in the total.
  EXPECT_EQ(counter->getSceneMs(), 35u) << "live while drawing";
  EXPECT_EQ(counter->getTotalMs(), 135u);
  EXPECT_EQ(counter->endFrame(), 30u);
  counter->beginFrame();
  Advance(7);
  EXPECT_EQ(counter->endFrame(), 7u);
  EXPECT_EQ(counter->endScene(), 142u);
  Advance(50);
  EXPECT_EQ(counter->getFrames(), 2u);
  // The two frames, 30 + 7.
  EXPECT_EQ(counter->getFrameMs(), 37u);
  EXPECT_EQ(counter->getSceneMs(), 42u) << "fixed once the scene ended";
  EXPECT_EQ(counter->getTotalMs(), 142u);

  counter->beginScene();
  EXPECT_EQ(counter->getFrames(), 0u);
  EXPECT_EQ(counter->getFrameMs(), 0u);
  EXPECT_EQ(counter->getSceneMs(), 0u);
}

}  // namespace
}  // namespace quorix
