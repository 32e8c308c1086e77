/*
 * Packs a colour into 16 bytes and unpacks it again, one byte at a time through shifts, so the
 * layout stays little-endian whatever the machine's own byte order is.
 */
#include "editor/lights/color_clipboard.h"

#include <bit>
#include <cmath>

namespace quorix {

namespace {

void PutFloat(std::vector<std::uint8_t>& bytes, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

float GetFloat(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t bits = 0;
  // Starts at the highest byte, which is stored last: the bytes 00 00 80 3F become 0x3F800000,
  // which is 1.0f.
  for (int i = 3; i >= 0; --i) bits = bits << 8 | bytes[at + static_cast<std::size_t>(i)];
  return std::bit_cast<float>(bits);
}

}  // namespace

std::vector<std::uint8_t> EncodeClipboardColor(const TSingleRGB& color) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ColorClipboardSize);
  for (float channel : {color.r, color.g, color.b, 1.0f}) PutFloat(bytes, channel);
  return bytes;
}

std::optional<TSingleRGB> DecodeClipboardColor(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != ColorClipboardSize) return std::nullopt;
  float values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    values[i] = GetFloat(bytes, i * 4);
    // Alpha is tested as well, although it is not returned.
    if (!std::isfinite(values[i])) return std::nullopt;
  }
  return TSingleRGB{values[0], values[1], values[2]};
}

}  // namespace quorix
