/*
 * Finds library files by the beginning of their name and shows them in a tree with one group per
 * library tab. A change of the text or the settings drops the running micro thread and starts
 * another, whose body is execute. It empties the groups and walks the shown tabs' folders,
 * yielding between files, while a yield frame holds back the painting of the list. Entry rows
 * store caption, folder and extension, from which entryPath rebuilds the file name for opening and
 * dragging. Group rows store their kind and have no parent, which is how the two sorts of row are
 * told apart.
 */
#include "library/finder/finder_form.h"

#include <QDrag>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/base/sys_utils.h"
#include "core/view/view3d.h"
#include "editor/partsed.h"
#include "library/model/libitems.h"
#include "library/model/library_view_intf.h"
#include "library/window/thread_form.h"
#include "scene/container/figures_container.h"
#include "ui/forms/mbox.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;
using K = TLibraryTabKind;

constexpr int kKindRole = Qt::UserRole;           // a group's kind
constexpr int kExtensionRole = Qt::UserRole + 1;  // an entry's extension
constexpr int kRepaintEverySwitches = 10;
// Headers are rewritten at hits 1, 10, 20 and so on, since a new text for every hit would cost
// more than it shows.
constexpr int kHeaderEveryHits = 10;

// These kinds hold MEB files, which are inserted into the open model and dragged as models. The
// other kinds except materials hold STO files, which are loaded whole.
bool IsElementKind(K kind) {
  return kind == K::ltFurniture || kind == K::ltElements || kind == K::ltVaria;
}

// Only for group rows: an entry has no kind stored, so its missing value would read as kind 0.
K KindOfGroup(const QTreeWidgetItem* group) {
  return static_cast<K>(group->data(0, kKindRole).toInt());
}

// The shown tabs of the library window.
TTabKinds ShownTabs() {
  return GetThreadForm()->getDirTabs();
}

}  // namespace

// "Kitchen/Base/door.v2.MEB" splits into "Kitchen/Base/", "door.v2" and ".MEB". The three parts
// joined always give the input again.
TFileInfo SplitFileInfo(const std::string& relativeName) {
  TFileInfo info;
  const std::size_t slash = relativeName.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  info.fiPath = relativeName.substr(0, nameStart);
  const std::string name = relativeName.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  // A leading dot does not start an extension: ".hidden" is all name.
  if (dot == std::string::npos || dot == 0) {
    info.fiName = name;
  } else {
    info.fiName = name.substr(0, dot);
    info.fiExt = name.substr(dot);
  }
  return info;
}

bool FinderMatches(std::string_view name, const std::string& foldedPattern) {
  // Simple case folding maps code point to code point: the name's first as many code points as
  // the pattern has are all that need folding.
  std::size_t points = 0;
  // In UTF-8 the bytes of the form 10xxxxxx continue a code point, so counting the others counts
  // code points. A pattern of two Cyrillic letters has four bytes and counts as 2.
  for (const char byte : foldedPattern) points += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  std::size_t end = 0;
  // Each round takes one lead byte and its continuation bytes, so the cut never falls inside a
  // letter. For a name of four Cyrillic letters and a count of 2, end stops at byte 4 of 8.
  while (end < name.size() && points > 0) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    --points;
  }
  // The name ran out first, so it is shorter than the pattern and cannot begin with it.
  if (points > 0) return false;
  return AnsiFoldCase(name.substr(0, end)) == foldedPattern;
}

