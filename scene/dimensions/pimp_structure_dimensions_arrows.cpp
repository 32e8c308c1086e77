/*
 * Builds a dimension's drawing as one list of points plus segments and rectangles that refer to
 * them by index. A style's getArrow takes the width from getWidth, lets commonArrow lay out the
 * shared parts, then fills points 2 to 5 and adds the end symbols. Nothing is kept between calls
 * except the global size setting, which is read anew for each arrow.
 */
#include "scene/dimensions/pimp_structure_dimensions_arrows.h"

namespace quorix {

std::int32_t DimensionArrowSize = 15;

namespace {

double Sign(double x) {
  return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

}  // namespace

double CArrowStyle::getWidth(double scale) {
  return DimensionArrowSize * scale;
}

TArrow CArrowStyle::commonArrow(const TArrowData& data, double w) {
  // The sign turns offsets inward whichever end is larger; it is 0 when both ends coincide, so the
  // offsets along the axis vanish.
  const double s = Sign(data._stop - data._start);
  const double l = data._level;
  TArrow arrow;
  // The order is fixed: the index pairs below and in the styles refer to these positions.
  arrow._points = {
      {data._start, l},  // 0
      {data._stop, l},   // 1
      {},                // 2 to 5: the style's
      {},
      {},
      {},
      {(data._start + data._stop) / 2, l},  // 6
      {data._start, data._level_start},     // 7
      {data._stop, data._level_stop},       // 8
      {data._start + s * w, l + w},         // 9
      {data._start + 3 * s * w, l - w},     // 10
      {data._stop - 3 * s * w, l + w},      // 11
      {data._stop - s * w, l - w},          // 12
      {data._start, l + w},                 // 13
      {data._stop, l - w},                  // 14
  };
  arrow._lines = {{0, 1}};
  arrow._helpers = {{0, 7}, {1, 8}};
  arrow._rect_full = {9, 12};
  // With ends 0 and 10 and w = 1, the start zone spans 1 to 3 and the stop zone 7 to 9; below a
  // length of 6w they overlap.
  arrow._rect_start = {9, 10};
  arrow._rect_stop = {11, 12};
  arrow._rect_aabb = {13, 14};
  arrow._label = 6;
  return arrow;
}

TArrow CSlashArrowStyle::getArrow(const TArrowData& data, double scale) const {
  const double w = getWidth(scale);
  // Both strokes lean the same way, whatever the order of the ends; 0 makes them upright.
  const double a = data._orientation.x;
  const double l = data._level;
  TArrow arrow = commonArrow(data, w);
  arrow._points[2] = {data._start + a * w, l + w};
  arrow._points[3] = {data._start - a * w, l - w};
  arrow._points[4] = {data._stop + a * w, l + w};
  arrow._points[5] = {data._stop - a * w, l - w};
  arrow._endings = {{2, 3}, {4, 5}};
  return arrow;
}

TArrow COpenArrowStyle::getArrow(const TArrowData& data, double scale) const {
  const double w = getWidth(scale);
  const double s = Sign(data._stop - data._start);
  const double l = data._level;
  TArrow arrow = commonArrow(data, w);
  arrow._points[2] = {data._start + 3 * s * w, l + w};
  arrow._points[3] = {data._start + 3 * s * w, l - w};
  arrow._points[4] = {data._stop - 3 * s * w, l + w};
  arrow._points[5] = {data._stop - 3 * s * w, l - w};
  arrow._endings = {{0, 2}, {0, 3}, {1, 4}, {1, 5}};
  return arrow;
}

TArrow CCloseArrowStyle::getArrow(const TArrowData& data, double scale) const {
  // The qualified call skips virtual dispatch, which would recurse here.
  TArrow arrow = COpenArrowStyle::getArrow(data, scale);
  arrow._endings.push_back({2, 3});
  arrow._endings.push_back({4, 5});
  return arrow;
}

const CArrowStyle& GetArrowStyle() {
  static const CSlashArrowStyle style;
  return style;
}

}  // namespace quorix
