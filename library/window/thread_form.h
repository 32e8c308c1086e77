// The docked library window: a tab per library kind, the folder combo below the tab's root folder,
// the item list, the information page of the selected item and the list's popup menu. It answers
// the list's events, opening folders and files, starting drags into the scene and renaming, and
// consults library plug-ins on the way. The library dialogs derive from it.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/conversion_intf.h"
#include "core/runtime/plugin_host_intf.h"
#include "library/list/library_list_frame.h"
#include "library/model/library_view_intf.h"
#include "library/window/dir_combo.h"
#include "library/window/library_info_frame.h"
#include "library/window/library_menus.h"
#include "render/data/renderer_intf.h"
#include "ui/docking/docker_base.h"

class QComboBox;
class QSplitter;
class QTabBar;
class QToolButton;

namespace quorix {

// --- The tab tables ---

// [general] "library.tab [kind].name": the tab's caption, empty for the built-in one.
extern std::array<std::string, LibraryTabCount> LibraryTabNames;
// [general] "library.tab [position].order": position -> kind.
extern std::array<TLibraryTabKind, LibraryTabCount> LibraryTabOrder;
// Sub-folders appended to the kinds' base folders, set by the plug-in host's settings object; the
// first six serve furniture, elements, materials, varia, projects and templates.
extern std::array<std::string, 10> LibraryPathOverrides;

// The caption of the kind; empty for a value outside the six kinds.
std::string LibraryTabName(TLibraryTabKind kind);
// A value outside the six kinds is ignored.
void SetLibraryTabName(TLibraryTabKind kind, const std::string& text);
// The kind's position 0 ... 5 in the order table, 255 when it is absent.
std::uint8_t LibraryTabPosition(TLibraryTabKind kind);
// Takes the kind from its position and puts it at the position; the last entry falls off.
void MoveLibraryTab(TLibraryTabKind kind, int position);
TLibraryTabKind LibraryTabAt(int position);
// The kind's base folder with its override and a trailing "/", its letter case kept; empty for a
// value outside the six kinds.
std::string LibraryTabFolder(TLibraryTabKind kind);
// The first kind whose caption is the text, if any.
std::optional<TLibraryTabKind> LibraryTabOfCaption(const std::string& caption);

// --- The window's settings ([general]) ---

extern std::int32_t LibraryIconSize;       // "library.iconsize", pixels
extern std::int32_t LibraryViewStyle;      // "library.viewstyle", a TLibraryViewKind ordinal
extern bool LibraryBrowser;                // "library.browser": the information page is wanted
extern bool LibraryQuickLoad;              // "library.quickload"
extern bool LibraryBrowserEnabled;         // "library.browser.enabled"
extern std::int32_t LibraryBrowserHeight;  // "library.browser.height", percent
extern bool LibraryAutoRefresh;            // "library.autorefresh": folders are watched

// --- Layout rules ---

// Where the information page sits in the work panel.
enum class TInfoAlign : std::uint8_t { iaBottom, iaRight };
inline TInfoAlign InfoFrameAlign(int panelWidth, int panelHeight) {
  return panelWidth > panelHeight ? TInfoAlign::iaRight : TInfoAlign::iaBottom;
}
struct TInfoFrameLayout {
  int size = 0;  // the page's height (bottom) or width (right)
  bool splitterVisible = false;
};
// scale in 1/10000 of the panel's size along the alignment.
TInfoFrameLayout InfoFrameLayout(bool shown, bool hideList, int panelSize, std::int32_t scale);
// The scale a splitter move leaves; the old one while the page has no size.
std::int32_t BrowserScaleAfterMove(int frameSize, int panelSize, std::int32_t scale);
// A top-panel control shows when at least 165 pixels of the panel are left right of it.
inline bool TopPanelControlFits(int panelWidth, int controlRight) {
  return panelWidth - controlRight >= 165;
}
// The combo's width, 160 ... 340 beside the up button, else the whole panel.
int ComboPanelWidth(int panelWidth, int toolbarWidth, bool upDirVisible);

// The automation objects plug-ins get for a library item (as a folder: its directory-item
// interface); nil until the automation layer fills the slot, and for no item.
using TLibraryItemWrapperOf = std::function<IPtr<IInterface>(TLibraryItem* item, bool asFolder)>;
void SetLibraryItemWrapperOf(TLibraryItemWrapperOf wrapper);
IPtr<IInterface> LibraryItemWrapperOf(TLibraryItem* item, bool asFolder = false);

// The box a name with a character that file names cannot hold gets.
inline constexpr const char* kInvalidFileName =
    "Имя файла не должно содержать следующих знаков: \\ / : * ? \" < > |";

class TThreadForm : public TDockerForm,
                    public Implements<TSafeUncountedObject, ILibraryViewEvents, IRendererFactoryEvents,
                                      IFormatSettingsEvents> {
 public:
  explicit TThreadForm(QWidget* parent = nullptr);
  ~TThreadForm() override;

  TLibraryViewKind getViewKind() const;
  void setViewKind(TLibraryViewKind value);
  TLibraryIconSize getIconSize() const;
  void setIconSize(TLibraryIconSize value);
  TObjectType getObjectType() const;
  void setObjectType(TObjectType value);
  TTabKinds getDirTabs() const;
  void setDirTabs(TTabKinds value);
  TLibraryTabKind getDirTab() const { return _dirTab; }
  void setDirTab(TLibraryTabKind value);
  bool getNotify() const { return _notify; }
  void setNotify(bool value);
  bool getUseBrowser() const { return _useBrowser; }
  void setUseBrowser(bool value);
  ILibraryView* libraryView() const { return _libraryView; }

  // Shows the file's folder and highlights the file in the list.
  void highlight_file(const std::string& fileName);

  // ILibraryViewEvents, in the window's slot order.
  void refresh(ILibraryView* sender) override;
  void listLoaded(ILibraryView* sender) override;
  void itemOpened(ILibraryView* sender, TLibraryItem* item) override;
  void itemSelected(ILibraryView* sender, TLibraryItem* item) override;
  void itemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text) override;
  bool dragStarting(ILibraryView* sender, QWidget* listControl,
                    std::unique_ptr<CDragObject>& dragObject) override;
  bool acceptsDrag(ILibraryView* sender, IDragObject* source) override;
  bool filterItem(ILibraryView* sender, TLibraryItem* item) override;
  void keyPressed(ILibraryView* sender, std::uint16_t& key, Qt::KeyboardModifiers shift) override;
  virtual void openItem(const std::string& fileName);
  virtual void folderUp();
  virtual bool pluginsEnabled();

