// PNG images through libpng.
//
// Reading gives 4 bytes per pixel (blue, green, red, straight alpha) for files with alpha or a
// transparency chunk and 3 otherwise; pixel values are taken as stored. Sizes are checked against
// the data before anything is allocated, and data that ends early is refused. libpng's errors
// come back through its error callbacks, never across C++ frames.
#pragma once

#include "core/base/byte_stream.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

class EPNGError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

TDIBHolder ReadPNGImage(TStream& stream);
// 1, 2, 3 and 4 bytes per pixel are written grey, grey with alpha, colour and colour with alpha.
void WritePNGImage(TStream& stream, const TDIB& dib);

}  // namespace quorix
