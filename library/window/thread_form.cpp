/*
 * Runs the library window: tabs, a folder box, the item list and an HTML information pane. A tab
 * sets the folder box's root; the box's change sends the full folder to the list and picks the
 * page for the pane; events of the list come back here to open, rename, drag and filter items,
 * with plug-ins asked first for opening and dragging. Module tables hold tab names, order and
 * folder overrides, and the window checks its root against them whenever the event loop is about
 * to wait. Popup helpers chain on the open handler, so they are released in reverse order.
 */
#include "library/window/thread_form.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/host/main_form_intf.h"
#include "core/base/events.h"
#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "core/runtime/generators.h"
#include "editor/forms/material_property_form.h"
#include "editor/partsed_states.h"
#include "library/model/libitems.h"
#include "platform/desktop.h"
#include "platform/qt/desktop.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, LibraryTabCount> kDefaultTabNames = {"Мебель",  "Элементы", "Другое",
                                                                       "Шаблоны", "Проекты",  "Материалы"};
constexpr const char* kNewFolderName = "Новая папка";
constexpr int kTopPanelHeight = 22;
constexpr int kNewFolderLimit = 128;
// Five entries in the order of TLibraryIconSize: the same index selects the combo entry, the
// caption and the name in kIconSizeActions, so the three must change together.
constexpr std::array<const char*, 5> kIconSizeCaptions = {"  32 x   32", "  48 x   48", "  64 x   64",
                                                          "  80 x   80", "128 x 128"};

bool ValidKind(TLibraryTabKind kind) {
  return static_cast<int>(kind) < LibraryTabCount;
}

// The override string that serves the kind.
const std::string& KindOverride(TLibraryTabKind kind) {
  // The slots follow neither the tab order nor kDefaultTabNames: materials use slot 2 here but
  // come last among the default captions. An unlisted value falls back to slot 0.
  switch (kind) {
    case TLibraryTabKind::ltFurniture:
      return LibraryPathOverrides[0];
    case TLibraryTabKind::ltElements:
      return LibraryPathOverrides[1];
    case TLibraryTabKind::ltMaterials:
      return LibraryPathOverrides[2];
    case TLibraryTabKind::ltVaria:
      return LibraryPathOverrides[3];
    case TLibraryTabKind::ltProjects:
      return LibraryPathOverrides[4];
    case TLibraryTabKind::ltTemplates:
      return LibraryPathOverrides[5];
  }
  return LibraryPathOverrides[0];
}

const std::string& KindBaseFolder(TLibraryTabKind kind) {
  switch (kind) {
    case TLibraryTabKind::ltFurniture:
      return FurnitureFolder;
    case TLibraryTabKind::ltElements:
      return ElementsFolder;
    case TLibraryTabKind::ltVaria:
      return VariaFolder;
    case TLibraryTabKind::ltTemplates:
      return TemplatesFolder;
    case TLibraryTabKind::ltProjects:
      return ProjectsFolder;
    case TLibraryTabKind::ltMaterials:
      return MaterialsFolder;
  }
  return FurnitureFolder;
}

// An empty path stays empty, so it does not turn into "/", the file system root.
std::string WithDelimiter(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The text with the first occurrence of what, compared ignoring case, taken out.
std::string RemoveFirst(const std::string& text, const std::string& what) {
  // With text "/lib/Mat/Wood/oak.x" and what "/lib/mat/" the result is "Wood/oak.x"; text that
  // does not hold what comes back whole. Positions are found in the folded copies but cut from the
  // original, so the letter case of the rest is kept.
  if (what.empty()) return text;
  const std::string foldedText = AnsiFoldCase(text);
  const std::string foldedWhat = AnsiFoldCase(what);
  // Folding keeps the byte lengths of the letters the library's folders use, so positions carry over.
  if (foldedText.size() != text.size() || foldedWhat.size() != what.size()) return text;
  const std::size_t at = foldedText.find(foldedWhat);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(at + what.size());
}

TLibraryItemWrapperOf& WrapperSlot() {
  static TLibraryItemWrapperOf slot;
  return slot;
}

// The window that GetThreadForm hands out. The destructor compares the dying form with it, so that
// a dialog does not overwrite the saved icon size and view style.
TThreadForm* ThreadForm = nullptr;

// Folder watching of the list is off while it lives.
class CSuspendNotify {
 public:
  // The flag found here is put back at the end, not plain true, so watching that was off stays
  // off.
  explicit CSuspendNotify(TThreadForm& form) : _form(form), _notify(form.getNotify()) {
    _form.setNotify(false);
  }
  ~CSuspendNotify() { _form.setNotify(_notify); }
  CSuspendNotify(const CSuspendNotify&) = delete;
  CSuspendNotify& operator=(const CSuspendNotify&) = delete;

 private:
  TThreadForm& _form;
  bool _notify;
};

struct TKindAction {
  const char* name;
  const char* text;
  TLibraryViewKind kind;
};
constexpr std::array<TKindAction, 5> kViewKindActions = {{
    {"ViewKindLargeIcons", "Крупные значки", TLibraryViewKind::vkIcon},
    {"ViewKindSmallIcons", "Маленькие значки", TLibraryViewKind::vkSmallIcon},
    {"ViewKindList", "Список", TLibraryViewKind::vkList},
    {"ViewKindDetails", "Таблица", TLibraryViewKind::vkReport},
    {"ViewKindTiles", "Плитка", TLibraryViewKind::vkTiles},
}};
constexpr std::array<const char*, 5> kIconSizeActions = {"IconSize32", "IconSize48", "IconSize64",
                                                         "IconSize80", "IconSize128"};

}  // namespace

// --- Tab tables ---

