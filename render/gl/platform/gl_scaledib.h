// Resampling a bitmap to another size with GLU, as textures are uploaded.
#pragma once

#include <cstdint>

#include "core/raster/graphics_dibs.h"

namespace quorix {

// A new bitmap of width x height with the pixels of dib scaled (1 to 4 bytes per pixel). Raises
// EInvalidGraphic for another byte count and EOpenGLError with GLU's message when GLU fails.
TDIBHolder ScaleDIB(const TDIB& dib, std::int32_t width, std::int32_t height);

}  // namespace quorix
