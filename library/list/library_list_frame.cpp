/*
 * Shows a folder of library items in two Qt views, a list view and a report view, that share one
 * model and one selection. A change of directory, a refresh or a folder notice clears the model
 * and starts a micro-thread, which calls back into the frame to add entries and then loads their
 * pictures a slice at a time. The frame and the scan share the image list, in which index 0 stands
 * for an entry still without a picture, and the stage fields, which tell whether a scan waits or
 * runs. Texture events, filter answers, renames and drags enter through the frame, which passes
 * decisions to its listeners. A running scan must be dropped before the entries are cleared or the
 * object type changes, since it works on both.
 */
#include "library/list/library_list_frame.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/sys_utils.h"
#include "library/model/shell_notify.h"
#include "platform/qt/desktop.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {

namespace {

constexpr std::uint32_t kScanBudget = 10;  // milliseconds
constexpr std::uint32_t kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                       FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr int kRepaintSwitches = 100;
constexpr int kDragPictureSize = 128;

// Compares without regard to case, by folding both sides first.
bool SameText(const std::string& a, const std::string& b) {
  return AnsiFoldCase(a) == AnsiFoldCase(b);
}

// The texture cache kept locked for a picture pass: textures shared by several pictures load once.
struct TTextureCacheLock {
  TTextureCacheLock() { texture_cache()->lock(); }
  // Runs also when a stopped scan unwinds through the picture pass, so the lock does not outlast
  // the pass.
  ~TTextureCacheLock() { texture_cache()->unlock(); }
  TTextureCacheLock(const TTextureCacheLock&) = delete;
  TTextureCacheLock& operator=(const TTextureCacheLock&) = delete;
};

// The list's update bracket while a full listing runs: opened for the listing, closed around
// every 100th switch so that the list repaints now and then, and closed at the end.
class CScanYieldFrame final : public Implements<TSafeInterfacedObject, IYieldFrame> {
 public:
  explicit CScanYieldFrame(QAbstractItemView* listView) : _listView(listView) {
    _listView->setUpdatesEnabled(false);
  }
  ~CScanYieldFrame() override {
    // The view is the one that was frozen in the constructor, even if the frame has switched to
    // its other view since. The guarded pointer covers a view deleted during a yield.
    if (_listView) _listView->setUpdatesEnabled(true);
  }
  void beforeSwitch() override {
    // Switches 1 to 99 leave the list frozen. The 100th lets it paint while other code runs, and
    // afterSwitch then freezes it again and restarts the count from 0.
    if (++_counter < kRepaintSwitches || !_listView) return;
    _listView->setUpdatesEnabled(true);
    _reopen = true;
  }
  void afterSwitch() override {
    if (!_reopen) return;
    _reopen = false;
    _counter = 0;
    if (_listView) _listView->setUpdatesEnabled(false);
  }

 private:
  QPointer<QAbstractItemView> _listView;
  int _counter = 0;
  bool _reopen = false;
};

// The work of a scan micro-thread.
class CScan final : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  // The stage is announced as soon as the scan is made, before it first runs, so that the frame
  // can tell a waiting scan from none at all.
  CScan(IScanTarget* target, TScanStage stage) : _target(target), _stage(stage) {
    _target->setScheduled(stage);
  }

  // A full scan lists the folder and then loads pictures; an update scan goes straight to the
  // pictures of the entries already there. If the micro-thread is stopped by an exception, endScan
  // is not reached, and dropScan resets the stage and the cursor instead.
  void execute(IYield* yield) override {
    _target->beginScan(_stage);
    if (_stage == TScanStage::ssFull) list(yield);
    {
      const TTextureCacheLock lock;
      pictures(yield);
    }
    _target->endScan();
  }

 private:
  struct TFolderEntry {
    std::string name;
    bool folder;
  };

  // The sub-folders and the regular files of the folder; hidden ones (a leading ".") are left out.
  std::vector<TFolderEntry> readFolder() const {
    // The names are gathered in one go before the first yield, so no directory iterator stays open
    // while other code runs. A folder that cannot be read gives an empty or shortened list and no
    // exception.
    std::vector<TFolderEntry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(_target->getDirectory(), error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      // A separate error code for the entry: one whose kind cannot be found is skipped, and the
      // walk goes on.
      std::error_code kind;
      if (it->is_directory(kind)) {
        entries.push_back({name, true});
      } else if (it->is_regular_file(kind)) {
        entries.push_back({name, false});
      }
    }
    return entries;
  }

