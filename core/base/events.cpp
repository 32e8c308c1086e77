#include "core/base/events.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/base/interfaced_objects.h"

namespace quorix {

namespace {

// Ordered by source, then target (by address); a pair occurs once.
struct TConnectionRec {
  IInterface* crSource;
  IInterface* crTarget;

  friend bool operator==(const TConnectionRec&, const TConnectionRec&) = default;
};

// Ordered by event interface, then target; a pair occurs once.
struct TListenerRec {
  TGUID lrGUID;
  IInterface* lrTarget;

  friend bool operator==(const TListenerRec&, const TListenerRec&) = default;
};

bool OrdersBefore(const TConnectionRec& a, const TConnectionRec& b) {
  const std::less<IInterface*> less;
  if (a.crSource != b.crSource) return less(a.crSource, b.crSource);
  return less(a.crTarget, b.crTarget);
}

bool OrdersBefore(const TListenerRec& a, const TListenerRec& b) {
  if (a.lrGUID != b.lrGUID) return a.lrGUID < b.lrGUID;
  return std::less<IInterface*>()(a.lrTarget, b.lrTarget);
}

struct TEventTables {
  std::vector<TConnectionRec> connections;
  std::vector<TListenerRec> listeners;
  std::vector<IEventCursor*> cursors;  // the live walks, ordered by address
  IPtr<IEventDispatcher> dispatcher;
};

// Empties the tables and lets the dispatcher go at program end.
struct TTablesCleanup {
  explicit TTablesCleanup(TEventTables& tables) : _tables(tables) {}
  ~TTablesCleanup() {
    std::vector<TConnectionRec>().swap(_tables.connections);
    std::vector<TListenerRec>().swap(_tables.listeners);
    _tables.dispatcher = nullptr;
  }
  TEventTables& _tables;
};

TEventTables& Tables() {
  // Never destroyed, only emptied: objects that die late in the program's exit still disconnect.
  static TEventTables& tables = *new TEventTables;
  static const TTablesCleanup cleanup(tables);
  return tables;
}

IEventDispatcher* Dispatcher() {
  return Tables().dispatcher.get();
}

// The identity under which the tables know an object.
IInterface* Identity(IInterface* intf) {
  return GetInnerIdentity(intf).get();
}

// Where key is in table, or where it belongs.
template <class Rec>
std::int32_t Search(const std::vector<Rec>& table, const Rec& key, bool& found) {
  const auto at = std::lower_bound(table.begin(), table.end(), key,
                                   [](const Rec& a, const Rec& b) { return OrdersBefore(a, b); });
  found = at != table.end() && *at == key;
  return static_cast<std::int32_t>(at - table.begin());
}

// Changes a table at index and tells every live walk how (told: the IEventCursor operation).
template <class Rec>
void InsertAt(std::vector<Rec>& table, std::int32_t index, const Rec& rec,
              void (IEventCursor::*told)(std::int32_t)) {
  table.insert(table.begin() + index, rec);
  for (IEventCursor* cursor : Tables().cursors) (cursor->*told)(index);
}

template <class Rec>
void DeleteAt(std::vector<Rec>& table, std::int32_t index, void (IEventCursor::*told)(std::int32_t)) {
  table.erase(table.begin() + index);
  for (IEventCursor* cursor : Tables().cursors) (cursor->*told)(index);
}

void DeleteConnection(std::int32_t index) {
  DeleteAt(Tables().connections, index, &IEventCursor::connectionDeleted);
}

// Walks the connected targets of one source, then the listeners of one event interface, keeping
// its place while the tables change.
class CEventTargetIterator : public Implements<TSafeInterfacedObject, IEventCursor, IEventTargetIterator> {
 public:
  CEventTargetIterator(const TGUID& iid, IInterface* source)
      : _source(source), _sourcePtr(Identity(source)), _eventID(iid) {
    TEventTables& t = Tables();
    IEventCursor* self = this;
    t.cursors.insert(std::lower_bound(t.cursors.begin(), t.cursors.end(), self, std::less<IEventCursor*>()),
                     self);
    bool found = false;
    _connectionIx = Search(t.connections, TConnectionRec{_sourcePtr, nullptr}, found);
    _targetIx = Search(t.listeners, TListenerRec{_eventID, nullptr}, found);
  }

