/*
 * Builds the main window's actions, menus, toolbars and status bar, and keeps the view state in
 * step. createActions has to run first, because the menus and toolbars look their actions up by
 * name and use the result unchecked. A triggered action calls the method named in its table row; a
 * view command then goes through a setter that updates the action's check mark, the render
 * settings if attached, and ProgramSettings. applyStoredViewState sends the stored values through
 * those same setters, so both ways end in one consistent state. Scripts and plug-in style callers
 * reach the commands by name through TQuorCommands and runAction.
 */
#include "app/mainwindow/main_frm.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <map>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/scale_frame.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_tools.h"
#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "platform/program_files.h"
#include "render/data/scan_labels.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shape_io.h"
#include "scene/shapes/shapes.h"
#include "ui/forms/create_form.h"
#include "ui/forms/modal_level.h"
#include "ui/forms/nc_sync.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

// ";;" separates the filters. Opening offers projects and library elements, while saving offers
// projects alone.
constexpr const char* kOpenFilter = "Файлы проектов (*.sto);;Элементы библиотеки [*.meb] (*.meb)";
constexpr const char* kSaveFilter = "Файлы проектов (*.sto)";
constexpr const char* kOpenTitle = "Открыть";
constexpr const char* kSaveTitle = "Сохранить проект как";

// The order in these three lists matters: a setter passes its enumeration value as the index, so
// quality 2 checks ViewColors. A new value needs its name at the matching position and a larger
// count in the getter's call of Fold.
const char* const kQualityActions[] = {"ViewWireframe", "ViewWhite", "ViewColors", "ViewTextures"};
const char* const kAxesActions[] = {"ViewAxesNone", "ViewAxesObject", "ViewAxesScene"};
const char* const kDetailActions[] = {"ViewDetailsAll", "ViewDetailsFlats", "ViewDetailsBoxes"};

// A stored enumeration read modulo its size; a negative value folds into range as well.
std::int32_t Fold(std::int32_t value, std::int32_t count) {
  // The remainder keeps the sign of the dividend, so for a count of 4 the value -1 first gives -1,
  // then (-1 + 4) % 4 = 3; 5 gives 1. The count must be positive.
  return (value % count + count) % count;
}

QString Text(const char* text) {
  // The literals have to arrive as UTF-8, or the Russian captions come out garbled.
  return QString::fromUtf8(text);
}

// The status bar's two small pictures: the selection's origin (a corner with its point) and its
// extent (a box with its diagonal).
QPixmap StatusBitmap(bool extent, const QColor& ink) {
  QPixmap picture(TMainForm::StatusBitmapSize, TMainForm::StatusBitmapSize);
  // A new pixmap has undefined content, so it is cleared first; the panel's background then shows
  // around the lines.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(QPen(ink, 1));
  if (extent) {
    painter.drawRect(1, 3, 10, 8);
    painter.drawLine(1, 11, 11, 3);
  } else {
    painter.drawLine(2, 1, 2, 11);
    painter.drawLine(2, 11, 12, 11);
    painter.setBrush(ink);
    painter.drawEllipse(QPoint(3, 10), 2, 2);
  }
  return picture;
}

// Builds a fresh dialog for each request and keeps just the parent and the start folder between
// them. The folder does not follow the user's choice: it changes through setInitialFolder alone.
class TMainFileDialogs final : public IMainFileDialogs {
 public:
  explicit TMainFileDialogs(QWidget* parent) : _parent(parent) {}

