/*
 * Runs the library window as a modal dialog that hides instead of being destroyed, so its state
 * carries over to the next use. A caller sets the kind first, then the file name, then calls
 * ShowModal, which spins a local event loop until close() stores a result and ends it. The name
 * field and the list follow each other: selecting an item fills the field, and a loaded list
 * highlights the typed name. Pressing OK turns the field into a path and passes it to openItem,
 * which either refuses with a message or closes with mrOk.
 */
#include "library/dialogs/lib_open_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <array>

#include "core/base/sys_utils.h"
#include "core/config/paths.h"
#include "editor/forms/form_slots.h"
#include "library/model/libitems.h"
#include "platform/desktop.h"
#include "ui/forms/create_form.h"
#include "ui/forms/invalid_operation.h"
#include "ui/forms/mbox.h"
#include "ui/forms/modal_level.h"
#include "ui/forms/nc_sync.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {

// The constructor copies this into the remembered tab, so a value set after the dialog is made
// does not reach it.
TLibraryTabKind LibraryDefaultExportTab = TLibraryTabKind::ltVaria;

namespace {

using K = TLibraryTabKind;

// A kind with the enum value n sets bit n, and setKind tests tabs with the same shift. Tabs of
// kinds 0 and 2 would give 1 | 4 = 5.
constexpr TTabKinds Tabs(std::initializer_list<K> kinds) {
  TTabKinds result = 0;
  for (K kind : kinds) result |= static_cast<TTabKinds>(1u << static_cast<unsigned>(kind));
  return result;
}

constexpr TTabKinds kLibraryTabs = Tabs({K::ltFurniture, K::ltElements, K::ltVaria});

// Indexed by the numeric value of TLibOpenFormKind, so the rows must stay in the enum's order:
// loCloneMaterial is 2 and takes the third row. An empty tab means the remembered one, and an
// empty icon size leaves the current size.
const std::array<TLibOpenFormKindRow, 5> kKindRows = {{
    {"Выбрать шаблон", "Выбрать", Tabs({K::ltTemplates}), K::ltTemplates, ".sto",
     TLibOpenFormMode::lmOpenMode, TLibraryIconSize::is_80},
    {"Выбрать материал", "Выбрать", Tabs({K::ltMaterials}), K::ltMaterials, ".jpg",
     TLibOpenFormMode::lmOpenMode, std::nullopt},
    {"Клонировать материал", "Сохранить", Tabs({K::ltMaterials}), K::ltMaterials, ".jpg",
     TLibOpenFormMode::lmSaveMode, std::nullopt},
    {"Вставить из библиотеки", "Открыть", kLibraryTabs, std::nullopt, ".meb", TLibOpenFormMode::lmOpenMode,
     std::nullopt},
    {"Добавить в библиотеку", "Сохранить", kLibraryTabs, std::nullopt, ".meb", TLibOpenFormMode::lmSaveMode,
     std::nullopt},
}};

constexpr int kButtonPanelHeight = 65;

TLibOpenForm* gLibOpenForm = nullptr;
TMaterialForm* gMaterialForm = nullptr;

// Keeps the closing slash, so FolderPart and NamePart joined give back the whole path:
// "Doors/a.meb" splits into "Doors/" and "a.meb". Both accept either slash.
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension with its dot; empty for none.
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A dot at the very start belongs to the name: ".meb" has no extension, while "a.meb" has
  // ".meb".
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

// The rest of text after prefix, compared ignoring case; none when text does not begin with it.
std::optional<std::string> AfterPrefix(const std::string& text, const std::string& prefix) {
  // An empty prefix would match every text, so a folder that is not set must match nothing.
  if (prefix.empty() || text.size() < prefix.size()) return std::nullopt;
  if (!AnsiSameText(std::string_view(text).substr(0, prefix.size()), prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

// The slash makes a prefix test stop at a whole folder name: "/lib/Varia/" does not match
// "/lib/Varia2/a.meb". An empty path stays empty instead of turning into the file system root.
std::string WithDelimiter(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// A name typed into the name field: no folder part, and neither "." nor "..".
bool IsPlainName(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

}  // namespace

// A kind without a row makes at() throw std::out_of_range.
const TLibOpenFormKindRow& LibOpenFormKindRow(TLibOpenFormKind kind) {
  return kKindRows.at(static_cast<std::size_t>(kind));
}

// --- TLibOpenForm ---

TLibOpenForm::TLibOpenForm(QWidget* parent) : TThreadForm(TDialogForm{}, "LibOpenForm", parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setCaption(QString());
  setMinimumSize(458, 355);

  _buttonPanel = new QWidget(this);
  _buttonPanel->setObjectName("ButtonPanel");
  _buttonPanel->setFixedHeight(kButtonPanelHeight);
  auto* panelLayout = new QHBoxLayout(_buttonPanel);
  _nameLabel = new QLabel("Наименование", _buttonPanel);
  _nameLabel->setObjectName("NameLabel");
  _nameEdit = new QLineEdit(_buttonPanel);
  _nameEdit->setObjectName("NameEdit");
  _nameLabel->setBuddy(_nameEdit);
  _okButton = new QPushButton(_buttonPanel);
  _okButton->setObjectName("OKButton");
  _okButton->setDefault(true);
  _okButton->setAutoDefault(true);
  _cancelButton = new QPushButton("Отмена", _buttonPanel);
  _cancelButton->setObjectName("CancelButton");
  _cancelButton->setAutoDefault(false);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(_nameLabel);
  nameRow->addWidget(_nameEdit, 1);
  column->addLayout(nameRow);
  column->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(_okButton);
  buttons->addWidget(_cancelButton);
  panelLayout->addLayout(column, 1);
  panelLayout->addLayout(buttons);
  panelLayout->setContentsMargins(8, 8, 20, 8);
  // The grip keeps the panel's bottom-right corner, over the layout.
  _sizeGrip = new QSizeGrip(_buttonPanel);
  _sizeGrip->setObjectName("SizeGrip");
  // The grip is in no layout, so eventFilter has to place it whenever the panel is resized.
  _buttonPanel->installEventFilter(this);
  layout()->addWidget(_buttonPanel);

  connect(_okButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(_cancelButton, &QPushButton::clicked, this, [this] { close(mrCancel); });
  connect(_nameEdit, &QLineEdit::returnPressed, this, [this] { OKButtonClick(); });

  _lastLibTab = LibraryDefaultExportTab;
  setViewKind(TLibraryViewKind::vkIcon);
}

TLibOpenForm::~TLibOpenForm() {
  // A window destroyed while still shown may not get this class's hideEvent, so the registration
  // is also ended here.
  UnregisterNCSyncWindow(this);
  if (_loop) _loop->exit();
}

void TLibOpenForm::setKind(TLibOpenFormKind value) {
  const TLibOpenFormKindRow& row = LibOpenFormKindRow(value);
  _kind = value;
  setCaption(QString::fromUtf8(row.caption));
  _okButton->setText(QString::fromUtf8(row.okCaption));
  setDirTabs(row.tabs);
  // Template and material kinds name their tab; the insert and add kinds fall back to the one last
  // accepted.
  TLibraryTabKind tab = row.tab.value_or(_lastLibTab);
  // A remembered tab the kind does not show gives way to the first one it shows.
  for (int position = 0; !(row.tabs & (1u << static_cast<unsigned>(tab))) && position < LibraryTabCount;
       ++position) {
    // Assigning the tab makes the loop condition false, so the first shown position wins. If no
    // position is shown, the tab stays as it was.
    if (row.tabs & (1u << static_cast<unsigned>(LibraryTabAt(position)))) tab = LibraryTabAt(position);
  }
  setDirTab(tab);
  _defaultExt = row.defaultExt;
  _mode = row.mode;
  if (row.iconSize) setIconSize(*row.iconSize);
}

std::string TLibOpenForm::getFileName() const {
  const std::string name = _nameEdit->text().toStdString();
  if (name.empty()) return {};
  std::string file;
  // Material names stay relative to the tab's root, and openItem puts the root in front; the other
  // types already carry the list's folder.
  if (getObjectType() == TObjectType::otMaterial) {
    file = DirectoryComboBox()->getDirectory() + name;
  } else {
    file = libraryView()->getDirectory() + name;
  }
  // For materials, folder "Wood/" and the typed name "Oak" give "Wood/Oak.jpg"; a name whose
  // extension the object type accepts is left alone.
  if (!HasObjectTypeExtension(getObjectType(), NamePart(file))) file += _defaultExt;
  return file;
}

// Splits a path into tab, folder and name, and applies each to the dialog. With VariaFolder at
// "/lib/Varia", "/lib/Varia/Doors/a.meb" selects ltVaria, sets the directory "Doors/" and, under
// the default extension ".meb", shows "a". This depends on the object type and extension that
// setKind chose, so the kind comes first.
void TLibOpenForm::setFileName(const std::string& value) {
  if (value.empty()) {
    _nameEdit->clear();
    return;
  }
  std::string name = value;
  if (!FolderPart(name).empty()) {
    // A material name is relative already, so no base folder has to be found for it.
    bool matched = getObjectType() == TObjectType::otMaterial;
    if (!matched) {
      const std::pair<K, const std::string*> bases[] = {{K::ltFurniture, &FurnitureFolder},
                                                        {K::ltElements, &ElementsFolder},
                                                        {K::ltVaria, &VariaFolder},
                                                        {K::ltProjects, &ProjectsFolder},
                                                        {K::ltTemplates, &TemplatesFolder}};
      for (const auto& [kind, folder] : bases) {
        if (const auto rest = AfterPrefix(name, WithDelimiter(*folder))) {
          // The tab is switched before the directory is set below, because the remaining path is
          // relative to that tab's folder.
          setDirTab(kind);
          name = *rest;
          matched = true;
          break;
        }
      }
    }
    // A path under none of the base folders leaves the directory alone, and only its name part is
    // used.
    if (matched) DirectoryComboBox()->setDirectory(FolderPart(name));
  }
  // getFileName puts the default extension back, so the field hides it. The comparison ignores
  // case, so "A.MEB" shows as "A", while a different extension stays visible.
  if (!_defaultExt.empty() && AnsiSameText(ExtensionOf(NamePart(name)), _defaultExt)) {
    name.resize(name.size() - _defaultExt.size());
  }
  _nameEdit->setText(QString::fromStdString(NamePart(name)));
}

// Without a selection the typed text is kept. A folder clears the field, which makes OK open that
// folder instead of accepting a file name.
void TLibOpenForm::syncName() {
  TLibraryItem* item = libraryView()->getSelectedItem();
  if (!item) return;
  if (item->isFolder()) {
    _nameEdit->clear();
  } else {
    // Only the name part is passed on, so following the selection cannot switch the tab or the
    // directory.
    setFileName(NamePart(currentFileName()));
  }
}

void TLibOpenForm::refresh(ILibraryView* sender) {
  // The base class acts first here and in the overrides below, so the field is filled from the
  // selection as it stands afterwards.
  TThreadForm::refresh(sender);
  syncName();
}

void TLibOpenForm::listLoaded(ILibraryView* sender) {
  TThreadForm::listLoaded(sender);
  // getFileName completes the extension, so a field showing "a" can match the list entry "a.meb".
  const std::string name = NamePart(getFileName());
  if (!name.empty()) libraryView()->highlight(name);
}

void TLibOpenForm::itemOpened(ILibraryView* sender, TLibraryItem* item) {
  TThreadForm::itemOpened(sender, item);
  syncName();
}

void TLibOpenForm::itemSelected(ILibraryView* sender, TLibraryItem* item) {
  TThreadForm::itemSelected(sender, item);
  syncName();
}

void TLibOpenForm::itemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text) {
  TThreadForm::itemRenamed(sender, item, accept, text);
  syncName();
}

void TLibOpenForm::folderUp() {
  TThreadForm::folderUp();
  syncName();
}

void TLibOpenForm::openItem(const std::string& fileName) {
  const std::string root = DirectoryComboBox()->getRoot();
  // From here on the path is absolute for materials too, as the root comparison and the existence
  // checks need.
  const std::string fullName = getObjectType() == TObjectType::otMaterial ? root + fileName : fileName;
  const std::string name = NamePart(fullName);
  // What the name names stays below the tab's folder.
  const std::optional<std::string> relative = AfterPrefix(fullName, root);
  // A path that does not begin with the root gives no remainder and is refused before ConfinedPath
  // is asked.
  const bool confined = relative && ConfinedPath(root, *relative).has_value();
  if (!platform::IsValidFileName(name) || !confined) {
    ShowMessageBox(kInvalidFileName, MB_OK | MB_ICONERROR);
    return;
  }
  if (_mode == TLibOpenFormMode::lmSaveMode) {
    // The question is asked only when the file exists, and an answer other than Yes leaves the
    // dialog open.
    if (StoredPathExists(fullName) &&
        FormatMessageBox(kFileExistsText, {name}, MB_YESNO | MB_ICONWARNING) != IDYES) {
      return;
    }
  } else if (!StoredPathExists(fullName)) {
    FormatMessageBox(kFileNotFoundText, {name}, MB_OK | MB_ICONWARNING);
    return;
  }
  // Only an accepted insert or add changes the remembered tab; cancelling, or using the template
  // and material kinds, leaves it alone.
  if (_kind == TLibOpenFormKind::loOpen || _kind == TLibOpenFormKind::loSave) _lastLibTab = getDirTab();
  close(mrOk);
}

void TLibOpenForm::OKButtonClick() {
  // The name field holds a name, never a path.
  if (!IsPlainName(_nameEdit->text().toStdString())) {
    ShowMessageBox(kInvalidFileName, MB_OK | MB_ICONERROR);
    return;
  }
  const std::string fileName = getFileName();
  if (!fileName.empty()) {
    openItem(fileName);
  } else {
    // An empty field means the user is working in the list, so OK acts like opening the selected
    // item.
    itemOpened(libraryView(), libraryView()->getSelectedItem());
  }
}

// Ends a showing with the given result. The form is only hidden, so the caller can still read
// getFileName after mrOk.
void TLibOpenForm::close(int result) {
  _modalResult = result;
  if (_loop) _loop->exit();
  hide();
}

int TLibOpenForm::ShowModal() {
  // A second call during a showing would nest another loop over the same result and loop pointer.
  if (isVisible() || _loop) throw EInvalidOperation("Cannot make a visible window modal");
  const TModalScope modalScope;
  // The guarded pointer turns null if that window is destroyed while the dialog runs, so the
  // activation at the end is skipped.
  const QPointer<QWidget> active = QApplication::activeWindow();
  _modalResult = mrNone;
  setWindowModality(Qt::ApplicationModal);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  _loop = &loop;
  // The loop ends without a result only when the application quits.
  loop.exec();
  // The loop lives on this stack frame, and a null pointer is also what lets the next ShowModal
  // start.
  _loop = nullptr;
  hide();
  // Callers thus see only the result given to close(), or a cancel.
  if (_modalResult == mrNone) _modalResult = mrCancel;
  if (active) active->activateWindow();
  return _modalResult;
}

void TLibOpenForm::showEvent(QShowEvent* event) {
  TThreadForm::showEvent(event);
  RegisterNCSyncWindow(this);
  _nameEdit->setFocus();
}

void TLibOpenForm::hideEvent(QHideEvent* event) {
  UnregisterNCSyncWindow(this);
  TThreadForm::hideEvent(event);
}

void TLibOpenForm::closeEvent(QCloseEvent* event) {
  // Qt's own closing is refused; the cancel below hides the form and ends the modal loop instead.
  event->ignore();
  close(mrCancel);
}

bool TLibOpenForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _buttonPanel && event->type() == QEvent::Resize) {
    const QSize grip = _sizeGrip->sizeHint();
    // Sets the grip against the bottom-right corner: in a panel 458 wide and 65 high, a 16 by 16
    // grip lands at 442, 49.
    _sizeGrip->setGeometry(_buttonPanel->width() - grip.width(), _buttonPanel->height() - grip.height(),
                           grip.width(), grip.height());
    _sizeGrip->raise();
  }
  return TThreadForm::eventFilter(watched, event);
}

void TLibOpenForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close(mrCancel);
    return;
  }
  TThreadForm::keyPressEvent(event);
}

// --- TMaterialForm ---

TMaterialForm::TMaterialForm(QWidget* parent) : TLibOpenForm(parent) {
  setObjectName("MaterialForm");
  resize(454, height());
}

// --- Accessors ---

TLibOpenForm* GetLibOpenForm() {
  return CreateFormOnce(gLibOpenForm);
}

TMaterialForm* GetMaterialForm(int index) {
  static constexpr std::array<TLibOpenFormKind, 2> kKinds = {TLibOpenFormKind::loSelectMaterial,
                                                             TLibOpenFormKind::loCloneMaterial};
  TMaterialForm* form = CreateFormOnce(gMaterialForm);
  // The kind is set on every call because selecting and cloning share one form. An index other
  // than 0 or 1 makes at() throw.
  form->setKind(kKinds.at(static_cast<std::size_t>(index)));
  return form;
}

std::optional<std::string> SelectMaterialInLibrary(const std::string& fileName) {
  TMaterialForm* form = GetMaterialForm(0);
  form->setFileName(fileName);
  if (form->ShowModal() != mrOk) return std::nullopt;
  // The result is relative to the material root and has its extension completed.
  return form->getFileName();
}

bool ShowLibraryDialog(const std::string& fileName, bool save, TLibraryTabKind tab) {
  TLibOpenForm* form = GetLibOpenForm();
  form->setKind(save ? TLibOpenFormKind::loSave : TLibOpenFormKind::loOpen);
  // The order matters: setKind falls back to the remembered tab, the caller's tab replaces it, and
  // a full path in the file name may switch it once more.
  form->setDirTab(tab);
  form->setFileName(fileName);
  return form->ShowModal() == mrOk;
}

bool ShowMaterialDialog(const std::string& fileName) {
  TMaterialForm* form = GetMaterialForm(0);
  form->setFileName(fileName);
  return form->ShowModal() == mrOk;
}

void RegisterLibraryDialogs() {
  EditorFormSlots().selectMaterial = SelectMaterialInLibrary;
}

}  // namespace quorix
