// Windows bitmap files, read and written by our own code.
//
// Reading takes the header forms 12, 40, 52, 56, 108 and 124 bytes long, 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed, run-length (8 and 4 bits) and bit-field data, bottom-up and
// top-down rows. 32-bit files give 4 bytes per pixel, every other 3. Sizes are checked against the
// data before anything is allocated.
#pragma once

#include "core/base/byte_stream.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

TDIBHolder ReadBMPImage(TStream& stream);
// The file header, the bitmap's info header, a grey colour table for 1 byte per pixel, then the
// pixel memory as held (1, 2, 3 and 4 bytes per pixel give 8, 16, 24 and 32 bits).
void WriteBMPImage(TStream& stream, const TDIB& dib);

}  // namespace quorix
