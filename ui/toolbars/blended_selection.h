// Tree views with blended selection: rows selected in colours mixed from the tree's own and the
// highlight instead of solid highlight, the row under the mouse and the focused branch tinted, and
// outlines around the hot and the focused row. One row painter serves every tree.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/raster/graphics_colors.h"

class QTreeView;

namespace quorix {

struct TBlendedTreeColors {
  TColor focusedSelection = 0, focusedSelectionBorder = 0;
  TColor unfocusedSelection = 0, unfocusedSelectionBorder = 0;
  TColor dropTarget = 0, dropTargetBorder = 0;
};
// The selection colours of a tree of the colour: 4 : 1 with the highlight (the shadow colour when
// the tree has no focus) for the fill, 1 : 2 for the border.
TBlendedTreeColors BlendedTreeColors(TColor tree, TColor highlight, TColor shadow);

// Whether the node or one of its ancestors is the tree's current node.
bool IsInFocusedBranch(const QTreeView* tree, const QModelIndex& node);

// The row painter of the prepared trees.
class TNormalDrawer final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
// The one row painter of the process, made on first use; it goes with the application.
TNormalDrawer* GetNormalDrawer();

class TBlendedVirtualTree {
 public:
  // Full-row selection without a focus rectangle, the blended colours and the row painter.
  static void initTree(QTreeView* tree);
  // The sum of the widths of the header's columns; 0 without columns.
  static int nodeWidth(const QTreeView* tree, const QModelIndex& node);
  // The colours the tree was prepared with.
  static TBlendedTreeColors colors(const QTreeView* tree);
};

// The same preparation, for trees whose rows follow the mouse.
class THottrackBlendedVirtualTree : public TBlendedVirtualTree {};

}  // namespace quorix
