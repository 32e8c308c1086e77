// The pointer tracker of a gesture: where it started, the last point a consumer took and the
// current point, in pixels.
#pragma once

#include <cstdint>

#include "core/base/types.h"

namespace quorix {

class CInterpolator {
 public:
  const TPoint& start() const { return _start; }
  const TPoint& last() const { return _last; }
  const TPoint& current() const { return _current; }

  // The movement since the last point taken.
  TPoint delta() const { return {_current.X - _last.X, _current.Y - _last.Y}; }
  // Takes part of the movement: the last point advances by the value.
  void setDelta(const TPoint& value) {
    _last.X += value.X;
    _last.Y += value.Y;
  }

  void move(const TPoint& point) { _current = point; }
  void move(std::int32_t x, std::int32_t y) { move(TPoint{x, y}); }

  // The gesture starts anew at the current point.
  void reset() { _start = _last = _current; }
  void reset(const TPoint& point) {
    move(point);
    reset();
  }
  void reset(std::int32_t x, std::int32_t y) { reset(TPoint{x, y}); }

  // Whether the movement since the last point taken left the square of the distance on any side.
  bool traveled(std::int32_t distance) const;

 private:
  TPoint _start;
  TPoint _last;
  TPoint _current;
};

}  // namespace quorix
