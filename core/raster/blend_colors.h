// Mixing two colour values channel by channel (red, green, blue); system colours are resolved
// first and the result has a zero top byte.
#pragma once

#include "core/raster/graphics_colors.h"

namespace quorix {

// (w1 * c1 + w2 * c2) div (w1 + w2); raises EDivByZero when the weights sum to 0.
TColor BlendColors(TColor c1, TColor c2, int w1, int w2);
// The nearest integer (halves to even) to (c1 * w1 + c2 * w2) / (w1 + w2), kept to its low 8 bits.
TColor BlendColorsF(TColor c1, TColor c2, double w1, double w2);
// The nearest integer to t * c1 + (1 - t) * c2, kept to its low 8 bits.
TColor MixColors(TColor c1, TColor c2, double t);

}  // namespace quorix