std::array<std::string, LibraryTabCount> LibraryTabNames;
std::array<TLibraryTabKind, LibraryTabCount> LibraryTabOrder = {
    TLibraryTabKind::ltFurniture, TLibraryTabKind::ltElements,  TLibraryTabKind::ltMaterials,
    TLibraryTabKind::ltVaria,     TLibraryTabKind::ltTemplates, TLibraryTabKind::ltProjects};
std::array<std::string, 10> LibraryPathOverrides;

// In pixels here, while the window works with an index of 0 to 4; the constructor and destructor
// convert.
std::int32_t LibraryIconSize = 48;
std::int32_t LibraryViewStyle = 0;
bool LibraryBrowser = true;
bool LibraryQuickLoad = true;
bool LibraryBrowserEnabled = true;
// Percent of the work panel; the constructor multiplies it by 100, so 30 becomes a scale of 3000
// in ten-thousandths.
std::int32_t LibraryBrowserHeight = 30;
bool LibraryAutoRefresh = true;

std::string LibraryTabName(TLibraryTabKind kind) {
  if (!ValidKind(kind)) return {};
  const std::string& name = LibraryTabNames[static_cast<std::size_t>(kind)];
  return name.empty() ? kDefaultTabNames[static_cast<std::size_t>(kind)] : name;
}

void SetLibraryTabName(TLibraryTabKind kind, const std::string& text) {
  if (ValidKind(kind)) LibraryTabNames[static_cast<std::size_t>(kind)] = text;
}

std::uint8_t LibraryTabPosition(TLibraryTabKind kind) {
  const auto at = std::find(LibraryTabOrder.begin(), LibraryTabOrder.end(), kind);
  return at == LibraryTabOrder.end() ? 255 : static_cast<std::uint8_t>(at - LibraryTabOrder.begin());
}

void MoveLibraryTab(TLibraryTabKind kind, int position) {
  if (position < 0 || position >= LibraryTabCount) return;
  const std::uint8_t from = LibraryTabPosition(kind);
  // With F E M V T P, moving M to 0 first closes its gap to F E V T P P, then shifts all but the
  // last right to F F E V T P and writes M at 0. A kind not yet in the table skips the first step,
  // and the last kind drops out.
  if (from != 255) {
    std::move(LibraryTabOrder.begin() + from + 1, LibraryTabOrder.end(), LibraryTabOrder.begin() + from);
  }
  std::move_backward(LibraryTabOrder.begin() + position, LibraryTabOrder.end() - 1, LibraryTabOrder.end());
  LibraryTabOrder[static_cast<std::size_t>(position)] = kind;
}

TLibraryTabKind LibraryTabAt(int position) {
  return LibraryTabOrder.at(static_cast<std::size_t>(position));
}

std::string LibraryTabFolder(TLibraryTabKind kind) {
  if (!ValidKind(kind)) return {};
  // Base "/lib/Mat" with override "x" gives "/lib/Mat/x/"; with an empty override the outer call
  // finds the "/" in place and the result is "/lib/Mat/".
  return WithDelimiter(WithDelimiter(KindBaseFolder(kind)) + KindOverride(kind));
}

std::optional<TLibraryTabKind> LibraryTabOfCaption(const std::string& caption) {
  // Tabs are known by caption alone, so getDirTabs and TabControlChange come here to get the kind
  // back. If two kinds share a caption, the lower number wins.
  for (int n = 0; n < LibraryTabCount; ++n) {
    const auto kind = static_cast<TLibraryTabKind>(n);
    if (LibraryTabName(kind) == caption) return kind;
  }
  return std::nullopt;
}

// --- Layout rules ---

TInfoFrameLayout InfoFrameLayout(bool shown, bool hideList, int panelSize, std::int32_t scale) {
  TInfoFrameLayout layout;
  if (!shown) return layout;
  // scale counts ten-thousandths: a panel of 400 at 3000 gives 120. The product is taken in 64
  // bits, as it can pass the range of int. With the list hidden the pane takes the whole panel and
  // needs no splitter.
  layout.size = hideList ? panelSize : static_cast<int>(static_cast<std::int64_t>(panelSize) * scale / 10000);
  layout.splitterVisible = !hideList && layout.size != 0;
  return layout;
}

std::int32_t BrowserScaleAfterMove(int frameSize, int panelSize, std::int32_t scale) {
  // The inverse of InfoFrameLayout: 120 of 400 gives 3000. A hidden or empty side keeps the old
  // scale, which also avoids a division by zero.
  if (frameSize <= 0 || panelSize <= 0) return scale;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(frameSize) * 10000 / panelSize);
}

int ComboPanelWidth(int panelWidth, int toolbarWidth, bool upDirVisible) {
  if (!upDirVisible) return panelWidth - 1;
  // A panel of 300 with a toolbar of 90 leaves 205; the limits keep the box between 160 and 340
  // whatever the toolbar takes.
  return std::clamp(panelWidth - 5 - toolbarWidth, 160, 340);
}

void SetLibraryItemWrapperOf(TLibraryItemWrapperOf wrapper) {
  WrapperSlot() = std::move(wrapper);
}

IPtr<IInterface> LibraryItemWrapperOf(TLibraryItem* item, bool asFolder) {
  if (!item || !WrapperSlot()) return nullptr;
  return WrapperSlot()(item, asFolder);
}

// --- Menu hosts ---

class TThreadForm::CPlugInsMenuHost final
    : public Implements<TSafeInterfacedObject, ILibraryPluginsMenuHost> {
 public:
  // Keeps a plain reference, so the form must outlive the host; the form's destructor drops both
  // menu helpers while its widgets still exist.
  explicit CPlugInsMenuHost(TThreadForm& form) : _form(form) {}
  TPopupMenu* getPopupMenu() override { return _form._listViewPopup; }
  QMenu* getMenuItem() override { return _form._listViewPopup; }
  IPtr<IInterface> getItem() override { return LibraryItemWrapperOf(_form._libraryView->getSelectedItem()); }
  IPtr<IInterface> getFolder() override { return LibraryItemWrapperOf(_form.currentFolderItem(), true); }

 private:
  TThreadForm& _form;
};

