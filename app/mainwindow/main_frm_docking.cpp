/*
 * Builds the docking side of the main window and saves and restores its arrangement. The
 * constructor rebuilds the central area around the existing scene and adds a hidden top bar, which
 * appears once a plug-in strip is added. Tool windows and plug-in dockers are then hooked into the
 * window and its menus. Loading reads the file stores first and, when the registry is in use, the
 * registry after them, while saving writes to just one of the two. Toolbar positions, the window
 * state and the recent list are separate pieces, each read and written in its own step.
 */
#include "app/mainwindow/main_frm_docking.h"

#include <QFile>
#include <QMenu>
#include <QVBoxLayout>
#include <exception>

#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/views_fme.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_tools.h"
#include "core/base/exception_log.h"
#include "core/config/config_impl.h"
#include "core/config/ini_mapper.h"
#include "core/config/registry.h"
#include "core/runtime/papi_docker.h"
#include "core/runtime/plugin_host_intf.h"
#include "platform/program_files.h"
#include "ui/docking/tool_dockers.h"
#include "ui/docking/window_handles.h"
#include "ui/toolbars/dock_io.h"
#include "ui/toolbars/toolbars.h"

namespace quorix {

namespace {

// Where the layout goes in the desktop key when the registry is used.
constexpr char LayoutSection[] = "layout";
constexpr char LayoutKey[] = "state";
constexpr char DeskSection[] = "default";

// The toolbar layout's sections are stored as "default." followed by the section, keys unchanged.
class TDeskSectionMapper final : public Implements<TSafeInterfacedObject, IINIMapper> {
 public:
  // A section "Main" becomes "default.Main"; save_layout() relies on this prefix to find the old
  // sections it erases.
  std::string mapSection(const std::string& section, const std::string&) override {
    return std::string(DeskSection) + "." + section;
  }
  std::string mapKey(const std::string&, const std::string& key) override { return key; }
};

IPtr<IINI> DeskMapping(IINI* store) {
  return CreateINIMapping(store, make<TDeskSectionMapper>());
}

QString Text(const char* text) {
  return QString::fromUtf8(text);
}

// The docker of the plug-in's docker, found from its window up; nullptr when there is none.
TToolDocker* PluginToolDocker(IInterface* plugin) {
  const IPtr<IDockerHook> hook = query<IDockerHook>(plugin);
  if (!hook) return nullptr;
  IPtr<IDocker> docker;
  // A call can succeed and still hand back no docker, so both the result and the pointer are
  // checked.
  if (hook->getDocker(docker) < 0 || !docker) return nullptr;
  TWindowHandle site = 0;
  if (docker->getSiteHandle(site) < 0) return nullptr;
  return FindToolDocker(FindWindowHandle(site));
}

}  // namespace

std::string GetDeskFileName() {
  return "quorix.dsk";
}

// Cuts the desk file name at its last dot, so "quorix.dsk" gives "quorix" and then
// "quorix.layout.xml".
std::string GetLayoutFileName() {
  const std::string desk = GetDeskFileName();
  return desk.substr(0, desk.rfind('.')) + ".layout.xml";
}

// The path for reading and the path for writing are resolved by different calls, so forWriting
// must match what the caller does with the store. The registry branch ignores it.
IPtr<IINI> OpenDeskStore(bool useRegistry, bool forWriting) {
  if (useRegistry) return CreateRegistryINI(HKEY_CURRENT_USER, GetDesktopRegistryKey());
  const std::string name = GetDeskFileName();
  return CreateFileINI(forWriting ? platform::BesideProgramForWriting(name)
                                  : platform::BesideProgramForReading(name));
}

IPtr<IINI> OpenSettingsStore(bool useRegistry, bool forWriting) {
  if (useRegistry) return CreateRegistryINI(HKEY_CURRENT_USER, GetApplicationRegistryKey());
  const std::string name = GetIniFileName();
  return CreateFileINI(forWriting ? platform::BesideProgramForWriting(name)
                                  : platform::BesideProgramForReading(name));
}

// Each slot asks the form for its docking object only when it runs, so the slots can be filled in
// before that object exists, but not called before then.
void AddDockingSlots(TMainFormSlots& services) {
  services.load_layout = [](TMainForm& form) { form.docking()->load_layout(); };
  services.save_layout = [](TMainForm& form) { form.docking()->save_layout(); };
  services.add_plugin_dockers = [](TMainForm& form) { form.docking()->add_plugin_dockers(); };
}

TMainFormDocking::TMainFormDocking(TMainForm& form) : _form(form) {
  // A window dropped beside a tab group docks beside the whole group.
  form.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                      QMainWindow::AllowTabbedDocks | QMainWindow::GroupedDragging);
  form.setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
  // The scene and the views frame under it make the central area, which never undocks nor
  // becomes a tab.
  QWidget* scene = form.takeCentralWidget();
  auto* area = new QWidget(&form);
  area->setObjectName("SceneArea");
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The stretch of 1 gives the scene all spare height, and the views frame below keeps its own. A
  // form without a central widget gets the views frame alone.
  if (scene) column->addWidget(scene, 1);
  _viewsFrame = new TViewsFrame(area);
  _viewsFrame->set_menuitem(form.findChild<QMenu*>("CameraItem"));
  column->addWidget(_viewsFrame);
  form.setCentralWidget(area);
  // The plug-ins' strips share one dock at the top, in a bar of its own.
  _topDockBar = new QToolBar(&form);
  // saveState() and restoreState() recognise toolbars by object name, so changing this one loses
  // the bar's saved place.
  _topDockBar->setObjectName("TopDockBar");
  _topDockBar->setMovable(false);
  _topDockBar->setFloatable(false);
  _topDockBar->setAllowedAreas(Qt::TopToolBarArea);
  // Keeps the bar out of the main window's own list of toolbars, since its visibility follows the
  // strips it holds.
  _topDockBar->toggleViewAction()->setVisible(false);
  _topDock = new TToolbarDock(_topDockBar, TAlign::alTop);
  _topDock->setObjectName("TopDock");
  _topDockBar->addWidget(_topDock);
  form.addToolBar(Qt::TopToolBarArea, _topDockBar);
  _topDockBar->hide();
}

