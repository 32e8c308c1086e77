// Shared body of the bitmap readers' fuzz targets: outside data must either load or raise the
// system's own errors; whatever loads must write and read back unchanged in the given kind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

inline void FuzzDIBReader(const std::uint8_t* data, std::size_t size, TDIBFileKind kind, bool lossless) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TDIBHolder dib;
  try {
    dib = LoadDIBFromStream(stream, kind);
  } catch (const Exception&) {
    return;
  }
  if (dib == nullptr) std::abort();
  TMemoryStream copy;
  SaveDIBToStream(copy, kind, *dib);
  copy.setPosition(0);
  TDIBHolder back(LoadDIBFromStream(copy, kind));
  if (!lossless) return;
  if (back->dibWidth != dib->dibWidth || back->dibHeight != dib->dibHeight ||
      back->dibByteCount != dib->dibByteCount)
    std::abort();
  const auto row = static_cast<std::size_t>(dib->dibWidth) * static_cast<std::size_t>(dib->dibByteCount);
  for (std::int32_t y = 0; y < dib->dibHeight && row > 0; ++y)
    if (std::memcmp(back->scanLine(y), dib->scanLine(y), row) != 0) std::abort();
}

}  // namespace quorix
