#include "ui/forms/subclass_wnd.h"

#include <algorithm>
#include <exception>

#include "core/base/exception_log.h"

namespace quorix {

namespace {

// One walk through a window's chain. It lives on the stack of the event filter, so an event costs
// no allocation; the chain's end is the chain itself, which leaves the event to the window.
class CSubclassChain final : public Implements<TSafeUncountedObject, ISubclassChain, IWndProcHandler> {
 public:
  explicit CSubclassChain(const THandlerList& handlers) : _handlers(handlers) {}

  IWndProcHandler* next() override {
    if (_current < _handlers.size()) return _handlers[_current++].get();
    return this;
  }
  bool handleMessage(QObject*, QEvent*, ISubclassChain*) override { return false; }

 private:
  const THandlerList& _handlers;
  std::size_t _current = 0;
};

// In the order windows were first hooked.
std::vector<std::unique_ptr<TSubclassRec>>& SubclassTable() {
  static std::vector<std::unique_ptr<TSubclassRec>> table;
  return table;
}

auto FindEntry(QObject* window) {
  auto& table = SubclassTable();
  return std::find_if(table.begin(), table.end(),
                      [window](const auto& rec) { return rec->srWnd() == window; });
}

}  // namespace

// Takes the window's entry out of the table. The handlers go with the entry, after it has left
// the table, so that a handler whose release unhooks itself finds nothing left to do. An entry
// whose filter is running stays alive until that walk ends.
void ReleaseSubclassRec(QObject* window, bool destroyed) {
  auto& table = SubclassTable();
  const auto found = FindEntry(window);
  if (found == table.end()) return;
  std::unique_ptr<TSubclassRec> rec = std::move(*found);
  table.erase(found);
  if (!destroyed) window->removeEventFilter(rec.get());
  QObject::disconnect(window, &QObject::destroyed, rec.get(), nullptr);
  if (rec->_depth > 0) {
    TSubclassRec* running = rec.get();
    running->_orphan = std::move(rec);
  }
}

TSubclassRec::TSubclassRec(QObject* window)
    : _wnd(window), _handlers(std::make_shared<const THandlerList>()) {
  window->installEventFilter(this);
  connect(window, &QObject::destroyed, this, [window] { ReleaseSubclassRec(window, true); });
}

TSubclassRec::~TSubclassRec() = default;

bool TSubclassRec::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _wnd) return false;
  bool consumed = false;
  {
    // The walk keeps the list it began with, whatever the handlers change meanwhile.
    const std::shared_ptr<const THandlerList> handlers = _handlers;
    CSubclassChain chain(*handlers);
    ++_depth;
    try {
      consumed = chain.next()->handleMessage(watched, event, &chain);
    } catch (...) {
      HandleApplicationException(std::current_exception());
      consumed = false;
    }
    --_depth;
  }
  if (_depth == 0 && _orphan) {
    // Released during the walk: this was its last use.
    const std::unique_ptr<TSubclassRec> self = std::move(_orphan);
  }
  return consumed;
}

TSubclassRec* FindSubclassRec(QObject* window) {
  const auto found = FindEntry(window);
  return found == SubclassTable().end() ? nullptr : found->get();
}

void AddWndProcHandler(QObject* window, IWndProcHandler* handler) {
  if (!window || !handler) return;
  TSubclassRec* rec = FindSubclassRec(window);
  if (!rec) {
    SubclassTable().push_back(std::make_unique<TSubclassRec>(window));
    rec = SubclassTable().back().get();
  }
  const THandlerList& current = *rec->srHandlers();
  if (std::any_of(current.begin(), current.end(), [handler](const auto& h) { return h.get() == handler; }))
    return;
  auto handlers = std::make_shared<THandlerList>(current);
  handlers->emplace_back(handler);
  rec->setHandlers(std::move(handlers));
}

void RemoveWndProcHandler(QObject* window, IWndProcHandler* handler) {
  TSubclassRec* rec = FindSubclassRec(window);
  if (!rec) return;
  const THandlerList& current = *rec->srHandlers();
  const auto found =
      std::find_if(current.begin(), current.end(), [handler](const auto& h) { return h.get() == handler; });
  if (found == current.end()) return;
  if (current.size() == 1) {
    ReleaseSubclassRec(window, false);
    return;
  }
  auto handlers = std::make_shared<THandlerList>(current.begin(), found);
  handlers->insert(handlers->end(), found + 1, current.end());
  // The old list, and with it the handler, goes when the last walk over it ends.
  rec->setHandlers(std::move(handlers));
}

}  // namespace quorix
