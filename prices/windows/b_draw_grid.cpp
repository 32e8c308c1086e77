/*
 * Shows a list of price categories as a table and carries edits back into it. The model reads its
 * texts from the list each time and keeps only a row count of its own, so whoever changes the list
 * has to call refresh() afterwards. An edit passes the grid's edit(), which asks the window's
 * hooks, then the model's flags, then the delegate's createEditor. The delegate also paints the
 * lock column and the band of the current row. Header cells and check boxes are drawn by two free
 * functions, which the header view and the delegate call.
 */
#include "prices/windows/b_draw_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

#include "core/raster/blend_colors.h"

namespace quorix {

namespace {

// Red goes into the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 0x0080FF.
// The delegate's paint takes the mixed colour apart in the same byte order.
TColor ToTColor(const QColor& color) {
  return color.red() | color.green() << 8 | color.blue() << 16;
}

// Gives the horizontal part only; data() adds the vertical centring for cells, and header cells
// are bottom-aligned when drawn.
Qt::Alignment AlignmentOf(TColumnAlignment alignment) {
  switch (alignment) {
    case TColumnAlignment::caRight:
      return Qt::AlignRight;
    case TColumnAlignment::caCenter:
      return Qt::AlignHCenter;
    case TColumnAlignment::caLeft:
      break;
  }
  return Qt::AlignLeft;
}

// Replaces the base class's section painting completely, so whatever that would add, such as a
// sort arrow, does not appear.
class THeader final : public QHeaderView {
 public:
  explicit THeader(QTableView* grid) : QHeaderView(Qt::Horizontal, grid), _grid(grid) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    const QAbstractItemModel* source = model();
    const QString text = source->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    const auto alignment =
        Qt::Alignment(source->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    // The last section ends the header: with 6 columns that is section 5, the only one for which
    // the test is false.
    DrawThemedHeaderCell(*painter, *_grid, rect, text, section < count() - 1, alignment);
  }

