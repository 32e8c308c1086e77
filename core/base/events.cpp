#include "core/base/events.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <utility>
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

// The identities a source has as targets, or a target has as sources. One stays in place: most
// sources have one target and most targets one source, so connecting them allocates nothing.
class TIdentityList {
 public:
  TIdentityList() = default;
  TIdentityList(TIdentityList&& other) noexcept { takeFrom(other); }
  TIdentityList& operator=(TIdentityList&& other) noexcept {
    if (this != &other) {
      release();
      takeFrom(other);
    }
    return *this;
  }
  TIdentityList(const TIdentityList&) = delete;
  TIdentityList& operator=(const TIdentityList&) = delete;
  ~TIdentityList() { release(); }

  std::int32_t size() const noexcept { return _size; }
  bool empty() const noexcept { return _size == 0; }
  IInterface* operator[](std::int32_t i) const noexcept { return data()[i]; }
  IInterface* const* begin() const noexcept { return data(); }
  IInterface* const* end() const noexcept { return data() + _size; }

  void insert(std::int32_t at, IInterface* identity) {
    if (_size == _capacity) grow();
    IInterface** items = data();
    std::copy_backward(items + at, items + _size, items + _size + 1);
    items[at] = identity;
    ++_size;
  }
  void erase(std::int32_t at) noexcept {
    IInterface** items = data();
    std::copy(items + at + 1, items + _size, items + at);
    --_size;
  }
  // Takes out one occurrence, putting the last in its place.
  void unlink(IInterface* identity) noexcept {
    IInterface** items = data();
    *std::find(items, items + _size, identity) = items[_size - 1];
    --_size;
  }

 private:
  IInterface** data() noexcept { return _capacity > 1 ? _items.many : &_items.one; }
  IInterface* const* data() const noexcept { return _capacity > 1 ? _items.many : &_items.one; }
  void grow() {
    const std::int32_t capacity = _capacity * 2;
    auto* items = new IInterface*[static_cast<std::size_t>(capacity)];
    std::copy(data(), data() + _size, items);
    release();
    _items.many = items;
    _capacity = capacity;
  }
  void release() noexcept {
    if (_capacity > 1) delete[] _items.many;
  }
  void takeFrom(TIdentityList& other) noexcept {
    _items = other._items;
    _size = std::exchange(other._size, 0);
    _capacity = std::exchange(other._capacity, 1);
    other._items.one = nullptr;
  }

  union {
    IInterface* one;
    IInterface** many;
  } _items{nullptr};
  std::int32_t _size = 0;
  std::int32_t _capacity = 1;
};

// Identities to their lists, open addressed with linear probing. Entries move when the table grows
// and when an entry leaves, so nothing holds on to a list across a change of its table.
class TIdentityTable {
 public:
  TIdentityList* find(IInterface* key) noexcept {
    if (_count == 0) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      if (_slots[i].key == key) return &_slots[i].list;
      if (!_slots[i].key) return nullptr;
    }
  }

  // The list of key, a new empty one when it has none.
  TIdentityList& operator[](IInterface* key) {
    if ((_count + 1) * 2 > _capacity) grow();
    std::size_t i = home(key);
    while (_slots[i].key && _slots[i].key != key) i = (i + 1) & mask();
    if (!_slots[i].key) {
      _slots[i].key = key;
      ++_count;
    }
    return _slots[i].list;
  }

  // Takes key's list out of the table.
  TIdentityList take(IInterface* key) noexcept {
    std::size_t i = home(key);
    while (_slots[i].key != key) i = (i + 1) & mask();
    TIdentityList list = std::move(_slots[i].list);
    // The entries after it that could not sit in their home slot move back into the gap.
    for (std::size_t j = (i + 1) & mask(); _slots[j].key; j = (j + 1) & mask()) {
      const std::size_t k = home(_slots[j].key);
      const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (between) continue;
      _slots[i].key = _slots[j].key;
      _slots[i].list = std::move(_slots[j].list);
      i = j;
    }
    _slots[i].key = nullptr;
    --_count;
    return list;
  }

  void erase(IInterface* key) noexcept { take(key); }

  void clear() noexcept {
    _slots.reset();
    _capacity = 0;
    _count = 0;
    _shift = 64;
  }

 private:
  struct TSlot {
    IInterface* key = nullptr;  // nullptr: free
    TIdentityList list;
  };

  std::size_t mask() const noexcept { return _capacity - 1; }
  // Fibonacci hashing: the high bits of the product, so that aligned addresses spread.
  std::size_t home(IInterface* key) const noexcept {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >>
                                    _shift);
  }

  void grow() {
    const std::size_t capacity = _capacity ? _capacity * 2 : 16;
    std::unique_ptr<TSlot[]> old = std::exchange(_slots, std::make_unique<TSlot[]>(capacity));
    const std::size_t oldCapacity = std::exchange(_capacity, capacity);
    _shift = 64 - std::countr_zero(capacity);
    for (std::size_t o = 0; o < oldCapacity; ++o) {
      if (!old[o].key) continue;
      std::size_t i = home(old[o].key);
      while (_slots[i].key) i = (i + 1) & mask();
      _slots[i].key = old[o].key;
      _slots[i].list = std::move(old[o].list);
    }
  }

  std::unique_ptr<TSlot[]> _slots;
  std::size_t _capacity = 0;  // a power of two, or 0
  std::size_t _count = 0;
  int _shift = 64;  // 64 - log2(_capacity): home is asked only once there are slots
};

