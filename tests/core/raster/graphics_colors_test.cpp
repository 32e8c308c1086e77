/*
 * Checks colour conversions, blending and the gamma table. Conversions are tested for rounding,
 * channel order and the resolving of system colours, and the blend functions for how they cut or
 * round a mixed channel. System colours and the gamma percentage are shared process state, so the
 * tests that change them put the former setting back at the end.
 */
#include "core/raster/graphics_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/exceptions.h"
#include "core/raster/blend_colors.h"
#include "core/raster/gamma_table.h"
#include "platform/system_colors.h"

namespace quorix {
namespace {

TEST(Colors, UnitChannelsRoundHalvesToEvenAndClamp) {
  struct Case {
    float in;
    std::uint8_t out;
  };
  const Case cases[] = {
      {1.2f, 255},
      {-0.1f, 0},
      {0.5f, 128},  // 127.5 goes to the even neighbour
      {0.0f, 0},
      {1.0f, 255},
      {0.498f, 127},
      {0.002f, 1},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const Case& c : cases) {
    const TRGBA rgba = SingleRGBToRGBA(MakeSingleRGB(c.in, c.in, c.in));
    EXPECT_EQ(rgba, MakeRGBA(c.out, c.out, c.out, 255)) << c.in;
    // Alpha needs its own check, because the conversion from three channels always sets it to 255
    // here.
    EXPECT_EQ(SingleRGBAToRGBA(MakeSingleRGBA(0, 0, 0, c.in)).alpha, c.out) << c.in;
  }
  EXPECT_EQ(SingleRGBToRGBA(MakeSingleRGB(1.2f, -0.1f, 0.5f)), MakeRGBA(255, 0, 128, 255));
}

TEST(Colors, RecordsKeepTheirByteOrders) {
  // TColor keeps red in its lowest byte. TRGBA does the same and adds alpha on top, while TBGRA
  // has blue lowest, hence the two different values for one colour.
  const TColor orange = 0x0080FF;  // red 255, green 128
  EXPECT_EQ(ColorToRGBA(orange), MakeRGBA(255, 128, 0, 255));
  EXPECT_EQ(ColorToRGBA(orange).value(), 0xFF0080FFu);
  EXPECT_EQ(ColorToBGRA(orange), MakeBGRA(255, 128, 0, 255));
  EXPECT_EQ(ColorToBGRA(orange).value(), 0xFFFF8000u);
  // The arguments come as red, green, blue, but the record stores blue first.
  EXPECT_EQ(MakeRGBTriple(1, 2, 3), (TRGBTriple{3, 2, 1}));
  EXPECT_EQ(RGBAToRGBTriple(MakeRGBA(1, 2, 3, 4)), MakeRGBTriple(1, 2, 3));
  EXPECT_EQ(RGBAToRGBBytes(MakeRGBA(1, 2, 3, 4)), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(BGRAToRGBA(RGBAToBGRA(MakeRGBA(1, 2, 3, 4))), MakeRGBA(1, 2, 3, 4));
  EXPECT_EQ(RGBAToColor(MakeRGBA(1, 2, 3, 4)), 0x030201);
  EXPECT_EQ(SingleRGBToColor(ColorToSingleRGB(orange)), orange);
  EXPECT_EQ(SingleRGBToRGBTriple(MakeSingleRGB(1, 0.5f, 0)), MakeRGBTriple(255, 128, 0));
}

TEST(Colors, ByteChannelsScaleBySinglePrecisionReciprocal) {
  const TSingleRGBA unit = RGBAToSingleRGBA(MakeRGBA(255, 0, 51, 255));
  EXPECT_EQ(unit.r, 1.0f);
  EXPECT_EQ(unit.g, 0.0f);
  // The expected value multiplies by the rounded reciprocal, because dividing by 255 may differ in
  // the last bit and the comparison is exact.
  EXPECT_EQ(unit.b, 51 * 0.003921569f);
  EXPECT_EQ(ColorToSingleRGBA(clWhite), MakeSingleRGBA(1, 1, 1, 1));
  EXPECT_EQ(SingleRGBToSingleRGBA(FillSingleRGB(0.25f)), MakeSingleRGBA(0.25f, 0.25f, 0.25f, 1));
  EXPECT_EQ(SingleRGBAToSingleRGB(MakeSingleRGBAFromRGB(MakeSingleRGB(1, 2, 3), 4)), MakeSingleRGB(1, 2, 3));
}

TEST(Colors, SystemColorsResolveToTheirCurrentValue) {
  const TColor highlight = ColorToRGB(clHighlight);
  EXPECT_EQ(highlight, static_cast<TColor>(platform::GetSysColor(platform::COLOR_HIGHLIGHT)));
  EXPECT_EQ(RGBAToColor(ColorToRGBA(clHighlight)), highlight);
  // Ordinary colours and clNone pass through unchanged.
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), clNone);

