// Cooperative micro-threads: long work runs on the main thread in fibers of its own and calls a
// yield point often; when its time budget is used up the yield hands the processor to the next
// micro-thread of one rotating queue, in which the main fiber takes its turn too.
#pragma once

#include "core/interfaces.h"

namespace quorix {

struct IYieldFrame;

// A yield point of long work.
struct IYield : virtual IInterface {
  static constexpr TGUID iid = "{B3F4FA38-F384-45FD-8839-9851E2C3ED15}"_guid;
  // True when it switched to other work. frame (may be nullptr) is told around the switch.
  virtual bool yield(IYieldFrame* frame) = 0;
};

// Told around every switch of a yield, for example to let a list view repaint now and then.
struct IYieldFrame : virtual IInterface {
  static constexpr TGUID iid = "{6C5F016D-7587-494F-9E3F-19576582B5D5}"_guid;
  virtual void beforeSwitch() = 0;
  virtual void afterSwitch() = 0;
};

// The work of a micro-thread.
struct IExecutable : virtual IInterface {
  static constexpr TGUID iid = "{49B56E05-E539-4E8B-9D6D-4209F49A523F}"_guid;
  virtual void execute(IYield* yield) = 0;
};

// A cooperative micro-thread; whoever created it holds it through this interface.
struct IMicroThread : virtual IInterface {
  static constexpr TGUID iid = "{548F2B78-843E-4791-B048-582E8E395215}"_guid;
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace quorix
