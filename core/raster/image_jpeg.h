// JPEG images through libjpeg.
//
// Reading gives 3 bytes per pixel whatever the file holds (grey, colour or CMYK). Sizes are
// checked against the data before anything is allocated, and data that ends early is refused.
// libjpeg's errors come back through its error manager, never across C++ frames.
#pragma once

#include "core/base/byte_stream.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

class EJPEG : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// The quality JPEG images are written with.
constexpr int DefaultJPEGQuality = 90;

TDIBHolder ReadJPEGImage(TStream& stream);
// 1 and 2 bytes per pixel are written grey, 3 and 4 in colour; alpha is dropped.
void WriteJPEGImage(TStream& stream, const TDIB& dib, int quality = DefaultJPEGQuality);

}  // namespace quorix
