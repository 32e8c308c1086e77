// The layout rules of the toolbar system as plain functions over rectangles and sizes: how a dock
// lays out its strips in rows or columns, how a strip lays out its buttons and separators (wrapping
// them into lines when it floats), where the drag image of a strip goes, and which size a floating
// strip's window takes. The widgets of toolbars.h only feed these and apply what they answer.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorix {

enum class TToolbarPosition { tpHorizontal, tpVertical, tpFloating };

// The height of a line of buttons, and the length of a separator along its strip.
constexpr int ToolbarLineHeight = 26;
constexpr int ToolbarSeparatorLength = 7;
// Strips whose tops (lefts) differ by at most this share a row (column) of a dock.
constexpr int DockRowTolerance = 6;
// The gap between strips of a row and between rows.
constexpr int DockGap = 2;

// A dock lays out in rows (aligned top or bottom) or in columns (aligned left or right).
struct TDockArrangement {
  std::vector<QRect> bounds;  // the new bounds of each strip, in the order given
  int extent = 0;             // the client height (rows) or width (columns) the strips need
};
// Lays out the strips, given by their current bounds in the dock's client coordinates, in a client
// area of the given width (rows) or height (columns). No strips give an extent of 0.
TDockArrangement ArrangeDock(std::span<const QRect> strips, int clientLength, bool columns);

enum class TStripItemKind { skSeparator, skButton, skOther };
struct TStripItem {
  TStripItemKind kind = TStripItemKind::skOther;
  QSize size;           // a button's valid size, any other control's own; separators take theirs
  bool visible = true;  // only a hidden button is left out
};
struct TStripArrangement {
  QSize size;                   // the strip's size
  std::vector<QRect> bounds;    // per item, in the strip's client coordinates
  std::vector<bool> shown;      // per item
  std::vector<int> lineBreaks;  // the tops at which a floating strip's lines break
};
// Lays out the items in layout order; width is what a floating strip may take.
TStripArrangement ArrangeStrip(std::span<const TStripItem> items, int width, TToolbarPosition position);

// Where the drag image of a strip grabbed at grabOffset goes when the pointer is at point (both
// screen coordinates): the image of imageSize keeps the grab point's relative place in a strip of
// referenceSize, and is then moved the least needed to contain the point.
QRect DragRect(QPoint point, QSize imageSize, QPoint grabOffset, QSize referenceSize);

// Whether the rectangle overlaps the other, edges included (so an empty dock one pixel high is
// passed over by any rectangle that crosses it).
bool TouchesRect(const QRect& a, const QRect& b);

// The hit-test answers of a window's frame that the floating window's size rule uses.
enum TWindowHitTest : std::int32_t {
  htClient = 1,
  htCaption = 2,
  htLeft = 10,
  htRight = 11,
  htTop = 12,
  htTopLeft = 13,
  htTopRight = 14,
  htBottom = 15,
  htBottomLeft = 16,
  htBottomRight = 17,
};

// The geometry a floating strip's window takes when asked for newGeometry (its frame). The border
// is the frame's size around the client area; area the strip's loaded width x height, by which a
// resize of the height trades width for height; calcFloatingSize fits a client size to the strip.
QRect FloatingWindowGeometry(const QRect& newGeometry, QSize border, std::int32_t lastHitTest,
                             std::int32_t area, const std::function<QSize(QSize)>& calcFloatingSize);

}  // namespace quorix
