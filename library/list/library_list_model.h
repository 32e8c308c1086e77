// The entries of a library list: one library item each, with its captions, its tile details and
// its picture in the list's image list. The list's views show this one model.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "library/model/libitems.h"

namespace quorix {

struct TLibraryListEntry {
  TLibraryItem* item = nullptr;  // one reference of the library cache, released with the entry
  TLibraryColumnCaptions captions;
  TLibraryDetails details;
  std::int32_t imageIndex = 0;
  bool visible = true;
};

class TLibraryListModel final : public QAbstractTableModel {
 public:
  // Orders two items; negative when the first comes first.
  using TOrder = std::function<std::int32_t(const TLibraryItem& a, const TLibraryItem& b)>;

  explicit TLibraryListModel(const TLibraryImageList& images, QObject* parent = nullptr)
      : QAbstractTableModel(parent), _images(images) {}
  ~TLibraryListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setColumns(const TLibraryColumns& columns);
  const TLibraryColumns& getColumns() const { return _columns; }
  void setOrder(TOrder order) { _order = std::move(order); }

  // Adds the entry at its sorted place; the model takes the item's reference. Answers its row.
  int add(TLibraryItem* item);
  // Removes and releases every entry, or one.
  void clear();
  void remove(int row);
  TLibraryListEntry* entry(int row) const;
  int rowOf(const TLibraryListEntry* entry) const;
  // The entry changed: its row is drawn again.
  void entryChanged(const TLibraryListEntry* entry);
  void allChanged();
  // Sorts again, keeping the views' selection and current entry.
  void sortEntries();

 private:
  const TLibraryImageList& _images;
  TLibraryColumns _columns;
  TOrder _order;
  std::vector<std::unique_ptr<TLibraryListEntry>> _entries;
};

}  // namespace quorix
