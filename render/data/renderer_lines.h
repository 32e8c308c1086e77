// Screen-space line segments grouped by colour and width: dimension lines, their arrows and
// similar overlays. The dimension views fill the strips of a view; the software renderer paints
// them with QPainter, the OpenGL overlay draws them itself. Strips are refilled every frame and
// keep their storage across clears, until the trim thread asks for it back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/raster/graphics_colors.h"
#include "render/data/old_renderer_garbage.h"
#include "scene/dimensions/dimension_output.h"

class QPainter;

namespace quorix {

class TPolyline : public TGarbaged, public IPolylineStrip {
 public:
  // Storage grows in steps of this many segments.
  static constexpr std::int32_t Granularity = 8192;
  // Segments handed to one drawing call.
  static constexpr std::int32_t PaintBatch = 2000;

  TPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias);

  // The returned segment stays valid until the next call of next.
  TLine& next() override;
  void rollback() override;
  // Empties the strip; frees the storage when a trim was asked for.
  void clear();
  // Every x becomes x * xMul / xDiv, every y likewise, rounded to the nearest pixel (halves away
  // from zero). A zero divisor or a result outside 32 bits raises before anything changes.
  void scale(std::int32_t xMul, std::int32_t xDiv, std::int32_t yMul, std::int32_t yDiv);

  void paint(QPainter& painter) const;
  // fast is kept for callers that ask for quick drawing: line drawing has one speed.
  void paint(QPainter& painter, TColor color, bool fast, std::int32_t width) const;

  std::span<const TLine> getLines() const { return {_lines.data(), static_cast<std::size_t>(_count)}; }
  std::int32_t getCount() const { return _count; }
  std::int32_t getCapacity() const { return static_cast<std::int32_t>(_lines.size()); }
  const TSingleRGBA& getColor() const { return _color; }
  std::int32_t getWidth() const { return _width; }
  bool getAntialias() const { return _antialias; }

 private:
  void grow(std::int32_t segments);

  std::vector<TLine> _lines;  // its length is the capacity
  std::int32_t _count = 0;
  TSingleRGBA _color;
  std::int32_t _width;
  bool _antialias;
};

// The strips of one view, in order of creation. Holds one reference to each, so a strip lives
// until the list is cleared or goes.
class TPolylines : public IPolylineStrips {
 public:
  TPolylines() = default;
  ~TPolylines();
  TPolylines(const TPolylines&) = delete;
  TPolylines& operator=(const TPolylines&) = delete;

  std::span<TPolyline* const> getEnumerator() const { return _polylines; }
  // Frees every strip.
  void clear();
  TPolyline& nextPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias) override;
  // Every strip with its own colour and width, in order.
  void paint(QPainter& painter) const;

 private:
  std::vector<TPolyline*> _polylines;
};

}  // namespace quorix
