// The zlib layer's reader over arbitrary file bytes: it must refuse or read, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream/streamfactory_presentation.h"
#include "core/stream/zlib_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  try {
    TDecompressionStream layer(ZlibLayerSignature,
                               std::make_unique<TMemoryStream>(std::vector<std::uint8_t>(data, data + size)));
    std::uint8_t chunk[4096];
    // Bounded: inflating can expand a lot, and a reader stops where its data ends anyway.
    for (int i = 0; i < 4096 && layer.read(chunk, 1 + i % sizeof chunk) > 0; ++i) {
    }
  } catch (const Exception&) {
  }
  return 0;
}
