#include "core/base/events.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/base/interfaced_objects.h"

namespace quorix {

namespace {

// Ordered by event interface, then target; a pair occurs once.
struct TListenerRec {
  TGUID lrGUID;
  IInterface* lrTarget;

  friend bool operator==(const TListenerRec&, const TListenerRec&) = default;
};

bool OrdersBefore(const TListenerRec& a, const TListenerRec& b) {
  if (a.lrGUID != b.lrGUID) return a.lrGUID < b.lrGUID;
  return std::less<IInterface*>()(a.lrTarget, b.lrTarget);
}

using TIdentityList = std::vector<IInterface*>;

class CEventTargetIterator;

// Connections are kept per source, so that a change costs what that source has, not what the
// whole program has: each source's targets ordered by address (the order they are told in), and
// each target's sources in no order, for removing a target from everywhere.
struct TEventTables {
  std::unordered_map<IInterface*, TIdentityList> targetsOf;
  std::unordered_map<IInterface*, TIdentityList> sourcesOf;
  std::vector<TListenerRec> listeners;
  std::vector<CEventTargetIterator*> cursors;  // the live walks, ordered by address
  IPtr<IEventDispatcher> dispatcher;
};

// Empties the tables and lets the dispatcher go at program end.
struct TTablesCleanup {
  explicit TTablesCleanup(TEventTables& tables) : _tables(tables) {}
  ~TTablesCleanup() {
    std::unordered_map<IInterface*, TIdentityList>().swap(_tables.targetsOf);
    std::unordered_map<IInterface*, TIdentityList>().swap(_tables.sourcesOf);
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

// Where key is in the ordered table, or where it belongs.
std::int32_t Search(const std::vector<TListenerRec>& table, const TListenerRec& key, bool& found) {
  const auto at =
      std::lower_bound(table.begin(), table.end(), key,
                       [](const TListenerRec& a, const TListenerRec& b) { return OrdersBefore(a, b); });
  found = at != table.end() && *at == key;
  return static_cast<std::int32_t>(at - table.begin());
}

// Where target is among a source's targets, or where it belongs.
TIdentityList::const_iterator Find(const TIdentityList& targets, IInterface* target) {
  return std::lower_bound(targets.begin(), targets.end(), target, std::less<IInterface*>());
}

void Unlink(TIdentityList& sources, IInterface* source) {
  const auto at = std::find(sources.begin(), sources.end(), source);
  *at = sources.back();
  sources.pop_back();
}

// Walks the connected targets of one source, then the listeners of one event interface, keeping
// its place while the tables change: it is told of changes to its source's targets and to the
// listeners, by position.
class CEventTargetIterator : public Implements<TSafeInterfacedObject, IEventCursor, IEventTargetIterator> {
 public:
  CEventTargetIterator(const TGUID& iid, IInterface* source)
      : _source(source), _sourcePtr(Identity(source)), _eventID(iid) {
    TEventTables& t = Tables();
    t.cursors.insert(
        std::lower_bound(t.cursors.begin(), t.cursors.end(), this, std::less<CEventTargetIterator*>()), this);
    bool found = false;
    _targetIx = Search(t.listeners, TListenerRec{_eventID, nullptr}, found);
  }

  ~CEventTargetIterator() override {
    std::vector<CEventTargetIterator*>& cursors = Tables().cursors;
    const auto at =
        std::lower_bound(cursors.begin(), cursors.end(), this, std::less<CEventTargetIterator*>());
    if (at != cursors.end() && *at == this) cursors.erase(at);
  }

  IInterface* source() const noexcept { return _sourcePtr; }
  // The source's list of targets went with its last target.
  void targetsErased() noexcept { _targets = nullptr; }

  bool next(void** target) override {
    *target = nullptr;
    const TEventTables& t = Tables();
    if (!_targets) {
      const auto connected = t.targetsOf.find(_sourcePtr);
      if (connected != t.targetsOf.end()) _targets = &connected->second;
    }
    while (_targets && _connectionIx < static_cast<std::int32_t>(_targets->size())) {
      const IPtr<IInterface> candidate((*_targets)[_connectionIx]);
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
  const TIdentityList* _targets = nullptr;  // the source's targets once it has any
  std::int32_t _connectionIx = 0;           // among the source's targets
  std::int32_t _targetIx = 0;               // in the listener table
};

// Tells the live walks over source's targets that index changed (told: the IEventCursor operation).
void TellWalksOf(IInterface* source, std::int32_t index, void (IEventCursor::*told)(std::int32_t)) {
  for (CEventTargetIterator* cursor : Tables().cursors) {
    if (cursor->source() == source) (cursor->*told)(index);
  }
}

// Erases the entry of source's targets, which its walks hold.
void EraseTargets(TEventTables& t, std::unordered_map<IInterface*, TIdentityList>::iterator entry) {
  for (CEventTargetIterator* cursor : t.cursors) {
    if (cursor->source() == entry->first) cursor->targetsErased();
  }
  t.targetsOf.erase(entry);
}

void TellListenerWalks(std::int32_t index, void (IEventCursor::*told)(std::int32_t)) {
  for (CEventTargetIterator* cursor : Tables().cursors) (cursor->*told)(index);
}

// Removes target from source's targets; the source's entry goes with its last target.
bool RemoveTarget(TEventTables& t, IInterface* source, IInterface* target) {
  const auto entry = t.targetsOf.find(source);
  if (entry == t.targetsOf.end()) return false;
  TIdentityList& targets = entry->second;
  const auto at = Find(targets, target);
  if (at == targets.end() || *at != target) return false;
  const auto index = static_cast<std::int32_t>(at - targets.cbegin());
  targets.erase(at);
  if (targets.empty()) EraseTargets(t, entry);
  TellWalksOf(source, index, &IEventCursor::connectionDeleted);
  return true;
}

}  // namespace

void ConnectEvents(IInterface* source, IInterface* target, std::string_view /*description*/) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->connect(source, target);
  if (!source || !target) return;
  IInterface* const from = Identity(source);
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  TIdentityList& targets = t.targetsOf[from];
  const auto at = Find(targets, to);
  if (at != targets.end() && *at == to) return;
  const auto index = static_cast<std::int32_t>(at - targets.cbegin());
  targets.insert(at, to);
  t.sourcesOf[to].push_back(from);
  TellWalksOf(from, index, &IEventCursor::connectionInserted);
}

bool DisconnectEvents(IInterface* source, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnect(source, target);
  if (!source || !target) return false;
  IInterface* const from = Identity(source);
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  if (!RemoveTarget(t, from, to)) return false;
  const auto sources = t.sourcesOf.find(to);
  Unlink(sources->second, from);
  if (sources->second.empty()) t.sourcesOf.erase(sources);
  return true;
}

void DisconnectEventSource(IInterface* source) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectSource(source);
  if (!source) return;
  IInterface* const from = Identity(source);
  TEventTables& t = Tables();
  const auto entry = t.targetsOf.find(from);
  if (entry == t.targetsOf.end()) return;
  const TIdentityList targets = std::move(entry->second);
  EraseTargets(t, entry);
  for (IInterface* to : targets) {
    const auto sources = t.sourcesOf.find(to);
    Unlink(sources->second, from);
    if (sources->second.empty()) t.sourcesOf.erase(sources);
  }
  // As if each connection went from the front in turn: the walks over them stand at the start.
  for (std::int32_t i = static_cast<std::int32_t>(targets.size()); i > 0; --i) {
    TellWalksOf(from, 0, &IEventCursor::connectionDeleted);
  }
}

void DisconnectEventTarget(IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectTarget(target);
  if (!target) return;
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  const auto entry = t.sourcesOf.find(to);
  if (entry == t.sourcesOf.end()) return;
  const TIdentityList sources = std::move(entry->second);
  t.sourcesOf.erase(entry);
  for (IInterface* from : sources) RemoveTarget(t, from, to);
}

bool AddEventListener(const TGUID& iid, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->addListener(iid, target);
  if (!target) return false;
  const TListenerRec rec{iid, Identity(target)};
  bool found = false;
  const std::int32_t index = Search(Tables().listeners, rec, found);
  if (!found) {
    Tables().listeners.insert(Tables().listeners.begin() + index, rec);
    TellListenerWalks(index, &IEventCursor::listenerInserted);
  }
  return !found;
}

bool RemoveEventListener(const TGUID& iid, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->removeListener(iid, target);
  if (!target) return false;
  bool found = false;
  const std::int32_t index = Search(Tables().listeners, TListenerRec{iid, Identity(target)}, found);
  if (found) {
    Tables().listeners.erase(Tables().listeners.begin() + index);
    TellListenerWalks(index, &IEventCursor::listenerDeleted);
  }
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