  std::optional<std::string> chooseOpenFile() override {
    QFileDialog dialog(_parent, Text(kOpenTitle), _folder, Text(kOpenFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix("sto");
    // This option concerns the dialog's own file operations, such as renaming or making a folder,
    // not the way the chosen file is opened later.
    dialog.setOption(QFileDialog::ReadOnly, false);
    return run(dialog);
  }

  std::optional<std::string> chooseSaveFile() override {
    QFileDialog dialog(_parent, Text(kSaveTitle), _folder, Text(kSaveFilter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one, so "kitchen" comes back as "kitchen.sto".
    dialog.setDefaultSuffix("sto");
    return run(dialog);
  }

  void setInitialFolder(const std::string& folder) override { _folder = QString::fromStdString(folder); }

 private:
  std::optional<std::string> run(QFileDialog& dialog) {
    // Lives until run returns, so the scope covers the whole of exec() with its nested event loop.
    const TModalScope modal;
    // Cancelling and an empty selection look the same to the caller: no file. Otherwise the first
    // path is returned as UTF-8.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  }

  // Not owned; it has to be alive whenever a dialog is opened.
  QWidget* _parent;
  QString _folder;
};

// Panel 1 of the status bar: the window draws it.
class TStatusPanel final : public QWidget {
 public:
  // paint is called on each repaint without a check, so it must not be empty, and what it captures
  // must live as long as the panel.
  TStatusPanel(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
      : QWidget(parent), _paint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    _paint(painter, rect());
  }

 private:
  std::function<void(QPainter&, const QRect&)> _paint;
};

}  // namespace

std::unique_ptr<IMainFileDialogs> CreateMainFileDialogs(QWidget* parent) {
  return std::make_unique<TMainFileDialogs>(parent);
}

// A value without ";" is a single font name and is returned as it stands, installed or not.
// Otherwise the names that end in ";" are tried in order, ignoring case, and the first installed
// one wins. When none is installed the last one tried is returned: "Foo;Bar;Arial" tries Foo and
// Bar and falls back to Bar. A list of empty names, such as ";;", gives Arial.
std::string PickInstalledFont(const std::string& value, const QStringList& families) {
  if (value.find(';') == std::string::npos) return value;
  std::string tried;
  std::size_t start = 0;
  for (std::size_t end = value.find(';'); end != std::string::npos; end = value.find(';', start)) {
    std::string name = value.substr(start, end - start);
    // Moved past the ";" before the test for an empty name; otherwise its continue would find the
    // same ";" again and the loop would not end.
    start = end + 1;
    if (name.empty()) continue;
    if (families.contains(QString::fromStdString(name), Qt::CaseInsensitive)) return name;
    tried = std::move(name);
  }
  // Text after the last ";" is not a name to try.
  return tried.empty() ? std::string("Arial") : tried;
}

// Tells whether the keyboard focus is outside any text entry. The walk goes up through the parents
// because the focus may sit on an inner child of an editor. Without a focused widget the answer is
// true.
bool FocusIsNotEdit(const QWidget* focus) {
  for (const QWidget* widget = focus; widget; widget = widget->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
      return false;
    // A combo box with a fixed list takes no free text, so just the editable kind counts as an
    // editor.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && combo->isEditable())
      return false;
    // An item view's editor is a child of its viewport; the view itself edits nothing.
    if (qobject_cast<const QAbstractItemView*>(widget)) return widget == focus;
    // The window itself has been tested by now. Its parent, such as the owner of a dialog, says
    // nothing about this focus, so the walk ends here.
    if (widget->isWindow()) break;
  }
  return true;
}

// A null entry stands for a separator. clear() deletes actions that the menu itself owns and no
// other widget shows; actions owned by the form survive, so several menus can share them.
void FillActionMenu(QMenu* menu, std::span<QAction* const> actions) {
  menu->clear();
  for (QAction* action : actions) {
    if (action) {
      menu->addAction(action);
    } else {
      menu->addSeparator();
    }
  }
}

// ---------------------------------------------------------------------------------------------

TQuorCommands::TQuorCommands(TMainForm* form) : _form(form) {}

// False means that there is no form, or that the action is unknown or disabled. True means that
// the action was triggered, not that its command succeeded: a cancelled dialog can still give
// true.
bool TQuorCommands::run(const char* actionName) {
  return _form && _form->runAction(actionName);
}

bool TQuorCommands::fileNew() {
  return run("FileNew");
}
bool TQuorCommands::fileOpen() {
  return run("FileOpen");
}
bool TQuorCommands::fileSave() {
  return run("FileSave");
}
bool TQuorCommands::fileSaveAs() {
  return run("FileSaveAs");
}
bool TQuorCommands::viewCenter() {
  return run("ViewCenter");
}

// ---------------------------------------------------------------------------------------------

TMainForm* CreateMainForm(TMainForm*& reference) {
  return CreateApplicationForm(reference);
}

// Gives null for an unknown name. Most callers here use the result without a check, so renaming an
// action in its table row means changing the name lists below as well.
QAction* TMainForm::action(const char* name) const {
  const auto found = _actionsByName.find(std::string_view(name));
  return found == _actionsByName.end() ? nullptr : found->second;
}

bool TMainForm::runAction(const char* name) {
  QAction* found = action(name);
  if (!found || !found->isEnabled()) return false;
  // trigger() toggles a checkable action and then emits triggered, so the command sees the new
  // check state, just as after a click.
  found->trigger();
  return true;
}

// Compares object names, which createToolbars takes from the rows; the result is null before that
// call and for an unknown name.
QToolBar* TMainForm::toolbar(const char* name) const {
  for (QToolBar* each : _toolbars)
    if (each->objectName() == Text(name)) return each;
  return nullptr;
}

void TMainForm::createActions() {
  // Made before the loop, since each action binds its picture from this list.
  _imageList = CreateMainImageList(this);
  const auto rows = MainActionRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TMainActionRow& row = rows[i];
    auto* each = new QAction(Text(row.caption), this);
    each->setObjectName(Text(row.name));
    each->setProperty("category", Text(row.category));
    each->setProperty("tag", row.tag);
    const QString hint = Text(row.hint);
    // A hint may hold a short and a long text split by "|": "Save|Saves the project" gives the
    // tooltip "Save" and the status tip "Saves the project". Without a bar both get the whole
    // text.
    const qsizetype bar = hint.indexOf('|');
    each->setToolTip(bar < 0 ? hint : hint.left(bar));
    each->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    // The row's texts are dereferenced directly, so a missing shortcut or caption has to be an
    // empty string, not null.
    if (*row.shortcut) each->setShortcut(QKeySequence(Text(row.shortcut)));
    each->setCheckable(row.checkable);
    // A button without a caption shows its short hint.
    if (!*row.caption && !each->toolTip().isEmpty()) each->setIconText(each->toolTip());
    if (row.execute) {
      // The member pointer is copied into the lambda, which outlives this loop. The action is
      // passed along so that one method can serve several actions and tell them apart by their tag
      // or check state.
      connect(each, &QAction::triggered, this,
              [this, each, execute = row.execute] { (this->*execute)(each); });
    } else {
      // Its window comes with a later part of the shell.
      each->setEnabled(false);
      _pendingActions.insert(each);
    }
    // Attached to the form itself, so that a shortcut works even for an action that no menu or
    // toolbar shows.
    addAction(each);
    _actions.push_back(each);
    _actionsByName.emplace(row.name, each);
    BindActionImage(each, *_imageList, MainActionImageIndex(row.name));
  }
  // Initial states.
  action("ElementSelect")->setChecked(true);
  action("ViewEngineOpenGL")->setChecked(true);
  for (const char* name : {"ElementShape", "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste",
                           "EditDelete", "EditCopyLibrary", "EditGroup", "EditUngroup", "EditDuplicate",
                           "EditSelectAll", "ElementRotateLeft", "ElementRotateRight"})
    action(name)->setEnabled(false);
  // Hiding an action hides it in the menus and toolbars that hold it, so the lists below can still
  // name it. The context menu's items are separate objects and keep their own visibility.
  for (const char* name : {"ElementExplode", "HelpUpdate", "ElementAlignRoomXCenter",
                           "ElementAlignRoomYCenter", "ElementAlignRoomZCenter", "ViewOrbit"})
    action(name)->setVisible(false);
  action("ViewOrbit")->setEnabled(false);
  // The toolbars start shown. Their bars are connected to these actions later, in createToolbars,
  // so this just sets the check marks.
  for (const TMainToolbarRow& row : MainToolbarRows()) action(row.viewAction)->setChecked(true);
}

// Adds the shared action, not a copy, so its text, check mark and enabled state agree wherever it
// appears.
QAction* TMainForm::addMenuAction(QMenu* menu, const char* name) {
  QAction* found = action(name);
  menu->addAction(found);
  return found;
}

void TMainForm::createMenus() {
  QMenuBar* bar = menuBar();
  // A name that begins with "-" stands for a separator; the others must exist among the actions.
  auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (*name == '-') {
        menu->addSeparator();
      } else {
        addMenuAction(menu, name);
      }
    }
  };
  // Hangs a new, empty menu on an existing action, which becomes the submenu's title, so disabling
  // the action closes off the whole submenu. The result may be dropped, as for FileImport: the
  // action's menu() still leads to it.
  auto submenu = [this](QMenu* parent, const char* actionName) {
    QAction* parentAction = action(actionName);
    auto* menu = new QMenu(parentAction->text(), parent);
    menu->setObjectName(parentAction->objectName() + "Menu");
    parentAction->setMenu(menu);
    parent->addAction(parentAction);
    return menu;
  };

  _mainFileMenu = bar->addMenu(Text("&Файл"));
  // Qt menus show no tooltips by default.
  _mainFileMenu->setToolTipsVisible(true);
  fill(_mainFileMenu, {"FileNew", "FileNewTemplate", "-", "FileOpen"});
  submenu(_mainFileMenu, "FileImport");
  fill(_mainFileMenu, {"-", "FileSave", "FileSaveAs"});
  submenu(_mainFileMenu, "FileExport");
  // The two separators before FileExit show as one, because QMenu collapses adjacent separators by
  // default.
  fill(_mainFileMenu, {"FileSnapShoot", "-", "FileInfo", "FileRoomProperties", "-", "FilePageSetup",
                       "FilePrintPreview", "FilePrint", "-", "-", "FileExit"});

  QMenu* edit = bar->addMenu(Text("&Действие"));
  fill(edit, {"EditUndo",         "EditRedo", "-",
              "EditCut",          "EditCopy", "EditPaste",
              "EditDelete",       "-",        "EditHide",
              "EditHideOther",    "-",        "EditUnhide",
              "EditUnhideAll",    "-",        "EditCopyLibrary",
              "EditPasteLibrary", "-",        "EditGroup",
              "EditUngroup",      "-",        "EditDuplicate",
              "EditSelectAll"});

  QMenu* view = bar->addMenu(Text("Вид"));
  fill(view,
       {"ViewEngineOpenGL", "-", "ViewWireframe", "ViewWhite", "ViewColors", "ViewTextures", "-", "ViewLines",
        "ViewTransparent", "ViewShaded", "ViewShadowMap", "ViewReflections", "ViewAntialias", "-",
        "ViewLabels", "ViewDimensions", "ViewGrid", "ViewHidden", "ViewBackground"});
  fill(submenu(view, "ViewAxes"), {"ViewAxesNone", "ViewAxesObject", "ViewAxesScene"});
  fill(submenu(view, "ViewDeatails"), {"ViewDetailsAll", "ViewDetailsFlats", "ViewDetailsBoxes"});
  view->addSeparator();
  _cameraItem = view->addMenu(Text("Камера"));
  _cameraItem->setObjectName("CameraItem");
  QMenu* projection = view->addMenu(Text("Вид"));
  projection->setObjectName("ProjectionItem");
  {
    struct TProjectionItem {
      const char* name;
      const char* caption;
      const char* hint;
    };
    static const TProjectionItem items[] = {
        {"ViewCustomItem", "Перспектива", "Переключить на вид Перспектива"},
        {"ViewAksonometryItem", "Аксонометрия", "Переключить на вид Аксонометрия"},
        {"ViewPlanItem", "План", "План"},
        {"ViewWallNItem", "Вид спереди", "Переключить на вид спереди"},
        {"ViewWallWItem", "Вид справа", "Переключить на вид справа"},
        {"ViewWallSItem", "Вид сзади", "Переключить на вид сзади"},
        {"ViewWallEItem", "Вид слева", "Переключить на вид  слева"},
    };
    for (std::size_t i = 0; i < std::size(items); ++i) {
      QAction* item = projection->addAction(Text(items[i].caption));
      item->setObjectName(Text(items[i].name));
      item->setCheckable(true);
      item->setStatusTip(Text(items[i].hint));
      // The position in items is the orientation's value and also the index in _projectionItems,
      // so the order of items must follow TNViewOrientation. The value is captured by copy because
      // the lambda runs long after the loop.
      const auto value = static_cast<TNViewOrientation>(i);
      connect(item, &QAction::triggered, this, [this, value] { setOrientation(value); });
      _projectionItems[i] = item;
    }
  }
  fill(view, {"ViewCenter", "-", "ViewZoomIn", "ViewZoomOut", "-"});
  QMenu* toolbars = view->addMenu(Text("Панель инструментов"));
  toolbars->setObjectName("ToolbarsItem");
  for (const TMainToolbarRow& row : MainToolbarRows()) addMenuAction(toolbars, row.viewAction);
  QMenu* rollups = view->addMenu(Text("Разрешить сворачивать окна"));
  rollups->setObjectName("RolllupsItem");
  fill(rollups, {"ToolsLibrary", "ToolsFinder", "ToolsStructure", "ToolsDimensions", "ToolsIllumination",
                 "ToolsPrices"});

  // The Element menu and the context menu share the four submenus' actions.
  auto alignSubmenus = [this](QMenu* menu, const char* suffix) {
    // Turns "-" into null, the mark that FillActionMenu reads as a separator.
    const auto named = [this](std::initializer_list<const char*> names) {
      std::vector<QAction*> list;
      for (const char* name : names) list.push_back(*name == '-' ? nullptr : action(name));
      return list;
    };
    const std::vector<QAction*> room =
        named({"ElementAlignRoomLeft", "ElementAlignRoomXCenter", "ElementAlignRoomRight", "-",
               "ElementAlignRoomTop", "ElementAlignRoomYCenter", "ElementAlignRoomBottom", "-",
               "ElementAlignRoomBack", "ElementAlignRoomZCenter", "ElementAlignRoomFront"});
    const std::vector<QAction*> align =
        named({"ElementAlignLeft", "ElementAlignXCenter", "ElementAlignRight", "-", "ElementAlignTop",
               "ElementAlignYCenter", "ElementAlignBottom", "-", "ElementAlignBack", "ElementAlignZCenter",
               "ElementAlignFront"});
    const std::vector<QAction*> distance =
        named({"ElementDistanceLeft", "ElementDistanceXCenter", "ElementDistanceRight", "-",
               "ElementDistanceTop", "ElementDistanceYCenter", "ElementDistanceBottom", "-",
               "ElementDistanceBack", "ElementDistanceZCenter", "ElementDistanceFront"});
    const std::vector<QAction*> distribute =
        named({"ElementDistributeXAxis", "ElementDistributeYAxis", "ElementDistributeZAxis"});
    const std::pair<const char*, const std::vector<QAction*>*> parts[] = {{"ElementAlignRoom", &room},
                                                                          {"ElementAlign", &align},
                                                                          {"ElementDistance", &distance},
                                                                          {"ElementDistribute", &distribute}};
    for (const auto& [parent, list] : parts) {
      // A menu item of its own per menu, so that the context menu can hide it apart.
      QAction* parentAction = action(parent);
      auto* sub = new QMenu(parentAction->text(), menu);
      // The suffix keeps the object names of the two sets apart: ElementAlignItem in the Element
      // menu, ElementAlignItem2 in the context menu.
      sub->setObjectName(QString(parent) + suffix);
      FillActionMenu(sub, *list);
      QAction* item = menu->addMenu(sub);
      // Just the context menu's entries are paired with their actions. The comparison relies on
      // _popupMenu being assigned before alignSubmenus is called for it below.
      if (menu == _popupMenu) _popupItems.emplace_back(item, parentAction);
    }
  };

  QMenu* element = bar->addMenu(Text("Элемент"));
  fill(element,
       {"ElementNew", "-", "ElementShape", "-", "ElementWorkTops", "ElementRotateLeft", "ElementRotateRight",
        "ElementRotate", "ElementMove", "ElementMirror", "ElementExplode", "-"});
  alignSubmenus(element, "Item");
  fill(element, {"-", "ElementProperties"});

  _toolsMenu = bar->addMenu(Text("&Инструменты"));
  fill(_toolsMenu, {"ToolsLibrary", "ToolsFinder", "ToolsStructure", "ToolsDimensions", "ToolsIllumination",
                    "ToolsPrices", "-", "ToolsReports", "-", "ToolsOptions"});

  QMenu* help = bar->addMenu(Text("&Справка"));
  _helpTopicsItem = help->addAction(Text("Содержание справки..."));
  _helpTopicsItem->setObjectName("HelpTopicsItem");
  _helpTopicsItem->setStatusTip(Text("Отображает содержание справки и алфавитный указатель."));
  // This item is made here and not from an action row, so there is no row action to pass;
  // HelpTopicsExecute ignores its argument.
  connect(_helpTopicsItem, &QAction::triggered, this, [this] { HelpTopicsExecute(nullptr); });
  help->addSeparator();
  addMenuAction(help, "HelpUpdate");
  help->addSeparator();
  // The about window comes with the shell's other windows.
  QAction* about = help->addAction(Text("&О программе..."));
  about->setObjectName("AboutItem");
  about->setStatusTip(Text("Показывает информацию о программе, номер версии и авторские права."));
  // Read once, while the menu is built, so the about entry must be filled through
  // SetMainFormWindows before this for the item to be enabled. The click handler looks again,
  // because the whole set can be replaced later.
  about->setEnabled(static_cast<bool>(MainFormWindows().about));
  connect(about, &QAction::triggered, this, [] {
    if (MainFormWindows().about) MainFormWindows().about();
  });

  _popupMenu = new QMenu(this);
  _popupMenu->setObjectName("PopupMenu");
  // The context menu's items stand for their actions: each can hide while its action stays shown
  // elsewhere.
  auto proxies = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (*name == '-') {
        menu->addSeparator();
        continue;
      }
      QAction* bound = action(name);
      // Text, status tip and shortcut are copied at this moment, and no connection made here
      // carries later changes of the bound action over to the item.
      QAction* item = menu->addAction(bound->text());
      item->setObjectName(bound->objectName() + "Item");
      item->setStatusTip(bound->statusTip());
      item->setShortcut(bound->shortcut());
      // The bound action already answers to this key in the window. A second owner with the same
      // reach would make the key ambiguous, and Qt would then trigger neither, so the item's own
      // shortcut is narrowed to its widget.
      item->setShortcutContext(Qt::WidgetShortcut);
      _popupItems.emplace_back(item, bound);
      // Goes through the bound action and not straight to its method, so a checkable action
      // toggles and the command runs as from any other menu.
      connect(item, &QAction::triggered, bound, &QAction::trigger);
    }
  };
  proxies(_popupMenu, {"ViewCenter", "-", "ElementShape", "-", "ElementRotateLeft", "ElementRotateRight",
                       "ElementRotate", "ElementMove", "ElementMirror", "ElementExplode", "-"});
  alignSubmenus(_popupMenu, "Item2");
  proxies(_popupMenu,
          {"-", "EditHide",         "EditHideOther",    "-",         "EditUnhide", "EditUnhideAll",
           "-", "EditCopyLibrary",  "EditPasteLibrary", "-",         "EditGroup",  "EditUngroup",
           "-", "EditCut",          "EditCopy",         "EditPaste", "EditDelete", "EditSelectAll",
           "-", "ElementProperties"});

  _toolbarPopupMenu = new QMenu(this);
  _toolbarPopupMenu->setObjectName("ToolbarPopupMenu");
  // The same actions as in the view menu's toolbar list, so the check marks of both agree.
  for (const TMainToolbarRow& row : MainToolbarRows()) addMenuAction(_toolbarPopupMenu, row.viewAction);
}

