/*
 * Spans are kept as start readings, and a length is now minus start, cut to whole milliseconds.
 * The switch hooks move the scene and pass starts forward by the time away, so it drops out of
 * both but stays in the total. beginScene must come before the first pass, since it zeroes the
 * sums that passes add to.
 */
#include "render/gl/frame/gl_performance_counter.h"

#include <chrono>

namespace quorix {

namespace {

using TReading = TTicksCounter::TClock::time_point;

std::uint32_t MillisecondsSince(TReading start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TTicksCounter::Now() - start).count());
}

}  // namespace

void CPerformanceCounter::beforeSwitch() {
  fYieldCounter = TTicksCounter::Now();
}

void CPerformanceCounter::afterSwitch() {
  // A pass begun at 100 ms that leaves at 110 and returns at 150 gets the start 140; ended at 155
  // it reports 15 ms.
  const TTicksCounter::TClock::duration away = TTicksCounter::Now() - fYieldCounter;
  fSceneCounter += away;
  fFrameCounter += away;
}

std::uint32_t CPerformanceCounter::getTotalMs() {
  return fRendering ? MillisecondsSince(fTotalCounter) : fTotalMs;
}

std::uint32_t CPerformanceCounter::getSceneMs() {
  return fRendering ? MillisecondsSince(fSceneCounter) : fSceneMs;
}

void CPerformanceCounter::beginFrame() {
  fFrameCounter = TTicksCounter::Now();
  ++fFrames;
}

std::uint32_t CPerformanceCounter::endFrame() {
  const std::uint32_t ms = MillisecondsSince(fFrameCounter);
  fFrameMs += ms;
  return ms;
}

void CPerformanceCounter::beginScene() {
  fRendering = true;
  fFrames = fTotalMs = fSceneMs = fFrameMs = 0;
  fSceneCounter = fTotalCounter = TTicksCounter::Now();
}

std::uint32_t CPerformanceCounter::endScene() {
  fRendering = false;
  fSceneMs = MillisecondsSince(fSceneCounter);
  fTotalMs = MillisecondsSince(fTotalCounter);
  return fTotalMs;
}

}  // namespace quorix
