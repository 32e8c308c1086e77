/*
 * Paints tree rows in softened selection colours. initTree mixes the colours from the tree's
 * palette and stores them on the tree as a property; the shared delegate reads them back through
 * colors for each cell it paints, so it keeps nothing of its own about a tree. A paint lays down
 * the fill, then the selection, then the content without the style's own highlighting, and last
 * the outline.
 */
#include "ui/toolbars/blended_selection.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <QVariant>

#include "core/raster/blend_colors.h"

namespace quorix {

namespace {

constexpr char ColorsProperty[] = "quorixBlendedColors";

// Red sits in the lowest byte: red 255, green 128, blue 0 give 0x0080FF.
TColor ToTColor(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The item rectangle, its right edge at the width of the columns when there are any.
QRect ItemRect(const QTreeView* tree, const QModelIndex& index, QRect rect) {
  const int width = TBlendedVirtualTree::nodeWidth(tree, index);
  if (width > 0) rect.setRight(rect.left() + width - 1);
  return rect;
}

}  // namespace

// With a white tree and a black highlight, each channel of the fill is 255 * 4 / 5 = 204 and of
// the border 255 / 3 = 85.
TBlendedTreeColors BlendedTreeColors(TColor tree, TColor highlight, TColor shadow) {
  TBlendedTreeColors c;
  c.focusedSelection = BlendColors(tree, highlight, 4, 1);
  c.focusedSelectionBorder = BlendColors(tree, highlight, 1, 2);
  c.unfocusedSelection = BlendColors(tree, shadow, 4, 1);
  c.unfocusedSelectionBorder = BlendColors(tree, shadow, 1, 2);
  c.dropTarget = c.focusedSelection;
  c.dropTargetBorder = c.focusedSelectionBorder;
  return c;
}

bool IsInFocusedBranch(const QTreeView* tree, const QModelIndex& node) {
  const QModelIndex focused = tree->currentIndex();
  if (!focused.isValid()) return false;
  // Both sides are taken to column 0, so it does not matter which cell of a row is current. The
  // parent of a top-level node is invalid, which ends the climb.
  for (QModelIndex at = node.siblingAtColumn(0); at.isValid(); at = at.parent()) {
    if (at == focused.siblingAtColumn(0)) return true;
  }
  return false;
}

void TNormalDrawer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const auto* tree = dynamic_cast<const QTreeView*>(option.widget);
  if (!tree) return QStyledItemDelegate::paint(painter, option, index);
  const TBlendedTreeColors c = TBlendedVirtualTree::colors(tree);
  const TColor treeColor = ToTColor(tree->palette().color(QPalette::Base));
  const bool hot = option.state & QStyle::State_MouseOver;
  const bool branch = IsInFocusedBranch(tree, index);
  const bool focused = tree->hasFocus();
  const bool current = tree->currentIndex().siblingAtColumn(0) == index.siblingAtColumn(0);
  const QRect rect = ItemRect(tree, index, option.rect);
  // Erasing: the hot row, the focused branch, or the tree's own colour.
  TColor fill = treeColor;
  // Hot goes before branch. With a white tree and a selection channel of 204, a branch row that is
  // not hot gets (2 * 255 + 204) / 3 = 238, paler than a selected one.
  if (hot)
    fill = branch ? c.focusedSelection : BlendColors(c.focusedSelection, treeColor, 1, 1);
  else if (branch)
    fill = BlendColors(treeColor, focused ? c.focusedSelection : c.unfocusedSelection, 2, 1);
  painter->fillRect(rect, ToQColor(fill));
  // The blended selection, left off on the hot row.
  if ((option.state & QStyle::State_Selected) && !hot) {
    painter->fillRect(rect, ToQColor(focused ? c.focusedSelection : c.unfocusedSelection));
    painter->setPen(ToQColor(focused ? c.focusedSelectionBorder : c.unfocusedSelectionBorder));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
  }
  QStyleOptionViewItem content = option;
  initStyleOption(&content, index);
  // Cleared after initStyleOption, which also fills in the model's background: left in place,
  // these would have the style paint its own selection, hover and focus marks over the fill above.
  content.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
  content.backgroundBrush = Qt::NoBrush;
  const QWidget* widget = option.widget;
  (widget ? widget->style() : QApplication::style())
      ->drawControl(QStyle::CE_ItemViewItem, &content, painter, widget);
  // The outlines of the hot and the focused row.
  if (hot || current) {
    TColor outline;
    if (hot)
      outline = current ? c.focusedSelectionBorder : BlendColors(c.focusedSelectionBorder, treeColor, 1, 1);
    else
      outline = focused ? c.focusedSelectionBorder : c.unfocusedSelectionBorder;
    painter->setPen(ToQColor(outline));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

TNormalDrawer* GetNormalDrawer() {
  static QPointer<TNormalDrawer> drawer;
  // A view does not own its delegate; the application does, and the pointer turns null when the
  // drawer is deleted with it. The application object must exist before the first call.
  if (!drawer) drawer = new TNormalDrawer(QCoreApplication::instance());
  return drawer;
}

void TBlendedVirtualTree::initTree(QTreeView* tree) {
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setMouseTracking(true);
  tree->viewport()->setAttribute(Qt::WA_Hover);
  QPalette palette = tree->palette();
  // Mixed before the highlight is overwritten below. A second call on the same tree would start
  // from the blended highlight and end still closer to the tree's own colour, so prepare a tree
  // once.
  const TBlendedTreeColors c = BlendedTreeColors(
      ToTColor(palette.color(QPalette::Base)), ToTColor(palette.color(QPalette::Active, QPalette::Highlight)),
      ToTColor(palette.color(QPalette::Dark)));
  // colors reads these by position, so the order must match there and in the struct.
  tree->setProperty(ColorsProperty,
                    QVariantList{c.focusedSelection, c.focusedSelectionBorder, c.unfocusedSelection,
                                 c.unfocusedSelectionBorder, c.dropTarget, c.dropTargetBorder});
  // The view's own selection painting (the branch area) takes the blended colours too.
  palette.setColor(QPalette::Active, QPalette::Highlight, ToQColor(c.focusedSelection));
  palette.setColor(QPalette::Inactive, QPalette::Highlight, ToQColor(c.unfocusedSelection));
  palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
  tree->setPalette(palette);
  tree->setItemDelegate(GetNormalDrawer());
}

TBlendedTreeColors TBlendedVirtualTree::colors(const QTreeView* tree) {
  const QVariantList v = tree->property(ColorsProperty).toList();
  // A tree that never went through initTree has no such property and yields an empty list; its
  // colours are then mixed from its current palette on every call.
  if (v.size() != 6) {
    const QPalette& p = tree->palette();
    return BlendedTreeColors(ToTColor(p.color(QPalette::Base)), ToTColor(p.color(QPalette::Highlight)),
                             ToTColor(p.color(QPalette::Dark)));
  }
  return {v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt()};
}

int TBlendedVirtualTree::nodeWidth(const QTreeView* tree, const QModelIndex&) {
  const QHeaderView* header = tree->header();
  if (!header) return 0;
  int width = 0;
  // Hidden columns have size 0 and add nothing.
  for (int i = 0; i < header->count(); ++i) width += header->sectionSize(i);
  return width;
}

}  // namespace quorix
