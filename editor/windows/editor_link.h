// A tool window's hold on the scene editor: the editor it acts on, connected to that editor's events
// and, when the editor has render settings, to theirs, each under the window's own link names.
#pragma once

#include <functional>
#include <string>

#include "core/base/interfaced_objects.h"
#include "editor/partsed.h"
#include "render/data/renderer_settings.h"
#include "scene/container/figures_container.h"

namespace quorix {

class TEditorLink final : public Implements<TSafeUncountedObject, IEditorEvents, IRenderSettingsListener> {
 public:
  struct THandlers {
    std::function<void()> afterRefresh;
    std::function<void()> settingsChanged;  // none: the window does not follow the render settings
  };

  // The names are the links' descriptions, "PartsEditor -> <window>" and "RenderSettings -> <window>".
  TEditorLink(std::string window, THandlers handlers);
  ~TEditorLink() override;
  TEditorLink(const TEditorLink&) = delete;
  TEditorLink& operator=(const TEditorLink&) = delete;

  TPartsEditor* editor() const { return _editor; }
  // Disconnects from the old editor, connects to the new one; the window's afterRefresh runs when the
  // new one is not nil.
  void setEditor(TPartsEditor* editor);

  void beforeRefresh(TPartsEditor* editor) override;
  void afterRefresh(TPartsEditor* editor) override;
  void editorDestroyed(TPartsEditor* editor) override;
  void renderSettingsChanged(IRenderSettings* settings) override;

 private:
  std::string _window;
  THandlers _handlers;
  TPartsEditor* _editor = nullptr;
  IPtr<IRenderSettings> _settings;
};

}  // namespace quorix

namespace quorix {

// Duplicates the selection in place inside an envelope of it (selected parts of an envelope group
// stand for the group); the copies become the selection, the originals stay where they are.
void DuplicateSelectionInPlace(TContainer& container);

// The axis swatches are coloured unless the editor's scene draws each element's own axes.
bool AxesColored(TPartsEditor* editor);

}  // namespace quorix