  // IRendererFactoryEvents
  void factoryChanged() override;
  // IFormatSettingsEvents
  void formatSettingsChanged(IFormatSettings* settings) override;

  // The commands.
  void RefreshItemClick();
  void UpDirButtonClick() { folderUp(); }
  void BrowserItemClick() { setUseBrowser(!_useBrowser); }
  void ViewStyleButtonClick();
  void TabControlChange();
  void directoryComboBoxChange();
  void DeleteItemClick();
  void RenameItemClick();
  void NewFolderItemClick();
  void PropertiesItemClick();
  void ListViewPopupPopup();
  void SplitterMoved();
  void WorkPanelResize();
  void TopPanelResize();

  // The popup's and the actions' parts, found by their names.
  QAction* action(const char* name) const;
  TPopupMenu* ListViewPopup() const { return _listViewPopup; }
  QMenu* ViewSortItem() const { return _viewSortMenu; }
  QTabBar* TabControl() const { return _tabControl; }
  TDirectoryComboBox* DirectoryComboBox() const { return _directoryComboBox; }
  TLibraryInfoFrame* CatalogInfoFrame() const { return _catalogInfoFrame; }
  TLibraryListFrame* listFrame() const { return _listFrame; }
  QSplitter* Splitter() const { return _splitter; }
  std::int32_t browserScale() const { return _browserScale; }
  bool hideList() const { return _hideList; }
  bool browserVisible() const { return _browserVisible; }
  // The list's folder with the selected file, relative to the materials folder for materials;
  // empty for no file.
  std::string currentFileName() const;
  // The folder item of the list's folder, taken afresh.
  TLibraryItem* currentFolderItem();

 protected:
  // The library dialogs: a form of its own frame, without the information page and the plug-ins'
  // menu.
  struct TDialogForm {};
  TThreadForm(TDialogForm, const QString& name, QWidget* parent);

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class CPlugInsMenuHost;
  class CSortMenuHost;

  TThreadForm(const QString& name, bool dialog, QWidget* parent);
  void buildActions();
  void buildPopup();
  void layoutWorkPanel();
  void showItemInfo(TLibraryItem* item);
  void syncComboRoot();
  void rebuildTabs(TTabKinds kinds);

  TLibraryTabKind _dirTab = TLibraryTabKind::ltMaterials;
  TLibraryItem* _currentFolderItem = nullptr;
  bool _browserVisible = false;
  bool _useBrowser = false;
  bool _disableBrowser = false;
  bool _hideList = false;
  std::int32_t _browserScale = 3000;
  bool _notify = false;
  IPtr<IInterface> _plugInsMenu;
  IPtr<IInterface> _sortMenu;
  ILibraryView* _libraryView = nullptr;

  TLibraryListFrame* _listFrame = nullptr;
  QTabBar* _tabControl = nullptr;
  QWidget* _topPanel = nullptr;
  QWidget* _toolbarPanel = nullptr;
  QComboBox* _iconSizeComboBox = nullptr;
  QToolButton* _upDirButton = nullptr;
  QToolButton* _viewStyleButton = nullptr;
  TDirectoryComboBox* _directoryComboBox = nullptr;
  QWidget* _workPanel = nullptr;
  QSplitter* _splitter = nullptr;
  TLibraryInfoFrame* _catalogInfoFrame = nullptr;
  TPopupMenu* _listViewPopup = nullptr;
  QMenu* _viewKindMenu = nullptr;
  QMenu* _viewSortMenu = nullptr;
  QMenu* _viewKindPopupMenu = nullptr;
  std::map<std::string, QAction*> _actions;
  QActionGroup* _viewKindGroup = nullptr;
  QActionGroup* _iconSizeGroup = nullptr;
  QMetaObject::Connection _idleConnection;
  bool _tabsUpdating = false;
};

// The program's library window, made on first use.
TThreadForm* GetThreadForm();

}  // namespace quorix
