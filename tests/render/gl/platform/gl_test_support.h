// Small drawing helpers for the tests of the GL platform layer.
#pragma once

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>

#include "core/raster/graphics_dibs.h"

namespace quorix {

inline void ClearFrame(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Blue, green and red of pixel (x, y), counted from the top left.
inline std::array<int, 3> PixelAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = dib.scanLine(y) + static_cast<std::ptrdiff_t>(x) * dib.dibByteCount;
  return {p[0], p[1], p[2]};
}

}  // namespace quorix
