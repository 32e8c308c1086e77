/*
 * Checks the in-memory bitmaps: their layout and ownership, the pixel operations and the word
 * accumulators. Tests fill small bitmaps with bytes that identify a position, run one operation
 * and read pixels back through scanLine, so padding and bottom-up storage stay out of the
 * expectations unless they are the point. Accumulators hold three 16-bit words per pixel; bitmaps
 * are loaded and added into them, and a resolve step turns the sums back into bytes. The resolve
 * by maximum also reads the shared gamma table, so its tests set the percentage first.
 */
#include "core/raster/graphics_dibs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/raster/gamma_table.h"

namespace quorix {
namespace {

// Returns a bitmap cleared to zero. Accumulators are created with CreateDIB directly and not
// cleared, so each test writes the words it relies on.
TDIBHolder Make(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, bool asSection = false) {
  TDIBHolder dib(CreateDIB(width, height, bytesPerPixel, asSection));
  FillDIB(*dib, 0);
  return dib;
}

std::uint8_t* Pixel(const TDIB& dib, std::int32_t x, std::int32_t y) {
  return dib.scanLine(y) + x * dib.dibByteCount;
}

// Callers pass exactly dibByteCount bytes; a longer list would run on into the next pixel.
void SetPixel(const TDIB& dib, std::int32_t x, std::int32_t y, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), Pixel(dib, x, y));
}

// Returns a copy, so the values stay as they were when read.
std::vector<std::uint8_t> PixelBytes(const TDIB& dib, std::int32_t x, std::int32_t y) {
  return {Pixel(dib, x, y), Pixel(dib, x, y) + dib.dibByteCount};
}

// The index counts channels, not pixels: channel c of pixel x is word 3 * x + c. Rows are found
// through scanLine because an accumulator row may carry padding.
std::uint16_t* Word(const TDIB& acc, std::int32_t index, std::int32_t y = 0) {
  return reinterpret_cast<std::uint16_t*>(acc.scanLine(y)) + index;
}

TEST(DIB, CreateGivesStrideDeltaScanAndTopRow) {
  TDIBHolder dib(CreateDIB(3, 2, 3, false));
  EXPECT_EQ(dib->dibWidth, 3);
  EXPECT_EQ(dib->dibHeight, 2);
  EXPECT_EQ(dib->dibByteCount, 3);
  // Three pixels of 3 bytes take 9 bytes, padded to 12. Rows are stored bottom-up, so the step to
  // the next lower row is -12 and dibBits points at the last stored row.
  EXPECT_EQ(dib->stride(), 12);
  EXPECT_EQ(dib->dibSize, 24);
  EXPECT_EQ(dib->dibDeltaScan, -12);
  EXPECT_EQ(dib->dibBits, dib->dibData + 12);
  EXPECT_EQ(dib->dibHandle, nullptr);
  EXPECT_EQ(dib->dibTransparency, TDIBTransparency::transparency_unknown);
  EXPECT_EQ(dib->scanLine(1), dib->dibData);  // the bottom row comes first in memory
  // Without a section there is nothing to hand over: the result is null and the bitmap keeps its
  // size.
  EXPECT_EQ(DetachDIBHandle(*dib), nullptr);
  EXPECT_EQ(dib->dibWidth, 3);
}

TEST(DIB, SectionCarriesTheDrawingHeaderAndCanBeHandedOver) {
  TDIBHolder dib(CreateDIB(5, 3, 4, true));
  ASSERT_NE(dib->dibHandle, nullptr);
  const TBitmapInfoHeader& header = dib->dibHandle->header();
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biCompression, 0u);
  // Three rows of 5 * 4 bytes. The positive height in the header marks the bottom-up order.
  EXPECT_EQ(header.biSizeImage, 60u);
  EXPECT_EQ(header.biXPelsPerMeter, 72);
  EXPECT_EQ(header.biYPelsPerMeter, 72);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(dib->dibData, dib->dibHandle->bits());

  // Set before the detach to show that this field survives, while the size, the data pointer and
  // the handle are cleared.
  dib->dibTransparency = TDIBTransparency::transparency_on;
  const auto section = DetachDIBHandle(*dib);
  ASSERT_NE(section, nullptr);
  // The pixels belong to the section, so once it is handed over the bitmap must not keep pointing
  // into it.
  EXPECT_EQ(dib->dibData, nullptr);
  EXPECT_EQ(dib->dibWidth, 0);
  EXPECT_EQ(dib->dibHandle, nullptr);
  EXPECT_EQ(dib->dibTransparency, TDIBTransparency::transparency_on);
}

