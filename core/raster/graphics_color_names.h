// The colour texts of the window framework, as settings and stored forms hold them: a standard or
// system colour by its name ("clRed", "clBtnFace"), any other colour value as "$" and eight
// hexadecimal digits ("$00880000" is the value 0x00880000: blue 0x88).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/raster/graphics_colors.h"

namespace quorix {

// The colour's name when it has one, else "$" and its value in eight hexadecimal digits.
std::string ColorToString(TColor color);
// A colour name (letter case ignored) or an integer text (decimal, or hexadecimal after "$" or
// "0x"); nullopt for any other text.
std::optional<TColor> StringToColor(std::string_view text);

}  // namespace quorix