void TMainForm::createToolbars() {
  // The bars are first built alike from their rows; afterwards ViewToolbar gets the scale frame
  // and ToolRibbon has its buttons moved into a stack of pages.
  for (const TMainToolbarRow& row : MainToolbarRows()) {
    auto* bar = new QToolBar(Text(row.caption), this);
    bar->setObjectName(Text(row.name));
    for (const char* button : row.buttons) {
      // In the toolbar rows the separator mark is "|", not the "-" of the menus.
      if (*button == '|') {
        bar->addSeparator();
      } else {
        bar->addAction(action(button));
      }
    }
    QAction* shows = action(row.viewAction);
    connect(shows, &QAction::toggled, bar, &QToolBar::setVisible);
    // The two connections cannot chase each other: setChecked emits toggled just when the state
    // really changes.
    connect(bar, &QToolBar::visibilityChanged, shows, [shows, bar](bool) {
      // A toolbar hidden with its window keeps its action checked.
      if (!bar->isHidden()) shows->setChecked(true);
    });
    // The strips of one kind share a row: files and view; moves and alignments; the selection.
    const std::string_view name = row.name;
    // A break applies to the bar added next, so it has to come before addToolBar.
    if (name == "MoveToolbar" || name == "ToolRibbon") addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(row.leftDock ? Qt::LeftToolBarArea : Qt::TopToolBarArea, bar);
    if (row.leftDock) bar->setOrientation(Qt::Vertical);
    _toolbars.push_back(bar);
  }
  _scaleFrame = new TScaleFrame(this);
  // Puts the scale frame just before the ViewZoomSelect button and gives it to the toolbar. Both
  // names are used unchecked, so the toolbar rows have to contain them.
  toolbar("ViewToolbar")->insertWidget(action("ViewZoomSelect"), _scaleFrame);
  // The selection ribbon's pages: the selection commands, then the insert controls.
  QToolBar* ribbon = toolbar("ToolRibbon");
  // The list is taken before clear(), which removes the actions from the bar without deleting
  // them, so they can move to the first page.
  QList<QAction*> page0 = ribbon->actions();
  ribbon->clear();
  // Page numbers follow the order of the addWidget calls: 0 holds the selection commands, 1 the
  // thickness, 2 the thickness and the shape, 3 is blank. Code that switches pages by index
  // depends on this order.
  _toolRibbon = new QStackedWidget(ribbon);
  _toolRibbon->setObjectName("ToolRibbonPages");
  auto* selection = new QToolBar(_toolRibbon);
  selection->addActions(page0);
  _toolRibbon->addWidget(selection);
  // Adds one page to the stack and returns its thickness field. With withShape it also assigns
  // _shapeCombo, so a second call with true would replace the pointer to the first combo box.
  auto makePage = [this](bool withShape) {
    auto* page = new QWidget(_toolRibbon);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(new QLabel(Text("Толщина: "), page));
    auto* spin = new TUnitSpinEdit(page);
    spin->setMinimumWidth(90);
    layout->addWidget(spin);
    if (withShape) {
      auto* separator = new QFrame(page);
      separator->setFrameShape(QFrame::VLine);
      layout->addWidget(separator);
      layout->addWidget(new QLabel(Text("Форма: "), page));
      _shapeCombo = new QComboBox(page);
      _shapeCombo->setObjectName("ShapeCombo");
      _shapeCombo->setMinimumWidth(140);
      layout->addWidget(_shapeCombo);
    }
    // Takes up the spare width, which keeps the controls together at the left.
    layout->addStretch();
    _toolRibbon->addWidget(page);
    return spin;
  };
  _depthSpin = makePage(false);
  _depthSpin->setObjectName("DepthSpin");
  _depthSpin2 = makePage(true);
  _depthSpin2->setObjectName("DepthSpin2");
  _toolRibbon->addWidget(new QWidget(_toolRibbon));
  ribbon->addWidget(_toolRibbon);
  // Both fields write the same default thickness, and do so on editingFinished instead of at each
  // change. The handler does not refresh the other field.
  for (TUnitSpinEdit* spin : {_depthSpin, _depthSpin2}) {
    connect(spin, &TUnitSpinEdit::editingFinished, this,
            [spin] { DefaultPieceThickness = static_cast<double>(spin->getFloatValue()); });
  }
}

