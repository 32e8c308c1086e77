#pragma once

// What the dimension views draw into: text labels and screen-space line strips. The renderers own
// both lists and draw them; the views only fill them, so the model never includes a renderer.

#include <cstdint>
#include <string>

#include "core/base/list.h"
#include "core/base/types.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

enum TTextLabelOrientation : std::uint8_t { tloHorizontal, tloVertical };

// One text written into a view. labelRect and labelWidth belong to the drawing code.
struct TTextLabelRec {
  TPoint labelPosition{};  // anchor in window pixels
  std::string labelText;   // may hold a line break
  TTextLabelOrientation labelOrientation = tloHorizontal;
  float labelDistance = 0;  // 0 near .. 1 far, the label list's order
  bool labelSelected = false;
  TColor labelColor = 0;
  TRect labelRect{};
  std::int32_t labelWidth = 0;
};

// The label list of one view, kept from far to near by its add.
using ITextLabels = IList<TTextLabelRec>;

// One segment in window pixels.
struct TLine {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
};

// The segments of one colour and width.
class IPolylineStrip {
 public:
  // Appends a segment for the caller to fill.
  virtual TLine& next() = 0;
  // Drops the last segment.
  virtual void rollback() = 0;

 protected:
  ~IPolylineStrip() = default;
};

// The strips of one view, in order of creation.
class IPolylineStrips {
 public:
  virtual IPolylineStrip& nextPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias) = 0;

 protected:
  ~IPolylineStrips() = default;
};

}  // namespace quorix
