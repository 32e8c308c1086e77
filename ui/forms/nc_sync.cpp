#include "ui/forms/nc_sync.h"

#include <QMainWindow>
#include <QWindow>
#include <algorithm>

namespace quorix {

namespace {

std::vector<TNCSyncRec>& SyncTable() {
  static std::vector<TNCSyncRec> table;
  return table;
}

IPtr<INCSync>& ReplacementService() {
  static IPtr<INCSync> service;
  return service;
}

auto FindSyncEntry(const QWidget* window) {
  auto& table = SyncTable();
  return std::find_if(table.begin(), table.end(),
                      [window](const TNCSyncRec& rec) { return rec.ncWnd == window; });
}

// The window the group's tool windows stay above.
QWidget* GroupMainWindow() {
  for (const TNCSyncRec& rec : SyncTable()) {
    if (qobject_cast<QMainWindow*>(rec.ncWnd)) return rec.ncWnd;
  }
  return nullptr;
}

void KeepAboveMainWindow(QWidget* window) {
  QWidget* main = GroupMainWindow();
  if (!main || main == window || !window->isWindow()) return;
  QWindow* handle = window->windowHandle();
  QWindow* mainHandle = main->windowHandle();
  if (handle && mainHandle && handle->transientParent() != mainHandle) handle->setTransientParent(mainHandle);
}

// A top-level window of the group other than a main window becomes a tool window.
void MakeToolWindow(QWidget* window) {
  if (!window->isWindow() || qobject_cast<QMainWindow*>(window)) return;
  const Qt::WindowFlags flags = window->windowFlags();
  if ((flags & Qt::WindowType_Mask) == Qt::Tool) return;
  // Changing the kind of a shown window hides it.
  const bool visible = window->isVisible();
  window->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Tool);
  if (visible) window->show();
}

// The group's hook in each registered window: a window's native window exists only once it is
// shown, so that is when it is put above the main window.
class CNCSync final : public Implements<TSafeInterfacedObject, IWndProcHandler> {
 public:
  bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) override {
    const bool consumed = chain->next()->handleMessage(window, event, chain);
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
      KeepAboveMainWindow(static_cast<QWidget*>(window));
    }
    return consumed;
  }
};

}  // namespace

void RegisterNCSyncWindow(QWidget* window) {
  if (!window) return;
  if (const IPtr<INCSync> service = ReplacementService()) {
    service->registerWindow(window);
    return;
  }
  if (FindSyncEntry(window) != SyncTable().end()) return;
  IPtr<IWndProcHandler> handler(make<CNCSync>());
  AddWndProcHandler(window, handler.get());
  // A destroyed window leaves the group; its chain releases the handler itself.
  const QMetaObject::Connection destroyed = QObject::connect(window, &QObject::destroyed, [window] {
    const auto found = FindSyncEntry(window);
    if (found != SyncTable().end()) SyncTable().erase(found);
  });
  SyncTable().push_back({window, handler, destroyed});
  MakeToolWindow(window);
  KeepAboveMainWindow(window);
}

void UnregisterNCSyncWindow(QWidget* window) {
  if (const IPtr<INCSync> service = ReplacementService()) {
    service->unregisterWindow(window);
    return;
  }
  const auto found = FindSyncEntry(window);
  if (found == SyncTable().end()) return;
  const IPtr<IWndProcHandler> handler = std::move(found->ncHandler);
  QObject::disconnect(found->ncDestroyed);
  SyncTable().erase(found);
  RemoveWndProcHandler(window, handler.get());
}

IPtr<INCSync> SetNCSyncService(INCSync* service) {
  IPtr<INCSync> previous = std::move(ReplacementService());
  ReplacementService() = service;
  return previous;
}

const std::vector<TNCSyncRec>& NCSyncWindows() {
  return SyncTable();
}

}  // namespace quorix