void TMainForm::createStatusBar() {
  _statusBar = new QStatusBar(this);
  _statusBar->setObjectName("StatusBar");
  _statusPanel0 = new QLabel(_statusBar);
  _statusPanel1 = new TStatusPanel(
      _statusBar, [this](QPainter& painter, const QRect& rect) { paintStatusPanel(painter, rect); });
  // Stretch 1 lets panel 0 take the free width, while panel 1 stays at the right with the fixed
  // width that set_status_texts gives it.
  _statusBar->addWidget(_statusPanel0, 1);
  _statusBar->addPermanentWidget(_statusPanel1);
  setStatusBar(_statusBar);
  // The pictures are drawn once, in the text colour the palette has at this moment.
  const QColor ink = palette().color(QPalette::WindowText);
  _originBitmap = StatusBitmap(false, ink);
  _extendBitmap = StatusBitmap(true, ink);
}

void TMainForm::set_status_texts(const std::string& origin, const std::string& extent) {
  _originText = origin;
  _extendText = extent;
  _statusPanel1->setToolTip(QString::fromStdString(origin + extent));
  const QFontMetrics metrics(_statusBar->font());
  // The fixed 50 covers the gaps. paintStatusPanel uses 1 + 4 + 11 + 4 = 20 of it, which leaves 30
  // free at the right. Texts 80 and 60 pixels wide thus give 190 plus the widths of the two
  // pictures.
  const int width = _originBitmap.width() + metrics.horizontalAdvance(QString::fromStdString(origin)) +
                    _extendBitmap.width() + metrics.horizontalAdvance(QString::fromStdString(extent)) + 50;
  // Different texts can have the same width. The panel is then not resized, and no repaint would
  // follow by itself, so one is asked for. _statusRepaints counts just these cases.
  if (width == _statusWidth) {
    ++_statusRepaints;
    _statusPanel1->update();
    return;
  }
  _statusWidth = width;
  _statusPanel1->setFixedWidth(width);
  resizeStatusPanel0();
}

