// Counts the change notifications of one source while it lives.
#pragma once

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"
#include "core/base/update.h"

namespace quorix::testing {

class ChangeCounter : public Implements<TSafeInterfacedObject, IChangeEvents> {
 public:
  explicit ChangeCounter(IInterface* source) : _source(source) { ConnectEvents(source, this); }
  ~ChangeCounter() override { DisconnectEvents(_source, static_cast<IChangeEvents*>(this)); }
  void changed(IInterface*, std::uint32_t) override { ++calls; }
  int calls = 0;

 private:
  IInterface* _source;
};

}  // namespace quorix::testing
