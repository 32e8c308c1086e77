// Fuzzes the reader of PNG images (our wrapper over libpng).
#include "fuzz/core/raster/dib_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorix::FuzzDIBReader(data, size, quorix::TDIBFileKind::dfkPNG, true);
  return 0;
}