void TMainForm::clear_status_texts() {
  // A computed width is at least 50, so after this 0 the next set_status_texts sees a change and
  // opens the panel again, even for the same texts.
  _statusWidth = 0;
  _statusPanel1->setFixedWidth(0);
  resizeStatusPanel0();
}

void TMainForm::resizeStatusPanel0() {
  // Panel 0 takes what panel 1 leaves: the bar's layout stretches it.
  _statusBar->update();
}

void TMainForm::paintStatusPanel(QPainter& painter, const QRect& rect) const {
  painter.fillRect(rect, _statusBar->palette().color(QPalette::Window));
  // The same font metrics as in set_status_texts, so the positions below fit the width computed
  // there.
  const QFontMetrics metrics(_statusBar->font());
  // Centres the pictures vertically: a panel 6 pixels higher than a picture leaves 3 above it.
  const int top = rect.top() + (rect.height() - StatusBitmapSize) / 2;
  int x = rect.left() + 1;
  painter.drawPixmap(x, top, _originBitmap);
  x += _originBitmap.width() + 4;
  const QString origin = QString::fromStdString(_originText);
  painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter, origin);
  x += metrics.horizontalAdvance(origin) + 10 + 1;
  painter.drawPixmap(x, top, _extendBitmap);
  x += _extendBitmap.width() + 4;
  painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter,
                   QString::fromStdString(_extendText));
}