TEST(DIB, SizesOutsideTheLimitsAreRefused) {
  struct Case {
    std::int32_t width, height, bytesPerPixel;
  };
  const Case cases[] = {{-1, 2, 3},        {2, -1, 3}, {MaxDIBDimension + 1, 1, 3},
                        {30000, 30000, 3}, {2, 2, 5},  {2, 2, 0}};
  for (const Case& c : cases)
    EXPECT_THROW(CreateDIB(c.width, c.height, c.bytesPerPixel), EInvalidGraphic)
        << c.width << " " << c.height;
  // Zero by zero is a valid bitmap. It has no last row, so dibBits must equal dibData and not lie
  // one row before it.
  TDIBHolder empty(CreateDIB(0, 0, 3));
  EXPECT_EQ(empty->dibSize, 0);
  EXPECT_EQ(empty->dibBits, empty->dibData);
}

TEST(DIB, CloneCopyAndFill) {
  TDIBHolder dib = Make(3, 2, 3);
  // The fill repeats the four bytes of the value, lowest first, without regard to pixels: 1, 2, 3,
  // 4, 1, 2 and so on. With 3 bytes per pixel the second pixel thus starts with the 4.
  FillDIB(*dib, 0x04030201);
  EXPECT_EQ(PixelBytes(*dib, 0, 0), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(PixelBytes(*dib, 1, 0), (std::vector<std::uint8_t>{4, 1, 2}));
  TDIBHolder clone(CloneDIB(*dib, true));
  EXPECT_NE(clone->dibHandle, nullptr);
  EXPECT_EQ(std::memcmp(clone->dibData, dib->dibData, 24), 0);
  TDIBHolder other = Make(3, 2, 3);
  CopyDIBPixels(*other, *dib);
  EXPECT_EQ(std::memcmp(other->dibData, dib->dibData, 24), 0);
  // Four pixels of 3 bytes also make a 12-byte row, so both buffers have 24 bytes. The copy is
  // refused because of the width, not the size.
  TDIBHolder wider = Make(4, 2, 3);
  EXPECT_THROW(CopyDIBPixels(*wider, *dib), EInvalidGraphic);
}

TEST(DIB, RotateAndMirrorMoveWholePixelsAndKeepAlpha) {
  TDIBHolder dib = Make(3, 2, 4);
  for (std::uint8_t y = 0; y < 2; ++y)
    for (std::uint8_t x = 0; x < 3; ++x)
      SetPixel(*dib, x, y,
               {x, y, static_cast<std::uint8_t>(10 * y + x), static_cast<std::uint8_t>(100 + 10 * y + x)});
  // Fills in the cached transparency, so the check after the mirroring can show that it was reset.
  HasTransparency(dib.get());
  TDIB* const identity = dib.get();

  MirrorDIB(*dib);
  EXPECT_EQ(dib.get(), identity);
  EXPECT_EQ(dib->dibTransparency, TDIBTransparency::transparency_unknown);
  for (std::uint8_t y = 0; y < 2; ++y)
    for (std::uint8_t x = 0; x < 3; ++x)
      EXPECT_EQ(PixelBytes(*dib, 2 - x, y),
                (std::vector<std::uint8_t>{x, y, static_cast<std::uint8_t>(10 * y + x),
                                           static_cast<std::uint8_t>(100 + 10 * y + x)}));
  // A second mirroring restores the original picture, so the rotation is tested from known
  // positions.
  MirrorDIB(*dib);

  // Width and height change places, and source pixel (x, y) lands at (height - 1 - y, x): the top
  // left pixel (0, 0) goes to the top right, (1, 0).
  RotateDIBClockwise(*dib);
  EXPECT_EQ(dib->dibWidth, 2);
  EXPECT_EQ(dib->dibHeight, 3);
  EXPECT_EQ(dib->stride(), 8);
  for (std::uint8_t y = 0; y < 2; ++y)
    for (std::uint8_t x = 0; x < 3; ++x)
      EXPECT_EQ(PixelBytes(*dib, 1 - y, x),
                (std::vector<std::uint8_t>{x, y, static_cast<std::uint8_t>(10 * y + x),
                                           static_cast<std::uint8_t>(100 + 10 * y + x)}));

  // Padded rows: 3 bytes per pixel.
  TDIBHolder rgb = Make(3, 2, 3);
  // The padding changes from 3 bytes in a 12-byte row to 2 in an 8-byte row, so source and result
  // need separate strides.
  SetPixel(*rgb, 0, 0, {1, 2, 3});
  SetPixel(*rgb, 2, 1, {7, 8, 9});
  RotateDIBClockwise(*rgb);
  EXPECT_EQ(PixelBytes(*rgb, 1, 0), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(PixelBytes(*rgb, 0, 2), (std::vector<std::uint8_t>{7, 8, 9}));
}

TEST(DIB, TransparencyIsCachedUntilReset) {
  EXPECT_FALSE(HasTransparency(nullptr));
  TDIBHolder dib = Make(2, 2, 4);
  // The highest byte of the value lands in the fourth byte of each pixel, which makes alpha 255
  // everywhere.
  FillDIB(*dib, 0xFF102030);
  EXPECT_FALSE(HasTransparency(dib.get()));
  EXPECT_EQ(dib->dibTransparency, TDIBTransparency::transparency_off);
  // Writing a pixel directly does not touch the cached answer. Code that changes alpha this way
  // must set the field back to unknown, as is done below.
  Pixel(*dib, 1, 1)[3] = 0;
  EXPECT_FALSE(HasTransparency(dib.get()));
  dib->dibTransparency = TDIBTransparency::transparency_unknown;
  EXPECT_TRUE(HasTransparency(dib.get()));
  TDIBHolder rgb = Make(2, 2, 3);
  // Three bytes per pixel leave no room for alpha, so the answer is always false for such a
  // bitmap.
  EXPECT_FALSE(HasTransparency(rgb.get()));
}

TEST(DIB, TileRepeatsSourceRowsAcrossAndDownIncludingPadding) {
  TDIBHolder src = Make(2, 2, 3);
  SetPixel(*src, 0, 0, {1, 2, 3});
  SetPixel(*src, 1, 0, {4, 5, 6});
  SetPixel(*src, 0, 1, {11, 12, 13});
  SetPixel(*src, 1, 1, {14, 15, 16});
  TDIBHolder dst = Make(5, 3, 3);
  TileDIB(*dst, *src);
  ASSERT_EQ(dst->stride(), 16);
  // The 15 pixel bytes are padded to 16, and the tiling runs on into the padding byte, which gets
  // the 4 of the next repeat. The source's own padding is not repeated: after its 6 pixel bytes
  // the row starts again.
  const std::uint8_t top[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4};
  const std::uint8_t second[] = {11, 12, 13, 14, 15, 16, 11, 12, 13, 14, 15, 16, 11, 12, 13, 14};
  EXPECT_EQ(std::memcmp(dst->scanLine(0), top, 16), 0);
  EXPECT_EQ(std::memcmp(dst->scanLine(1), second, 16), 0);
  EXPECT_EQ(std::memcmp(dst->scanLine(2), top, 16), 0);  // the third row starts src again

  TDIBHolder empty = Make(0, 0, 3);
  TileDIB(*dst, *empty);  // nothing happens
  // Tiling copies bytes without converting them, so both bitmaps must have the same bytes per
  // pixel.
  TDIBHolder rgba = Make(2, 2, 4);
  EXPECT_THROW(TileDIB(*dst, *rgba), EInvalidGraphic);
}

TEST(DIB, TintRecoloursBrightnessAndMixesByWeight) {
  struct Case {
    int weight;
    std::vector<std::uint8_t> expected;
  };
  // Source (10, 20, 30): brightness 60, recoloured red: (0, 0, 60). Destination (200, 200, 200).
  const Case cases[] = {
      {0, {0, 0, 60}}, {255, {200, 200, 200}}, {128, {100, 100, 130}},  // (127 * C + 128 * 200) div 255
  };
  for (const Case& c : cases) {
    TDIBHolder src = Make(1, 1, 3), dst = Make(2, 2, 3);
    SetPixel(*src, 0, 0, {10, 20, 30});
    FillDIB(*dst, 0xC8C8C8C8);
    TintDIB(*dst, *src, clRed, c.weight);
    EXPECT_EQ(PixelBytes(*dst, 0, 0), c.expected) << c.weight;
    EXPECT_EQ(PixelBytes(*dst, 1, 0), (std::vector<std::uint8_t>{200, 200, 200}));  // outside src
  }
  // In place, with a colour whose recoloured channel overflows and is clamped.
  TDIBHolder dib = Make(1, 1, 4);
  SetPixel(*dib, 0, 0, {255, 255, 255, 7});
  // White shares the brightness equally: 765 * 255 div 765 = 255 for each channel. The alpha of 7
  // is left alone.
  TintDIB(*dib, *dib, clWhite, 0);
  EXPECT_EQ(PixelBytes(*dib, 0, 0), (std::vector<std::uint8_t>{255, 255, 255, 7}));
  SetPixel(*dib, 0, 0, {90, 90, 90, 7});
  TintDIB(*dib, *dib, 0x0000FF, 0);  // all brightness into red: 270 clamps
  EXPECT_EQ(PixelBytes(*dib, 0, 0), (std::vector<std::uint8_t>{0, 0, 255, 7}));
  // The channels of the tint colour are added up to form the divisor, and for black that sum is
  // zero.
  EXPECT_THROW(TintDIB(*dib, *dib, clBlack, 0), EDivByZero);
}

TEST(DIB, StretchAveragesCoveredAreas) {
  TDIBHolder src = Make(4, 2, 3);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 4; ++x)
      SetPixel(*src, x, y, {static_cast<std::uint8_t>(40 * x + 10 * y), 0, 255});
  TDIBHolder small = Make(2, 1, 3);
  // Each target pixel covers 2 x 2 source pixels, which are weighted equally.
  StretchDIBInto(*small, *src);
  EXPECT_EQ(PixelBytes(*small, 0, 0), (std::vector<std::uint8_t>{25, 0, 255}));   // (0, 40, 10, 50) / 4
  EXPECT_EQ(PixelBytes(*small, 1, 0), (std::vector<std::uint8_t>{105, 0, 255}));  // (80, 120, 90, 130) / 4

  // At twice the size a source pixel fills a 2 x 2 block without blending into its neighbours. The
  // target has a fourth byte that the source lacks, and it is set to 255.
  TDIBHolder big = Make(8, 4, 4);
  StretchDIBInto(*big, *src);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(
          PixelBytes(*big, x, y),
          (std::vector<std::uint8_t>{static_cast<std::uint8_t>(40 * (x / 2) + 10 * (y / 2)), 0, 255, 255}));

  TDIBHolder grey = Make(2, 2, 1);
  EXPECT_THROW(StretchDIBInto(*grey, *src), EInvalidGraphic);
}

TEST(DIB, ScatterInterleavesASmallRendering) {
  TDIBHolder big = Make(4, 4, 3), small = Make(2, 2, 3);
  SetPixel(*small, 0, 0, {1, 1, 1});
  SetPixel(*small, 1, 0, {2, 2, 2});
  SetPixel(*small, 0, 1, {3, 3, 3});
  SetPixel(*small, 1, 1, {4, 4, 4});
  // The step is the size ratio, 4 / 2 = 2, and the last two arguments are the offset. Small pixel
  // (1, 1) therefore goes to (1 * 2 + 1, 1 * 2 + 0) = (3, 2), and pixels in between, such as (0,
  // 0), keep their value.
  ScatterDIB(*big, *small, 1, 0);
  EXPECT_EQ(PixelBytes(*big, 1, 0)[0], 1);
  EXPECT_EQ(PixelBytes(*big, 3, 0)[0], 2);
  EXPECT_EQ(PixelBytes(*big, 1, 2)[0], 3);
  EXPECT_EQ(PixelBytes(*big, 3, 2)[0], 4);
  EXPECT_EQ(PixelBytes(*big, 0, 0)[0], 0);
  // With offset 2 the second column would be 1 * 2 + 2 = 4, just past the last column, 3.
  ScatterDIB(*big, *small, 2, 0);  // the second column would fall outside and is left out
  EXPECT_EQ(PixelBytes(*big, 2, 0)[0], 1);
  // A small bitmap without size makes the step a division by zero.
  TDIBHolder empty = Make(0, 0, 3);
  EXPECT_THROW(ScatterDIB(*big, *empty, 0, 0), EDivByZero);
}

TEST(DIB, AccumulatorWidensAddsAndSaturates) {
  // Width 7: 21 channel bytes a row, so both the packed steps and the remainder run; the
  // accumulator's rows are shorter than twice the bitmap's padded rows.
  TDIBHolder src = Make(7, 2, 3), acc(CreateDIB(7, 2, 6));
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t i = 0; i < 21; ++i) src->scanLine(y)[i] = static_cast<std::uint8_t>(200 + i);
  // Loading overwrites the accumulator, which was not cleared, with the bytes widened to words.
  LoadAccumulator(*acc, *src);
  EXPECT_EQ(*Word(*acc, 0), 200);
  EXPECT_EQ(*Word(*acc, 20, 1), 220);
  *Word(*acc, 3) = 65500;
  *Word(*acc, 20) = 65535;
  // Adding the same picture again doubles the sums, except where a word would pass 65535: it stops
  // there, since wrapping would turn the brightest places dark.
  AccumulateDIB(*acc, *src);
  EXPECT_EQ(*Word(*acc, 0), 400);
  EXPECT_EQ(*Word(*acc, 3), 65535);  // 65500 + 203 saturates
  EXPECT_EQ(*Word(*acc, 20), 65535);
  EXPECT_EQ(*Word(*acc, 19, 1), 438);

  // Three bytes per pixel cannot hold the words, so such a bitmap is refused as an accumulator.
  TDIBHolder wrong = Make(7, 2, 3);
  EXPECT_THROW(AccumulateDIB(*wrong, *src), EInvalidGraphic);
}