  // Adds the folders first, then the files in one pass for each extension of the mask, yielding
  // after each entry. An empty mask adds no files.
  void list(IYield* yield) {
    const IPtr<IYieldFrame> frame(make<CScanYieldFrame>(_target->getListView()));
    const IPtr<IYield> wrapped = CreateYieldWrapper(yield, frame.get());
    // Without a wrapper the plain yield is used, and that may be null as well, hence the checks
    // before each step.
    IYield* step = wrapped ? wrapped.get() : yield;
    const std::vector<TFolderEntry> entries = readFolder();
    for (const TFolderEntry& entry : entries) {
      if (!entry.folder) continue;
      _target->addFolder(entry.name);
      if (step) step->yield(nullptr);
    }
    const std::string extensions = _target->getMask();
    std::string_view mask = extensions;
    while (!mask.empty()) {
      // For a mask such as ".abc;.xyz" the separator is found at 4, so the first pass takes ".abc"
      // and removing 5 characters leaves ".xyz". No separator is found then, substr takes the
      // whole rest, and the loop ends after that pass.
      const std::size_t end = mask.find(';');
      const std::string extension = AnsiFoldCase(mask.substr(0, end));
      for (const TFolderEntry& entry : entries) {
        if (entry.folder || !AnsiFoldCase(entry.name).ends_with(extension)) continue;
        _target->addFile(entry.name);
        if (step) step->yield(nullptr);
      }
      if (end == std::string_view::npos) break;
      mask.remove_prefix(end + 1);
    }
    // Called while the update bracket is still open, so a selection restored here appears together
    // with the finished list.
    _target->listingDone();
  }

  // Pictures of the entries in view first, starting again at the topmost visible one after each.
  void pictures(IYield* yield) {
    // Holds what updateItem last returned for an entry. False means that the picture has to be
    // tried again.
    std::unordered_map<const TLibraryListEntry*, bool> done;
    for (;;) {
      // The entries are those of the list the frame shows now.
      QAbstractItemView* view = _target->getListView();
      const auto& model = static_cast<const TLibraryListModel&>(*view->model());
      const int count = model.rowCount();
      // Looked up anew in each round, so scrolling during the scan changes what is loaded next.
      // With 10 rows and row 7 on top the search runs 7, 8, 9, 0 and on to 6. An empty spot under
      // the point gives row -1, which falls back to 0.
      int top = view->indexAt(QPoint(1, 1)).row();
      if (top < 0 || top >= count) top = 0;
      TLibraryListEntry* next = nullptr;
      for (int i = 0; i < count && !next; ++i) {
        TLibraryListEntry* entry = model.entry((top + i) % count);
        // An index of 0 also selects an entry that was done before, because a change of picture
        // size sets the indexes back to 0 in the middle of a scan.
        if (!done[entry] || entry->imageIndex == 0) next = entry;
      }
      if (!next) break;
      done[next] = _target->updateItem(next, yield);
      if (yield) yield->yield(nullptr);
    }
  }

  // Not owned. The frame holds the micro-thread and drops it in its destructor, before the views
  // and the model go.
  IScanTarget* _target;
  TScanStage _stage;
};

// Both in-place editors accept the edit with Tab.
class TTabEasyStringEditor final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onAccept;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
      if (onAccept) onAccept();
      // Taking the key here keeps it from the base class, where Tab would move the focus.
      return true;
    }
    return QLineEdit::event(e);
  }
};

// A plain text editor would take Return as a new line and Tab as a tab character, so these keys
// end the edit instead. Modifiers are not looked at: Shift+Return accepts too.
class TTabEasyMemoEditor final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> onAccept;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (onAccept) onAccept();
        return true;
      }
    }
    return QPlainTextEdit::event(e);
  }
};

// Cell sizes, tiles with their details, and the two editors.
class TLibraryItemDelegate final : public QStyledItemDelegate {
 public:
  TLibraryItemDelegate(TLibraryListFrame& frame, QObject* parent)
      : QStyledItemDelegate(parent), _frame(frame) {}