class TThreadForm::CSortMenuHost final : public Implements<TSafeInterfacedObject, ILibrarySortMenuHost> {
 public:
  explicit CSortMenuHost(TThreadForm& form) : _form(form) {}
  TPopupMenu* getPopupMenu() override { return _form._listViewPopup; }
  QMenu* getMenuItem() override { return _form._viewSortMenu; }
  ILibrarySortTarget* getSortTarget() override { return _form._listFrame; }

 private:
  TThreadForm& _form;
};

// --- TThreadForm ---

TThreadForm::TThreadForm(QWidget* parent) : TThreadForm("ThreadForm", false, parent) {}

TThreadForm::TThreadForm(TDialogForm, const QString& name, QWidget* parent)
    : TThreadForm(name, true, parent) {}

TThreadForm::TThreadForm(const QString& name, bool dialog, QWidget* parent)
    : TDockerForm(name, "Библиотека", !dialog, parent) {
  resize(367, 390);
  auto* windowLayout = new QVBoxLayout(this);
  windowLayout->setContentsMargins(2, 2, 2, 2);
  windowLayout->setSpacing(0);
  _tabControl = new QTabBar(this);
  _tabControl->setExpanding(false);
  _tabControl->setDrawBase(true);
  windowLayout->addWidget(_tabControl);

  _topPanel = new QWidget(this);
  _topPanel->setFixedHeight(kTopPanelHeight + 2);
  _topPanel->installEventFilter(this);
  _directoryComboBox = new TDirectoryComboBox(_topPanel);
  _toolbarPanel = new QWidget(_topPanel);
  auto* toolbarLayout = new QHBoxLayout(_toolbarPanel);
  toolbarLayout->setContentsMargins(0, 0, 0, 0);
  toolbarLayout->setSpacing(2);
  _iconSizeComboBox = new QComboBox(_toolbarPanel);
  for (const char* caption : kIconSizeCaptions) _iconSizeComboBox->addItem(QString::fromUtf8(caption));
  _iconSizeComboBox->setToolTip("Размер значков");
  _iconSizeComboBox->setStatusTip("Выбрать размер значков");
  _upDirButton = new QToolButton(_toolbarPanel);
  _upDirButton->setObjectName("UpDirButton");
  _upDirButton->setArrowType(Qt::UpArrow);
  _upDirButton->setAutoRaise(true);
  _viewStyleButton = new QToolButton(_toolbarPanel);
  _viewStyleButton->setObjectName("ViewStyleButton");
  _viewStyleButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  _viewStyleButton->setAutoRaise(true);
  toolbarLayout->addWidget(_iconSizeComboBox);
  toolbarLayout->addWidget(_upDirButton);
  toolbarLayout->addWidget(_viewStyleButton);
  windowLayout->addWidget(_topPanel);

  _workPanel = new QWidget(this);
  _workPanel->installEventFilter(this);
  auto* workLayout = new QVBoxLayout(_workPanel);
  workLayout->setContentsMargins(0, 0, 0, 0);
  _splitter = new QSplitter(Qt::Vertical, _workPanel);
  _splitter->setChildrenCollapsible(false);
  workLayout->addWidget(_splitter);
  windowLayout->addWidget(_workPanel, 1);

  // The construction steps.
  _listFrame = new TLibraryListFrame(_splitter);
  _libraryView = _listFrame;
  _catalogInfoFrame = new TLibraryInfoFrame(_splitter);
  // The list comes first and the pane second, the order in which layoutWorkPanel passes sizes to
  // the splitter.
  _splitter->addWidget(_listFrame);
  _splitter->addWidget(_catalogInfoFrame);
  // Actions come first, as buildPopup looks them up in _actions, and setIconSize and setViewKind
  // below check them.
  buildActions();
  buildPopup();
  _listFrame->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_listFrame, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { _listViewPopup->popup(_listFrame->mapToGlobal(pos)); });
  for (QAbstractItemView* view : _listFrame->findChildren<QAbstractItemView*>()) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { _listViewPopup->popup(view->viewport()->mapToGlobal(pos)); });
  }
  _directoryComboBox->setQuickLoad(LibraryQuickLoad);
  // The helper takes over the handler that buildPopup set, and the sort helper then takes over
  // this one's. On opening, sort entries are built first, then plug-in entries, and
  // ListViewPopupPopup runs last.
  if (!dialog && pluginsEnabled()) _plugInsMenu = CreateLibraryPluginsMenu(make<CPlugInsMenuHost>(*this));
  _sortMenu = CreateLibrarySortMenu(make<CSortMenuHost>(*this));
  _browserScale = LibraryBrowserHeight * 100;
  // A start value other than furniture, so that setDirTab(ltFurniture) below passes its equality
  // test and really sets the caption, object type and root.
  _dirTab = TLibraryTabKind::ltMaterials;
  setIconSize(LibraryIconSizeIndex(LibraryIconSize));
  setViewKind(static_cast<TLibraryViewKind>(std::clamp(LibraryViewStyle, 0, 255)));
  setDirTabs((1u << static_cast<unsigned>(TLibraryTabKind::ltFurniture)) |
             (1u << static_cast<unsigned>(TLibraryTabKind::ltElements)) |
             (1u << static_cast<unsigned>(TLibraryTabKind::ltVaria)) |
             (1u << static_cast<unsigned>(TLibraryTabKind::ltMaterials)));
  _directoryComboBox->onChange = [this] { directoryComboBoxChange(); };
  setDirTab(TLibraryTabKind::ltFurniture);
  // Needed before setUseBrowser, which stores its value in LibraryBrowser unless the browser is
  // disabled; a dialog thus leaves the global setting alone.
  _disableBrowser = dialog || !LibraryBrowserEnabled;
  action("BrowserItem")->setVisible(!_disableBrowser);
  setUseBrowser(!dialog && LibraryBrowser);
  setNotify(LibraryAutoRefresh);
  layoutWorkPanel();
  ConnectEvents(static_cast<ILibraryView*>(_listFrame), static_cast<ILibraryViewEvents*>(this),
                "library window");
  if (InputFormatSettings) {
    ConnectEvents(InputFormatSettings.get(), static_cast<IFormatSettingsEvents*>(this), "library window");
  }
  ConnectEvents(renderer_creator().get(), static_cast<IRendererFactoryEvents*>(this), "library window");

  // Connected after the first tabs are set up, so the signals of that setup do not come back as
  // user choices.
  connect(_tabControl, &QTabBar::currentChanged, this, [this](int) { TabControlChange(); });
  connect(_iconSizeComboBox, &QComboBox::activated, this,
          [this](int index) { setIconSize(static_cast<TLibraryIconSize>(index)); });
  connect(_upDirButton, &QToolButton::clicked, this, [this] { UpDirButtonClick(); });
  connect(_viewStyleButton, &QToolButton::clicked, this, [this] { ViewStyleButtonClick(); });
  connect(_splitter, &QSplitter::splitterMoved, this, [this](int, int) { SplitterMoved(); });
  // A changed base folder or override reaches the window when the program next waits.
  _idleConnection =
      connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // This runs at each wait, and syncComboRoot does nothing while the folder is unchanged. An
        // open drop-down list keeps its root until it closes.
        if (!_directoryComboBox->droppedDown()) syncComboRoot();
      });
}

