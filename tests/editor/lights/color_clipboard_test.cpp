/*
 * Checks the bytes a colour takes on the clipboard by encoding and decoding it, and by decoding
 * damaged blocks. Decoding gives an optional colour: a block of the wrong size or with a
 * non-finite number gives none, while unusual but finite numbers pass.
 */
#include "editor/lights/color_clipboard.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorix {
namespace {

// Red, green, blue and the alpha 1, each a little-endian float.
const std::vector<std::uint8_t> OrangeBlock{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F,
                                            0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F};

TEST(ColorClipboard, TheBlockIsFourLittleEndianFloatsWithAlphaOne) {
  EXPECT_EQ(EncodeClipboardColor({1, 0.5f, 0.25f}), OrangeBlock);
  EXPECT_EQ(DecodeClipboardColor(OrangeBlock), (TSingleRGB{1, 0.5f, 0.25f}));
  // Another alpha is dropped, channels outside 0..1 are colours all the same.
  std::vector<std::uint8_t> block = EncodeClipboardColor({2.5f, -1, 0});
  // The alpha's highest byte; clearing it leaves a tiny, still finite number in place of 1.
  block[15] = 0x00;
  EXPECT_EQ(DecodeClipboardColor(block), (TSingleRGB{2.5f, -1, 0}));
}

TEST(ColorClipboard, OnlyABlockOfSixteenBytesOfNumbersIsAColour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::uint8_t> alphaInfinite = EncodeClipboardColor({0, 0, 0});
  // With the two zero bytes before them these make the alpha infinite. It is refused although a
  // finite alpha is dropped unread into the colour.
  alphaInfinite[14] = 0x80;
  alphaInfinite[15] = 0x7F;
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  for (const TCase& t :
       {TCase{"empty", {}}, TCase{"twelve bytes", {OrangeBlock.begin(), OrangeBlock.begin() + 12}},
        TCase{"seventeen bytes",
              [] {
                auto b = OrangeBlock;
                b.push_back(0);
                return b;
              }()},
        TCase{"not a number", EncodeClipboardColor({nan, 0, 0})},
        TCase{"infinite", EncodeClipboardColor({0, -inf, 0})}, TCase{"infinite alpha", alphaInfinite}}) {
    EXPECT_EQ(DecodeClipboardColor(t.bytes), std::nullopt) << t.what;
  }
}

}  // namespace
}  // namespace quorix
