/*
 * Computes toolbar geometry from plain rectangles and sizes, without touching a widget.
 * ArrangeDock packs strips into the rows or columns of a dock, and ArrangeStrip lays out the
 * entries inside one strip. The other functions place the rectangle of a drag, test whether two
 * rectangles meet and fit a floating window while it is resized. Results keep the order of the
 * input, so callers can match them by index.
 */
#include "ui/toolbars/toolbar_layout.h"

#include <algorithm>
#include <cstdlib>

namespace quorix {

namespace {

// Rectangles as left, top, right, bottom with the far edges exclusive; columns swap the axes.
struct TSpan {
  int lead, cross, leadEnd, crossEnd;  // along the flow, across it
};

// 100 x 30 at (10, 5) becomes 10, 5, 110, 35 in rows and 5, 10, 35, 110 in columns. The rest of
// ArrangeDock then works on rows alone, and FromSpan swaps back.
TSpan ToSpan(const QRect& r, bool columns) {
  const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
  return columns ? TSpan{top, left, bottom, right} : TSpan{left, top, right, bottom};
}

QRect FromSpan(int lead, int cross, int leadLength, int crossLength, bool columns) {
  return columns ? QRect(cross, lead, crossLength, leadLength) : QRect(lead, cross, leadLength, crossLength);
}

// In rows: an earlier row, or the same row (tops within the tolerance) and further left.
bool EarlierRow(const TSpan& x, const TSpan& y) {
  return x.cross + DockRowTolerance < y.cross;
}
// Not a strict ordering: with tops at 0, 1 and 2 tolerances, neighbours share a row but the first
// and last don't. std::sort must not be given this predicate.
bool Precedes(const TSpan& x, const TSpan& y) {
  if (EarlierRow(x, y)) return true;
  if (EarlierRow(y, x)) return false;
  return x.lead < y.lead;
}

}  // namespace

TDockArrangement ArrangeDock(std::span<const QRect> strips, int clientLength, bool columns) {
  TDockArrangement result;
  result.bounds.assign(strips.begin(), strips.end());
  if (strips.empty()) return result;
  std::vector<TSpan> spans;
  spans.reserve(strips.size());
  for (const QRect& r : strips) spans.push_back(ToSpan(r, columns));
  // Insertion sort: a strip goes before the first sorted one it precedes.
  std::vector<std::size_t> order;
  order.reserve(strips.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // A strip that precedes none goes to the end, so strips at an equal position keep their input
    // order.
    auto at =
        std::find_if(order.begin(), order.end(), [&](std::size_t j) { return Precedes(spans[i], spans[j]); });
    order.insert(at, i);
  }
  int neededEnd = 0;  // the needed rectangle runs (0, 0, clientLength, neededEnd)
  int cursorLead = 0, cursorCross = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TSpan& s = spans[order[k]];
    const int length = s.leadEnd - s.lead, thickness = s.crossEnd - s.cross;
    // Rows are recognised by where the strips lay before, not by their new places. The new row
    // starts below the deepest strip placed so far, not just below its neighbour.
    if (k > 0 && EarlierRow(spans[order[k - 1]], s)) {
      cursorLead = 0;
      cursorCross = neededEnd + DockGap;
    }
    int lead;
    // A strip starting beyond the end of the dock opens a row of its own at the front.
    if (s.lead > clientLength) {
      cursorLead = 0;
      cursorCross = neededEnd + DockGap;
      lead = cursorLead;
    } else {
      // Pulled back to end inside the dock, but never over the strip before it. With a client
      // length of 300, a strip of 100 at 250 moves to 200; if the cursor is already at 220 it goes
      // there and ends at 320. A strip longer than the dock gets a negative minimum, which the
      // cursor raises again.
      lead = std::max(std::min(s.lead, clientLength - length), cursorLead);
    }
    // order[k] leads back to the strip's place in the input; length and thickness are unchanged.
    result.bounds[order[k]] = FromSpan(lead, cursorCross, length, thickness, columns);
    cursorLead = lead + length + DockGap;
    neededEnd = std::max(neededEnd, cursorCross + thickness);
  }
  result.extent = neededEnd;
  return result;
}

