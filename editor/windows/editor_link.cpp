/*
 * Keeps a window attached to at most one editor at a time. Switching drops the old connections
 * before new ones are made, then lets the window bring its controls up to date through its
 * handler. Editor destruction and the link's own destructor go through the same switch with a null
 * editor.
 */
#include "editor/windows/editor_link.h"

#include <utility>

#include "core/base/events.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix {

TEditorLink::TEditorLink(std::string window, THandlers handlers)
    : _window(std::move(window)), _handlers(std::move(handlers)) {}

TEditorLink::~TEditorLink() {
  setEditor(nullptr);
}

void TEditorLink::setEditor(TPartsEditor* editor) {
  if (editor == _editor) return;
  if (_settings) DisconnectEvents(_settings.get(), static_cast<IRenderSettingsListener*>(this));
  // The settings are let go only after the disconnect, which still needs the object.
  _settings = nullptr;
  if (_editor) DisconnectEvents(_editor->eventSource(), static_cast<IEditorEvents*>(this));
  _editor = editor;
  // Detaching ends here without calling afterRefresh, so a window's destructor can detach without
  // its controls being updated.
  if (!_editor) return;
  ConnectEvents(_editor->eventSource(), static_cast<IEditorEvents*>(this), "PartsEditor -> " + _window);
  if (_handlers.settingsChanged && _editor->getRenderSettings()) {
    _settings = _editor->getRenderSettings();
    ConnectEvents(_settings.get(), static_cast<IRenderSettingsListener*>(this),
                  "RenderSettings -> " + _window);
  }
  _handlers.afterRefresh();
}

void TEditorLink::beforeRefresh(TPartsEditor*) {}

void TEditorLink::afterRefresh(TPartsEditor*) {
  _handlers.afterRefresh();
}

void TEditorLink::editorDestroyed(TPartsEditor*) {
  setEditor(nullptr);
}

void TEditorLink::renderSettingsChanged(IRenderSettings*) {
  if (_handlers.settingsChanged) _handlers.settingsChanged();
}

}  // namespace quorix

namespace quorix {

void DuplicateSelectionInPlace(TContainer& container) {
  const IPtr<ISelectionEnvelope> envelope = CreateEnvelope(container.getSelection());
  try {
    container.clone();
  } catch (...) {
    // The envelope is released on the failing path too, before the error travels on.
    envelope->release();
    throw;
  }
  envelope->release();
}

bool AxesColored(TPartsEditor* editor) {
  IRenderSettings* settings = editor ? editor->getRenderSettings() : nullptr;
  return !settings || settings->getAxes() != raObject;
}

}  // namespace quorix
