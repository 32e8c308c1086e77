/*
 * Edits the part and material categories on two tabs, each a grid over one shared list, and saves
 * changed lists when the window is destroyed. An editor stores its text into the category as the
 * user types, and the list's change event brings the grid up to date through
 * priceCategoriesChanged. The event filter handles keys and clicks before the grid sees them,
 * while menu commands act on the visible tab. An empty row is temporary: it is there to type in
 * and is dropped when the current row moves away. SetPriceCategoryFiles has to run before saving,
 * as a list without a file name is skipped.
 */
#include "prices/windows/prices_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "prices/model/prices_io.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"

namespace quorix {

namespace {

std::string gPartFile, gMaterialFile;
TPricesForm* gPricesForm = nullptr;

}  // namespace

// Only remembers the names for saveLists; nothing is read or written here.
void SetPriceCategoryFiles(std::string partFile, std::string materialFile) {
  gPartFile = std::move(partFile);
  gMaterialFile = std::move(materialFile);
}

TPricesForm::TPricesForm(QWidget* parent, bool dockable)
    : TDockerForm("PricesForm", PricesFormCaption, dockable, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _pageControl = new QTabWidget(this);
  layout->addWidget(_pageControl);
  _partGrid = makeGrid(GetPartCategories(), {22, 80, 63, 57, 56, 57});
  _materialGrid = makeGrid(GetMaterialCategories(), {22, 118, 57, 56, 58});
  _pageControl->addTab(_partGrid, PartSheetCaption);
  _pageControl->addTab(_materialGrid, MaterialSheetCaption);

  _popupMenu = new QMenu(this);
  _popupMenu->addAction("Добавить", this, [this] { insertCategory(); });
  _popupMenu->addAction("Удалить", this, [this] { deleteCategory(); });
  _popupMenu->addSeparator();
  _popupMenu->addAction("Импорт...", this, [this] { importCategories(); });
  _popupMenu->addAction("Экспорт...", this, [this] { exportCategories(); });

  // The same interface pointer is used to connect here and to disconnect in the destructor. Both
  // grids must exist by now, because the handler picks one of them.
  auto* events = static_cast<IPriceCategoriesEvents*>(this);
  ConnectEvents(&GetPartCategories(), events, "partCategories -> pricesForm");
  ConnectEvents(&GetMaterialCategories(), events, "materialCategories -> pricesForm");
  // The lists may have been filled before the window existed, so no event would tell it. These
  // calls bring the grids up to date and give an empty list its row to type in.
  priceCategoriesChanged(GetPartCategories());
  priceCategoriesChanged(GetMaterialCategories());
  // Column 1 is the first with text; column 0 is the lock.
  for (TBetterDrawGrid* grid : {_partGrid, _materialGrid}) grid->setCurrentIndex(grid->model()->index(0, 1));
  _pageControl->setCurrentIndex(0);
  _partGrid->setFocus();
}

TPricesForm::~TPricesForm() {
  auto* events = static_cast<IPriceCategoriesEvents*>(this);
  // Disconnecting comes first: dropping the last row below would otherwise call back into the
  // window, which would add an empty row again. The empty rows go before saving, so they do not
  // reach the files.
  DisconnectEvents(&GetPartCategories(), events);
  DisconnectEvents(&GetMaterialCategories(), events);
  for (TBetterDrawGrid* grid : {_partGrid, _materialGrid}) dropEmptyRow(grid, grid->currentIndex().row());
  saveLists();
}

void TPricesForm::saveLists() {
  // Edits live only in the lists; without this they would be lost at exit.
  const std::pair<TPriceCategories*, const std::string*> lists[] = {
      {&GetPartCategories(), &gPartFile}, {&GetMaterialCategories(), &gMaterialFile}};
  for (const auto& [list, file] : lists) {
    // An unchanged list is not written again. A failed write is reported and the loop goes on to
    // the other list.
    if (file->empty() || !list->getModified()) continue;
    if (!list->saveToFile(*file, false))
      FormatMessageBox("Ошибка записи в файл: %s", {std::string_view(*file)}, MB_OK | MB_ICONERROR);
  }
}

// Builds a grid with its model and wires everything the window adds to it: the event filter, the
// menu, the edit hooks, the undo on Escape and the dropping of empty rows. OnCanEditModify stays
// unset, which the grid takes as a yes.
TBetterDrawGrid* TPricesForm::makeGrid(TPriceCategories& list, std::initializer_list<int> widths) {
  auto* grid = new TBetterDrawGrid(new TPriceCategoriesModel(list, this));
  int column = 0;
  for (const int width : widths) {
    grid->setColumnWidth(column, column == 0 ? 18 : width);  // the lock column is drawn 18 wide
    ++column;
  }
  // Both are watched because keys arrive at the grid itself and mouse presses at its viewport.
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates, so the viewport has to map it.
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& at) { _popupMenu->popup(grid->viewport()->mapToGlobal(at)); });
  grid->OnCanEditShow = [this, grid](int column, int row) {
    const TPriceCategory* category = grid->categories()->category(row);
    // A window that does not edit and a column without text refuse silently; only a lock beeps, as
    // the user could lift it.
    if (!gridEditing() || !category || !category->isEditable(column)) return false;
    if (category->getLocked()) {
      QApplication::beep();
      return false;
    }
    return true;
  };
  grid->OnCreateEditor = [this, grid](QWidget* parent, int column, int row) {
    return createEditor(grid, parent, column, row);
  };
  // Escape: the delegate closes the editor without storing; the text from before comes back.
  connect(
      grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
      [this, grid](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
        // RevertModelCache is the hint Escape gives. With other hints the text stays, since it was
        // stored while typing.
        if (hint != QAbstractItemDelegate::RevertModelCache) return;
        // While this is set, a change signal from the closing editor stores the old text too, so
        // it cannot undo the restoring.
        _cancel = true;
        if (TPriceCategory* category = grid->categories()->category(editor->property("quorixRow").toInt()))
          category->setColumnText(editor->property("quorixColumn").toInt(), _oldText);
        _cancel = false;
      });
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, grid](const QModelIndex& current, const QModelIndex& previous) {
            // Moving along a row must not drop it, even if it is still empty.
            if (!previous.isValid() || current.row() == previous.row()) return;
            // Dropping a row above the new one shifts that one up: going from an empty row 2 to
            // row 5, the row meant is 4 afterwards. Going upwards needs no correction.
            if (dropEmptyRow(grid, previous.row()) && current.row() > previous.row())
              grid->setCurrentIndex(grid->model()->index(current.row() - 1, current.column()));
          });
  return grid;
}

