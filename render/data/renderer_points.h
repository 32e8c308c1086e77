// Points that plug-ins place in the scene for debugging, drawn as coloured dots.
#pragma once

#include "core/base/interfaces.h"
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

// The points of one debug-points hook, taken one by one.
struct IDebugPointsEnumerator : virtual IInterface {
  static constexpr TGUID iid = "{0B7C3E52-6A1D-4F0E-9C21-5D8E47A3B916}"_guid;
  // False when there are no more points; a point is in metres from the working box's minimum corner.
  virtual bool next(double& x, double& y, double& z) = 0;
};

// A plug-in that places debug points; the window renderer asks every one before each frame.
struct IDebugPointsHook : virtual IInterface {
  static constexpr TGUID iid = "{6E2D91A4-3B57-4C8F-A0E6-2F14C9D85B73}"_guid;
  virtual IPtr<IDebugPointsEnumerator> getDebugPoints() = 0;
};

}  // namespace quorix
