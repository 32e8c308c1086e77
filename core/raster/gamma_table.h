// The brightness table that turns accumulated light back into pixels: a stored curve, blended
// with the identity by a percentage.
#pragma once

#include <array>
#include <cstdint>

namespace quorix {

using TGammaTable = std::array<std::uint8_t, 256>;

// The stored curve (100 %).
extern const TGammaTable GammaCurve;

// The table in force; it starts as the curve.
const TGammaTable& GammaTable() noexcept;
// Entries 1..255 become i + percent * (curve[i] - i) div 100 (entry 0 keeps its value): 100 gives
// the curve, 0 the identity.
void SetGammaPercent(int percent) noexcept;

}  // namespace quorix
