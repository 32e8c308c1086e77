/*
 * Keeps the rows of a library list in sorted order and shows them to Qt's views as a table.
 * Entries come in through add, which finds their place with the order set beforehand, and leave
 * through remove or clear, which give the item's reference back to the library cache. Changes to
 * the rows stand between Qt's before and after notices, so the views do not see them half made.
 * Entries are held by pointer, so an entry's address stays good while the rows around it move, and
 * rowOf turns it back into a row.
 */
#include "library/list/library_list_model.h"

#include <QPixmap>
#include <algorithm>

namespace quorix {

TLibraryListModel::~TLibraryListModel() {
  for (const auto& entry : _entries) TLibraryItem::release(entry->item);
}

int TLibraryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

int TLibraryListModel::columnCount(const QModelIndex& parent) const {
  // At least one column even before setColumns, so the last column named by entryChanged and
  // allChanged is never -1.
  return parent.isValid() ? 0 : std::max(1, static_cast<int>(_columns.size()));
}

QVariant TLibraryListModel::data(const QModelIndex& index, int role) const {
  const TLibraryListEntry* e = entry(index.row());
  if (!e) return {};
  const auto column = static_cast<std::size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return column < e->captions.size() ? QString::fromStdString(e->captions[column]) : QString();
    case Qt::DecorationRole:
      if (column != 0) return {};
      return QPixmap::fromImage(_images.getImage(e->imageIndex));
    case Qt::TextAlignmentRole:
      if (column < _columns.size() && _columns[column].lcAlignment == TAlignment::taRightJustify)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      if (column < _columns.size() && _columns[column].lcAlignment == TAlignment::taCenter)
        return QVariant::fromValue(Qt::AlignCenter);
      return {};
    default:
      return {};
  }
}

QVariant TLibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const auto column = static_cast<std::size_t>(section);
  return column < _columns.size() ? QString::fromStdString(_columns[column].lcCaption) : QString();
}

Qt::ItemFlags TLibraryListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (index.column() == 0) result |= Qt::ItemIsEditable;
  return result;
}

void TLibraryListModel::setColumns(const TLibraryColumns& columns) {
  beginResetModel();
  _columns = columns;
  endResetModel();
}

int TLibraryListModel::add(TLibraryItem* item) {
  auto position = _entries.end();
  // upper_bound puts the item after those that compare equal: with rows A, B, B, D a new B goes to
  // row 3. Without an order the item goes to the end. The search needs rows already sorted by the
  // current order, so a new order calls for sortEntries first.
  if (_order)
    position =
        std::upper_bound(_entries.begin(), _entries.end(), item,
                         [&](const TLibraryItem* added, const std::unique_ptr<TLibraryListEntry>& present) {
                           return _order(*added, *present->item) < 0;
                         });
  const int row = static_cast<int>(position - _entries.begin());
  beginInsertRows({}, row, row);
  auto entry = std::make_unique<TLibraryListEntry>();
  entry->item = item;
  _entries.insert(position, std::move(entry));
  endInsertRows();
  return row;
}

void TLibraryListModel::clear() {
  beginResetModel();
  // The entries outlive the reset, so no view can ask for an item that release has already
  // deleted.
  std::vector<std::unique_ptr<TLibraryListEntry>> entries = std::move(_entries);
  _entries.clear();
  endResetModel();
  for (const auto& entry : entries) TLibraryItem::release(entry->item);
}

void TLibraryListModel::remove(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows({}, row, row);
  std::unique_ptr<TLibraryListEntry> entry = std::move(_entries[static_cast<std::size_t>(row)]);
  _entries.erase(_entries.begin() + row);
  endRemoveRows();
  TLibraryItem::release(entry->item);
}

TLibraryListEntry* TLibraryListModel::entry(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return _entries[static_cast<std::size_t>(row)].get();
}

// Compares addresses without following the pointer: an entry the model does not hold is answered
// with -1, and entryChanged then does nothing.
int TLibraryListModel::rowOf(const TLibraryListEntry* entry) const {
  const auto found =
      std::find_if(_entries.begin(), _entries.end(),
                   [&](const std::unique_ptr<TLibraryListEntry>& present) { return present.get() == entry; });
  return found == _entries.end() ? -1 : static_cast<int>(found - _entries.begin());
}

void TLibraryListModel::entryChanged(const TLibraryListEntry* entry) {
  const int row = rowOf(entry);
  if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TLibraryListModel::allChanged() {
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TLibraryListModel::sortEntries() {
  if (!_order) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The views keep their selection and current row as persistent indexes. The entry behind each is
  // noted before the sort and looked up after it: if the entry in row 0 moves to row 2, the index
  // (0, 1) becomes (2, 1).
  const QModelIndexList before = persistentIndexList();
  std::vector<const TLibraryListEntry*> entries;
  for (const QModelIndex& index : before) entries.push_back(entry(index.row()));
  std::stable_sort(
      _entries.begin(), _entries.end(),
      [&](const std::unique_ptr<TLibraryListEntry>& a, const std::unique_ptr<TLibraryListEntry>& b) {
        return _order(*a->item, *b->item) < 0;
      });
  QModelIndexList after;
  for (int i = 0; i < before.size(); ++i)
    after.push_back(index(rowOf(entries[static_cast<std::size_t>(i)]), before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace quorix