TStripArrangement ArrangeStrip(std::span<const TStripItem> items, int width, TToolbarPosition position) {
  TStripArrangement result;
  const bool floating = position == TToolbarPosition::tpFloating;
  const bool vertical = position == TToolbarPosition::tpVertical;
  // The leading margin leaves room for the grip of a docked strip.
  const QPoint leading = position == TToolbarPosition::tpHorizontal ? QPoint(10, 2)
                         : vertical                                 ? QPoint(2, 10)
                                                                    : QPoint(2, 2);
  const QPoint trailing(2, 2);
  result.bounds.resize(items.size());
  result.shown.assign(items.size(), false);
  int w = 0, h = 0;
  if (!items.empty()) {
    const QSize separator = vertical ? QSize(ToolbarLineHeight, ToolbarSeparatorLength)
                                     : QSize(ToolbarSeparatorLength, ToolbarLineHeight);
    auto sizeOf = [&](const TStripItem& item) {
      return item.kind == TStripItemKind::skSeparator ? separator : item.size;
    };
    // The visible flag counts for buttons alone; other kinds of entry are shown regardless of it.
    auto shows = [](const TStripItem& item) { return item.kind != TStripItemKind::skButton || item.visible; };
    int x = leading.x(), y = leading.y(), ex = leading.x(), ey = leading.y();
    std::size_t first = 0;
    while (first < items.size()) {
      // A group runs up to and including the next separator.
      std::size_t last = first;
      while (last + 1 < items.size() && items[last].kind != TStripItemKind::skSeparator) ++last;
      // Only a floating strip wraps, and a group at the start of a line has nowhere better to go.
      if (floating && x > leading.x()) {
        int groupWidth = 0, lineHeight = ToolbarLineHeight;
        for (std::size_t i = first; i <= last; ++i) {
          // The closing separator is left out, so a group that fits without it stays on the line.
          if (items[i].kind == TStripItemKind::skSeparator || !shows(items[i])) continue;
          groupWidth += items[i].size.width();
          lineHeight = std::max(lineHeight, items[i].size.height());
        }
        // With a width of 100 and a trailing margin of 2, a group of 50 at x = 60 would reach 110,
        // past 98, and moves down as a whole.
        if (width - trailing.x() < x + groupWidth) {
          x = leading.x();
          y += lineHeight;
          result.lineBreaks.push_back(y);
          // The break line takes the place of the separator that closed the previous group, so
          // that one is hidden.
          if (first > 0 && items[first - 1].kind == TStripItemKind::skSeparator)
            result.shown[first - 1] = false;
          y += ToolbarSeparatorLength;  // the band of the break line
        }
      }
      for (std::size_t i = first; i <= last; ++i) {
        const TStripItem& item = items[i];
        const QSize size = sizeOf(item);
        const bool shown = shows(item);
        const bool isSeparator = item.kind == TStripItemKind::skSeparator;
        // A wrap inside a group; an entry at the start of a line stays there even when it is wider.
        if (floating && shown && !isSeparator && x > leading.x() && width - trailing.x() < x + size.width()) {
          x = leading.x();
          y += ToolbarLineHeight;
        }
        // A hidden entry still gets bounds at the current position, but takes no room because the
        // loop goes on before the cursor moves.
        result.shown[i] = shown;
        result.bounds[i] = vertical ? QRect(QPoint(x, y), size)
                                    : QRect(QPoint(x, y + (ToolbarLineHeight - size.height()) / 2), size);
        if (!shown) continue;
        // Separators don't count towards the extent, so one at the end of a line doesn't widen the
        // strip.
        if (!isSeparator) {
          ex = std::max(ex, x + size.width());
          ey = std::max(ey, y + size.height());
        }
        if (vertical)
          y += size.height();
        else
          x += size.width();
      }
      first = last + 1;
    }
    w = ex + trailing.x();
    h = ey + trailing.y();
  }
  // Even a strip with nothing shown keeps room for a square of one line height between its
  // margins.
  result.size = QSize(std::max(w, leading.x() + ToolbarLineHeight + trailing.x()),
                      std::max(h, leading.y() + ToolbarLineHeight + trailing.y()));
  return result;
}

QRect DragRect(QPoint point, QSize imageSize, QPoint grabOffset, QSize referenceSize) {
  QRect r(QPoint(0, 0), imageSize);
  // Keeps the grab point in proportion: held at 50 of a width of 200, an image 100 wide starts 25
  // left of the point. Multiplying first avoids losing the fraction, and a reference size of 0
  // puts the edge at the point.
  const int dx =
      referenceSize.width() > 0 ? -(grabOffset.x() * imageSize.width()) / referenceSize.width() : 0;
  const int dy =
      referenceSize.height() > 0 ? -(grabOffset.y() * imageSize.height()) / referenceSize.height() : 0;
  r.translate(dx + point.x(), dy + point.y());
  // Moves the rectangle until the point lies inside it, for instance when the grab offset exceeds
  // the reference size. At width 100 and left 0, a point at 130 moves left to 31, so the last
  // column is under the point.
  if (point.x() < r.left()) r.moveLeft(point.x());
  if (point.x() >= r.left() + r.width()) r.moveLeft(point.x() - r.width() + 1);
  if (point.y() < r.top()) r.moveTop(point.y());
  if (point.y() >= r.top() + r.height()) r.moveTop(point.y() - r.height() + 1);
  return r;
}

bool TouchesRect(const QRect& a, const QRect& b) {
  // Shared edges and corners count as touching: 0..10 and 10..20 meet.
  return a.x() <= b.x() + b.width() && b.x() <= a.x() + a.width() && a.y() <= b.y() + b.height() &&
         b.y() <= a.y() + a.height();
}

QRect FloatingWindowGeometry(const QRect& newGeometry, QSize border, std::int32_t lastHitTest,
                             std::int32_t area, const std::function<QSize(QSize)>& calcFloatingSize) {
  int h = newGeometry.height() - border.height();
  int w;
  if (lastHitTest == htTop || lastHitTest == htBottom)
    w = h <= 0 ? area : area / h;  // the strip keeps its loaded area
  else
    w = newGeometry.width() - border.width();
  // The callback has the final word on the client size; the border is taken off before and added
  // back after.
  const QSize fitted = calcFloatingSize(QSize(w, h));
  w = fitted.width() + border.width();
  h = fitted.height() + border.height();
  QRect result = newGeometry;
  // Keeps the opposite edge still when the fitted size differs from the dragged one: x = 100 and
  // width 200 fitted to 180 moves the left edge to 120, and the right stays at 300. The top edge
  // below works likewise.
  if (lastHitTest == htLeft || lastHitTest == htTopLeft || lastHitTest == htBottomLeft)
    result.moveLeft(newGeometry.x() + newGeometry.width() - w);
  if (lastHitTest == htTop || lastHitTest == htTopLeft || lastHitTest == htTopRight)
    result.moveTop(newGeometry.y() + newGeometry.height() - h);
  result.setSize(QSize(w, h));
  return result;
}

}  // namespace quorix