TEST(DIB, ResolveDividesEveryWordExactly) {
  // Every word value once: 256 x 86 pixels of three words.
  TDIBHolder acc(CreateDIB(256, 86, 6)), dst = Make(256, 86, 3);
  // 256 * 86 * 3 is 66048 words, enough for all 65536 values; the last 512 start again from 0.
  std::uint32_t next = 0;
  for (std::int32_t y = 0; y < 86; ++y)
    for (std::int32_t i = 0; i < 768; ++i) *Word(*acc, i, y) = static_cast<std::uint16_t>(next++);
  struct Case {
    std::int32_t numerator, denominator;
  };
  // The pairs stretch the arithmetic: 65535 * 40000 does not fit a signed 32-bit number, 65536
  // does not fit a word, and -1 makes quotients that must clamp to 0.
  const Case cases[] = {{1, 1},     {1, 2},     {3, 7},     {1, 255},   {255, 65535},
                        {32767, 1}, {1, 65535}, {7, 65536}, {40000, 3}, {-1, 3}};
  for (const Case& c : cases) {
    ResolveAccumulator(*dst, *acc, c.numerator, c.denominator);
    // Mismatches are counted, so a broken case gives one message and not thousands.
    int wrong = 0;
    for (std::int32_t y = 0; y < 86; ++y)
      for (std::int32_t i = 0; i < 768; ++i) {
        // The reference multiplies in 64 bits, drops the fraction and clamps last. A resolve that
        // used an approximate reciprocal would have to match it for each word.
        const std::int64_t expected =
            std::clamp<std::int64_t>(std::int64_t{*Word(*acc, i, y)} * c.numerator / c.denominator, 0, 255);
        wrong += dst->scanLine(y)[i] != expected;
      }
    EXPECT_EQ(wrong, 0) << c.numerator << "/" << c.denominator;
  }
  EXPECT_THROW(ResolveAccumulator(*dst, *acc, 1, 0), EDivByZero);
}