// ---------------------------------------------------------------------------------------------
// The view state

void TMainForm::checkOneOf(std::span<const char* const> names, std::size_t index) {
  // Sets each mark of the group anew, which also restores the mark that a click on the entry
  // already chosen has toggled off. An index past the end leaves the whole group unchecked.
  for (std::size_t i = 0; i < names.size(); ++i) action(names[i])->setChecked(i == index);
}

// setChecked emits toggled but not triggered, so a setter called from a command does not start
// that command again.
void TMainForm::setBoolAction(const char* name, bool value) {
  action(name)->setChecked(value);
}

// May be null. The view setters then still update the action and ProgramSettings, so a choice made
// without a renderer is kept.
IRenderSettings* TMainForm::renderSettings() const {
  return _renderSettings.get();
}

// Just keeps the pointer. The new settings object receives the current state when the setters run,
// as they all do in applyStoredViewState.
void TMainForm::setRenderSettings(IRenderSettings* settings) {
  _renderSettings = settings;
}

TRenderQuality TMainForm::quality() const {
  // The count matches the names in kQualityActions. A stored mode of 5 reads as 1 and -1 as 3, so
  // the cast gets a value from 0 to 3.
  return static_cast<TRenderQuality>(Fold(ProgramSettings.display.mode, 4));
}

