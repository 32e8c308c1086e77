// What a frame draws over the scene: the selection's mouse handles, debug points, snap planes,
// axis crosses, the grid on the room box and the rubber band's XOR frame. Each routine saves the
// GL attributes it changes and restores them, also on failure. Blending is (source alpha, one
// minus source alpha) throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"
#include "render/data/renderer_axes.h"
#include "render/data/renderer_handles.h"
#include "render/data/renderer_points.h"
#include "scene/entities/figures_hooks.h"

namespace quorix {

// White-edged squares of half size s around the handles, or octagons when rotate is set.
void DrawMouseHandles(IList<TMouseHandleRec>* handles, std::int32_t s, const TSingleRGBA& color, bool rotate);
// Clear in front of the geometry, faint behind it.
void DrawDebugPoints(IList<TDebugPoint>* points, float size);

// The square that stands for a snap plane (n . p = d), clipped to the plane's box; empty when the
// plane has no normal, is not finite or misses its box.
std::vector<float3> ClipSnapPlane(const TSnapPlaneView& view);
void DrawSnapPlanes(IIterable<TSnapPlaneView>* planes, const TSingleRGBA& color);

void DrawAxes(IList<TAxesRec>* axes);

// The places of the grid lines over [min, max] at step t: min, min + t, ... and max. Without a
// step, or with more than MaxGridLines lines, only min and max.
inline constexpr std::int32_t MaxGridLines = 10000;
std::vector<double> GridLinePositions(double min, double max, double t);
// The grid on the faces of the working box (model units) in the set, except those whose wall has
// a texture.
void DrawGrid(const TBox& workingBox, TFaces faces, TFaces texturedWalls, const TSingleRGBA& color);

// A dotted frame that XOR drawing puts into the current colour buffer; drawing it again restores
// every pixel.
void DrawXorFrame(const TRect& rect);

}  // namespace quorix
