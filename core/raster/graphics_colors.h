// Colour records in the byte orders the stored data and the bitmaps use, and in floating point,
// with the conversions between them.
//
// A colour value (TColor) holds red in its low byte, then green and blue; a negative value names a
// system colour by its low byte and is resolved with ColorToRGB before any conversion.
#pragma once

#include <array>
#include <cstdint>

namespace quorix {

using TColor = std::int32_t;

constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(index));
}

// The standard colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The system colours (platform/system_colors.h holds their current values).
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// A system colour becomes its current RGB value; any other value is returned as it is.
TColor ColorToRGB(TColor color) noexcept;

// The pixel of 32-bit bitmaps: blue, green, red, alpha in memory.
struct TBGRA {
  std::uint8_t B_byte = 0, G_byte = 0, R_byte = 0, A_byte = 0;

  // The four bytes as one little-endian 32-bit value (blue lowest).
  constexpr std::uint32_t value() const {
    return B_byte | (G_byte << 8) | (R_byte << 16) | (static_cast<std::uint32_t>(A_byte) << 24);
  }
  static constexpr TBGRA fromValue(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
  friend constexpr bool operator==(const TBGRA&, const TBGRA&) = default;
};

// The byte order of a colour value (red lowest) with alpha in the top byte.
struct TRGBA {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;

  constexpr std::uint32_t value() const {
    return red | (green << 8) | (blue << 16) | (static_cast<std::uint32_t>(alpha) << 24);
  }
  static constexpr TRGBA fromValue(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
  friend constexpr bool operator==(const TRGBA&, const TRGBA&) = default;
};

// The pixel of 24-bit bitmaps: blue, green, red in memory.
struct TRGBTriple {
  std::uint8_t rgbtBlue = 0, rgbtGreen = 0, rgbtRed = 0;
  friend constexpr bool operator==(const TRGBTriple&, const TRGBTriple&) = default;
};

// Channels in 0..1.
struct TSingleRGB {
  float r = 0, g = 0, b = 0;

  float& operator[](int i) { return i == 0 ? r : i == 1 ? g : b; }
  float operator[](int i) const { return i == 0 ? r : i == 1 ? g : b; }
  friend constexpr bool operator==(const TSingleRGB&, const TSingleRGB&) = default;
};

struct TSingleRGBA {
  float r = 0, g = 0, b = 0, a = 0;

  float& operator[](int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  float operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  friend constexpr bool operator==(const TSingleRGBA&, const TSingleRGBA&) = default;
};

// Hue in degrees, saturation and value in 0..1.
struct TSingleHSV {
  float h = 0, s = 0, v = 0;
  friend constexpr bool operator==(const TSingleHSV&, const TSingleHSV&) = default;
};

static_assert(sizeof(TBGRA) == 4 && sizeof(TRGBA) == 4 && sizeof(TRGBTriple) == 3);

TRGBTriple MakeRGBTriple(std::uint8_t r, std::uint8_t g, std::uint8_t b);
TBGRA MakeBGRA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
TRGBA MakeRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// The resolved colour with alpha 255.
TRGBA ColorToRGBA(TColor color);
TBGRA ColorToBGRA(TColor color);
// The value with the alpha byte cleared.
TColor RGBAToColor(TRGBA rgba);
TBGRA RGBAToBGRA(TRGBA rgba);
TRGBA BGRAToRGBA(TBGRA bgra);
TRGBTriple RGBAToRGBTriple(TRGBA rgba);
// Red, green, blue in that order.
std::array<std::uint8_t, 3> RGBAToRGBBytes(TRGBA rgba);

TSingleRGB MakeSingleRGB(float r, float g, float b);
TSingleRGB FillSingleRGB(float v);
TSingleRGBA MakeSingleRGBA(float r, float g, float b, float a);
TSingleRGBA MakeSingleRGBAFromRGB(TSingleRGB rgb, float a);
TSingleRGBA SingleRGBToSingleRGBA(TSingleRGB rgb);
TSingleRGB SingleRGBAToSingleRGB(TSingleRGBA rgba);

// Each channel becomes the nearest integer to c * 255 (halves to even), clamped to 0..255.
TRGBA SingleRGBToRGBA(TSingleRGB rgb);
TRGBA SingleRGBAToRGBA(TSingleRGBA rgba);
// Each byte times the single-precision 1/255.
TSingleRGB RGBAToSingleRGB(TRGBA rgba);
TSingleRGBA RGBAToSingleRGBA(TRGBA rgba);
TSingleRGB ColorToSingleRGB(TColor color);
TSingleRGBA ColorToSingleRGBA(TColor color);
TColor SingleRGBToColor(TSingleRGB rgb);
TRGBTriple SingleRGBToRGBTriple(TSingleRGB rgb);

// Each channel times 1/d; raises EZeroDivide when 1/d is not finite.
TSingleRGB DivideSingleRGB(TSingleRGB rgb, float d);

TSingleHSV MakeSingleHSV(float h, float s, float v);

}  // namespace quorix