TThreadForm::~TThreadForm() {
  // First, so that no idle pass calls into a form that is being taken apart.
  disconnect(_idleConnection);
  DisconnectEvents(static_cast<ILibraryView*>(_listFrame), static_cast<ILibraryViewEvents*>(this));
  if (InputFormatSettings)
    DisconnectEvents(InputFormatSettings.get(), static_cast<IFormatSettingsEvents*>(this));
  DisconnectEvents(renderer_creator().get(), static_cast<IRendererFactoryEvents*>(this));
  if (ThreadForm == this) {
    LibraryIconSize = LibraryIconPixelSize(getIconSize());
    LibraryViewStyle = static_cast<std::int32_t>(getViewKind());
  }
  // The last helper made goes first: the sort helper puts back the plug-in helper's handler, which
  // in turn puts back ListViewPopupPopup. In the other order the handler of a destroyed helper
  // would end up in the popup.
  _sortMenu = nullptr;
  _plugInsMenu = nullptr;
  TLibraryItem::release(_currentFolderItem);
  _currentFolderItem = nullptr;
}

void TThreadForm::buildActions() {
  _viewKindGroup = new QActionGroup(this);
  for (std::size_t n = 0; n < kViewKindActions.size(); ++n) {
    auto* item = new QAction(QString::fromUtf8(kViewKindActions[n].text), _viewKindGroup);
    item->setObjectName(kViewKindActions[n].name);
    item->setCheckable(true);
    item->setData(static_cast<int>(kViewKindActions[n].kind));
    connect(item, &QAction::triggered, this, [this, kind = kViewKindActions[n].kind] { setViewKind(kind); });
    _actions[kViewKindActions[n].name] = item;
  }
  _iconSizeGroup = new QActionGroup(this);
  for (std::size_t n = 0; n < kIconSizeActions.size(); ++n) {
    auto* item = new QAction(QString::fromUtf8(kIconSizeCaptions[n]), _iconSizeGroup);
    item->setObjectName(kIconSizeActions[n]);
    item->setCheckable(true);
    item->setData(static_cast<int>(n));
    connect(item, &QAction::triggered, this, [this, n] { setIconSize(static_cast<TLibraryIconSize>(n)); });
    _actions[kIconSizeActions[n]] = item;
  }
}

void TThreadForm::buildPopup() {
  _listViewPopup = new TPopupMenu(this);
  _listViewPopup->setObjectName("ListViewPopup");
  auto add = [this](QMenu* menu, const char* name, const char* text, void (TThreadForm::*run)()) {
    QAction* item = menu->addAction(QString::fromUtf8(text));
    item->setObjectName(name);
    if (run) connect(item, &QAction::triggered, this, [this, run] { (this->*run)(); });
    _actions[name] = item;
    return item;
  };
  // Plug-in entries are inserted from position 0, so they land above this separator.
  _listViewPopup->addSeparator()->setObjectName("N6");
  _viewKindMenu = _listViewPopup->addMenu("Вид");
  _viewKindMenu->menuAction()->setObjectName("ViewKindItem");
  _actions["ViewKindItem"] = _viewKindMenu->menuAction();
  add(_viewKindMenu, "BrowserItem", "Проводник", &TThreadForm::BrowserItemClick)->setCheckable(true);
  _viewKindMenu->addSeparator();
  for (const char* name :
       {"ViewKindTiles", "ViewKindLargeIcons", "ViewKindSmallIcons", "ViewKindList", "ViewKindDetails"}) {
    // The objects made in buildActions are shared by this submenu and the button's menu, so one
    // check mark serves both. A name missing from _actions would yield a null action here.
    _viewKindMenu->addAction(_actions[name]);
  }
  _viewKindMenu->addSeparator();
  for (const char* name : kIconSizeActions) _viewKindMenu->addAction(_actions[name]);
  _viewSortMenu = _listViewPopup->addMenu("Сортировка");
  _viewSortMenu->menuAction()->setObjectName("ViewSortItem");
  _actions["ViewSortItem"] = _viewSortMenu->menuAction();
  add(_listViewPopup, "RefreshItem", "Обновить", &TThreadForm::RefreshItemClick);
  _listViewPopup->addSeparator();
  add(_listViewPopup, "DeleteItem", "Удалить", &TThreadForm::DeleteItemClick);
  add(_listViewPopup, "RenameItem", "Переименовать", &TThreadForm::RenameItemClick);
  add(_listViewPopup, "NewFolderItem", "Новая папка", &TThreadForm::NewFolderItemClick);
  _listViewPopup->addSeparator();
  // Library update and cloning come with the library dialogs, which connect these entries.
  add(_listViewPopup, "UpdateItem", "Обновить библиотеку...", nullptr)->setVisible(false);
  add(_listViewPopup, "CloneItem", "Клонировать...", nullptr)->setVisible(false);
  QAction* properties = add(_listViewPopup, "PropertiesItem", "Свойства", &TThreadForm::PropertiesItemClick);
  properties->setShortcut(QKeySequence("Alt+Return"));
  _listViewPopup->addSeparator();
  // Must be set before the menu helpers are made, as they keep the handler they find and call it
  // last; setting it later would cut them off.
  _listViewPopup->OnPopup = [this] { ListViewPopupPopup(); };

  _viewKindPopupMenu = new QMenu(this);
  _viewKindPopupMenu->setObjectName("ViewKindPopupMenu");
  for (const char* name :
       {"ViewKindTiles", "ViewKindLargeIcons", "ViewKindSmallIcons", "ViewKindList", "ViewKindDetails"}) {
    _viewKindPopupMenu->addAction(_actions[name]);
  }
}

