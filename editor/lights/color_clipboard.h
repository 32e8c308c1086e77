// A colour on the clipboard, as the colour frames copy and paste it between lights: four
// little-endian 32-bit floats red, green, blue and alpha 1, under a format of the program's own.
// Another program may put anything under that name, so only a block of exactly that size with
// finite values is a colour.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/raster/graphics_colors.h"

namespace quorix {

inline constexpr std::string_view ColorClipboardFormat = "{BA35E091-D9E2-4A5D-927D-3FC155ED3D68}";
inline constexpr std::size_t ColorClipboardSize = 16;

std::vector<std::uint8_t> EncodeClipboardColor(const TSingleRGB& color);
// The colour of the block; none for a block of another size or with a value that is no number.
std::optional<TSingleRGB> DecodeClipboardColor(std::span<const std::uint8_t> bytes);

}  // namespace quorix