TMainFormDocking::~TMainFormDocking() = default;

// Returns a dock without an object name. The caller has to set a unique one, because saveState()
// identifies docks by it.
QDockWidget* TMainFormDocking::createDockingControl() {
  auto* dock = new QDockWidget(&_form);
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  dock->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(dock, &QWidget::customContextMenuRequested, dock, [this, dock](const QPoint& at) {
    QMenu* menu = captionMenu(dock);
    // Each request builds a new menu owned by the dock; without this they would pile up until the
    // dock is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(dock->mapToGlobal(at));
  });
  // The designed layout: the tool windows stand as tabs of one group right of the scene.
  QDockWidget* first = nullptr;
  // The new dock is already a child of the form, so the search has to pass over it. With no other
  // dock on the right, it stands there alone and later ones join it as tabs.
  for (QDockWidget* other : _form.findChildren<QDockWidget*>()) {
    if (other != dock && _form.dockWidgetArea(other) == Qt::RightDockWidgetArea) {
      first = other;
      break;
    }
  }
  _form.addDockWidget(Qt::RightDockWidgetArea, dock);
  if (first) _form.tabifyDockWidget(first, dock);
  return dock;
}

// The dock is a child of the main window, which deletes it, so there is nothing to free here.
void TMainFormDocking::releaseDockingControl(QDockWidget*) {}

QMenu* TMainFormDocking::captionMenu(QDockWidget* dock) {
  // Of the docking pack's caption commands only floating and hiding stay: no maximise, restore,
  // help or rename.
  auto* menu = new QMenu(dock);
  QAction* floating = menu->addAction(Text("Плавающее окно"));
  floating->setObjectName("DockFloating");
  floating->setCheckable(true);
  floating->setChecked(dock->isFloating());
  // Connected after the initial check state is set, so building the menu does not itself float or
  // dock the window.
  QObject::connect(floating, &QAction::toggled, dock, &QDockWidget::setFloating);
  QAction* hide = menu->addAction(Text("Скрыть"));
  hide->setObjectName("DockHide");
  QObject::connect(hide, &QAction::triggered, dock, &QWidget::hide);
  return menu;
}

// Main toolbars come first, then the plug-in strips. Loading and saving both work from this list,
// so a strip added after load_layout() has run is not covered by that load.
std::vector<QWidget*> TMainFormDocking::toolbars() const {
  std::vector<QWidget*> list;
  for (const TMainToolbarRow& row : MainToolbarRows()) list.push_back(_form.toolbar(row.name));
  for (const auto& ribbon : _ribbons) {
    if (ribbon) list.push_back(ribbon);
  }
  return list;
}

void TMainFormDocking::add_toolbar(TToolbarRibbon* ribbon) {
  if (!ribbon) return;
  ribbon->setCanFloat(false);
  ribbon->setValidDocks(TValidDocks{TDockType::dtTop});
  ribbon->setParent(_topDock);
  ribbon->resize(0, ribbon->height());
  auto* shows = new QAction(ribbon->caption(), ribbon);
  ribbon->setMenuAction(shows);
  _form.toolbarPopupMenu()->addAction(shows);
  // The same action goes into both menus, so its state is shared between them.
  if (auto* menu = _form.findChild<QMenu*>("ToolbarsItem")) menu->addAction(shows);
  _ribbons.emplace_back(ribbon);
  // Changing a widget's parent hides it in Qt, so the strip has to be shown again before the dock
  // is laid out.
  ribbon->show();
  _topDock->alignControls();
  _topDockBar->show();
}

void TMainFormDocking::remove_toolbar(TToolbarRibbon* ribbon) {
  if (!ribbon) return;
  std::erase(_ribbons, ribbon);
  // With no parent the dock no longer deletes the strip; its lifetime is the caller's concern from
  // here.
  ribbon->setParent(nullptr);
  if (_ribbons.empty()) _topDockBar->hide();
}

