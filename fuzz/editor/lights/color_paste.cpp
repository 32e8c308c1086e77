// The colour block another program may put on the clipboard under the colour frames' format, over
// any bytes: a block read as a colour is exactly one, with finite channels that copy back into
// the same bytes; anything else is no colour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/lights/color_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<TSingleRGB> color = DecodeClipboardColor(bytes);
  if (!color) return 0;
  if (size != ColorClipboardSize) std::abort();
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite((*color)[c])) std::abort();
  const std::vector<std::uint8_t> copied = EncodeClipboardColor(*color);
  for (std::size_t i = 0; i < 12; ++i)
    if (copied[i] != data[i]) std::abort();
  return 0;
}
