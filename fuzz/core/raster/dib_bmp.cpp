// Fuzzes the reader of bitmap files.
#include "fuzz/core/raster/dib_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorix::FuzzDIBReader(data, size, quorix::TDIBFileKind::dfkBMP, true);
  return 0;
}
