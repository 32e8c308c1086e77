// The scene editor as the main window drives it. The window's editor is the scene editor control
// (CreatePartsEditorLink); the window's tests give a recording stand-in, so that every command is
// checked without a project or a renderer.
#pragma once

#include <memory>
#include <string>

#include "core/base/interfaces.h"
#include "core/geometry/papi_structure.h"
#include "editor/partsed.h"
#include "render/data/renderer_intf.h"
#include "render/data/renderer_settings.h"
#include "scene/container/figures_container.h"

namespace quorix {

class TClearScrollbox;
class TStreamable;

// The editor's commands that take nothing.
enum class TEditorCommand : std::uint8_t {
  undo,
  redo,
  cut,
  copy,
  paste,
  remove,
  hide,
  hideOther,
  unhide,
  unhideAll,
  group,
  ungroup,
  duplicate,
  selectAll,
  editShape,
  worktops,
  mirror,
  properties,
  zoomIn,
  zoomOut,
  zoomPrevious,
  zoomPage,
};

class IMainFormEditor {
 public:
  virtual ~IMainFormEditor() = default;

  // The control itself; none for a stand-in.
  virtual TPartsEditor* partsEditor() = 0;
  // The sources the window connects to: the editor's events, its cameras' and its project's.
  virtual IInterface* editorEvents() = 0;
  virtual INCameras* cameras() = 0;
  virtual IInterface* projectEvents() = 0;
  virtual IRenderSettings* renderSettings() = 0;
  virtual IControlRenderer* controlRenderer() = 0;
  virtual INProject* project() = 0;
  virtual TStreamable* projectInfo() = 0;

  virtual std::string fileName() = 0;
  virtual void setFileName(const std::string& fileName) = 0;
  // The editor's own flag or unsaved steps in the project's undo buffer.
  virtual bool modified() = 0;
  virtual TValidCommands validCommands() = 0;
  // The project's own valid commands (the clipboard's among them).
  virtual TValidCommands projectValidCommands() = 0;
  virtual TEditorMode mode() = 0;
  virtual void setMode(TEditorMode mode) = 0;
  virtual TEditorFlags flags() = 0;
  virtual void setFlags(TEditorFlags flags) = 0;
  virtual void setOrientation(TNViewOrientation orientation) = 0;
  virtual void setSnapToGrid(bool value) = 0;
  virtual void setAutoCenter(bool value) = 0;
  virtual void setPreview(bool value) = 0;
  virtual void setFactory(IEntityFactory* factory) = 0;
  virtual void update(bool recalc, bool redraw) = 0;
  virtual bool canClose() = 0;

  // Raises what loading raises.
  virtual bool openFile(const std::string& fileName) = 0;
  // Raises when the file cannot be written; the project then stays modified.
  virtual void saveFile(const std::string& fileName) = 0;

  virtual void command(TEditorCommand command) = 0;
  virtual void alignRoom(const T3DAlignment& alignment) = 0;
  virtual void alignSelection(const T3DAlignment& alignment) = 0;
  virtual void distanceSelection(const T3DAlignment& alignment) = 0;
  virtual void distributeSelection(TAxis axis) = 0;
  virtual void rotateSelects(TAxis axis, bool left) = 0;
  virtual void setOrigin(bool animate) = 0;
  virtual void projectProperties(bool canApply) = 0;
  virtual void roomProperties(bool canApply) = 0;
  // Prints the view and the project information page, or shows them in the preview.
  virtual void print(bool preview) = 0;
  virtual void selectMaterial(const std::string& fileName) = 0;
  virtual void validateDimensionLayer() = 0;
};

// The scene editor made on the scroll box, behind the window's interface.
std::unique_ptr<IMainFormEditor> CreatePartsEditorLink(TClearScrollbox* scrollBox);

}  // namespace quorix