  ~CEventTargetIterator() override {
    std::vector<IEventCursor*>& cursors = Tables().cursors;
    IEventCursor* self = this;
    const auto at = std::lower_bound(cursors.begin(), cursors.end(), self, std::less<IEventCursor*>());
    if (at != cursors.end() && *at == self) cursors.erase(at);
  }

  bool next(void** target) override {
    *target = nullptr;
    const TEventTables& t = Tables();
    while (_connectionIx < static_cast<std::int32_t>(t.connections.size()) &&
           t.connections[_connectionIx].crSource == _sourcePtr) {
      const IPtr<IInterface> candidate(t.connections[_connectionIx].crTarget);
      ++_connectionIx;
      if (candidate->QueryInterface(_eventID, target) == S_OK) return true;
    }
    while (_targetIx < static_cast<std::int32_t>(t.listeners.size()) &&
           t.listeners[_targetIx].lrGUID == _eventID) {
      const IPtr<IInterface> candidate(t.listeners[_targetIx].lrTarget);
      ++_targetIx;
      if (candidate->QueryInterface(_eventID, target) == S_OK) return true;
    }
    return false;
  }

  void connectionInserted(std::int32_t index) override {
    if (_connectionIx >= index) ++_connectionIx;
  }
  void connectionDeleted(std::int32_t index) override {
    if (_connectionIx > index) --_connectionIx;
  }
  void listenerInserted(std::int32_t index) override {
    if (_targetIx >= index) ++_targetIx;
  }
  void listenerDeleted(std::int32_t index) override {
    if (_targetIx > index) --_targetIx;
  }

 private:
  IPtr<IInterface> _source;
  IInterface* _sourcePtr;
  TGUID _eventID;
  std::int32_t _connectionIx = 0;
  std::int32_t _targetIx = 0;
};

}  // namespace

void ConnectEvents(IInterface* source, IInterface* target, std::string_view /*description*/) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->connect(source, target);
  if (!source || !target) return;
  const TConnectionRec rec{Identity(source), Identity(target)};
  bool found = false;
  const std::int32_t index = Search(Tables().connections, rec, found);
  if (!found) InsertAt(Tables().connections, index, rec, &IEventCursor::connectionInserted);
}

bool DisconnectEvents(IInterface* source, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnect(source, target);
  if (!source) return false;
  bool found = false;
  const std::int32_t index =
      Search(Tables().connections, TConnectionRec{Identity(source), Identity(target)}, found);
  if (found) DeleteConnection(index);
  return found;
}

void DisconnectEventSource(IInterface* source) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectSource(source);
  if (!source) return;
  IInterface* const identity = Identity(source);
  const std::vector<TConnectionRec>& connections = Tables().connections;
  bool found = false;
  const std::int32_t first = Search(connections, TConnectionRec{identity, nullptr}, found);
  while (first < static_cast<std::int32_t>(connections.size()) && connections[first].crSource == identity) {
    DeleteConnection(first);
  }
}

void DisconnectEventTarget(IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectTarget(target);
  if (!target) return;
  IInterface* const identity = Identity(target);
  const std::vector<TConnectionRec>& connections = Tables().connections;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(connections.size());) {
    if (connections[i].crTarget == identity) {
      DeleteConnection(i);
    } else {
      ++i;
    }
  }
}

bool AddEventListener(const TGUID& iid, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->addListener(iid, target);
  if (!target) return false;
  const TListenerRec rec{iid, Identity(target)};
  bool found = false;
  const std::int32_t index = Search(Tables().listeners, rec, found);
  if (!found) InsertAt(Tables().listeners, index, rec, &IEventCursor::listenerInserted);
  return !found;
}

bool RemoveEventListener(const TGUID& iid, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->removeListener(iid, target);
  if (!target) return false;
  bool found = false;
  const std::int32_t index = Search(Tables().listeners, TListenerRec{iid, Identity(target)}, found);
  if (found) DeleteAt(Tables().listeners, index, &IEventCursor::listenerDeleted);
  return found;
}

IPtr<IEventTargetIterator> GetEventTargets(const TGUID& iid, IInterface* source) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->getTargets(iid, source);
  return make<CEventTargetIterator>(iid, source);
}

void SetEventDispatcher(IEventDispatcher* dispatcher) {
  Tables().dispatcher = dispatcher;
}

}  // namespace quorix