// Opens an editor that writes straight into the category. The text to restore is kept once for the
// window, so it belongs to the editor opened last.
QWidget* TPricesForm::createEditor(TBetterDrawGrid* grid, QWidget* parent, int column, int row) {
  TPriceCategory* category = grid->categories()->category(row);
  if (!category) return nullptr;
  _cancel = false;
  _oldText = category->getColumnText(column);
  // Each change reaches the category at once; Escape puts back the text editing began with.
  const auto store = [this, grid, row, column](const QString& text) {
    // The category is looked up by row at each change instead of being held, so a category freed
    // meanwhile is not touched through an old pointer.
    if (TPriceCategory* target = grid->categories()->category(row))
      target->setColumnText(column, _cancel ? _oldText : text.toStdString());
  };
  QWidget* editor = nullptr;
  // Column 2 of the materials is the measure, chosen from a fixed list; the other cells take free
  // text.
  if (grid == _materialGrid && column == 2) {
    auto* box = new QComboBox(parent);
    for (const std::string_view name : MeasureNames)
      box->addItem(QString::fromUtf8(name.data(), int(name.size())));
    box->setMaxVisibleItems(5);
    box->setCurrentText(QString::fromStdString(_oldText));
    // Connected after the current text is set, so preparing the box stores nothing.
    connect(box, &QComboBox::currentTextChanged, this, store);
    editor = box;
  } else {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    // textEdited fires for the user's typing only, so the delegate's filling of the editor is not
    // stored as a change.
    connect(line, &QLineEdit::textEdited, this, store);
    editor = line;
  }
  // The closeEditor handler receives just the widget, and the current cell may have moved by then,
  // so the editor carries its own position.
  editor->setProperty("quorixColumn", column);
  editor->setProperty("quorixRow", row);
  return editor;
}

