// Fuzzes the reader of JPEG images (our wrapper over libjpeg).
#include "fuzz/core/raster/dib_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorix::FuzzDIBReader(data, size, quorix::TDIBFileKind::dfkJPEG, false);
  return 0;
}