 private:
  QTableView* _grid;
};

class TDelegate final : public QStyledItemDelegate {
 public:
  explicit TDelegate(TBetterDrawGrid* grid) : QStyledItemDelegate(grid), _grid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    if (_grid->OnCreateEditor) {
      // A hook that answers null hands the cell over to Qt's default editor.
      if (QWidget* editor = _grid->OnCreateEditor(parent, index.column(), index.row())) return editor;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  // The editor stores into the category as the user types; the refresh that follows must not write
  // the category's formatted text back into the editor under the cursor.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The mark lives on the editor widget, so a new editor starts without it and is filled once.
    if (editor->property("quorixFilled").toBool()) return;
    editor->setProperty("quorixFilled", true);
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const override {
    QStyleOptionViewItem option = given;
    const bool focusedCell = index == _grid->currentIndex() && _grid->hasFocus();
    // Without this the style would paint the selection over the faint band, and also in a grid
    // that has lost the focus.
    if (!focusedCell) option.state &= ~QStyle::State_Selected;
    // The current row stands out faintly; its focused cell in a focused grid takes the highlight.
    const QModelIndex current = _grid->currentIndex();
    // The band has to be filled before the cell is drawn, or it would cover the text. Without a
    // current cell the current row is -1 and no cell matches.
    if (index.row() == current.row() && !focusedCell) {
      const QPalette& palette = option.palette;
      const TColor mixed = BlendColors(ToTColor(palette.color(QPalette::Highlight)),
                                       ToTColor(palette.color(QPalette::Base)), 1, 6);
      painter->fillRect(option.rect, QColor(mixed & 0xFF, (mixed >> 8) & 0xFF, (mixed >> 16) & 0xFF));
    }
    if (index.column() != 0) {
      QStyleOptionViewItem inset = option;
      // The text keeps 4 pixels from either side, so a cell 57 wide leaves 49. The band above was
      // filled with the full cell.
      inset.rect.adjust(4, 0, -4, 0);
      inset.textElideMode = Qt::ElideRight;
      QStyledItemDelegate::paint(painter, inset, index);
      return;
    }
    // In column 0 the style draws only the background. The box is drawn separately to sit in the
    // middle of the cell rather than where the style places an item's indicator.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    // 13 is odd, so the centre pixel has 6 on each side: a centre at 8 gives a box from 2 to 14.
    const QRect box(option.rect.center() - QPoint(6, 6), QSize(13, 13));
    DrawThemedCheckBox(*painter, *_grid, box, index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
  }

 private:
  TBetterDrawGrid* _grid;
};

}  // namespace

// Holds a reference to the list, which must outlive the model.
TPriceCategoriesModel::TPriceCategoriesModel(TPriceCategories& list, QObject* parent)
    : QAbstractTableModel(parent), _list(list), _rows(list.getCount()) {}

// The list has already changed when this runs, but rowCount() answers the old count until the
// reset announces the new one. A reset drops the current cell and any open editor, so an unchanged
// count takes the gentler dataChanged, which leaves an editor open while its text is being stored.
void TPriceCategoriesModel::refresh() {
  if (_list.getCount() != _rows) {
    beginResetModel();
    _rows = _list.getCount();
    endResetModel();
  } else if (_rows > 0) {
    emit dataChanged(index(0, 0), index(_rows - 1, columnCount() - 1));
  }
}

int TPriceCategoriesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : _rows;
}

int TPriceCategoriesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : _list.getPriceCategoryClass().getColumnCount();
}

QVariant TPriceCategoriesModel::data(const QModelIndex& index, int role) const {
  const TPriceCategory* item = category(index.row());
  if (!item) return {};
  const TPriceCategoryClass& kind = _list.getPriceCategoryClass();
  switch (role) {
    case Qt::DisplayRole:
      // The piece measure's text starts with a TAB, which a cell would show as a gap.
      return index.column() == 0 ? QVariant()
                                 : QString::fromStdString(item->getCellText(index.column())).trimmed();
    case Qt::EditRole:
      // Editors start from the column's own text, not from the trimmed cell text that is
      // displayed.
      return QString::fromStdString(item->getColumnText(index.column()));
    case Qt::CheckStateRole:
      return index.column() == 0 ? QVariant(item->getLocked() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
      return int(AlignmentOf(kind.getStrAlignment(index.column())) | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TPriceCategoriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  const TPriceCategoryClass& kind = _list.getPriceCategoryClass();
  if (role == Qt::DisplayRole) return QString::fromStdString(kind.getStrHeader(section));
  if (role == Qt::TextAlignmentRole) return int(AlignmentOf(kind.getStrAlignment(section)));
  return {};
}

Qt::ItemFlags TPriceCategoriesModel::flags(const QModelIndex& index) const {
  const TPriceCategory* item = category(index.row());
  if (!item) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A lock takes the edit flag from every cell of its row.
  if (item->isEditable(index.column()) && !item->getLocked()) flags |= Qt::ItemIsEditable;
  return flags;
}

// Emits no dataChanged itself; the prices window calls refresh() from its change event.
bool TPriceCategoriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TPriceCategory* item = category(index.row());
  if (!item || role != Qt::EditRole || !item->isEditable(index.column())) return false;
  item->setColumnText(index.column(), value.toString().toStdString());
  return true;
}

TBetterDrawGrid::TBetterDrawGrid(TPriceCategoriesModel* model, QWidget* parent)
    : QTableView(parent), _model(model) {
  setHorizontalHeader(new THeader(this));
  // setModel creates the selection model that the window connects to, so a later setModel would
  // leave those connections on the old one.
  setModel(model);
  setItemDelegate(new TDelegate(this));
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(17);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  horizontalHeader()->setStretchLastSection(true);
}

// A hook that is not set counts as a yes.
bool TBetterDrawGrid::canEdit(const QModelIndex& index) const {
  if (!index.isValid() || !(_model->flags(index) & Qt::ItemIsEditable)) return false;
  if (OnCanEditModify && !OnCanEditModify(index.column(), index.row())) return false;
  return !OnCanEditShow || OnCanEditShow(index.column(), index.row());
}

bool TBetterDrawGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // The hooks speak for every way of starting an editor; leaving one goes through as it is.
  if (trigger != NoEditTriggers && state() != EditingState) {
    if (OnCanEditShow && !OnCanEditShow(index.column(), index.row())) return false;
    if (OnCanEditModify && !OnCanEditModify(index.column(), index.row())) return false;
  }
  return QTableView::edit(index, trigger, event);
}

void DrawThemedHeaderCell(QPainter& painter, const QTableView& grid, const QRect& rect, const QString& text,
                          bool notLastColumn, Qt::Alignment alignment) {
  QStyle* style = grid.style();
  QStyleOptionHeader option;
  option.initFrom(grid.horizontalHeader());
  // Must follow initFrom, which sets the rectangle to that of the whole header.
  option.rect = rect;
  option.position = notLastColumn ? QStyleOptionHeader::Middle : QStyleOptionHeader::End;
  style->drawControl(QStyle::CE_HeaderSection, &option, &painter, &grid);
  const int inset = grid.showGrid() ? 5 : 4;
  // With an inset of 5 the left edge moves in by 4 and the right by 6, so an 80 pixel cell leaves
  // 70 for the text. drawText does not shorten by itself, hence the elision to this width.
  const QRect textRect = rect.adjusted(inset - 1, 0, -inset - 1, 0);
  const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
  painter.setPen(grid.palette().color(QPalette::ButtonText));
  painter.drawText(textRect,
                   int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom | Qt::TextSingleLine), shown);
}

void DrawThemedCheckBox(QPainter& painter, const QWidget& widget, const QRect& rect, bool checked) {
  QStyleOptionButton option;
  option.initFrom(&widget);
  option.rect = rect;
  // Replaces the state taken from the widget, so the box looks enabled and without focus whatever
  // the grid's state is.
  option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  widget.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &widget);
}

}  // namespace quorix