  // The icon and tile sizes must match the grid sizes in applyCellSizes. With pictures of 96
  // pixels an icon cell is 139 by 139 and a tile 266 by 106; the other kinds use 16-pixel pictures
  // and so get rows 18 high.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int size = _frame.getImages().getWidth();
    switch (_frame.getViewKind()) {
      case TLibraryViewKind::vkIcon:
        return {size + 43, size + 43};
      case TLibraryViewKind::vkTiles:
        return {size + 170, size + 10};
      default: {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(size + 2);
        return hint;
      }
    }
  }

  // Tiles are drawn by hand, with the picture on the left and one line for each detail beside it;
  // the other kinds use the standard painting. For 96-pixel pictures the text starts 106 pixels
  // into the 266-pixel cell and is 156 wide, and longer captions are elided.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (_frame.getViewKind() != TLibraryViewKind::vkTiles) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const TLibraryListEntry* entry = _frame.getModel().entry(index.row());
    if (!entry) return;
    const int size = _frame.getImages().getWidth();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    painter->drawImage(QPoint(option.rect.left() + 4, option.rect.top() + 5),
                       _frame.getImages().getImage(entry->imageIndex));
    QRect text = option.rect.adjusted(size + 10, 4, -4, -4);
    painter->setPen(option.palette.color(QPalette::Text));
    const int line = option.fontMetrics.height();
    for (const std::int32_t detail : entry->details) {
      // A detail is an index into the captions. One out of range is skipped without moving down,
      // so it leaves no blank line.
      if (detail < 0 || static_cast<std::size_t>(detail) >= entry->captions.size()) continue;
      painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                        option.fontMetrics.elidedText(
                            QString::fromStdString(entry->captions[static_cast<std::size_t>(detail)]),
                            Qt::ElideRight, text.width()));
      text.setTop(text.top() + line);
    }
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    const TLibraryViewKind kind = _frame.getViewKind();
    // The method is const, but accept emits signals and needs the delegate itself to be
    // changeable.
    auto* self = const_cast<TLibraryItemDelegate*>(this);
    if (kind == TLibraryViewKind::vkIcon || kind == TLibraryViewKind::vkTiles) {
      auto* editor = new TTabEasyMemoEditor(parent);
      editor->onAccept = [self, editor] { self->accept(editor); };
      return editor;
    }
    auto* editor = new TTabEasyStringEditor(parent);
    editor->onAccept = [self, editor] { self->accept(editor); };
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* memo = dynamic_cast<QPlainTextEdit*>(editor)) {
      memo->setPlainText(text);
      memo->selectAll();
    } else if (auto* line = dynamic_cast<QLineEdit*>(editor)) {
      line->setText(text);
      line->selectAll();
    }
  }

  // Writes nothing to the model. The text goes to the frame, whose listener decides whether the
  // new name holds.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QString text;
    if (auto* memo = dynamic_cast<QPlainTextEdit*>(editor)) text = memo->toPlainText();
    if (auto* line = dynamic_cast<QLineEdit*>(editor)) text = line->text();
    _frame.editorDone(_frame.getModel().entry(index.row()), text);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    QRect rect = option.rect;
    // In icon view the editor covers just the caption, two text lines at the bottom of the cell: a
    // font height of 15 puts its top 34 pixels above the bottom edge.
    if (_frame.getViewKind() == TLibraryViewKind::vkIcon)
      rect.setTop(rect.bottom() - 2 * option.fontMetrics.height() - 4);
    editor->setGeometry(rect);
  }

 private:
  void accept(QWidget* editor) {
    // The commit has to come first, as it reads the text from the editor that the next signal
    // closes. NoHint keeps the view from opening an editor on another entry.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

  TLibraryListFrame& _frame;
};

}  // namespace

// ---- The list controls --------------------------------------------------------------------------

template <class View>
TDragEasyView<View>::TDragEasyView(TLibraryListFrame& frame) : _frame(frame) {
  this->setDragEnabled(true);
  this->setAcceptDrops(true);
  this->setDropIndicatorShown(false);
  this->setDragDropMode(QAbstractItemView::DragDrop);
  // No click or key opens an editor by itself; editing starts from renameSelected and
  // createFolder.
  this->setEditTriggers(QAbstractItemView::NoEditTriggers);
  this->setSelectionBehavior(QAbstractItemView::SelectRows);
  this->setSelectionMode(QAbstractItemView::SingleSelection);
}

template <class View>
void TDragEasyView<View>::startDrag(Qt::DropActions) {
  // Qt's own drag, which would carry model data, is replaced by the frame's drag object. The guard
  // keeps exceptions of the listeners inside the handler.
  RunGuarded([this] { _frame.startItemDrag(this); });
}