QAction* TThreadForm::action(const char* name) const {
  // An unknown name gives null, and callers in this class use the result without a test, so their
  // names must match those registered in buildActions and buildPopup.
  const auto found = _actions.find(name);
  return found == _actions.end() ? nullptr : found->second;
}

// --- Properties ---

TLibraryViewKind TThreadForm::getViewKind() const {
  return _libraryView->getViewKind();
}

void TThreadForm::setViewKind(TLibraryViewKind value) {
  // The remainder brings a stored number into the five kinds: 7 becomes 2.
  const auto kind = static_cast<TLibraryViewKind>(static_cast<int>(value) % 5);
  for (const TKindAction& row : kViewKindActions) action(row.name)->setChecked(row.kind == kind);
  const bool icons = kind == TLibraryViewKind::vkIcon || kind == TLibraryViewKind::vkTiles;
  // TopPanelResize reads the enabled state to decide whether the box may appear, so disabling it
  // matters as well as hiding it.
  _iconSizeComboBox->setEnabled(icons);
  _iconSizeComboBox->setVisible(icons);
  for (const char* name : kIconSizeActions) {
    action(name)->setEnabled(icons);
    action(name)->setVisible(icons);
  }
  _libraryView->setViewKind(kind);
  TopPanelResize();
}

TLibraryIconSize TThreadForm::getIconSize() const {
  return static_cast<TLibraryIconSize>(std::max(0, _iconSizeComboBox->currentIndex()));
}

void TThreadForm::setIconSize(TLibraryIconSize value) {
  const int size = static_cast<int>(value) % 5;
  for (int n = 0; n < 5; ++n) action(kIconSizeActions[static_cast<std::size_t>(n)])->setChecked(n == size);
  // activated fires for the user's choice only, so setting the index from code does not call back
  // into this method.
  _iconSizeComboBox->setCurrentIndex(size);
  _libraryView->setIconSize(static_cast<TLibraryIconSize>(size));
}

TObjectType TThreadForm::getObjectType() const {
  return _libraryView->getObjectType();
}

void TThreadForm::setObjectType(TObjectType value) {
  _libraryView->setObjectType(value);
}

TTabKinds TThreadForm::getDirTabs() const {
  TTabKinds kinds = 0;
  for (int tab = 0; tab < _tabControl->count(); ++tab) {
    // A tab whose kind was renamed after it was built no longer leads back to that kind, so the
    // set lacks it and the next setDirTabs sees a difference and rebuilds with the new name.
    if (const auto kind = LibraryTabOfCaption(_tabControl->tabText(tab).toStdString())) {
      kinds |= static_cast<TTabKinds>(1u << static_cast<unsigned>(*kind));
    }
  }
  return kinds;
}

void TThreadForm::rebuildTabs(TTabKinds kinds) {
  // The bar reports a change of the current tab while tabs go and come; the flag makes
  // TabControlChange ignore these reports, which would otherwise switch folders halfway through.
  _tabsUpdating = true;
  while (_tabControl->count() > 0) _tabControl->removeTab(0);
  for (int position = 0; position < LibraryTabCount; ++position) {
    const TLibraryTabKind kind = LibraryTabAt(position);
    if (kinds & (1u << static_cast<unsigned>(kind)))
      _tabControl->addTab(QString::fromStdString(LibraryTabName(kind)));
  }
  _tabsUpdating = false;
}

void TThreadForm::setDirTabs(TTabKinds value) {
  if (value == getDirTabs()) return;
  rebuildTabs(value);
  // The selected tab follows the kind shown.
  const QString caption = QString::fromStdString(LibraryTabName(_dirTab));
  _tabsUpdating = true;
  for (int tab = 0; tab < _tabControl->count(); ++tab) {
    if (_tabControl->tabText(tab) == caption) {
      _tabControl->setCurrentIndex(tab);
      break;
    }
  }
  _tabsUpdating = false;
}

void TThreadForm::setDirTab(TLibraryTabKind value) {
  if (value == _dirTab) return;
  // Stored before syncComboRoot, which derives the folder from _dirTab. The object type also goes
  // to the list first, so that the new folder is not read with the type of the old tab.
  _dirTab = value;
  const QString caption = QString::fromStdString(LibraryTabName(value));
  _tabsUpdating = true;
  for (int tab = 0; tab < _tabControl->count(); ++tab) {
    if (_tabControl->tabText(tab) == caption) {
      _tabControl->setCurrentIndex(tab);
      break;
    }
  }
  _tabsUpdating = false;
  _directoryComboBox->setRootText(caption);
  setObjectType(TabObjectType(value));
  syncComboRoot();
}

