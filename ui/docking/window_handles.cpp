/*
 * Two maps kept in step, id to widget and widget to id, turn widgets into small numbers and back.
 * Registering a widget fills both maps, and its destroyed signal empties both.
 */
#include "ui/docking/window_handles.h"

#include <QPointer>
#include <unordered_map>

namespace quorix {

namespace {

struct TRegistry {
  // Starts at 1 because 0 means no widget.
  TWindowHandle next = 1;
  std::unordered_map<TWindowHandle, QPointer<QWidget>> widgets;
  std::unordered_map<const QWidget*, TWindowHandle> handles;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

TWindowHandle GetWindowHandle(QWidget* widget) {
  if (!widget) return 0;
  TRegistry& registry = Registry();
  if (auto found = registry.handles.find(widget); found != registry.handles.end()) return found->second;
  const TWindowHandle handle = registry.next++;
  registry.widgets.emplace(handle, widget);
  registry.handles.emplace(widget, handle);
  // The captured address serves only as a key. Its entry must go, or a later widget allocated at
  // the same address would inherit the old id.
  QObject::connect(widget, &QObject::destroyed, [handle, widget] {
    TRegistry& at = Registry();
    at.widgets.erase(handle);
    at.handles.erase(widget);
  });
  return handle;
}

QWidget* FindWindowHandle(TWindowHandle handle) {
  TRegistry& registry = Registry();
  const auto found = registry.widgets.find(handle);
  return found == registry.widgets.end() ? nullptr : found->second.data();
}

}  // namespace quorix