void TMainFormDocking::add_docker(TDockerForm* form) {
  if (!form) return;
  auto* shows = new QAction(form);
  form->set_menu_action(shows);
  // Into the tool windows' group of the Tools menu, just above the separator before the reports.
  QAction* reports = _form.action("ToolsReports");
  // An action may sit in toolbars as well as menus, so the first owner that is a menu is taken.
  for (QObject* owner : reports->associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(owner);
    if (!menu) continue;
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(reports);
    // With the items [A, separator, reports], at is 2 and the entry lands before the separator,
    // giving [A, new, separator, reports]. With no separator just above, or reports in first
    // place, it goes directly before reports.
    menu->insertAction(at > 0 && items[at - 1]->isSeparator() ? items[at - 1] : reports, shows);
    break;
  }
}

void TMainFormDocking::add_plugin_dockers() {
  const IPtr<IPluginHost> host = GetPluginHost();
  if (!host) return;
  auto eachPlugin = [&host](const std::function<void(IInterface*)>& run) {
    const IPtr<IIterator<IInterface>> plugins = host->getPlugins();
    while (plugins && plugins->moveNext()) {
      IInterface* plugin = plugins->getCurrent().get();
      // A plug-in that raises is skipped.
      try {
        run(plugin);
      } catch (...) {
        LogException(std::current_exception(), nullptr);
      }
    }
  };
  // Has to run before the binding below, or it would hide the Tools entries just given to the
  // built-in dockers.
  eachPlugin([](IInterface* plugin) {
    if (TToolDocker* docker = PluginToolDocker(plugin); docker && docker->menu_action())
      docker->menu_action()->setVisible(false);
  });
  const std::pair<TGUID, const char*> builtIn[] = {{DimensionLayersPluginId, "ToolsDimensions"},
                                                   {FinderPluginId, "ToolsFinder"},
                                                   {LightsPluginId, "ToolsIllumination"}};
  for (const auto& [id, actionName] : builtIn) {
    bool bound = false;
    eachPlugin([&, id = id, actionName = actionName](IInterface* plugin) {
      // Only asks whether the plug-in answers to this id; no interface is taken. The first match
      // with a docker wins, and a match without one leaves the search open for later plug-ins.
      if (bound || plugin->QueryInterface(id, nullptr) != S_OK) return;
      if (TToolDocker* docker = PluginToolDocker(plugin)) {
        docker->set_menu_action(_form.action(actionName));
        bound = true;
      }
    });
    // Without its plug-in's window the entry would have neither caption nor effect.
    if (!bound) _form.action(actionName)->setVisible(false);
  }
}

// The file stores are read whatever the setting, so an arrangement kept in files still serves as
// the starting point when the registry is in use.
void TMainFormDocking::load_layout() {
  const bool useRegistry = ProgramSettings.features.useRegistry;
  if (IMRU* recent = _form.mru()) {
    recent->load(OpenSettingsStore(false, false).get());
    if (useRegistry) recent->load(OpenSettingsStore(true, false).get());
  }
  const std::vector<QWidget*> strips = toolbars();
  // The temporary stores live until the end of the full expression, so the raw pointers stay valid
  // throughout the call.
  LoadToolbars(strips, DeskMapping(OpenDeskStore(false, false).get()).get());
  if (useRegistry) LoadToolbars(strips, DeskMapping(OpenDeskStore(true, false).get()).get());
  try {
    const std::string file = platform::BesideProgramForReading(GetLayoutFileName());
    // A missing file is normal, for instance before the first save, and is passed over without a
    // log entry.
    if (QFile::exists(QString::fromStdString(file))) RestoreLayout(_form, ReadLayoutFile(file));
    if (useRegistry) {
      const std::string text = OpenDeskStore(true, false)->readString(LayoutSection, LayoutKey, "");
      RestoreLayout(_form, DecodeLayout(QByteArray::fromStdString(text)));
    }
  } catch (...) {
    // A layout that cannot be loaded leaves the designed one.
    LogException(std::current_exception(), nullptr);
  }
}

void TMainFormDocking::save_layout() {
  const bool useRegistry = ProgramSettings.features.useRegistry;
  const IPtr<IINI> desk = OpenDeskStore(useRegistry, true);
  // Clears "default" and every "default.…" section first, so toolbars that no longer exist leave
  // nothing behind. Other sections, such as "layout", are kept.
  for (const std::string& section : desk->readSections()) {
    if (section == DeskSection || section.starts_with(std::string(DeskSection) + "."))
      desk->eraseSection(section);
  }
  SaveToolbars(toolbars(), DeskMapping(desk.get()).get());
  // A failure to store the window state is logged here and does not stop the recent list from
  // being saved below.
  try {
    if (useRegistry) {
      // The binary window state is encoded as text to fit a string value; load_layout() decodes it
      // from the same section and key.
      desk->writeString(LayoutSection, LayoutKey, EncodeLayout(_form.saveState()).toStdString());
      desk->updateFile();
    } else {
      WriteLayoutFile(platform::BesideProgramForWriting(GetLayoutFileName()), _form.saveState());
    }
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
  if (IMRU* recent = _form.mru()) {
    const IPtr<IINI> settings = OpenSettingsStore(useRegistry, true);
    recent->save(settings.get());
    settings->updateFile();
  }
}

}  // namespace quorix