void TThreadForm::syncComboRoot() {
  const std::string folder = LibraryTabFolder(_dirTab);
  // The root is compared in normalized form; a raw folder could differ in spelling alone and would
  // then set the root again at each idle pass.
  if (_directoryComboBox->getRoot() != TDirectoryTreeView::NormalizeRoot(folder))
    _directoryComboBox->setRoot(folder);
}

void TThreadForm::setNotify(bool value) {
  if (value == _notify) return;
  _notify = value;
  _libraryView->setNotify(value);
  _directoryComboBox->setNotify(value);
}

void TThreadForm::setUseBrowser(bool value) {
  if (value == _useBrowser) return;
  _useBrowser = value;
  if (!_disableBrowser) LibraryBrowser = value;
  action("BrowserItem")->setChecked(value);
  layoutWorkPanel();
}

// --- Layout ---

void TThreadForm::layoutWorkPanel() {
  // Sizes mean little before the window shows; showEvent calls WorkPanelResize, which comes back
  // here.
  if (!isVisible()) return;
  const bool shown = _useBrowser && _browserVisible && !_disableBrowser;
  const bool right = _splitter->orientation() == Qt::Horizontal;
  const int panelSize = right ? _workPanel->width() : _workPanel->height();
  const TInfoFrameLayout layout = InfoFrameLayout(shown, _hideList, panelSize, _browserScale);
  // An empty folder hides the list only when the pane has room; otherwise the list stays, so the
  // panel is not blank.
  _listFrame->setVisible(!_hideList || layout.size == 0);
  _catalogInfoFrame->setVisible(layout.size > 0);
  _splitter->setHandleWidth(layout.splitterVisible ? 4 : 0);
  if (layout.size > 0 && !_hideList) _splitter->setSizes({panelSize - layout.size, layout.size});
}

void TThreadForm::WorkPanelResize() {
  // Only the direction changes; _browserScale is a share, so the pane keeps the same part of the
  // width as it had of the height.
  const Qt::Orientation orientation =
      InfoFrameAlign(_workPanel->width(), _workPanel->height()) == TInfoAlign::iaRight ? Qt::Horizontal
                                                                                       : Qt::Vertical;
  if (_splitter->orientation() != orientation) _splitter->setOrientation(orientation);
  layoutWorkPanel();
}

void TThreadForm::SplitterMoved() {
  const bool right = _splitter->orientation() == Qt::Horizontal;
  const int frameSize = right ? _catalogInfoFrame->width() : _catalogInfoFrame->height();
  const int panelSize = right ? _workPanel->width() : _workPanel->height();
  _browserScale = BrowserScaleAfterMove(frameSize, panelSize, _browserScale);
}

void TThreadForm::TopPanelResize() {
  const int width = _topPanel->width();
  const int height = _topPanel->height() - 2;
  int right = 0;
  QWidget* controls[] = {_iconSizeComboBox, _upDirButton, _viewStyleButton};
  const bool icons = _iconSizeComboBox->isEnabled();
  // Controls are taken in this order where they fit, with a gap of 2 after each: widths 60 and 22
  // leave right at 86, and the trailing gap is taken off below to give a toolbar of 84.
  for (QWidget* control : controls) {
    const int controlWidth = control->sizeHint().width();
    const bool fits =
        TopPanelControlFits(width, right + controlWidth) && (control != _iconSizeComboBox || icons);
    control->setVisible(fits);
    if (fits) right += controlWidth + 2;
  }
  const int toolbarWidth = std::max(0, right - 2);
  // isVisibleTo answers for the button itself even while the window is still hidden, where
  // isVisible would be false.
  const int comboWidth = ComboPanelWidth(width, toolbarWidth, _upDirButton->isVisibleTo(_topPanel));
  _directoryComboBox->setGeometry(0, 1, comboWidth, height);
  _toolbarPanel->setGeometry(comboWidth + 4, 1, toolbarWidth, height);
}

void TThreadForm::showEvent(QShowEvent* event) {
  TDockerForm::showEvent(event);
  _viewStyleButton->setPopupMode(QToolButton::InstantPopup);
  TopPanelResize();
  WorkPanelResize();
}

bool TThreadForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == _topPanel) TopPanelResize();
    if (watched == _workPanel) WorkPanelResize();
  }
  return TDockerForm::eventFilter(watched, event);
}

// --- Current folder and file ---

TLibraryItem* TThreadForm::currentFolderItem() {
  TLibraryItem::release(_currentFolderItem);
  // Cleared before acquire, so that a throw there does not leave a released pointer for the
  // destructor to release again. Callers borrow the result: it is released at the next call, so
  // they must not keep or release it.
  _currentFolderItem = nullptr;
  _currentFolderItem =
      GetLibraryCache()->acquire(_libraryView->getDirectory(), LibraryItemClass<TDirectoryItem>);
  return _currentFolderItem;
}

std::string TThreadForm::currentFileName() const {
  TLibraryItem* item = _libraryView->getSelectedItem();
  if (!item || item->isFolder()) return {};
  const std::string file = _libraryView->getDirectory() + item->getShortName();
  // The material is named relative to the materials folder: "/lib/Mat/Wood/oak.x" becomes
  // "Wood/oak.x". Folders and an empty selection give an empty name.
  if (getObjectType() == TObjectType::otMaterial) return RemoveFirst(file, WithDelimiter(MaterialsFolder));
  return file;
}

void TThreadForm::showItemInfo(TLibraryItem* item) {
  const std::string root = _directoryComboBox->getRoot();
  const std::string folder = root + _directoryComboBox->getDirectory();
  std::string name;
  // A folder "Chairs" is looked up as "Chairs/index", its own index page. With no item the name
  // stays empty and navigate starts at the index page of the shown folder.
  if (item) name = item->getShortName() + (item->isFolder() ? "/index" : "");
  const bool visible = _catalogInfoFrame->navigate(root, folder, false, name);
  if (visible != _browserVisible) {
    _browserVisible = visible;
    layoutWorkPanel();
  }
}