  const std::uint32_t saved = platform::GetSysColor(platform::COLOR_WINDOW);
  platform::SetSysColor(platform::COLOR_WINDOW, 0x123456);
  EXPECT_EQ(ColorToRGBA(clWindow), TRGBA::fromValue(0xFF123456));
  // EXPECT_EQ does not leave the test on failure, so this restore still runs after a mismatch.
  platform::SetSysColor(platform::COLOR_WINDOW, saved);
}

TEST(Colors, DivisionRaisesWhenTheReciprocalIsNotFinite) {
  EXPECT_EQ(DivideSingleRGB(MakeSingleRGB(1, 2, 4), 2), MakeSingleRGB(0.5f, 1, 2));
  EXPECT_THROW(DivideSingleRGB(MakeSingleRGB(1, 2, 4), 0), EZeroDivide);
  // 1 / 1e-39 is about 1e39, above the largest single of about 3.4e38, so a divisor that is not
  // zero can raise as well.
  EXPECT_THROW(DivideSingleRGB(MakeSingleRGB(1, 2, 4), 1e-39f), EZeroDivide);  // 1/d overflows
}

TEST(Colors, BlendingMixesChannelByChannel) {
  // The integers are weights, and the weighted sum is divided by their total with the fraction
  // dropped. Weights that add up to zero, such as 1 and -1, therefore raise.
  EXPECT_EQ(BlendColors(clWhite, clBlack, 1, 3), 0x3F3F3F);  // 255 div 4 = 63
  EXPECT_EQ(BlendColors(clRed, clBlue, 1, 1), 0x7F007F);
  // Even two equal system colours come back as their resolved value.
  EXPECT_EQ(BlendColors(clBtnFace, clBtnFace, 4, 1), ColorToRGB(clBtnFace));
  EXPECT_THROW(BlendColors(clWhite, clBlack, 1, -1), EDivByZero);
  EXPECT_EQ(BlendColorsF(clWhite, clBlack, 1, 1), 0x808080);   // 127.5 to even
  EXPECT_EQ(BlendColorsF(0x000003, clBlack, 1, 1), 0x000002);  // 1.5 to even
  // The weights give 0 / 0, which is NaN, and each channel ends as 0 without an exception.
  EXPECT_EQ(BlendColorsF(clWhite, clBlack, 0, 0), 0);          // not a number keeps nothing
  EXPECT_EQ(MixColors(clWhite, clBlack, 0.25), 0x404040);      // 63.75
  // There is no clamping here: 510 is 0x1FE, and its low byte is 0xFE.
  EXPECT_EQ(MixColors(clWhite, clBlack, 2.0), 0xFEFEFE);       // 510 kept to its low byte
}

TEST(GammaTable, PercentBlendsCurveWithIdentity) {
  // The test expects the full curve to be in force when it starts and sets 100 percent again at
  // the end, as other tests may read the same table.
  EXPECT_EQ(GammaTable(), GammaCurve);
  SetGammaPercent(50);
  EXPECT_EQ(GammaTable()[1], 8);  // 1 + 50 * 14 div 100
  EXPECT_EQ(GammaTable()[255], 255);
  EXPECT_EQ(GammaTable()[0], 1);  // entry 0 keeps its value
  SetGammaPercent(0);
  // Starts at 1 because entry 0 does not follow the identity.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(GammaTable()[i], i);
  // Above 100 percent the blend runs past the curve, so the result has to be clamped to 255.
  SetGammaPercent(300);  // stays in the byte range
  EXPECT_EQ(GammaTable()[100], 255);
  SetGammaPercent(100);
  EXPECT_EQ(GammaTable(), GammaCurve);
  EXPECT_EQ(GammaCurve[16], 128);
  EXPECT_EQ(GammaCurve[128], 223);
  EXPECT_EQ(GammaCurve[240], 252);
}

}  // namespace
}  // namespace quorix
