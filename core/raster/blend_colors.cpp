#include "core/raster/blend_colors.h"

#include <cmath>
#include <cstdint>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

int Channel(TColor rgb, int index) {
  return (rgb >> (8 * index)) & 0xFF;
}

// The nearest integer of a real channel, kept to its low 8 bits. A value past any integer (an
// infinite or not-a-number quotient) gives 0, as the run time's rounding did with the
// floating-point errors masked.
std::uint32_t LowByteOfNearest(double v) {
  if (!(std::fabs(v) < 9.2e18)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(v)) & 0xFF);
}

template <typename F>
TColor PerChannel(TColor c1, TColor c2, F mix) {
  const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
  std::uint32_t result = 0;
  for (int i = 0; i < 3; ++i) result |= (mix(Channel(a, i), Channel(b, i)) & 0xFFu) << (8 * i);
  return static_cast<TColor>(result);
}

}  // namespace

TColor BlendColors(TColor c1, TColor c2, int w1, int w2) {
  const std::int64_t sum = static_cast<std::int64_t>(w1) + w2;
  if (sum == 0) throw EDivByZero();
  return PerChannel(c1, c2, [&](int a, int b) {
    return static_cast<std::uint32_t>(
        (static_cast<std::int64_t>(w1) * a + static_cast<std::int64_t>(w2) * b) / sum);
  });
}

TColor BlendColorsF(TColor c1, TColor c2, double w1, double w2) {
  return PerChannel(c1, c2, [&](int a, int b) { return LowByteOfNearest((a * w1 + b * w2) / (w1 + w2)); });
}

TColor MixColors(TColor c1, TColor c2, double t) {
  return PerChannel(c1, c2, [&](int a, int b) { return LowByteOfNearest(t * a + (1 - t) * b); });
}

}  // namespace quorix
