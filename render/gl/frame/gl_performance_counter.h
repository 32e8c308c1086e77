// Times a frame: the whole scene from its first pass to its end, and each pass, leaving out the
// time the micro-thread spends away in its yields.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/runtime/micro_threads.h"

namespace quorix {

struct IPerformanceCounter : virtual IYieldFrame {
  static constexpr TGUID iid = "{917EF5F6-E716-453C-BB71-DBB4D8640860}"_guid;
  virtual std::uint32_t getFrames() = 0;
  // Up to now while the scene is being drawn.
  virtual std::uint32_t getTotalMs() = 0;
  virtual std::uint32_t getSceneMs() = 0;
  // The passes so far together.
  virtual std::uint32_t getFrameMs() = 0;
  virtual void beginFrame() = 0;
  // The pass's milliseconds.
  virtual std::uint32_t endFrame() = 0;
  // Starts counting from zero.
  virtual void beginScene() = 0;
  // The total milliseconds.
  virtual std::uint32_t endScene() = 0;
};

class CPerformanceCounter final : public Implements<TSafeInterfacedObject, IPerformanceCounter> {
 public:
  void beforeSwitch() override;
  void afterSwitch() override;

  std::uint32_t getFrames() override { return fFrames; }
  std::uint32_t getTotalMs() override;
  std::uint32_t getSceneMs() override;
  std::uint32_t getFrameMs() override { return fFrameMs; }
  void beginFrame() override;
  std::uint32_t endFrame() override;
  void beginScene() override;
  std::uint32_t endScene() override;

 private:
  using TReading = TTicksCounter::TClock::time_point;

  // The total counts the time away too; the scene and the passes do not.
  TReading fTotalCounter{};
  TReading fSceneCounter{};
  TReading fFrameCounter{};
  TReading fYieldCounter{};
  bool fRendering = false;
  std::uint32_t fFrames = 0;
  std::uint32_t fTotalMs = 0;
  std::uint32_t fSceneMs = 0;
  std::uint32_t fFrameMs = 0;
};

}  // namespace quorix