// Only the tail is compared, so a full path serves as well as a bare name; searchTab passes the
// path.
bool FinderTabAccepts(TLibraryTabKind kind, std::string_view fileName) {
  // The extensions are ASCII: comparing them needs no folding of the name.
  const auto endsWith = [fileName](std::string_view extension) {
    if (fileName.size() <= extension.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - extension.size());
    for (std::size_t n = 0; n < tail.size(); ++n) {
      // Only the file name's letters are raised to upper case. The extension is compared as it
      // stands and must be in upper case to match.
      const char letter = tail[n] >= 'a' && tail[n] <= 'z' ? static_cast<char>(tail[n] - 'a' + 'A') : tail[n];
      if (letter != extension[n]) return false;
    }
    return true;
  };
  if (IsElementKind(kind)) return endsWith(".MEB");
  if (kind != K::ltMaterials) return endsWith(".STO");
  std::string_view extensions = ObjectTypeExtensions(TObjectType::otMaterial);
  // Takes the list apart at the semicolons without copying. For ".AAA;.BBB" end is 4, and removing
  // 5 characters leaves ".BBB"; the last part has no semicolon and is taken whole.
  while (!extensions.empty()) {
    const std::size_t end = extensions.find(';');
    if (endsWith(extensions.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    extensions.remove_prefix(end + 1);
  }
  return false;
}

std::string FinderGroupHeader(TLibraryTabKind kind, std::int32_t hits) {
  const std::string caption = LibraryTabName(kind);
  if (hits <= 0) return caption;
  return caption + FormatText(" (%d)", {std::int64_t{hits}});
}

// --- CYieldFrame ---

CYieldFrame::CYieldFrame(QTreeWidget* listView) : fListView(listView) {
  // Painting stays off for the frame's whole life except around the switches that beforeSwitch
  // picks. The destructor turns it on again however the search ends.
  fListView->setUpdatesEnabled(false);
}

CYieldFrame::~CYieldFrame() {
  fListView->setUpdatesEnabled(true);
}

// Counts 1 to 9 return at once. At the tenth switch painting is turned on, so that the list can
// draw while other work runs, and fClosed tells afterSwitch to turn it off and count from 0 again.
void CYieldFrame::beforeSwitch() {
  if (++fCounter < kRepaintEverySwitches) return;
  fListView->setUpdatesEnabled(true);
  fClosed = true;
}

void CYieldFrame::afterSwitch() {
  if (!fClosed) return;
  fListView->setUpdatesEnabled(false);
  fClosed = false;
  fCounter = 0;
}

// --- TFinderListView ---

TFinderListView::TFinderListView(TFinderForm& form, QWidget* parent) : QTreeWidget(parent), _form(form) {}

void TFinderListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    RunGuarded([this] { _form.openFocused(); });
    // The key ends here; passed on, the tree would react to it as well.
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TFinderListView::startDrag(Qt::DropActions) {
  std::unique_ptr<CDragObject> dragObject;
  RunGuarded([&] { dragObject = _form.ListViewStartDrag(); });
  if (!dragObject) return;
  // The plain pointer is taken before ownership moves into the mime data; it stays valid as long
  // as the drag object owns that data.
  CDragObject* dragged = dragObject.get();
  const QPixmap picture = dragged->getDragImage();
  const QPointer<QDrag> drag = new QDrag(this);
  drag->setMimeData(new TDragMimeData(std::move(dragObject)));
  if (!picture.isNull()) {
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
  }
  dragged->beginDrag();
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  // exec runs an event loop in which the drag may be deleted, and its mime data and the dragged
  // object go with it. The guarded pointer is null then, and endDrag is not called.
  if (drag) dragged->endDrag();
}

// --- TFinderForm ---

TFinderForm::TFinderForm(IApplication* application) : TDockableForm(application) {
  setObjectName("FinderForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _edit = new QLineEdit(this);
  _edit->setObjectName("Edit");
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel");
  bevel->setFixedHeight(4);
  bevel->setFrameShape(QFrame::NoFrame);
  _listView = new TFinderListView(*this, this);
  _listView->setObjectName("ListView");
  _listView->setColumnCount(2);
  _listView->setHeaderLabels({"Наименование", "Папка"});
  _listView->setColumnWidth(0, 150);
  _listView->header()->setStretchLastSection(true);
  _listView->header()->setSectionsClickable(false);
  _listView->setRootIsDecorated(true);
  _listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  _listView->setSelectionBehavior(QAbstractItemView::SelectRows);
  _listView->setSelectionMode(QAbstractItemView::SingleSelection);
  _listView->setDragEnabled(true);
  _listView->setDragDropMode(QAbstractItemView::DragOnly);
  layout->addWidget(_edit);
  layout->addWidget(bevel);
  layout->addWidget(_listView, 1);
  setFocusProxy(_edit);
  resize(454, 358);
  setWindowTitle(QString::fromUtf8(Caption));
  connect(_edit, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { EditChange(); }); });
  connect(_listView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { RunGuarded([this] { ListViewDblClick(); }); });
  // Comes last because a search reads the edit and fills the list.
  updateRoots();
}

TFinderForm::~TFinderForm() {
  // The search stops before the list it fills goes.
  fMicroThread = nullptr;
}

// The shown tabs and their folders are read afresh by each search, so the same text searched again
// picks up changed settings.
void TFinderForm::updateRoots() {
  startSearch(_edit->text());
}

void TFinderForm::EditChange() {
  startSearch(_edit->text());
}

void TFinderForm::startSearch(const QString& text) {
  // The old search is released before the pattern changes, because execute reads fPattern while it
  // runs.
  fMicroThread = nullptr;
  fPattern = text.toStdString();
  fMicroThread = CreateMicroThread(this, "search", SearchBudget, false);
}

QTreeWidgetItem* TFinderForm::group(TLibraryTabKind kind) const {
  for (int n = 0; n < _listView->topLevelItemCount(); ++n) {
    QTreeWidgetItem* item = _listView->topLevelItem(n);
    if (KindOfGroup(item) == kind) return item;
  }
  return nullptr;
}

void TFinderForm::ensureGroups() {
  // Groups are made once and outlive the searches, so those the user expanded stay expanded.
  if (_listView->topLevelItemCount() > 0) return;
  const QIcon picture = style()->standardIcon(QStyle::SP_DirIcon);
  for (int n = 0; n < LibraryTabCount; ++n) {
    const auto kind = static_cast<K>(n);
    auto* item = new QTreeWidgetItem(_listView);
    item->setData(0, kKindRole, n);
    item->setText(0, QString::fromStdString(LibraryTabName(kind)));
    item->setIcon(0, picture);
    // Spanning takes effect only for an item already in a tree, which the constructor call above
    // has seen to.
    item->setFirstColumnSpanned(true);
    // A group can be neither selected nor dragged, but it can still be the current item, so the
    // methods that act on the current item test for a parent.
    item->setFlags(Qt::ItemIsEnabled);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    item->setExpanded(false);
  }
}

void TFinderForm::clearEntries() {
  // The former state is put back instead of plain true, so that a caller who had painting off
  // keeps it off.
  const bool updates = _listView->updatesEnabled();
  _listView->setUpdatesEnabled(false);
  for (int n = 0; n < _listView->topLevelItemCount(); ++n) {
    // takeChildren hands over ownership, so the detached items have to be deleted here.
    qDeleteAll(_listView->topLevelItem(n)->takeChildren());
  }
  _listView->setUpdatesEnabled(updates);
}

void TFinderForm::addEntry(QTreeWidgetItem* group, const TFileInfo& info) {
  const QString caption = QString::fromStdString(info.fiName);
  std::string folder = info.fiPath;
  // The column shows the folder without its trailing "/"; entryPath adds it again.
  if (!folder.empty()) folder.pop_back();
  auto* item = new QTreeWidgetItem({caption, QString::fromStdString(folder)});
  item->setData(0, kExtensionRole, QString::fromStdString(info.fiExt));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  // The entries of a group stay sorted by caption.
  int low = 0;
  int high = group->childCount();
  // Binary search for the place behind all captions not greater than the new one. Adding "bed" to
  // "arm", "bed", "bed", "cup" goes from 0..4 to 3..4 to 3, so equal captions keep the order in
  // which they were found.
  while (low < high) {
    const int middle = (low + high) / 2;
    if (QString::compare(group->child(middle)->text(0), caption, Qt::CaseInsensitive) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  group->insertChild(low, item);
}

void TFinderForm::searchTab(TLibraryTabKind kind, QTreeWidgetItem* group, const std::string& foldedPattern,
                            IYield* yield) {
  const std::string folder = LibraryTabFolder(kind);
  std::int32_t hits = 0;
  // A missing or unreadable folder ends the loop quietly, and the group then shows no hits.
  std::error_code error;
  // Links lead nowhere: neither into another folder nor to a file.
  for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && entry != end; entry.increment(error)) {
    // The types come with the listing: no file is looked at on its own.
    std::error_code typeError;
    // The link test comes first because is_regular_file follows links and would accept a link to a
    // file. Sub-folders are skipped as entries, but the iterator still descends into them.
    if (entry->is_symlink(typeError) || !entry->is_regular_file(typeError) || typeError) continue;
    const std::string& path = entry->path().native();
    if (!FinderTabAccepts(kind, path)) continue;
    // Placed after the extension test, so that files of other types cost no yield. The result
    // tells whether a switch took place.
    const bool switched = yield->yield(nullptr);
    // The tab folder ends with "/", so cutting its length leaves the path below it. The views
    // point into the entry's path and hold only until the iterator moves on.
    const std::string_view relative = std::string_view(path).substr(folder.size());
    // Without a "/" the search gives npos, and adding 1 wraps to 0, which keeps the whole text.
    std::string_view name = relative.substr(relative.find_last_of('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
      name = name.substr(0, dot);
    if (!FinderMatches(name, foldedPattern)) continue;
    const TFileInfo info = SplitFileInfo(std::string(relative));
    addEntry(group, info);
    ++hits;
    if (switched || hits == 1 || hits % kHeaderEveryHits == 0)
      group->setText(0, QString::fromStdString(FinderGroupHeader(kind, hits)));
  }
  // Sets the exact count at the end: after 13 hits the header may still say 10. With no hits it
  // removes the count of an earlier search.
  group->setText(0, QString::fromStdString(FinderGroupHeader(kind, hits)));
}

void TFinderForm::execute(IYield* yield) {
  _running = true;
  // Clears the flag on every way out, including an exception thrown through a yield.
  struct TDone {
    bool& running;
    ~TDone() { running = false; }
  } const done{_running};
  ensureGroups();
  yield->yield(nullptr);
  clearEntries();
  yield->yield(nullptr);
  if (!fPattern.empty()) {
    // The frame lives only in this block, so painting is on again before the final yield. The
    // wrapper is declared after it and goes first.
    const IPtr<IYieldFrame> frame(make<CYieldFrame>(_listView));
    const IPtr<IYield> framed = CreateYieldWrapper(yield, frame.get());
    const std::string folded = AnsiFoldCase(fPattern);
    const TTabKinds shown = ShownTabs();
    for (int n = 0; n < LibraryTabCount; ++n) {
      const auto kind = static_cast<K>(n);
      // Bit n of the mask stands for tab n: tab 2 is searched when the mask contains 4.
      if (!(shown & (1u << static_cast<unsigned>(n)))) continue;
      QTreeWidgetItem* tabGroup = group(kind);
      framed->yield(nullptr);
      searchTab(kind, tabGroup, folded, framed.get());
    }
  }
  yield->yield(nullptr);
  // For "abcx" without any entry the selection starts at 3 with length 1, so the next key replaces
  // the "x". Selecting does not change the text and starts no new search.
  bool empty = true;
  for (int n = 0; n < _listView->topLevelItemCount() && empty; ++n) {
    empty = _listView->topLevelItem(n)->childCount() == 0;
  }
  // The last letter typed found nothing: it stands out.
  if (empty && !_edit->text().isEmpty()) _edit->setSelection(static_cast<int>(_edit->text().size()) - 1, 1);
}

std::string TFinderForm::entryPath(const QTreeWidgetItem* item) const {
  if (!item || !item->parent()) return {};
  std::string path = LibraryTabFolder(KindOfGroup(item->parent()));
  const std::string folder = item->text(1).toStdString();
  if (!folder.empty()) path += folder + "/";
  return path + item->text(0).toStdString() + item->data(0, kExtensionRole).toString().toStdString();
}

void TFinderForm::ListViewDblClick() {
  openFocused();
}

void TFinderForm::openFocused() {
  const QTreeWidgetItem* item = _listView->currentItem();
  if (!item || !item->parent()) return;
  open(entryPath(item), KindOfGroup(item->parent()));
}

void TFinderForm::open(const std::string& fileName, TLibraryTabKind kind) {
  // Materials cannot be opened, only dragged.
  if (kind == K::ltMaterials) return;
  IEditorHost* host = EditorHost();
  TPartsEditor* editor = host ? host->getEditor() : nullptr;
  if (!editor) return;
  if (IsElementKind(kind)) {
    // At the view's origin, in model units, without turns.
    TVector_4 origin{};
    // Without a view the origin stays zero. Otherwise its three coordinates are scaled, 1.5
    // becoming 15000, and the fourth component stays 0.
    if (const TViewInfo* view = editor->getViewInfo()) {
      for (int axis = 0; axis < 3; ++axis) origin[axis] = view->getOrigin()[axis] * 10000;
    }
    editor->importFileAt(fileName, origin, 0);
    editor->saveUndo(false, true);
    return;
  }
  // The hook may be unset; the file is then loaded with a null chain.
  IBatchProcessor* chain = LibraryBatchChains.loadChain ? LibraryBatchChains.loadChain() : nullptr;
  editor->getContainer()->loadFromFile(fileName, chain, nullptr);
  editor->update(true, true);
}

// A null result, as for a group or a project, makes startDrag return without a drag.
std::unique_ptr<CDragObject> TFinderForm::ListViewStartDrag() {
  const QTreeWidgetItem* item = _listView->currentItem();
  if (!item || !item->parent()) return nullptr;
  const K kind = KindOfGroup(item->parent());
  if (IsElementKind(kind)) return CreateModelDragObject(_listView, entryPath(item));
  if (kind == K::ltMaterials) return CreateMaterialDragObject(_listView, entryPath(item));
  return nullptr;
}

}  // namespace quorix
