// The grid the price windows edit categories in: a table view over a list of price categories,
// with the hooks its window answers (may a cell be modified, may its editor show, which editor,
// which edit style), and the themed drawing of header cells and check boxes.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "prices/model/prices.h"

namespace quorix {

// The categories of one list, one row each; column 0 is the lock, shown as a check box.
class TPriceCategoriesModel : public QAbstractTableModel {
 public:
  explicit TPriceCategoriesModel(TPriceCategories& list, QObject* parent = nullptr);

  TPriceCategories& list() const noexcept { return _list; }
  TPriceCategory* category(int row) const { return _list.getItem(row); }
  // After a change of the list: rows come and go, or every cell is drawn again.
  void refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  TPriceCategories& _list;
  int _rows = 0;
};

enum class TEditStyle { esSimple, esPickList };

class TBetterDrawGrid : public QTableView {
 public:
  using TCanEditEvent = std::function<bool(int column, int row)>;
  using TCreateEditorEvent = std::function<QWidget*(QWidget* parent, int column, int row)>;
  using TGetEditStyleEvent = std::function<TEditStyle(int column, int row)>;

  TBetterDrawGrid(TPriceCategoriesModel* model, QWidget* parent = nullptr);

  TPriceCategoriesModel* categories() const { return _model; }

  TCanEditEvent OnCanEditModify;
  TCanEditEvent OnCanEditShow;
  TCreateEditorEvent OnCreateEditor;
  TGetEditStyleEvent OnGetEditStyle;

  // Whether the cell may be edited now: the model's flags, then both hooks.
  bool canEdit(const QModelIndex& index) const;
  bool editing() const { return state() == EditingState; }
  using QTableView::edit;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  TPriceCategoriesModel* _model;
};

// A header cell: the style's header section (the last column ends the header), the text inset by
// 5 pixels (4 without vertical lines) and one pixel to the left, bottom-aligned, elided at the end.
void DrawThemedHeaderCell(QPainter& painter, const QTableView& grid, const QRect& rect, const QString& text,
                          bool notLastColumn, Qt::Alignment alignment);
// A check box in the style's drawing, checked or not.
void DrawThemedCheckBox(QPainter& painter, const QWidget& widget, const QRect& rect, bool checked);

}  // namespace quorix
