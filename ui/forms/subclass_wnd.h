// Handler chains in front of a window's own event handling. Any number of watchers (a snapping tool
// window following its master, a file-drop target, the caption sync) hook one window without
// owning it: each handler sees the window's events before the window does and decides whether to
// pass them on. A window gets one event filter for all its handlers, from its first handler until
// its last is removed or it is destroyed.
#pragma once

#include <QEvent>
#include <QObject>
#include <memory>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

struct ISubclassChain;

struct IWndProcHandler : virtual IInterface {
  static constexpr TGUID iid = "{736FA101-0007-43C0-B68C-9677738204A6}"_guid;
  // True when the handler consumed the event. To let it through, a handler answers
  // chain->next()->handleMessage(window, event, chain); it may act before or after that, or not
  // pass the event on at all.
  virtual bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) = 0;
};

struct ISubclassChain : virtual IInterface {
  static constexpr TGUID iid = "{2C7BBF82-7974-4C8B-B352-677D34B318E8}"_guid;
  // The next handler of the walk; after the last one, the end of the chain, which hands the event
  // to the window's own handling.
  virtual IWndProcHandler* next() = 0;
};

// The handlers of one window, in the order they were added. The list is shared with the walks in
// progress: a change makes a new list, so a handler that adds or removes handlers while it handles
// an event leaves that walk as it began.
using THandlerList = std::vector<IPtr<IWndProcHandler>>;

class TSubclassRec final : public QObject {
 public:
  explicit TSubclassRec(QObject* window);
  ~TSubclassRec() override;

  QObject* srWnd() const { return _wnd; }
  const std::shared_ptr<const THandlerList>& srHandlers() const { return _handlers; }
  void setHandlers(std::shared_ptr<const THandlerList> handlers) { _handlers = std::move(handlers); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend void ReleaseSubclassRec(QObject* window, bool destroyed);

  QObject* _wnd;
  int _depth = 0;  // walks of this window's chain in progress
  std::shared_ptr<const THandlerList> _handlers;
  std::unique_ptr<TSubclassRec> _orphan;  // set when the entry was released during a walk
};

// Adds the handler at the end of the window's chain, unless that very handler is there already.
// The first handler of a window installs its filter.
void AddWndProcHandler(QObject* window, IWndProcHandler* handler);
// Removes the handler from the window's chain; nothing when it is not there. The last one removes
// the window's filter and entry.
void RemoveWndProcHandler(QObject* window, IWndProcHandler* handler);
// The window's entry, or nullptr when it has no handler.
TSubclassRec* FindSubclassRec(QObject* window);

}  // namespace quorix