class CEventTargetIterator;

// Connections are kept per source, so that a change costs what that source has, not what the
// whole program has: each source's targets ordered by address (the order they are told in), and
// each target's sources in no order, for removing a target from everywhere.
struct TEventTables {
  TIdentityTable targetsOf;
  TIdentityTable sourcesOf;
  std::vector<TListenerRec> listeners;
  std::vector<CEventTargetIterator*> cursors;  // the live walks, ordered by address
  IPtr<IEventDispatcher> dispatcher;
};

// Empties the tables and lets the dispatcher go at program end.
struct TTablesCleanup {
  explicit TTablesCleanup(TEventTables& tables) : _tables(tables) {}
  ~TTablesCleanup() {
    _tables.targetsOf.clear();
    _tables.sourcesOf.clear();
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
std::int32_t Find(const TIdentityList& targets, IInterface* target) {
  return static_cast<std::int32_t>(
      std::lower_bound(targets.begin(), targets.end(), target, std::less<IInterface*>()) - targets.begin());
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

  bool next(void** target) override {
    *target = nullptr;
    TEventTables& t = Tables();
    // Found again for each target: one that goes with its last reference changes the tables.
    for (const TIdentityList* targets = t.targetsOf.find(_sourcePtr);
         targets && _connectionIx < targets->size(); targets = t.targetsOf.find(_sourcePtr)) {
      const IPtr<IInterface> candidate((*targets)[_connectionIx]);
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
  std::int32_t _connectionIx = 0;  // among the source's targets
  std::int32_t _targetIx = 0;      // in the listener table
};

// Tells the live walks over source's targets that index changed (told: the IEventCursor operation).
void TellWalksOf(IInterface* source, std::int32_t index, void (IEventCursor::*told)(std::int32_t)) {
  for (CEventTargetIterator* cursor : Tables().cursors) {
    if (cursor->source() == source) (cursor->*told)(index);
  }
}

void TellListenerWalks(std::int32_t index, void (IEventCursor::*told)(std::int32_t)) {
  for (CEventTargetIterator* cursor : Tables().cursors) (cursor->*told)(index);
}

// Removes target from source's targets; the source's entry goes with its last target.
bool RemoveTarget(TEventTables& t, IInterface* source, IInterface* target) {
  TIdentityList* const targets = t.targetsOf.find(source);
  if (!targets) return false;
  const std::int32_t index = Find(*targets, target);
  if (index == targets->size() || (*targets)[index] != target) return false;
  targets->erase(index);
  if (targets->empty()) t.targetsOf.erase(source);
  TellWalksOf(source, index, &IEventCursor::connectionDeleted);
  return true;
}

// Removes source from target's sources; the target's entry goes with its last source.
void UnlinkSource(TEventTables& t, IInterface* target, IInterface* source) {
  TIdentityList* const sources = t.sourcesOf.find(target);
  sources->unlink(source);
  if (sources->empty()) t.sourcesOf.erase(target);
}

}  // namespace

void ConnectEvents(IInterface* source, IInterface* target, std::string_view /*description*/) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->connect(source, target);
  if (!source || !target) return;
  IInterface* const from = Identity(source);
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  TIdentityList& targets = t.targetsOf[from];
  const std::int32_t index = Find(targets, to);
  if (index < targets.size() && targets[index] == to) return;
  targets.insert(index, to);
  TIdentityList& sources = t.sourcesOf[to];
  sources.insert(sources.size(), from);
  TellWalksOf(from, index, &IEventCursor::connectionInserted);
}

bool DisconnectEvents(IInterface* source, IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnect(source, target);
  if (!source || !target) return false;
  IInterface* const from = Identity(source);
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  if (!RemoveTarget(t, from, to)) return false;
  UnlinkSource(t, to, from);
  return true;
}

void DisconnectEventSource(IInterface* source) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectSource(source);
  if (!source) return;
  IInterface* const from = Identity(source);
  TEventTables& t = Tables();
  if (!t.targetsOf.find(from)) return;
  const TIdentityList targets = t.targetsOf.take(from);
  for (IInterface* to : targets) UnlinkSource(t, to, from);
  // As if each connection went from the front in turn: the walks over them stand at the start.
  for (std::int32_t i = targets.size(); i > 0; --i) {
    TellWalksOf(from, 0, &IEventCursor::connectionDeleted);
  }
}

void DisconnectEventTarget(IInterface* target) {
  if (IEventDispatcher* dispatcher = Dispatcher()) return dispatcher->disconnectTarget(target);
  if (!target) return;
  IInterface* const to = Identity(target);
  TEventTables& t = Tables();
  if (!t.sourcesOf.find(to)) return;
  const TIdentityList sources = t.sourcesOf.take(to);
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
