/*
 * Collects screen-space line segments into reusable strips and draws them with QPainter. A caller
 * asks TPolylines for a strip, fills it through next, may take the last segment back with
 * rollback, and can then scale or paint it. In a strip, _count marks the used front part of _lines
 * and the rest is spare room, so emptying a strip need not free anything. Painting restores the
 * painter's own state after each strip.
 */
#include "render/data/renderer_lines.h"

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {

namespace {

// a * b / c with a 64-bit product, rounded half away from zero; false when the result leaves 32 bits.
bool MulDiv(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t& result) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t divisor = c;
  std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  // c must not be zero, which scale checks first. The direction of the step comes from the
  // operands, because the quotient may already be 0: -1 * 1 / 2 gives quotient 0 and remainder -1,
  // and ends at -1.
  if (2 * std::llabs(remainder) >= std::llabs(divisor)) quotient += (product < 0) == (divisor < 0) ? 1 : -1;
  if (quotient < std::numeric_limits<std::int32_t>::min() ||
      quotient > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  result = static_cast<std::int32_t>(quotient);
  return true;
}

// Restores the painter's pen and hints however painting ends.
class TPainterState {
 public:
  explicit TPainterState(QPainter& painter) : _painter(painter) { _painter.save(); }
  ~TPainterState() { _painter.restore(); }
  TPainterState(const TPainterState&) = delete;
  TPainterState& operator=(const TPainterState&) = delete;

 private:
  QPainter& _painter;
};

}  // namespace

TPolyline::TPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias)
    : _color(color), _width(width), _antialias(antialias) {}

void TPolyline::grow(std::int32_t segments) {
  // Not below _count, so the copy below fits. A need of 8193 segments gives a capacity of 16384,
  // and 0 gives 0, which drops the storage of an empty strip.
  const std::int32_t wanted = std::max(segments, _count);
  const std::int32_t capacity = (wanted + Granularity - 1) / Granularity * Granularity;
  if (capacity == getCapacity()) return;
  std::vector<TLine> lines(static_cast<std::size_t>(capacity));
  std::copy_n(_lines.begin(), _count, lines.begin());
  _lines = std::move(lines);
}

TLine& TPolyline::next() {
  if (_count == getCapacity()) grow(_count + 1);
  TLine& line = _lines[static_cast<std::size_t>(_count)];
  // The slot may still hold a segment from before a clear or rollback.
  line = TLine{};
  ++_count;
  return line;
}

void TPolyline::rollback() {
  if (_count > 0) --_count;
}

void TPolyline::clear() {
  _count = 0;
  // _count has to be 0 by now, as grow keeps room for _count segments.
  if (fetchClearGarbages()) grow(0);
}

void TPolyline::scale(std::int32_t xMul, std::int32_t xDiv, std::int32_t yMul, std::int32_t yDiv) {
  if (xDiv == 0 || yDiv == 0) throw EZeroDivide();
  const auto lines = std::span(_lines.data(), static_cast<std::size_t>(_count));
  std::int32_t scaled = 0;
  // Trial pass: its results are thrown away, so a failure leaves the coordinates untouched, and
  // the second pass, with the same inputs, cannot fail.
  for (const TLine& line : lines) {
    if (!MulDiv(line.x0, xMul, xDiv, scaled) || !MulDiv(line.x1, xMul, xDiv, scaled) ||
        !MulDiv(line.y0, yMul, yDiv, scaled) || !MulDiv(line.y1, yMul, yDiv, scaled)) {
      throw ERangeError();
    }
  }
  for (TLine& line : lines) {
    MulDiv(line.x0, xMul, xDiv, line.x0);
    MulDiv(line.x1, xMul, xDiv, line.x1);
    MulDiv(line.y0, yMul, yDiv, line.y0);
    MulDiv(line.y1, yMul, yDiv, line.y1);
  }
}

void TPolyline::paint(QPainter& painter) const {
  paint(painter, RGBAToColor(SingleRGBAToRGBA(_color)), false, _width);
}

void TPolyline::paint(QPainter& painter, TColor color, bool /*fast*/, std::int32_t width) const {
  const TRGBA rgb = ColorToRGBA(color);
  const TPainterState state(painter);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(
      QPen(QColor(rgb.red, rgb.green, rgb.blue), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  std::vector<QLine> batch;
  batch.reserve(static_cast<std::size_t>(std::min(_count, PaintBatch)));
  // 4500 segments go out as 2000, 2000 and 500; an empty strip makes no drawing call.
  for (std::int32_t first = 0; first < _count; first += PaintBatch) {
    batch.clear();
    const std::int32_t last = std::min(_count, first + PaintBatch);
    for (std::int32_t i = first; i < last; ++i) {
      const TLine& line = _lines[static_cast<std::size_t>(i)];
      batch.emplace_back(line.x0, line.y0, line.x1, line.y1);
    }
    painter.drawLines(batch.data(), static_cast<int>(batch.size()));
  }
}

TPolylines::~TPolylines() {
  clear();
}

void TPolylines::clear() {
  // Gives back the reference that nextPolyline left with the list.
  for (TPolyline* polyline : _polylines) polyline->_Release();
  _polylines.clear();
}

TPolyline& TPolylines::nextPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias) {
  TPolyline* polyline = make<TPolyline>(color, width, antialias);
  // Holds the strip while push_back may throw, so that a failure releases it instead of leaking
  // it.
  IPtr<IGarbaged> reference(polyline);
  _polylines.push_back(polyline);
  reference.detach();  // the list's own reference, given back by clear
  return *polyline;
}

void TPolylines::paint(QPainter& painter) const {
  for (const TPolyline* polyline : _polylines) polyline->paint(painter);
}

}  // namespace quorix
