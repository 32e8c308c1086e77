// How the rest of the system reaches the main window without knowing it: one process-wide
// reference to the window's IMainForm, empty before the window exists and after it is gone. Every
// user checks it first and does nothing, or answers false, without a window.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "core/base/interfaces.h"
#include "core/geometry/papi_structure.h"
#include "editor/partsed.h"

namespace quorix {

class TStreamable;
class TToolbarRibbon;
class TDockerForm;

// Five commands of the main window that the automation layer runs; each answers whether its action
// was carried out (false once the window is gone).
struct IMainCommands : virtual IInterface {
  static constexpr TGUID iid = "{85AF1418-929F-4575-A543-A832776A7C35}"_guid;
  virtual bool fileNew() = 0;
  virtual bool fileOpen() = 0;
  virtual bool fileSave() = 0;
  virtual bool fileSaveAs() = 0;
  virtual bool viewCenter() = 0;
};

// The main window's services: the scene editor's calls (IEditorHost), then the others.
struct IMainForm : virtual IEditorHost {
  static constexpr TGUID iid = "{50A0F0B5-F090-4AEE-9057-D4AADFF4FB62}"_guid;
  virtual void setOrientation(TNViewOrientation orientation) = 0;
  virtual void setAntialias(bool value) = 0;
  virtual void setReflections(bool value) = 0;
  // The project's information record; none without an editor.
  virtual TStreamable* getProjectInfo() = 0;
  // Applies the material (relative to the materials folder) to the selection.
  virtual void selectMaterial(const std::string& fileName) = 0;
  // Never raises: a failure is told to the user and answers false.
  virtual bool openFile(const std::string& fileName) = 0;
  // A negative kind shows nothing and answers false; a negative tab is the varia tab.
  virtual bool showLibraryDialog(const std::string& fileName, std::int32_t kind, std::int32_t tab) = 0;
  // The toolbar and docker calls do nothing for nil.
  virtual void addToolbar(TToolbarRibbon* toolbar) = 0;
  virtual void addDocker(TDockerForm* docker) = 0;
  virtual void removeToolbar(TToolbarRibbon* toolbar) = 0;
  virtual void removeDocker(TDockerForm* docker) = 0;
  // A new object on every call.
  virtual IPtr<IMainCommands> getCommands() = 0;
  virtual bool getVisible() = 0;
  virtual void setVisible(bool value) = 0;
  virtual bool getEnabled() = 0;
  virtual void setEnabled(bool value) = 0;
  // The window, its native window made when it has none yet; the parent of windows that must stay
  // above it.
  virtual QWidget* getHandle() = 0;
};

// The main window while it exists, else nullptr.
IMainForm* GetMainForm() noexcept;
// The main window sets itself when it is made and clears the reference before it goes.
void SetMainForm(IMainForm* mainForm) noexcept;

}  // namespace quorix