// --- Events of the list ---

void TThreadForm::refresh(ILibraryView*) {
  _directoryComboBox->refresh();
}

void TThreadForm::listLoaded(ILibraryView*) {
  _hideList = _libraryView->isEmpty();
  layoutWorkPanel();
}

void TThreadForm::itemOpened(ILibraryView*, TLibraryItem* item) {
  if (pluginsEnabled()) {
    const IPtr<IInterface> wrapper = LibraryItemWrapperOf(item);
    const IPtr<IInterface> folder = LibraryItemWrapperOf(currentFolderItem(), true);
    for (const IPtr<ILibraryPlugin>& plugin : CPlugins<ILibraryPlugin>::plugins()) {
      try {
        // The first plug-in that answers true has dealt with the item, and nothing below runs.
        // Plug-ins are asked even without an item and then get a null wrapper.
        if (plugin->activateItem(wrapper.get(), folder.get())) return;
      } catch (...) {
        // A failing plug-in counts as one that let the item pass.
      }
    }
  }
  if (!item) return;
  if (item->isFolder()) {
    // The box is moved, not the list; its change handler takes the list along, so both show the
    // same folder.
    _directoryComboBox->setDirectory(_directoryComboBox->getDirectory() + item->getShortName() + "/");
    return;
  }
  openItem(currentFileName());
}

void TThreadForm::itemSelected(ILibraryView*, TLibraryItem* item) {
  if (pluginsEnabled()) {
    const IPtr<IInterface> wrapper = LibraryItemWrapperOf(item);
    const IPtr<IInterface> folder = LibraryItemWrapperOf(currentFolderItem(), true);
    for (const IPtr<ILibraryPlugin>& plugin : CPlugins<ILibraryPlugin>::plugins()) {
      try {
        plugin->selectItem(wrapper.get(), folder.get());
      } catch (...) {
        // The other plug-ins are still told.
      }
    }
  }
  showItemInfo(item);
}

void TThreadForm::itemRenamed(ILibraryView*, TLibraryItem* item, bool& accept, std::string& text) {
  accept = !text.empty() && platform::IsValidFileName(text);
  if (accept && text != item->getPureName()) {
    // The rename changes the watched folder itself, so watching is off until the explicit refresh
    // below has run.
    const CSuspendNotify suspend(*this);
    item->setPureName(text);
    showItemInfo(item);
    NotifyLibraryRefresh(_libraryView);
  } else if (!accept) {
    ShowMessageBox(kInvalidFileName, MB_OK | MB_ICONERROR);
  }
  // Runs on each path: a rejected label goes back to the item's own name, an accepted one to the
  // name as displayed.
  text = item->getDisplayName();
}

bool TThreadForm::dragStarting(ILibraryView*, QWidget* listControl,
                               std::unique_ptr<CDragObject>& dragObject) {
  TLibraryItem* item = _libraryView->getSelectedItem();
  bool cancel = false;
  bool handled = false;
  if (pluginsEnabled()) {
    const IPtr<IInterface> wrapper = LibraryItemWrapperOf(item);
    const IPtr<IInterface> folder = LibraryItemWrapperOf(currentFolderItem(), true);
    for (const IPtr<ILibraryPlugin>& plugin : CPlugins<ILibraryPlugin>::plugins()) {
      try {
        if (plugin->beginDrag(wrapper.get(), folder.get())) {
          handled = true;
          break;
        }
      } catch (...) {
        // As if it had not taken the drag.
      }
    }
    if (handled) {
      // The plug-in has taken over the drag, so the list must not start another.
      cancel = true;
    } else if (const IPtr<IDragDropHook> hook = CPlugins<IDragDropHook>::getPlugin()) {
      IInterface* supplied = nullptr;
      try {
        hook->dragDrop(wrapper.get(), folder.get(), listControl, supplied);
      } catch (...) {
        supplied = nullptr;
      }
      // The hook hands over a raw pointer, and dragObject becomes its owner. An object of another
      // class is not taken, and the drag goes on as if none was supplied.
      if (auto* object = dynamic_cast<CDragObject*>(supplied)) dragObject.reset(object);
    }
  }
  if (!handled && !dragObject) {
    // Tested only when no plug-in or hook stepped in: without an item, or with one that is not of
    // the tab's class, there is no drag.
    cancel = !item || !ObjectTypeItemClass(getObjectType()).isInstance(item);
  }
  if (cancel) {
    dragObject.reset();
    return false;
  }
  if (!dragObject) {
    if (getObjectType() == TObjectType::otMaterial) {
      dragObject = std::make_unique<CMaterialDragobject>(listControl, currentFileName());
    } else {
      dragObject = std::make_unique<CModelDragobject>(listControl, currentFileName());
    }
  }
  return true;
}

bool TThreadForm::acceptsDrag(ILibraryView*, IDragObject* source) {
  return source && query<IFileDragObject>(source);
}

bool TThreadForm::filterItem(ILibraryView*, TLibraryItem* item) {
  const IPtr<ILibraryFilterHook> hook = CPlugins<ILibraryFilterHook>::getPlugin();
  if (!hook) return true;
  std::string caption = item->getDisplayName();
  bool show = true;
  try {
    // The wrapper temporaries live to the end of this statement, so the raw pointers hold for the
    // whole call.
    hook->filter(LibraryItemWrapperOf(item).get(), LibraryItemWrapperOf(currentFolderItem(), true).get(),
                 caption, show);
  } catch (...) {
    // The show flag keeps what the hook wrote; its caption is not taken.
    return show;
  }
  item->setDisplayName(caption);
  return show;
}

