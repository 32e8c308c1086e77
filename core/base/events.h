// Event connections: a source tells the targets connected to it, and the targets listening to an
// event interface from any source, about changes, without either holding the other. The tables
// keep identities only (GetInnerIdentity: for a part of an aggregate the part itself), so nothing
// here keeps a source or a target alive: owners disconnect before they die.
//
// A notification walks the targets that answer the event interface:
//
//   for (const IPtr<IChangeEvents>& target : EventTargets<IChangeEvents>(this)) target->changed(this, 0);
//
// Targets may connect, disconnect or stop listening while they are being told; the walk neither
// repeats nor skips the targets that remain. A target both connected and listening is told twice.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/interfaces.h"

namespace quorix {

struct IEventTargetIterator : virtual IInterface {
  static constexpr TGUID iid = "{4BAB1E47-A8C5-4529-98D3-537E43282382}"_guid;
  // The next target that answers the event interface: connected targets first, then listeners.
  // Stores that interface (counted) in *target, like QueryInterface; false at the end.
  virtual bool next(void** target) = 0;
};

// The tables of another module: a plug-in module installs the host's, so that its objects share
// the host's connections.
struct IEventDispatcher : virtual IInterface {
  static constexpr TGUID iid = "{3F1A6D75-2961-460C-9B97-D946EC8D42D2}"_guid;
  virtual void connect(IInterface* source, IInterface* target) = 0;
  virtual bool disconnect(IInterface* source, IInterface* target) = 0;
  virtual void disconnectSource(IInterface* source) = 0;
  virtual void disconnectTarget(IInterface* target) = 0;
  virtual bool addListener(const TGUID& iid, IInterface* target) = 0;
  virtual bool removeListener(const TGUID& iid, IInterface* target) = 0;
  virtual IPtr<IEventTargetIterator> getTargets(const TGUID& iid, IInterface* source) = 0;
};

// A live walk over the tables, told of every change to them that concerns it so that it keeps its
// place: a connection's index is its position among its source's targets, a listener's its
// position in the listener table.
struct IEventCursor : virtual IInterface {
  static constexpr TGUID iid = "{2EE64A01-F1E5-4AB7-9570-CA690F7C7684}"_guid;
  virtual void connectionInserted(std::int32_t index) = 0;
  virtual void connectionDeleted(std::int32_t index) = 0;
  virtual void listenerInserted(std::int32_t index) = 0;
  virtual void listenerDeleted(std::int32_t index) = 0;
};

// Each operation goes to the installed dispatcher when there is one, else to this module's tables.

// Connects target to source (once; again does nothing). The description ("texture ->
// texture_cache") only documents the call. Nothing happens when source or target is empty.
void ConnectEvents(IInterface* source, IInterface* target, std::string_view description = {});
// False when the pair was not connected.
bool DisconnectEvents(IInterface* source, IInterface* target);
// Removes every connection of source.
void DisconnectEventSource(IInterface* source);
// Removes every connection to target.
void DisconnectEventTarget(IInterface* target);
// Lets target hear the event interface iid from every source; false when it already listens or is
// empty.
bool AddEventListener(const TGUID& iid, IInterface* target);
// False when target was not listening.
bool RemoveEventListener(const TGUID& iid, IInterface* target);
// A new walk over the targets of the event iid fired by source; it keeps source alive.
IPtr<IEventTargetIterator> GetEventTargets(const TGUID& iid, IInterface* source);

// Installs the tables of another module; nullptr goes back to this module's own.
void SetEventDispatcher(IEventDispatcher* dispatcher);

// The targets of event interface I fired by a source, for a range-for loop.
template <Interface I>
class TEventTargets {
 public:
  struct End {};

  class Iterator {
   public:
    explicit Iterator(IEventTargetIterator* targets) : _targets(targets) { ++*this; }

    const IPtr<I>& operator*() const noexcept { return _current; }
    Iterator& operator++() {
      void* target = nullptr;
      if (_targets && _targets->next(&target)) {
        _current = IPtr<I>::adopt(static_cast<I*>(target));
      } else {
        _current = nullptr;
        _targets = nullptr;
      }
      return *this;
    }
    bool operator==(End) const noexcept { return !_targets; }

   private:
    IEventTargetIterator* _targets;
    IPtr<I> _current;
  };

  explicit TEventTargets(IInterface* source) : _targets(GetEventTargets(I::iid, source)) {}

  Iterator begin() const { return Iterator(_targets.get()); }
  End end() const noexcept { return {}; }

 private:
  IPtr<IEventTargetIterator> _targets;
};

template <Interface I>
TEventTargets<I> EventTargets(IInterface* source) {
  return TEventTargets<I>(source);
}

}  // namespace quorix
