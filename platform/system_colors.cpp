/*
 * Holds the desktop colours in one mutable table that lasts for the whole run, so a colour set
 * here is what later lookups return. Both functions check the index while it is still signed,
 * before the cast would turn a negative one into a huge position.
 */
#include "platform/system_colors.h"

#include <array>

namespace quorix::platform {
namespace {

constexpr std::uint32_t RGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Red goes into the lowest byte: RGB(0, 102, 204) is 0 | 0x6600 | 0xCC0000 = 0x00CC6600.
  return r | (g << 8) | (b << 16);
}

// The Windows default scheme; entry 25 has no element.
std::array<std::uint32_t, 31> colors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
    RGB(240, 240, 240),
};

}  // namespace

std::uint32_t GetSysColor(int index) noexcept {
  if (index < 0 || index >= static_cast<int>(colors.size())) return 0;
  return colors[static_cast<std::size_t>(index)];
}

void SetSysColor(int index, std::uint32_t rgb) noexcept {
  if (index < 0 || index >= static_cast<int>(colors.size())) return;
  // The mask clears the top byte, so the table keeps to the form 0x00BBGGRR whatever is passed.
  colors[static_cast<std::size_t>(index)] = rgb & 0x00FFFFFF;
}

}  // namespace quorix::platform