TEST(DIB, ResolveByMaxScalesThroughGamma) {
  // The expected values come from the full curve, so the shared percentage is set here and not
  // left to an earlier test.
  SetGammaPercent(100);
  TDIBHolder acc(CreateDIB(2, 1, 6)), src = Make(2, 1, 3), dst = Make(2, 1, 3);
  // 65535 marks a saturated word. It does not count as the largest, otherwise all others would be
  // scaled far down, and its destination byte stays 7. For the word 100, t is 25500 div 510 = 50,
  // and 200 * 180 div 255 gives 141.
  const std::uint16_t words[6] = {510, 100, 0, 65535, 255, 300};
  std::memcpy(acc->scanLine(0), words, sizeof(words));
  FillDIB(*src, 0xC8C8C8C8);  // 200 everywhere
  FillDIB(*dst, 0x07070707);
  ResolveAccumulatorByMax(*dst, *acc, *src);
  // Largest word 510: t = word * 255 div 510; dst = 200 * gamma[t] div 255.
  EXPECT_EQ(PixelBytes(*dst, 0, 0), (std::vector<std::uint8_t>{200, 141, 0}));  // gamma 255, 180, 1
  EXPECT_EQ(PixelBytes(*dst, 1, 0),
            (std::vector<std::uint8_t>{7, 174, 181}));  // kept; gamma[127] 223, gamma[150] 231
}

