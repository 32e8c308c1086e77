/*
 * Creates the empty list that debug points are collected in.
 */
#include "render/data/renderer_points.h"

namespace quorix {

IPtr<IList<TDebugPoint>> NewDebugPointList() {
  return make<CList<TDebugPoint>>();
}

}  // namespace quorix
