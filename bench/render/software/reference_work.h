// The plain work the software renderer's benchmarks measure themselves against in the same run:
// reading and transforming the boards' geometry without clipping, faces or triangles, and a plain
// scanline fill of triangles (flat colour, a depth row, spans from per-row edge interpolation).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/raster/graphics_colors.h"
#include "core/view/view3d.h"
#include "scene/entities/figures.h"
#include "scene/parts/parts.h"

namespace quorix::bench {

struct TFlat {
  std::array<double, 3> x, y, z;
  TBGRA color;
};

// Every board's geometry below the entity at its level of detail, each vertex transformed by the
// view once.
inline double ReadGeometry(TEntity* entity, const TViewInfo& view) {
  double sum = 0;
  for (TEntity* child : entity->getEnumerator()) {
    if (auto* board = dynamic_cast<TDiagonalBase*>(child)) {
      TPartGeometry g;
      const std::int32_t n = board->getGeometry(board->LOD, 0.0001, g, board->getMatrix(), false);
      for (std::int32_t i = 0; i < n; ++i) {
        sum += TransformVector(view.obsViewMtx, g.TopVertices[static_cast<std::size_t>(i)]).x;
        sum += TransformVector(view.obsViewMtx, g.BottomVertices[static_cast<std::size_t>(i)]).x;
      }
    }
    sum += ReadGeometry(child, view);
  }
  return sum;
}

// Rows top to bottom over a picture of width x height pixels with scale x scale samples each,
// every triangle covering the row filled by interpolating its edges, with a depth row.
inline void PlainFill(const std::vector<TFlat>& flats, std::int32_t width, std::int32_t height,
                      std::int32_t scale, std::vector<std::uint32_t>& pixels) {
  const std::int32_t w = width * scale, h = height * scale;
  pixels.assign(static_cast<std::size_t>(w) * h, 0);
  struct TRow {
    double top, bottom;
    std::int32_t index;
  };
  std::vector<TRow> order;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(flats.size()); ++i) {
    const TFlat& f = flats[static_cast<std::size_t>(i)];
    order.push_back({*std::min_element(f.y.begin(), f.y.end()) * scale,
                     *std::max_element(f.y.begin(), f.y.end()) * scale, i});
  }
  std::sort(order.begin(), order.end(), [](const TRow& a, const TRow& b) { return a.top < b.top; });
  std::vector<double> depth(static_cast<std::size_t>(w));
  std::vector<TRow> active;
  std::size_t next = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    while (next < order.size() && order[next].top <= y) active.push_back(order[next++]);
    std::erase_if(active, [y](const TRow& r) { return r.bottom < y; });
    std::fill(depth.begin(), depth.end(), 1e30);
    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * w;
    for (const TRow& r : active) {
      const TFlat& f = flats[static_cast<std::size_t>(r.index)];
      double lo = 1e30, hi = -1e30;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t m = (k + 1) % 3;
        const double y0 = f.y[k] * scale, y1 = f.y[m] * scale;
        if ((y0 <= y && y < y1) || (y1 <= y && y < y0)) {
          const double x = f.x[k] * scale + (y - y0) / (y1 - y0) * (f.x[m] - f.x[k]) * scale;
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      const auto x0 = static_cast<std::int32_t>(std::max(0.0, std::ceil(lo)));
      const auto x1 = static_cast<std::int32_t>(std::min<double>(w, std::ceil(hi)));
      const double z = f.z[0];
      for (std::int32_t x = x0; x < x1; ++x)
        if (z <= depth[static_cast<std::size_t>(x)]) {
          depth[static_cast<std::size_t>(x)] = z;
          row[x] = f.color.value();
        }
    }
  }
}

}  // namespace quorix::bench