// The value is not folded here: outside 0 to 3 no action would be checked, yet the value would
// still be forwarded and stored.
void TMainForm::setQuality(TRenderQuality value) {
  checkOneOf(kQualityActions, value);
  if (IRenderSettings* settings = renderSettings()) settings->setQuality(value);
  ProgramSettings.display.mode = value;
}

TRenderAxes TMainForm::axes() const {
  return static_cast<TRenderAxes>(Fold(ProgramSettings.display.axes, 3));
}

void TMainForm::setAxes(TRenderAxes value) {
  checkOneOf(kAxesActions, value);
  if (IRenderSettings* settings = renderSettings()) settings->setAxes(value);
  ProgramSettings.display.axes = value;
}

TRenderSimplify TMainForm::simplify() const {
  return static_cast<TRenderSimplify>(Fold(ProgramSettings.display.simplify, 3));
}

void TMainForm::setSimplify(TRenderSimplify value) {
  checkOneOf(kDetailActions, value);
  if (IRenderSettings* settings = renderSettings()) settings->setDetails(value);
  ProgramSettings.display.simplify = value;
}

// Defines a getter that reads the stored flag and a setter that updates the action, the renderer
// if there is one, and the stored flag. Field is given apart because its name can differ:
// setTransparent stores transparency and setShaded stores shading. The dimensions flag has a
// hand-written pair, as its setter also refreshes the commands.
#define QUORIX_VIEW_FLAG(Getter, Setter, Action, Forward, Field)                \
  bool TMainForm::Getter() const {                                              \
    return ProgramSettings.display.Field;                                       \
  }                                                                             \
  void TMainForm::Setter(bool value) {                                          \
    setBoolAction(Action, value);                                               \
    if (IRenderSettings* settings = renderSettings()) settings->Forward(value); \
    ProgramSettings.display.Field = value;                                      \
  }

QUORIX_VIEW_FLAG(lines, setLines, "ViewLines", setLines, lines)
QUORIX_VIEW_FLAG(transparent, setTransparent, "ViewTransparent", setTransparent, transparency)
QUORIX_VIEW_FLAG(shaded, setShaded, "ViewShaded", setShaded, shading)
QUORIX_VIEW_FLAG(shadowMap, setShadowMap, "ViewShadowMap", setShadowMap, shadowMap)
QUORIX_VIEW_FLAG(labels, setLabels, "ViewLabels", setLabels, labels)
QUORIX_VIEW_FLAG(hidden, setHidden, "ViewHidden", setHidden, hidden)
QUORIX_VIEW_FLAG(grid, setGrid, "ViewGrid", setGrid, grid)
QUORIX_VIEW_FLAG(background, setBackground, "ViewBackground", setBackground, background)
QUORIX_VIEW_FLAG(antialias, setAntialias, "ViewAntialias", setAntialias, antialias)
QUORIX_VIEW_FLAG(reflections, setReflections, "ViewReflections", setReflections, reflections)

#undef QUORIX_VIEW_FLAG

bool TMainForm::dimensions() const {
  return ProgramSettings.display.dimensions;
}

void TMainForm::setDimensions(bool value) {
  setBoolAction("ViewDimensions", value);
  if (IRenderSettings* settings = renderSettings()) settings->setDimensions(value);
  ProgramSettings.display.dimensions = value;
  // Comes last, so that a refresh which reads dimensions() sees the new value.
  refreshCommands();
}

bool TMainForm::snap() const {
  // Snapping and centring are kept in the edit settings, apart from the display flags.
  return ProgramSettings.edit.snapToGrid;
}

bool TMainForm::autoCenter() const {
  return ProgramSettings.edit.followFocus;
}

void TMainForm::setFullScreen(bool value) {
  // A repeated request has to stop here: a second true would overwrite the saved placement with
  // that of the full screen.
  if (value == _fullScreen) return;
  // Painting is held back while the window changes. The normal path and the catch block both turn
  // it on again; otherwise the window would stay frozen after an exception.
  setUpdatesEnabled(false);
  try {
    if (value) {
      // Geometry and state are saved before showFullScreen, which changes both.
      _windowPlacement = geometry();
      _windowStates = windowState();
      showFullScreen();
    } else {
      setWindowState(_windowStates & ~Qt::WindowFullScreen);
      // A maximized window gets its size from its state, and setting the saved rectangle would
      // work against that, so it is restored just for a window that was not maximized.
      if (!(_windowStates & Qt::WindowMaximized)) setGeometry(_windowPlacement);
    }
  } catch (...) {
    setUpdatesEnabled(true);
    update();
    throw;
  }
  setUpdatesEnabled(true);
  update();
  // Set at the very end, so after an exception the flag keeps its old value and the same request
  // is not turned away as a repeat.
  _fullScreen = value;
}

