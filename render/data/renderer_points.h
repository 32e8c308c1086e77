// Points that plug-ins place in the scene for debugging, drawn as coloured dots.
#pragma once

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

struct TDebugPoint {
  TVector_4 point_position;
  TSingleRGBA point_color;

  void init(const TVector_4& position, const TSingleRGBA& color) {
    point_position = position;
    point_color = color;
  }
};

IPtr<IList<TDebugPoint>> NewDebugPointList();

}  // namespace quorix
