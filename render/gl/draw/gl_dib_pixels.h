// Bitmaps of 1 to 4 bytes per pixel read as colours and rewritten at another pixel size, so that
// what is uploaded always matches the format it is uploaded as.
#pragma once

#include <cstdint>

#include "core/raster/graphics_dibs.h"

namespace quorix {

struct TPixelBGRA {
  std::uint8_t b, g, r, a;
};

// One pixel of a 1 (grey), 2 (grey and alpha), 3 (BGR) or 4 (BGRA) byte bitmap; opaque without alpha.
TPixelBGRA ReadPixelBGRA(const std::uint8_t* pixel, std::int32_t bytesPerPixel) noexcept;

// A copy of src with 3 (BGR) or 4 (BGRA) bytes per pixel; raises EInvalidGraphic for a source of
// another pixel size than 1 to 4.
TDIBHolder ConvertDIBToColor(const TDIB& src, std::int32_t bytesPerPixel);

}  // namespace quorix