// Runs each stored value through its own setter. For the flags this writes back the value just
// read; the point is to bring the actions and the renderer in line with it. The actions must exist
// by then.
void TMainForm::applyStoredViewState() {
  const auto& display = ProgramSettings.display;
  setSnap(ProgramSettings.edit.snapToGrid);
  setHidden(display.hidden);
  setGrid(display.grid);
  setBackground(display.background);
  setDimensions(display.dimensions);
  setLabels(display.labels);
  setLines(display.lines);
  setTransparent(display.transparency);
  setShaded(display.shading);
  setShadowMap(display.shadowMap);
  setAntialias(display.antialias);
  setReflections(display.reflections);
  setAutoCenter(ProgramSettings.edit.followFocus);
  // Read through the getters, so a number out of range is folded, and the setter stores the folded
  // value: a mode of 6 becomes 2.
  setQuality(quality());
  setAxes(axes());
  setSimplify(simplify());
}

void TMainForm::resolveFontSettings() {
  // _fontFamilies, when set, supplies the list of families in place of the Qt font database.
  const QStringList families = _fontFamilies ? _fontFamilies() : QFontDatabase::families();
  // Each setting is overwritten with the name picked. A picked name holds no ";", so a second run
  // leaves it as it is.
  for (std::string* setting : {&DimensionFontName, &LabelFontName, &ProgramSettings.info.fontName})
    *setting = PickInstalledFont(*setting, families);
}

void TMainForm::setFileDialogs(std::unique_ptr<IMainFileDialogs> dialogs) {
  // Takes ownership; the dialogs object held before is destroyed.
  _fileDialogs = std::move(dialogs);
}

// ---------------------------------------------------------------------------------------------
// The commands of the view state

void TMainForm::NothingExecute(QAction*) {}

void TMainForm::ViewQualityExecute(QAction* action) {
  // The tag set from the action's row is the enumeration value, so one method can serve the whole
  // group. The axes and detail commands work the same way.
  setQuality(static_cast<TRenderQuality>(action->property("tag").toInt()));
}
void TMainForm::ViewAxesExecute(QAction* action) {
  setAxes(static_cast<TRenderAxes>(action->property("tag").toInt()));
}
void TMainForm::ViewDetailsExecute(QAction* action) {
  setSimplify(static_cast<TRenderSimplify>(action->property("tag").toInt()));
}
void TMainForm::ViewAxesSwitchExecute(QAction*) {
  // Steps through the three values and wraps round: 0, 1, 2, then (2 + 1) % 3 = 0.
  setAxes(static_cast<TRenderAxes>((axes() + 1) % 3));
}
// A checkable action is already toggled when it runs: its new state is the value.
void TMainForm::ViewLinesExecute(QAction* action) {
  setLines(action->isChecked());
}
void TMainForm::ViewTransparentExecute(QAction* action) {
  setTransparent(action->isChecked());
}
void TMainForm::ViewShadedExecute(QAction* action) {
  setShaded(action->isChecked());
}
void TMainForm::ViewAntialiasExecute(QAction* action) {
  setAntialias(action->isChecked());
}
void TMainForm::ViewReflectionsExecute(QAction* action) {
  setReflections(action->isChecked());
}
void TMainForm::ViewLabelsExecute(QAction* action) {
  setLabels(action->isChecked());
}
void TMainForm::ViewDimensionsExecute(QAction* action) {
  setDimensions(action->isChecked());
}
void TMainForm::ViewGridExecute(QAction* action) {
  setGrid(action->isChecked());
}
void TMainForm::ViewHiddenExecute(QAction* action) {
  setHidden(action->isChecked());
}
void TMainForm::ViewBackgroundExecute(QAction* action) {
  setBackground(action->isChecked());
}
void TMainForm::ViewSnapExecute(QAction* action) {
  setSnap(action->isChecked());
}
void TMainForm::ViewAutocenterExecute(QAction* action) {
  setAutoCenter(action->isChecked());
}
void TMainForm::ViewFullScreenExecute(QAction*) {
  // Goes by the window's own flag and not by the action's check mark, so the command reverses the
  // real state.
  setFullScreen(!_fullScreen);
}
void TMainForm::ViewOrbitExecute(QAction*) {}

void TMainForm::HelpTopicsExecute(QAction*) {
  // The setting names a document or an address to open, never a command line to run.
  const std::string& target = ProgramSettings.general.helpCommandLine;
  // Without a help setting the command does nothing.
  if (target.empty()) return;
  const QString text = QString::fromStdString(target);
  // A bare name such as manual.pdf is resolved against the program folder. AssumeLocalFile makes
  // it a local path even when no such file exists, instead of letting it pass for a web host; text
  // with a scheme such as https stays an address.
  QUrl url =
      QUrl::fromUserInput(text, QString::fromStdString(platform::ProgramFolder()), QUrl::AssumeLocalFile);
  // A missing local file ends the command quietly. Other addresses skip this test and go to the
  // desktop's handler.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return;
  QDesktopServices::openUrl(url);
}

}  // namespace quorix
