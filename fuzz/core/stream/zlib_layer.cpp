// The zlib layer's reader over arbitrary file bytes: it must refuse or read, never crash. Half the
// inputs also take the size path readers take to check their counts: the bound from the compressed
// bytes left before and between reads, then the size, which inflates the rest, and reading on from
// there must give exactly that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/stream/streamfactory_presentation.h"
#include "core/stream/zlib_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  const bool sizePath = size > 0 && (data[size - 1] & 1) != 0;
  try {
    TDecompressionStream layer(ZlibLayerSignature,
                               std::make_unique<TMemoryStream>(std::vector<std::uint8_t>(data, data + size)));
    std::uint8_t chunk[4096];
    std::int64_t read = 0;
    // Bounded: inflating can expand a lot, and a reader stops where its data ends anyway.
    for (int i = 0; i < 64; ++i) {
      const std::int64_t bound = sizePath ? layer.available() : 0;
      const std::int64_t n = layer.read(chunk, 1 + i % sizeof chunk);
      if (sizePath && n > bound) std::abort();  // a bound that lets more through than it says
      if (n <= 0) break;
      read += n;
    }
    if (sizePath) {
      const std::int64_t total = layer.getSize();
      if (total < read) std::abort();
      std::int64_t rest = 0;
      for (std::int64_t n; (n = layer.read(chunk, sizeof chunk)) > 0;) rest += n;
      if (read + rest != total) std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
