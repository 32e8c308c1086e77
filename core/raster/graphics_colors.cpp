/*
 * Converts colours between integer values, byte records of differing channel order and
 * floating-point channels. TRGBA is the hub: a colour value is resolved and gets its alpha on the
 * way into it, and the float forms are reached from it, so rounding to bytes happens only in
 * UnitToByte.
 */
#include "core/raster/graphics_colors.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "platform/system_colors.h"

namespace quorix {
namespace {

// 1/255 as the single-precision constant the stored colours were made with.
constexpr float kByteToUnit = 0.003921569f;

// The limits are tested before the cast because converting a double outside the byte range is
// undefined. 0.5 gives 127.5, which rounds to the even 128.
std::uint8_t UnitToByte(float c) {
  const double v = static_cast<double>(c) * 255.0;
  if (!(v > 0.0)) return 0;  // also not-a-number
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::nearbyint(v));  // the default rounding: halves to even
}

}  // namespace

// The sign bit marks a system colour: clBtnFace is 0xFF00000F, so index 15 is looked up.
TColor ColorToRGB(TColor color) noexcept {
  if (color < 0) return static_cast<TColor>(platform::GetSysColor(color & 0xFF));
  return color;
}

TRGBTriple MakeRGBTriple(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {b, g, r};
}
TBGRA MakeBGRA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {b, g, r, a};
}
TRGBA MakeRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r, g, b, a};
}

TRGBA ColorToRGBA(TColor color) {
  // The mask drops the old top byte before alpha is set, so clNone (0x1FFFFFFF) becomes opaque
  // white and clDefault opaque black.
  return TRGBA::fromValue((static_cast<std::uint32_t>(ColorToRGB(color)) & 0x00FFFFFF) | 0xFF000000);
}
TBGRA ColorToBGRA(TColor color) {
  return RGBAToBGRA(ColorToRGBA(color));
}
TColor RGBAToColor(TRGBA rgba) {
  // With the top byte cleared the result is never negative, so ColorToRGB won't take it for a
  // system colour.
  return static_cast<TColor>(rgba.value() & 0x00FFFFFF);
}
TBGRA RGBAToBGRA(TRGBA rgba) {
  return {rgba.blue, rgba.green, rgba.red, rgba.alpha};
}
TRGBA BGRAToRGBA(TBGRA bgra) {
  return {bgra.R_byte, bgra.G_byte, bgra.B_byte, bgra.A_byte};
}
TRGBTriple RGBAToRGBTriple(TRGBA rgba) {
  return {rgba.blue, rgba.green, rgba.red};
}
std::array<std::uint8_t, 3> RGBAToRGBBytes(TRGBA rgba) {
  return {rgba.red, rgba.green, rgba.blue};
}

TSingleRGB MakeSingleRGB(float r, float g, float b) {
  return {r, g, b};
}
TSingleRGB FillSingleRGB(float v) {
  return {v, v, v};
}
TSingleRGBA MakeSingleRGBA(float r, float g, float b, float a) {
  return {r, g, b, a};
}
TSingleRGBA MakeSingleRGBAFromRGB(TSingleRGB rgb, float a) {
  return {rgb.r, rgb.g, rgb.b, a};
}
TSingleRGBA SingleRGBToSingleRGBA(TSingleRGB rgb) {
  return {rgb.r, rgb.g, rgb.b, 1.0f};
}
TSingleRGB SingleRGBAToSingleRGB(TSingleRGBA rgba) {
  return {rgba.r, rgba.g, rgba.b};
}

TRGBA SingleRGBToRGBA(TSingleRGB rgb) {
  return {UnitToByte(rgb.r), UnitToByte(rgb.g), UnitToByte(rgb.b), 255};
}
TRGBA SingleRGBAToRGBA(TSingleRGBA rgba) {
  return {UnitToByte(rgba.r), UnitToByte(rgba.g), UnitToByte(rgba.b), UnitToByte(rgba.a)};
}

// The constant's error is far below half a byte step, so SingleRGBToRGBA restores the same colour
// bytes.
TSingleRGB RGBAToSingleRGB(TRGBA rgba) {
  return {rgba.red * kByteToUnit, rgba.green * kByteToUnit, rgba.blue * kByteToUnit};
}
TSingleRGBA RGBAToSingleRGBA(TRGBA rgba) {
  return {rgba.red * kByteToUnit, rgba.green * kByteToUnit, rgba.blue * kByteToUnit,
          rgba.alpha * kByteToUnit};
}
TSingleRGB ColorToSingleRGB(TColor color) {
  return RGBAToSingleRGB(ColorToRGBA(color));
}
TSingleRGBA ColorToSingleRGBA(TColor color) {
  return RGBAToSingleRGBA(ColorToRGBA(color));
}
TColor SingleRGBToColor(TSingleRGB rgb) {
  return RGBAToColor(SingleRGBToRGBA(rgb));
}
TRGBTriple SingleRGBToRGBTriple(TSingleRGB rgb) {
  return RGBAToRGBTriple(SingleRGBToRGBA(rgb));
}

TSingleRGB DivideSingleRGB(TSingleRGB rgb, float d) {
  // One division serves all three channels. Besides zero and not-a-number, this refuses a d so
  // small that 1/d overflows, such as 1e-39; an infinite d passes and scales by 0.
  const float inverse = 1.0f / d;
  if (!std::isfinite(inverse)) throw EZeroDivide();
  return {rgb.r * inverse, rgb.g * inverse, rgb.b * inverse};
}

TSingleHSV MakeSingleHSV(float h, float s, float v) {
  return {h, s, v};
}

}  // namespace quorix