// Whatever is not the part list is taken for the material list.
void TPricesForm::priceCategoriesChanged(TPriceCategories& categories) {
  TBetterDrawGrid* grid = &categories == &GetPartCategories() ? _partGrid : _materialGrid;
  if (!grid) return;
  // The row is added before the refresh so that it is counted. If the add reports back here, the
  // count is 1 and no second row follows.
  if (gridEditing() && categories.getCount() == 0) categories.add(0);  // a row to type in
  grid->categories()->refresh();
  grid->viewport()->update();
}

// Answers true only when the row is gone, so a caller knows that the rows below it have moved up.
// The selection's signals are held back meanwhile, which keeps the row-change handler from running
// in the middle of the removal.
bool TPricesForm::dropEmptyRow(TBetterDrawGrid* grid, int row) {
  TPriceCategory* category = grid->categories()->category(row);
  if (!category || !category->getEmpty()) return false;
  // The list tells the window, which would add the row again for an empty list.
  const QSignalBlocker blocker(grid->selectionModel());
  category->free();
  return true;
}

void TPricesForm::appendCategory(TBetterDrawGrid* grid) {
  TPriceCategories& list = grid->categories()->list();
  const TPriceCategory* current = grid->categories()->category(grid->currentIndex().row());
  // The empty row already there serves as the new one, so repeated calls do not pile up blanks.
  if (current && current->getEmpty()) return;
  list.add(list.getCount());
  // The count has grown by now: with 4 rows before, the new one is row 4. The column is at least
  // 1, which keeps off the lock and also covers a current cell lost in the model's reset.
  grid->setCurrentIndex(
      grid->model()->index(list.getCount() - 1, std::max(1, grid->currentIndex().column())));
}

void TPricesForm::insertCategory(TBetterDrawGrid* grid) {
  // Without a current row the new one goes to the top; otherwise it takes the place of the current
  // row, which moves down.
  const int row = std::max(0, grid->currentIndex().row());
  const TPriceCategory* current = grid->categories()->category(row);
  if (current && current->getEmpty()) return;
  grid->categories()->list().add(row);
  grid->setCurrentIndex(grid->model()->index(row, std::max(1, grid->currentIndex().column())));
}

void TPricesForm::deleteCategory(TBetterDrawGrid* grid) {
  TPriceCategory* category = grid->categories()->category(grid->currentIndex().row());
  if (!category) return;
  // An empty row goes without a question, even if locked; a locked one with content only beeps. No
  // and Cancel both keep the category.
  if (category->getEmpty()) {
    category->free();
  } else if (category->getLocked()) {
    QApplication::beep();
  } else if (FormatMessageBox(DeleteCategoryQuestion, {std::string_view(category->getName())},
                              MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) {
    category->free();
  }
}

// Answers true when the key is used up; false lets the grid handle it as usual.
bool TPricesForm::keyPressed(TBetterDrawGrid* grid, int key) {
  const QModelIndex current = grid->currentIndex();
  const int lastRow = grid->model()->rowCount() - 1;
  switch (key) {
    case Qt::Key_Down:
      // Down belongs to the grid until the last row. In a grid without rows both sides are -1, so
      // the key adds the first one.
      if (current.row() != lastRow) return false;
      appendCategory(grid);
      return true;
    case Qt::Key_F2:
      if (grid->editing())
        grid->setCurrentIndex(current);  // leaves the editor, keeping what was typed
      else
        grid->edit(current);
      return true;
    case Qt::Key_Space: {
      TPriceCategory* category = grid->categories()->category(current.row());
      // Space switches a cell only where no text can be edited, such as the lock. Elsewhere it
      // goes to the grid as typed text.
      if (!category || category->isEditable(current.column())) return false;
      category->toggle(current.column());
      return true;
    }
    case Qt::Key_Insert:
      insertCategory(grid);
      return true;
    case Qt::Key_Delete:
      deleteCategory(grid);
      return true;
    default:
      return false;
  }
}

bool TPricesForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // With a modifier held, the key keeps its usual meaning in the grid.
    if (auto* grid = dynamic_cast<TBetterDrawGrid*>(watched);
        grid && gridEditing() && key->modifiers() == Qt::NoModifier)
      return keyPressed(grid, key->key());
  }
  if (event->type() == QEvent::MouseButtonPress && gridEditing()) {
    auto* grid = dynamic_cast<TBetterDrawGrid*>(watched->parent());
    if (grid && watched == grid->viewport()) {
      const QModelIndex index = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      TPriceCategory* category = grid->categories()->category(index.row());
      // The event still goes on to the grid below, so the click that switches the cell also makes
      // it current.
      if (category && !category->isEditable(index.column())) category->toggle(index.column());
    }
  }
  return TDockerForm::eventFilter(watched, event);
}

