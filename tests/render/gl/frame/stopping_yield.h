// A yield that tells the frame around each switch and stops the work at a chosen call.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/runtime/micro_threads.h"

namespace quorix::testing {

class TStoppingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  // 0 never stops.
  explicit TStoppingYield(int stopAt = 0) : _stopAt(stopAt) {}
  bool yield(IYieldFrame* frame) override {
    if (frame) {
      frame->beforeSwitch();
      frame->afterSwitch();
    }
    if (++calls == _stopAt) throw EStopMicroThread();
    return true;
  }
  int calls = 0;

 private:
  int _stopAt;
};

}  // namespace quorix::testing
