// Fuzzes the reader of the raw form.
#include "fuzz/core/raster/dib_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorix::FuzzDIBReader(data, size, quorix::TDIBFileKind::dfkRaw, true);
  return 0;
}