template <class View>
void TDragEasyView<View>::dragEnterEvent(QDragEnterEvent* event) {
  if (_frame.acceptsDrag(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

template <class View>
void TDragEasyView<View>::dragMoveEvent(QDragMoveEvent* event) {
  if (_frame.acceptsDrag(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

template <class View>
void TDragEasyView<View>::dropEvent(QDropEvent* event) {
  event->ignore();
}

// The members are defined in this source file, so both forms must be instantiated here for other
// units to link with them.
template class TDragEasyView<QListView>;
template class TDragEasyView<QTreeView>;

// ---- The frame ----------------------------------------------------------------------------------

TLibraryListFrame::TLibraryListFrame(QWidget* parent)
    : QWidget(parent), _model(std::make_unique<TLibraryListModel>(_images)) {
  // Comes first, so that index 0 is the empty picture before a view or an entry asks for it.
  resetImages();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListViewPanel = new QStackedWidget(this);
  layout->addWidget(ListViewPanel);
  _listView = new TDragEasyListView(*this);
  _reportView = new TDragEasyTreeView(*this);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(_listView), static_cast<QAbstractItemView*>(_reportView)}) {
    view->setModel(_model.get());
    // One delegate per view: an editor belongs to the view that opened it.
    view->setItemDelegate(new TLibraryItemDelegate(*this, view));
    view->installEventFilter(this);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    view->setPalette(palette);
    view->setFrameShape(QFrame::NoFrame);
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded([this] { NotifyLibraryItemOpened(this, getSelectedItem()); }); });
    ListViewPanel->addWidget(view);
  }
  // Both views must already have the model, since setModel gives a view a new selection model.
  // Sharing one lets the selection survive a change of view, and lets the rest of the frame ask
  // the list view alone.
  _reportView->setSelectionModel(_listView->selectionModel());
  _reportView->setRootIsDecorated(false);
  _reportView->setUniformRowHeights(true);
  _reportView->setAllColumnsShowFocus(true);
  _reportView->header()->setSectionsMovable(false);
  _reportView->header()->setSectionsClickable(true);
  connect(_reportView->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { RunGuarded([this, section] { setSortColumn(section); }); });
  // Rows are selected whole, so a selection holds an index for each column. Looking at column 0
  // alone gives one notice for a row.
  connect(_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            RunGuarded([&] {
              for (const QModelIndex& index : selected.indexes())
                if (index.column() == 0)
                  if (TLibraryListEntry* entry = _model->entry(index.row()))
                    NotifyLibraryItemSelected(this, entry->item);
              const QModelIndex current = _listView->selectionModel()->currentIndex();
              for (const QModelIndex& index : deselected.indexes())
                if (index.column() == 0 && index.row() == current.row() &&
                    !_listView->selectionModel()->isRowSelected(current.row(), {})) {
                  NotifyLibraryItemSelected(this, nullptr);
                  break;
                }
            });
          });
  for (const TObjectType type : {TObjectType::otMaterial, TObjectType::otFurniture}) {
    const TLibraryItemClass& itemClass = ObjectTypeItemClass(type);
    _columns[static_cast<std::size_t>(type)] = itemClass.columns();
    _details[static_cast<std::size_t>(type)] = itemClass.details();
  }
  // The sort column and direction are read at each comparison, so changing them needs a new sort
  // but no new order function.
  _model->setOrder([this](const TLibraryItem& a, const TLibraryItem& b) {
    return a.compare(b, _sortColumn[typeIndex()], _sortReverse[typeIndex()]);
  });
  _model->setColumns(_columns[typeIndex()]);
  _mask = std::string(ObjectTypeExtensions(_objectType));
  setViewKind(_viewKind);
  // Connected last, when the model and the views that textureChanged works on are in place.
  ConnectEvents(texture_cache(), static_cast<ITextureCacheEvents*>(this), "TextureCache -> LibraryListFrame");
}

TLibraryListFrame::~TLibraryListFrame() {
  // The scan goes first, because it uses the views, the entries and the images.
  stop(true);
  DisconnectEvents(texture_cache(), static_cast<ITextureCacheEvents*>(this));
  // The views are child widgets, deleted by the QWidget destructor after this class's own part is
  // gone. Without the removal their events could still reach the filter of a half-destroyed frame.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(_listView), static_cast<QAbstractItemView*>(_reportView)})
    view->removeEventFilter(this);
}

QAbstractItemView* TLibraryListFrame::getListView() {
  if (_viewKind == TLibraryViewKind::vkReport) return _reportView;
  return _listView;
}

// Qt can keep a current row that is no longer selected, so both are checked. The shared selection
// model makes the answer hold for either view.
TLibraryListEntry* TLibraryListFrame::selectedEntry() const {
  const QModelIndex current = _listView->selectionModel()->currentIndex();
  if (!current.isValid() || !_listView->selectionModel()->isRowSelected(current.row(), {})) return nullptr;
  return _model->entry(current.row());
}

TLibraryItem* TLibraryListFrame::getSelectedItem() {
  const TLibraryListEntry* entry = selectedEntry();
  return entry ? entry->item : nullptr;
}

// Every index handed out earlier becomes invalid here, so callers must also clear the model or set
// the entries' indexes back to 0.
void TLibraryListFrame::resetImages() {
  _images.clear();
  AddEmptyImage(_images);
}

bool TLibraryListFrame::tileStyle() const {
  return _viewKind == TLibraryViewKind::vkIcon || _viewKind == TLibraryViewKind::vkTiles;
}

// Tile-like kinds take the chosen icon size, the others 16 pixels. A new size makes the loaded
// pictures useless, so they are dropped and loaded again; an unchanged size costs nothing.
void TLibraryListFrame::applyPictureSize() {
  const std::int32_t size = tileStyle() ? LibraryIconPixelSize(_iconSize) : 16;
  if (size == _images.getWidth()) return;
  QAbstractItemView* view = getListView();
  view->setUpdatesEnabled(false);
  // The new size must be set before applyCellSizes, which reads it back from the image list.
  _images.setSize(size, size);
  applyCellSizes();
  resetImages();
  // The old indexes point into the list just cleared. Zero shows the empty picture and makes the
  // picture pass choose the entry again.
  for (int row = 0; row < _model->rowCount(); ++row) _model->entry(row)->imageIndex = 0;
  _model->allChanged();
  view->setUpdatesEnabled(true);
  // A full scan that waits or runs loads pictures anyway, and restarting it as an update would cut
  // its listing short.
  if (_scanStage != TScanStage::ssFull && _scheduled != TScanStage::ssFull)
    startScan(TScanStage::ssUpdate, "update TLibraryListFrame");
}

// An invalid grid size, as given to the remaining kinds, lets the list view lay out its items by
// their own size hints.
void TLibraryListFrame::applyCellSizes() {
  const std::int32_t size = _images.getWidth();
  _listView->setIconSize(QSize(size, size));
  _reportView->setIconSize(QSize(size, size));
  if (_viewKind == TLibraryViewKind::vkIcon) {
    _listView->setGridSize(QSize(size + 43, size + 43));
  } else if (_viewKind == TLibraryViewKind::vkTiles) {
    _listView->setGridSize(QSize(size + 170, size + 10));
  } else {
    _listView->setGridSize(QSize());
  }
}

// Leaves the list empty and starts no scan, so the new type's files appear with the next refresh.
// The old scan is stopped before the type changes, because it fills entries with the columns and
// item class of the current type.
void TLibraryListFrame::setObjectType(TObjectType type) {
  stop(true);
  _objectType = type;
  getListView()->setUpdatesEnabled(false);
  _model->setColumns(_columns[typeIndex()]);
  const TLibraryColumns& columns = _columns[typeIndex()];
  for (std::size_t i = 1; i < columns.size(); ++i)
    _reportView->setColumnWidth(static_cast<int>(i), columns[i].lcWidth);
  // Needs the widths of the other columns set above, since the first column gets what they leave.
  fitFirstColumn();
  getListView()->setUpdatesEnabled(true);
  _mask = std::string(ObjectTypeExtensions(type));
}

void TLibraryListFrame::setViewKind(TLibraryViewKind kind) {
  _viewKind = kind;
  switch (kind) {
    case TLibraryViewKind::vkIcon:
      _listView->setViewMode(QListView::IconMode);
      break;
    case TLibraryViewKind::vkSmallIcon:
      _listView->setViewMode(QListView::ListMode);
      _listView->setFlow(QListView::LeftToRight);
      _listView->setWrapping(true);
      break;
    case TLibraryViewKind::vkList:
      _listView->setViewMode(QListView::ListMode);
      _listView->setFlow(QListView::TopToBottom);
      _listView->setWrapping(true);
      break;
    case TLibraryViewKind::vkTiles:
      _listView->setViewMode(QListView::ListMode);
      _listView->setFlow(QListView::LeftToRight);
      _listView->setWrapping(true);
      break;
    case TLibraryViewKind::vkReport:
      break;
  }
  _listView->setMovement(QListView::Static);
  _listView->setResizeMode(QListView::Adjust);
  _listView->setUniformItemSizes(true);
  ListViewPanel->setCurrentWidget(getListView());
  // Needed besides applyPictureSize, which returns early when the picture size stays the same:
  // going from icons to tiles keeps the pictures but widens the cell from size + 43 to size + 170.
  applyCellSizes();
  applyPictureSize();
}

void TLibraryListFrame::setIconSize(TLibraryIconSize size) {
  _iconSize = size;
  applyPictureSize();
}

void TLibraryListFrame::setNotify(bool notify) {
  if (notify == _notify) return;
  _notify = notify;
  rearmWatch();
}

void TLibraryListFrame::setDirectory(const std::string& directory) {
  // The same directory is not scanned again; refresh does that. Entry names are appended to this
  // string as they are, so it has to end with a separator.
  if (directory == _directory) return;
  _directory = directory;
  refresh(true);
}

// Asks the listener again for each entry already listed, without reading the folder or touching
// the pictures.
void TLibraryListFrame::refilter() {
  QAbstractItemView* view = getListView();
  view->setUpdatesEnabled(false);
  for (int row = 0; row < _model->rowCount(); ++row) {
    TLibraryListEntry* entry = _model->entry(row);
    entry->visible = AskLibraryFilterItem(this, entry->item);
  }
  applyVisibility();
  view->setUpdatesEnabled(true);
}

// Qt keeps hidden rows for each view separately, so both are told and a later change of view shows
// the same entries.
void TLibraryListFrame::applyVisibility() {
  for (int row = 0; row < _model->rowCount(); ++row) {
    const bool hidden = !_model->entry(row)->visible;
    _listView->setRowHidden(row, hidden);
    _reportView->setRowHidden(row, {}, hidden);
  }
}

// The watch is set before the scan starts, so a change made while the folder is being read is
// noticed too. Without rescan nothing happens.
void TLibraryListFrame::refresh(bool rescan) {
  if (!rescan) return;
  stop(true);
  rearmWatch();
  startScan(TScanStage::ssFull, "scan TLibraryListFrame");
}

void TLibraryListFrame::dropScan() {
  // Releasing the micro-thread stops it before this goes on.
  _microThread = nullptr;
  // A stopped scan does not reach endScan, so both stages and the busy cursor are reset here.
  _scanStage = TScanStage::ssDone;
  _scheduled = TScanStage::ssDone;
  getListView()->unsetCursor();
}

void TLibraryListFrame::startScan(TScanStage stage, const char* name) {
  // Must come before the scan is made: the constructor of CScan announces its stage, and dropScan
  // would wipe that out.
  dropScan();
  const IPtr<IExecutable> scan(make<CScan>(this, stage));
  _microThread = CreateMicroThread(scan.get(), name, kScanBudget, false);
}

// Empties the list and drops the watch with it; with clear false it does nothing.
void TLibraryListFrame::stop(bool clear) {
  if (!clear) return;
  dropScan();
  _notification = nullptr;
  // Remembers the selected name so that the next scan can select it again. A name already waiting
  // from highlight wins.
  if (_highlight_name.empty())
    if (const TLibraryListEntry* entry = selectedEntry()) _highlight_name = entry->item->getShortName();
  _model->clear();
  resetImages();
}

void TLibraryListFrame::rearmWatch() {
  _notification = nullptr;
  if (_notify && !_directory.empty())
    _notification =
        WatchFolder(_directory, false, kWatchFilter, [this] { RunGuarded([this] { folderChanged(); }); });
}

void TLibraryListFrame::folderChanged() {
  // A notice that comes after the watch was dropped is ignored.
  if (!_notification) return;
  // The watch that calls stays alive, and refresh makes no second one.
  const IPtr<IInterface> watch = _notification;
  _notify = false;
  refresh(true);
  _notify = true;
  _notification = watch;
}

void TLibraryListFrame::beginScan(TScanStage stage) {
  // The scan passes from waiting to running, so the two stages are not set at once.
  _scheduled = TScanStage::ssDone;
  _scanStage = stage;
  getListView()->setCursor(Qt::BusyCursor);
}

void TLibraryListFrame::endScan() {
  getListView()->unsetCursor();
  _scanStage = TScanStage::ssDone;
  applyHighlight();
}

// Selects the wanted entry as soon as the names are there, without waiting for the pictures.
// endScan tries again for a name given while the pictures were loading.
void TLibraryListFrame::listingDone() {
  NotifyLibraryListLoaded(this);
  applyHighlight();
}

void TLibraryListFrame::addEntry(const std::string& name, const TLibraryItemClass& itemClass) {
  // The acquired item stays with the list entry, so unlike updateItem and drag this does not
  // release it.
  TLibraryItem* item = LibraryCacheInstance()->acquire(_directory + name, itemClass);
  const int row = _model->add(item);
  TLibraryListEntry* entry = _model->entry(row);
  entry->visible = AskLibraryFilterItem(this, item);
  if (!entry->visible) {
    _listView->setRowHidden(row, true);
    _reportView->setRowHidden(row, {}, true);
  }
  entry->imageIndex = 0;
  fillEntry(*entry);
}

void TLibraryListFrame::addFolder(const std::string& name) {
  addEntry(name, LibraryItemClass<TDirectoryItem>);
}

void TLibraryListFrame::addFile(const std::string& name) {
  addEntry(name, ObjectTypeItemClass(_objectType));
}

void TLibraryListFrame::fillEntry(TLibraryListEntry& entry) {
  TLibraryColumnCaptions captions = entry.item->getColumnCaptions();
  // Pads with empty captions up to the column count, so each column has one: a single caption with
  // four columns gets three empty strings. A longer set of captions is kept whole.
  captions.resize(std::max(captions.size(), _columns[typeIndex()].size()));
  entry.captions = std::move(captions);
  entry.details = _details[typeIndex()];
  entry.imageIndex = entry.item->getImages(entry.imageIndex, _images);
  _model->entryChanged(&entry);
}

bool TLibraryListFrame::updateItem(TLibraryListEntry* entry, IYield* yield) {
  // Noted before the load, which may yield while the user changes the picture size.
  const std::int32_t width = _images.getWidth();
  // The entry may go while the load yields; the item stays for as long as this holds it.
  TLibraryItem* item =
      LibraryCacheInstance()->acquire(entry->item->getFileName(), ObjectTypeItemClass(_objectType));
  struct THold {
    TLibraryItem* item;
    ~THold() { TLibraryItem::release(item); }
  } hold{item};
  // Stays true if the load throws: the error is logged, the entry is filled with what the item
  // has, and the caller is told it is done.
  bool result = true;
  try {
    // If the load began at a width of 16 and the list now uses 96, the result is false, the entry
    // is left alone and the picture pass takes it again.
    result = item->load(yield) && width == _images.getWidth();
  } catch (const EStopMicroThread&) {
    // This exception ends the micro-thread and must not be swallowed by the handler below.
    throw;
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
  // The entry may have been removed during the load, so it is looked up in the model before it is
  // used.
  if (result && _model->rowOf(entry) >= 0) fillEntry(*entry);
  return result;
}

void TLibraryListFrame::focusRow(int row) {
  // A negative row, as rowOf gives for an entry not in the list, is ignored.
  if (row < 0) return;
  const QModelIndex index = _model->index(row, 0);
  _listView->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  getListView()->scrollTo(index);
}

void TLibraryListFrame::highlight(const std::string& name) {
  _highlight_name = name;
  // While a scan waits or runs the name is only stored, since its entry may not be listed yet.
  if (_scanStage == TScanStage::ssDone && _scheduled == TScanStage::ssDone) applyHighlight();
}

void TLibraryListFrame::applyHighlight() {
  if (_highlight_name.empty()) return;
  // The name is taken out before the search, so it is tried once and does not pull the selection
  // back later, even when no entry matches. Folders are passed over.
  const std::string name = std::exchange(_highlight_name, std::string());
  for (int row = 0; row < _model->rowCount(); ++row) {
    const TLibraryItem* item = _model->entry(row)->item;
    if (!item->isFolder() && SameText(item->getShortName(), name)) {
      focusRow(row);
      return;
    }
  }
}

void TLibraryListFrame::renameSelected() {
  const TLibraryListEntry* entry = selectedEntry();
  // Only opens the editor on the first column; the new name arrives in editorDone.
  if (entry) getListView()->edit(_model->index(_model->rowOf(entry), 0));
}

void TLibraryListFrame::deleteSelected() {
  const TLibraryListEntry* entry = selectedEntry();
  if (!entry) return;
  // The watch is off during the deletion, so the frame's own change does not set off a rescan. It
  // is armed again whether or not the deletion succeeds.
  _notification = nullptr;
  if (TLibraryItem::deleteItem(entry->item)) {
    _model->remove(_model->rowOf(entry));
    NotifyLibraryRefresh(this);
  }
  rearmWatch();
}

// Puts the entry into the list, selects it and opens its name for editing. The name entered goes
// through editorDone and the rename notice, as for any other entry.
void TLibraryListFrame::createFolder(const std::string& name) {
  TLibraryItem* item = LibraryCacheInstance()->acquire(_directory + name, LibraryItemClass<TDirectoryItem>);
  const int row = _model->add(item);
  TLibraryListEntry* entry = _model->entry(row);
  fillEntry(*entry);
  focusRow(row);
  getListView()->edit(_model->index(row, 0));
}

void TLibraryListFrame::editorDone(TLibraryListEntry* entry, const QString& text) {
  // The list may have been rebuilt while the editor was open, so the entry must still be in the
  // model.
  if (!entry || _model->rowOf(entry) < 0) return;
  bool accept = false;
  std::string caption = text.toStdString();
  NotifyLibraryItemRenamed(this, entry->item, accept, caption);
  // The caption is shown as the listener left it, also when the rename is refused, so the listener
  // can put the old name back.
  if (!entry->captions.empty()) entry->captions[0] = caption;
  _model->entryChanged(entry);
  if (!accept) return;
  _model->sortEntries();
  // Sorting can move the entry, so its row is looked up again and the selection follows it.
  focusRow(_model->rowOf(entry));
}

std::int32_t TLibraryListFrame::getSortColumn() {
  return _sortColumn[typeIndex()];
}

std::int32_t TLibraryListFrame::getColumnCount() {
  return static_cast<std::int32_t>(_columns[typeIndex()].size());
}

std::string TLibraryListFrame::getColumnCaption(std::int32_t index) {
  const TLibraryColumns& columns = _columns[typeIndex()];
  if (index < 0 || static_cast<std::size_t>(index) >= columns.size()) return {};
  return columns[static_cast<std::size_t>(index)].lcCaption;
}

// Choosing the current column again reverses the order; another column starts forward. Column 2
// twice gives reversed order by 2, then column 0 gives forward order by 0. Each object type keeps
// its own setting.
void TLibraryListFrame::setSortColumn(std::int32_t index) {
  if (_sortColumn[typeIndex()] == index) {
    _sortReverse[typeIndex()] = !_sortReverse[typeIndex()];
  } else {
    _sortColumn[typeIndex()] = index;
    _sortReverse[typeIndex()] = false;
  }
  _model->sortEntries();
}

void TLibraryListFrame::textureChanged(const std::string& name) {
  if (_objectType != TObjectType::otMaterial) return;
  // The cached items go first, so that the reload below does not start from outdated ones.
  LibraryCacheInstance()->invalidateFolder(name);
  for (int row = 0; row < _model->rowCount(); ++row) {
    TLibraryListEntry* entry = _model->entry(row);
    if (StartsWithText(entry->item->getFileName(), name)) {
      entry->imageIndex = 0;
      // With no yield the load runs to its end within the event. The first match ends the search,
      // and a rescan of the folder is considered only when no entry matches.
      updateItem(entry, nullptr);
      return;
    }
  }
  if (StartsWithText(_directory, name)) refresh(true);
}

// Uses its own image list of 128 pixels, so the list's pictures and indexes stay as they are. A
// failed load is logged, and the item is still asked for a picture.
QPixmap TLibraryListFrame::dragPicture(TLibraryItem* item) {
  TLibraryImageList pictures(kDragPictureSize, kDragPictureSize);
  try {
    item->load(nullptr);
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
  return QPixmap::fromImage(pictures.getImage(item->getImages(0, pictures)));
}

void TLibraryListFrame::startDrag(TLibraryItem* item, std::unique_ptr<CDragObject> dragObject) {
  dragObject->setDragImage(dragPicture(item));
  _objectToDrag = std::move(dragObject);
  // A drag follows the held button; without one the object waits for the next drag of the list.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) startItemDrag(getListView());
}

void TLibraryListFrame::startItemDrag(QAbstractItemView* view) {
  // Moved out, so a prepared object serves one drag even if the listener refuses it.
  std::unique_ptr<CDragObject> dragObject = std::move(_objectToDrag);
  const bool prepared = dragObject != nullptr;
  TLibraryListEntry* entry = selectedEntry();
  if (!prepared && !entry) return;
  // The listener may supply, replace or drop the object, so it is checked again after the call. A
  // prepared object needs no selected entry; otherwise one is required.
  if (!AskLibraryDragStarting(this, view, dragObject) || !dragObject) return;
  if (!prepared && dragObject->getDragImage().isNull()) dragObject->setDragImage(dragPicture(entry->item));
  // The mime data takes over the object and the drag owns the mime data, so a plain pointer is
  // kept for the calls around exec.
  CDragObject* dragged = dragObject.get();
  const QPixmap picture = dragged->getDragImage();
  const QPointer<QDrag> drag = new QDrag(view);
  drag->setMimeData(new TDragMimeData(std::move(dragObject)));
  if (!picture.isNull()) {
    drag->setPixmap(picture);
    // Half of 128 puts the centre of the picture, 64 by 64, under the pointer.
    drag->setHotSpot(QPoint(kDragPictureSize / 2, kDragPictureSize / 2));
  }
  dragged->beginDrag();
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  // exec runs its own event loop, in which the view and its drag can be deleted. The drag object
  // would go with them, so it is used only while the drag exists.
  if (drag) dragged->endDrag();
}

void TLibraryListFrame::drag(const std::string& fileName, IInterface* handler, bool material) {
  const TLibraryItemClass& itemClass =
      material ? LibraryItemClass<TMaterialItem> : LibraryItemClass<TFurnitureItem>;
  TLibraryItem* item = LibraryCacheInstance()->acquire(fileName, itemClass);
  if (!item) return;
  // Holds the item until startDrag returns, which covers the loading of the picture and a drag
  // begun at once, and releases it on an exception too.
  struct THold {
    TLibraryItem* item;
    ~THold() { TLibraryItem::release(item); }
  } hold{item};
  std::unique_ptr<CDragObject> dragObject;
  // The handler decides the kind of drag: correlation is tried before advanced, so a handler with
  // both interfaces counts as correlation. With neither, the drag carries the file name.
  if (const IPtr<ICorrelationHandler> correlation = query<ICorrelationHandler>(handler)) {
    dragObject = CreateCorrelationDragObject(this, correlation.get());
  } else if (const IPtr<IAdvancedHandler> advanced = query<IAdvancedHandler>(handler)) {
    dragObject = CreateAdvancedDragObject(this, advanced.get());
  } else {
    dragObject = material ? CreateMaterialDragObject(this, fileName) : CreateModelDragObject(this, fileName);
  }
  startDrag(item, std::move(dragObject));
}

void TLibraryListFrame::dragModel(const std::string& fileName, IInterface* handler) {
  drag(fileName, handler, false);
}

void TLibraryListFrame::dragMaterial(const std::string& fileName, IInterface* handler) {
  drag(fileName, handler, true);
}

bool TLibraryListFrame::acceptsDrag(const QMimeData* data) {
  return AskLibraryAcceptsDrag(this, DragObjectOf(data));
}

bool TLibraryListFrame::keyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    NotifyLibraryItemOpened(this, getSelectedItem());
    return true;
  }
  if (event->key() == Qt::Key_F5) {
    refresh(true);
    return true;
  }
  std::uint16_t key = static_cast<std::uint16_t>(platform::VirtualKeyFromQtKey(event->key()));
  if (key == 0) return false;
  NotifyLibraryKeyPressed(this, key, event->modifiers());
  // The listener gets the key as a variable and sets it to 0 to mark it as used, which keeps the
  // key from the view. Keys without a virtual key code go to the view unasked.
  return key == 0;
}

bool TLibraryListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == _listView || watched == _reportView)) {
    bool handled = false;
    RunGuarded([&] { handled = keyDown(static_cast<QKeyEvent*>(event)); });
    // True stops the key here; false lets the view handle it, for instance to move the selection.
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}

void TLibraryListFrame::fitFirstColumn() {
  const TLibraryColumns& columns = _columns[typeIndex()];
  int others = 0;
  for (std::size_t i = 1; i < columns.size(); ++i) others += _reportView->columnWidth(static_cast<int>(i));
  // With 700 pixels of view and 350 taken by the others the first column gets 350. With 500 only
  // 150 would remain, so it gets the minimum of 200 and the columns run past the edge.
  _reportView->setColumnWidth(0, std::max(200, _reportView->viewport()->width() - others));
}

void TLibraryListFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitFirstColumn();
}

}  // namespace quorix