void TThreadForm::keyPressed(ILibraryView*, std::uint16_t& key, Qt::KeyboardModifiers) {
  if (key == platform::VK_BACK) {
    folderUp();
    key = 0;
  }
}

void TThreadForm::openItem(const std::string& fileName) {
  IMainForm* mainForm = GetMainForm();
  if (!mainForm) return;
  if (getObjectType() == TObjectType::otMaterial) {
    mainForm->selectMaterial(fileName);
  } else {
    mainForm->openFile(fileName);
  }
}

void TThreadForm::folderUp() {
  _directoryComboBox->directoryUp();
  // The folder left behind may have been empty and have hidden the list; its parent must show it
  // again.
  _hideList = false;
  layoutWorkPanel();
}

bool TThreadForm::pluginsEnabled() {
  return GetPluginHost() != nullptr;
}

void TThreadForm::factoryChanged() {
  // Before the refresh, so the list does not fill itself again from items cached under the old
  // renderer factory.
  GetLibraryCache()->unloadAll();
  _libraryView->refresh(true);
}

void TThreadForm::formatSettingsChanged(IFormatSettings*) {
  _libraryView->refresh(true);
}

// --- Commands ---

void TThreadForm::RefreshItemClick() {
  _libraryView->refresh(true);
}

void TThreadForm::ViewStyleButtonClick() {
  _viewKindPopupMenu->popup(_viewStyleButton->mapToGlobal(QPoint(0, _viewStyleButton->height())));
}

void TThreadForm::TabControlChange() {
  if (_tabsUpdating || _tabControl->currentIndex() < 0) return;
  if (const auto kind =
          LibraryTabOfCaption(_tabControl->tabText(_tabControl->currentIndex()).toStdString())) {
    setDirTab(*kind);
  }
}

void TThreadForm::directoryComboBoxChange() {
  // Root and directory both end with "/", so joining "/lib/Mat/" and "Wood/" gives the full
  // folder; for the root itself the second part is empty.
  _libraryView->setDirectory(_directoryComboBox->getRoot() + _directoryComboBox->getDirectory());
  showItemInfo(_libraryView->getSelectedItem());
}

void TThreadForm::DeleteItemClick() {
  _libraryView->deleteSelected();
}

void TThreadForm::RenameItemClick() {
  _libraryView->renameSelected();
}

void TThreadForm::NewFolderItemClick() {
  const std::string folder = _libraryView->getDirectory();
  std::string name = kNewFolderName;
  std::error_code error;
  // The first clash gives "(2)", the next "(3)". The loop ends at 128 without testing that name;
  // if it exists too, create_directory answers false and nothing happens.
  for (int counter = 1; counter < kNewFolderLimit && fs::is_directory(fs::path(folder + name), error);) {
    ++counter;
    name = std::string(kNewFolderName) + " (" + std::to_string(counter) + ")";
  }
  // Off before the folder is made, so the form's own change is not reported back; tree and list
  // are brought up to date by the two calls below.
  const CSuspendNotify suspend(*this);
  if (!fs::create_directory(fs::path(folder + name), error) || error) return;
  _directoryComboBox->refresh();
  _libraryView->createFolder(name);
}

void TThreadForm::PropertiesItemClick() {
  if (getObjectType() != TObjectType::otMaterial) return;
  std::string name = _libraryView->getDirectory();
  if (TLibraryItem* item = _libraryView->getSelectedItem()) {
    name += item->getShortName();
    // The trailing "/" tells a folder from a material file; with nothing selected the name is the
    // shown folder.
    if (item->isFolder()) name += '/';
  }
  name = RemoveFirst(name, WithDelimiter(MaterialsFolder));
  TMaterialPropertyForm* form = GetMaterialPropertyForm();
  form->setMaterialName(name);
  // The watch rests while the dialog is open and is resumed on both ways out, also when ShowModal
  // throws.
  _libraryView->suspendWatch();
  try {
    form->ShowModal();
  } catch (...) {
    _libraryView->resumeWatch();
    throw;
  }
  _libraryView->resumeWatch();
}

void TThreadForm::ListViewPopupPopup() {
  // View, sort and refresh act on the list as a whole, so they appear only while no item is
  // selected.
  const bool none = _libraryView->getSelectedItem() == nullptr;
  action("ViewKindItem")->setVisible(none);
  action("ViewSortItem")->setVisible(none);
  action("RefreshItem")->setVisible(none);
  for (const char* name : {"NewFolderItem", "DeleteItem", "RenameItem", "UpdateItem", "CloneItem"}) {
    action(name)->setVisible(false);
  }
  action("PropertiesItem")->setVisible(getObjectType() == TObjectType::otMaterial);
}

void TThreadForm::highlight_file(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
  const std::string root = _directoryComboBox->getRoot();
  // With root "/lib/Mat/", the file "/lib/Mat/Wood/oak.x" gives folder "Wood/" and item "oak.x". A
  // name without a slash leaves the folder empty, which selects the root.
  if (!folder.empty() && folder.front() == '/') folder = RemoveFirst(folder, root);
  _directoryComboBox->setDirectory(folder);
  _libraryView->highlight(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

TThreadForm* GetThreadForm() {
  // Read before CreateFormOnce, which fills ThreadForm; the handler is thus installed only by the
  // call that makes the window.
  const bool made = ThreadForm == nullptr;
  TThreadForm* form = CreateFormOnce(ThreadForm);
  if (made) {
    // The eyedropper shows the material it picked in the materials tab.
    SetPickedMaterialHandler([](const std::string& fileName) {
      if (!ThreadForm) return;
      // The tab comes first, since highlight_file works from the root it sets.
      ThreadForm->setDirTab(TLibraryTabKind::ltMaterials);
      ThreadForm->set_docker_visible(true);
      ThreadForm->highlight_file(fileName);
    });
  }
  return form;
}

}  // namespace quorix
