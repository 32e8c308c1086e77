/*
 * Puts the scene editor control behind the interface the main window drives. TPartsEditorLink owns
 * the control and passes nearly every call straight on; questions about the project, its cameras
 * and its undo state go through the control's container. It also ties the process-wide editor host
 * to its own lifetime, so the order of construction and destruction matters here more than the
 * forwarding does.
 */
#include "app/mainwindow/main_form_editor.h"

#include "app/host/main_form_intf.h"
#include "core/undo/undo_buffer.h"
#include "editor/partsed.h"

namespace quorix {

namespace {

// One link at a time: the editor host is a single process-wide setting, and destroying any link
// clears it for all.
class TPartsEditorLink final : public IMainFormEditor {
 public:
  // The editor asks the main window from its first call on, and nothing once it is gone.
  explicit TPartsEditorLink(TClearScrollbox* scrollBox) : _host(GetMainForm()) {
    // Set before the control is made, because its constructor may already call the host.
    SetEditorHost(_host);
    _editor.reset(make<TPartsEditor>(scrollBox));
  }
  ~TPartsEditorLink() override {
    // Destroyed by hand while the host is still set. Left to the member's own destruction, the
    // control would go after the host had been cleared and could not call it while closing down.
    _editor.reset();
    SetEditorHost(nullptr);
  }
  // A copy's destructor would clear the host under the link that is still in use.
  TPartsEditorLink(const TPartsEditorLink&) = delete;
  TPartsEditorLink& operator=(const TPartsEditorLink&) = delete;

  TPartsEditor* partsEditor() override { return _editor.get(); }
  IInterface* editorEvents() override { return _editor->eventSource(); }
  INCameras* cameras() override { return container()->getCameras(); }
  // The cast chooses the interface by which the container is handed out as an event source.
  IInterface* projectEvents() override { return static_cast<IViewChangeEvents*>(container()); }
  IRenderSettings* renderSettings() override { return _editor->getRenderSettings(); }
  IControlRenderer* controlRenderer() override { return _editor->getRenderer(); }
  INProject* project() override { return container()->getNProject(); }
  TStreamable* projectInfo() override { return container()->getProjectInfo(); }

  std::string fileName() override { return _editor->getFileName(); }
  void setFileName(const std::string& fileName) override { _editor->setFileName(fileName); }
  bool modified() override {
    // The project may have no undo buffer, and then the editor's own flag decides alone. With the
    // flag false and unsaved steps in the buffer the answer is true.
    IUndoBuffer* undo = container()->getUndoBuffer();
    return _editor->getModified() || (undo && undo->getModified());
  }
  TValidCommands validCommands() override { return _editor->getValidCommands(); }
  TValidCommands projectValidCommands() override { return container()->getValidCommands(); }
  TEditorMode mode() override { return _editor->getMode(); }
  void setMode(TEditorMode mode) override { _editor->setMode(mode); }
  TEditorFlags flags() override { return _editor->getFlags(); }
  void setFlags(TEditorFlags flags) override { _editor->setFlags(flags); }
  void setOrientation(TNViewOrientation orientation) override { _editor->setOrientation(orientation); }
  void setSnapToGrid(bool value) override { _editor->setSnapToGrid(value); }
  void setAutoCenter(bool value) override { _editor->setAutoCenter(value); }
  void setPreview(bool value) override { _editor->setPreview(value); }
  void setFactory(IEntityFactory* factory) override { _editor->setFactory(factory); }
  void update(bool recalc, bool redraw) override { _editor->update(recalc, redraw); }
  bool canClose() override { return _editor->getCanClose(); }
  // Nothing is caught here or in saveFile, so what the editor raises reaches the window, which has
  // to deal with it.
  bool openFile(const std::string& fileName) override { return _editor->openFile(fileName); }
  void saveFile(const std::string& fileName) override { _editor->saveFile(fileName); }

  // Each case returns and there is no default, so a new enumerator needs its own case here:
  // without one the command silently does nothing, though compilers can warn about the gap.
  void command(TEditorCommand command) override {
    switch (command) {
      case TEditorCommand::undo:
        return _editor->undo();
      case TEditorCommand::redo:
        return _editor->redo();
      case TEditorCommand::cut:
        return _editor->cutSelects();
      case TEditorCommand::copy:
        return _editor->copySelects();
      case TEditorCommand::paste:
        return _editor->pasteSelects();
      case TEditorCommand::remove:
        return _editor->deleteSelects();
      case TEditorCommand::hide:
        return _editor->hide_selected();
      case TEditorCommand::hideOther:
        return _editor->hide_other();
      case TEditorCommand::unhide:
        return _editor->unhide_selected();
      case TEditorCommand::unhideAll:
        return _editor->unhide_all();
      case TEditorCommand::group:
        return _editor->group();
      case TEditorCommand::ungroup:
        return _editor->ungroup();
      case TEditorCommand::duplicate:
        return _editor->duplicate();
      case TEditorCommand::selectAll:
        return _editor->selectAll();
      case TEditorCommand::editShape:
        return _editor->editShape();
      case TEditorCommand::worktops:
        return _editor->autoWorktops();
      case TEditorCommand::mirror:
        return _editor->mirror();
      case TEditorCommand::properties:
        return _editor->properties();
      case TEditorCommand::zoomIn:
        return _editor->ZoomIn();
      case TEditorCommand::zoomOut:
        return _editor->ZoomOut();
      case TEditorCommand::zoomPrevious:
        return _editor->ZoomPrevious();
      case TEditorCommand::zoomPage:
        return _editor->ZoomPage();
    }
  }
  void alignRoom(const T3DAlignment& alignment) override { _editor->alignRoom(alignment); }
  void alignSelection(const T3DAlignment& alignment) override { _editor->alignSelection(alignment); }
  void distanceSelection(const T3DAlignment& alignment) override { _editor->distanceSelection(alignment); }
  void distributeSelection(TAxis axis) override { _editor->distributeSelection(axis); }
  void rotateSelects(TAxis axis, bool left) override { _editor->rotate_selects(axis, left); }
  void setOrigin(bool animate) override { _editor->setOrigin(animate); }
  void projectProperties(bool canApply) override { _editor->projectProperties(canApply); }
  // The window's interface carries no face, so the editor's two further arguments are fixed to
  // false and the bottom face for every call.
  void roomProperties(bool canApply) override { _editor->roomProperties(canApply, false, TFace::Bottom); }
  void print(bool preview) override { _editor->print(preview); }
  void selectMaterial(const std::string& fileName) override { _editor->selectMaterial(fileName); }
  void validateDimensionLayer() override { _editor->validate_dimension_layer(); }

 private:
  // Asked of the editor on every call and not kept, so the answer follows whatever container the
  // editor holds now. The pointer is used unchecked, so the methods that go through it need an
  // editor that has a container.
  TContainer* container() const { return _editor->getContainer(); }

  IEditorHost* _host;
  std::unique_ptr<TPartsEditor> _editor;
};

}  // namespace

// The main window must have set itself with SetMainForm before this call: the link reads the
// reference once, while it is constructed, and does not notice a window set later. The caller owns
// the result, and destroying it destroys the control.
std::unique_ptr<IMainFormEditor> CreatePartsEditorLink(TClearScrollbox* scrollBox) {
  return std::make_unique<TPartsEditorLink>(scrollBox);
}

}  // namespace quorix