void TPricesForm::showEvent(QShowEvent* event) {
  for (TBetterDrawGrid* grid : {_partGrid, _materialGrid}) {
    // An only row is kept even if empty, as the user needs one to type in.
    if (grid->categories()->list().getCount() > 1) dropEmptyRow(grid, grid->currentIndex().row());
  }
  TDockerForm::showEvent(event);
}

TBetterDrawGrid* TPricesForm::visibleGrid() const {
  // Index 1 is the material tab, by the order of the addTab calls in the constructor.
  return _pageControl->currentIndex() == 1 ? _materialGrid : _partGrid;
}

void TPricesForm::insertCategory() {
  insertCategory(visibleGrid());
}
void TPricesForm::deleteCategory() {
  deleteCategory(visibleGrid());
}

void TPricesForm::importCategories() {
  const QString proposed = _pageControl->tabText(_pageControl->currentIndex()) + ".txt";
  const QString file = QFileDialog::getOpenFileName(this, {}, proposed, PriceFileFilter);
  if (file.isEmpty()) return;
  try {
    visibleGrid() == _partGrid ? ImportPartPrices(file.toStdString())
                               : ImportMaterialPrices(file.toStdString());
  } catch (const std::exception&) {
    // Handed to the application's handler here, since an exception must not travel out through
    // Qt's event loop. Export does the same.
    HandleApplicationException(std::current_exception());
  }
}

void TPricesForm::exportCategories() {
  const QString proposed = _pageControl->tabText(_pageControl->currentIndex()) + ".txt";
  // A dialog object instead of the static call, because the default suffix can only be set on an
  // object. A name typed as prices becomes prices.txt.
  QFileDialog dialog(this, {}, proposed, PriceFileFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string file = dialog.selectedFiles().front().toStdString();
  try {
    visibleGrid() == _partGrid ? ExportPartPrices(file) : ExportMaterialPrices(file);
  } catch (const std::exception&) {
    HandleApplicationException(std::current_exception());
  }
}

std::int32_t TPricesForm::currentID(const TBetterDrawGrid* grid) {
  return TPriceCategory::idOrNone(grid->categories()->category(grid->currentIndex().row()));
}

void TPricesForm::setCurrentID(TBetterDrawGrid* grid, std::int32_t id) {
  const TPriceCategories& list = grid->categories()->list();
  // An index below 0 is raised to 0, so a search without a result selects the first row.
  const int row = std::max(0, list.indexOf(list.find(id)));
  grid->setCurrentIndex(grid->model()->index(row, std::max(1, grid->currentIndex().column())));
}

std::int32_t TPricesForm::partCategoryID() const {
  return currentID(_partGrid);
}
void TPricesForm::setPartCategoryID(std::int32_t id) {
  setCurrentID(_partGrid, id);
}
std::int32_t TPricesForm::materialCategoryID() const {
  return currentID(_materialGrid);
}
void TPricesForm::setMaterialCategoryID(std::int32_t id) {
  setCurrentID(_materialGrid, id);
}

TPricesForm* GetPricesForm() {
  return CreateFormOnce(gPricesForm);
}

}  // namespace quorix
