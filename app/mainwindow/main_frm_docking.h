// The main window's docks and toolbars and their stored layouts. The tool windows live in
// QDockWidgets around the scene, which is the central widget and so never undocks nor becomes a
// tab. The toolbar places (the plug-ins' strips in the ".dsk" store, everything else with the docks
// in the ".layout.xml" file) and the recent files are loaded when the window is made and saved when
// it goes, either beside the program or in the user's store, as features/useregistry decides.
#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "ui/docking/dock_layout.h"
#include "ui/docking/docker_base.h"

namespace quorix {

class TMainForm;
class TViewsFrame;
class TToolbarDock;
class TToolbarRibbon;

// quorix.dsk: the toolbar layout beside the program.
std::string GetDeskFileName();
// The ".dsk" name with ".layout.xml" for its extension.
std::string GetLayoutFileName();
// The desk store: the user store's desktop key with the registry, else the ".dsk" file (the copy
// to read, or the place to write).
IPtr<IINI> OpenDeskStore(bool useRegistry, bool forWriting);
// The settings store of the recent files: the application key, else the program's INI file.
IPtr<IINI> OpenSettingsStore(bool useRegistry, bool forWriting);

// Fills the window's layout and plug-in docker slots with the calls of its docking.
struct TMainFormSlots;
void AddDockingSlots(TMainFormSlots& services);

class TMainFormDocking final : public Implements<TSafeUncountedObject, IDockingHost> {
 public:
  explicit TMainFormDocking(TMainForm& form);
  ~TMainFormDocking() override;
  TMainFormDocking(const TMainFormDocking&) = delete;
  TMainFormDocking& operator=(const TMainFormDocking&) = delete;

  // IDockingHost
  QDockWidget* createDockingControl() override;
  void releaseDockingControl(QDockWidget* control) override;

  // The toolbars whose places are stored: the window's nine, then the plug-ins'.
  std::vector<QWidget*> toolbars() const;
  TToolbarDock* topDock() const { return _topDock; }
  // The projection and camera tabs under the scene.
  TViewsFrame* viewsFrame() const { return _viewsFrame; }
  void add_toolbar(TToolbarRibbon* ribbon);
  void remove_toolbar(TToolbarRibbon* ribbon);
  void add_docker(TDockerForm* form);
  // Every plug-in docker's own menu action is hidden; the three built-in tool plug-ins' dockers
  // get the window's Tools actions.
  void add_plugin_dockers();
  void load_layout();
  void save_layout();
  // The caption menu of a dock's title bar.
  QMenu* captionMenu(QDockWidget* dock);

 private:
  TMainForm& _form;
  QToolBar* _topDockBar = nullptr;
  TToolbarDock* _topDock = nullptr;
  TViewsFrame* _viewsFrame = nullptr;
  std::vector<QPointer<TToolbarRibbon>> _ribbons;
};

}  // namespace quorix