// Words up to the top of the range, where word * 255 needs more than 16 bits: every pixel is
// src * gamma[min(255, word * 255 div largest)] div 255, saturated words keep the pixel.
TEST(DIB, ResolveByMaxHoldsForLargeWords) {
  SetGammaPercent(100);
  constexpr std::int32_t width = 256, height = 86;
  TDIBHolder acc(CreateDIB(width, height, 6)), src = Make(width, height, 3), dst = Make(width, height, 3);
  // One counter drives both pictures. For the first 43 rows it steps by 1 and gives the words 0 to
  // 33023; after that it steps by 1 + 65536 / 768 = 86 and passes through the whole word range
  // many times.
  std::uint32_t next = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t i = 0; i < width * 3; ++i) {
      *Word(*acc, i, y) = static_cast<std::uint16_t>(next % 65536);
      // The multiplier varies the source byte from word to word, so different products with the
      // gamma value are tried.
      src->scanLine(y)[i] = static_cast<std::uint8_t>(next * 7 + 3);
      next += y < height / 2 ? 1 : 1 + 65536 / (width * 3);
    }
  FillDIB(*dst, 0x05050505);
  // The search starts at 255, so a dark accumulator is not brightened: with a largest word of 255
  // or less, word * 255 / largest is the word itself.
  std::uint32_t largest = 255;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t i = 0; i < width * 3; ++i)
      if (*Word(*acc, i, y) != 65535) largest = std::max<std::uint32_t>(largest, *Word(*acc, i, y));
  ResolveAccumulatorByMax(*dst, *acc, *src);
  const TGammaTable& gamma = GammaTable();
  int wrong = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t i = 0; i < width * 3; ++i) {
      const std::uint32_t word = *Word(*acc, i, y);
      // The largest word counted is at most 65534, and 65534 * 255 fits easily in 32 bits. Both
      // divisions drop the fraction, in this order, so combining them into one could give other
      // results.
      const std::uint32_t expected =
          word == 65535
              ? 5
              : src->scanLine(y)[i] * gamma[std::min<std::uint32_t>(255, word * 255 / largest)] / 255;
      // wrong goes up with each mismatch, but details are printed for the first five only.
      if (dst->scanLine(y)[i] != expected && wrong++ < 5)
        ADD_FAILURE() << "word " << word << " src " << int{src->scanLine(y)[i]} << ": "
                      << int{dst->scanLine(y)[i]} << " instead of " << expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(DIB, SampleAverageColorRepeats) {
  TDIBHolder empty = Make(0, 3, 3);
  // No pixels means no average, and the result is black instead of a division by zero.
  EXPECT_EQ(SampleAverageColor(*empty), 0);
  TDIBHolder flat = Make(17, 9, 4);
  FillDIB(*flat, 0xFF102030);  // blue 0x30, green 0x20, red 0x10
  // In memory the bytes run blue 0x30, green 0x20, red 0x10, while TColor has red lowest, so the
  // digits appear in the opposite order to the fill value.
  EXPECT_EQ(SampleAverageColor(*flat), 0x302010);
  TDIBHolder halves = Make(64, 64, 3);
  // The upper half is white and the lower half stays black, so an even choice of samples gives
  // about 127.
  for (std::int32_t y = 0; y < 32; ++y) std::memset(halves->scanLine(y), 255, 64 * 3);
  const TColor first = SampleAverageColor(*halves);
  // The same picture must give the same colour on each call, so the samples may not depend on
  // state left by the previous one.
  EXPECT_EQ(SampleAverageColor(*halves), first);
  // The wide bounds allow for an uneven choice of samples but catch one that takes them from a
  // single half.
  EXPECT_GT(first & 0xFF, 64);
  EXPECT_LT(first & 0xFF, 192);
  TDIBHolder grey = Make(5, 5, 1);
  // Fills the padding too. A one-byte pixel is used for all three channels, hence 0x090909.
  std::memset(grey->dibData, 9, static_cast<std::size_t>(grey->dibSize));
  EXPECT_EQ(SampleAverageColor(*grey), 0x090909);
}

}  // namespace
}  // namespace quorix
