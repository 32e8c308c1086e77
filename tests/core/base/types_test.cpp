#include "core/base/types.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorix {
namespace {

enum TColour : std::uint8_t { cRed, cGreen, cBlue, cCyan, cMagenta, cYellow, cBlack, cWhite, cGrey };
using TByteColours = TEnumSet<TColour, std::uint8_t>;
using TWordColours = TEnumSet<TColour, std::uint16_t>;

// Value e is bit e, whatever the storage, so a set keeps its stored bits when it changes size.
TEST(EnumSet, EveryValueIsItsOwnBitInTheStorageItIsGiven) {
  static_assert(sizeof(TByteColours) == 1 && sizeof(TWordColours) == 2 && sizeof(TEnumSet<TColour>) == 4);
  static_assert(alignof(TWordColours) == 1 && alignof(TEnumSet<TColour>) == 1);
  EXPECT_EQ((TByteColours{cRed, cCyan, cWhite}.bits()), 0x89);
  EXPECT_EQ((TWordColours{cRed, cCyan, cWhite, cGrey}.bits()), 0x189);
  EXPECT_EQ((TEnumSet<TColour>{cGreen, cGrey}.bits()), 0x102u);

  const TByteColours all = TByteColours::fromBits(0xFF);
  for (const TColour c : {cRed, cGreen, cBlue, cCyan, cMagenta, cYellow, cBlack, cWhite})
    EXPECT_TRUE(all.contains(c));
  // A value past the storage's bits is no member and changes nothing.
  EXPECT_FALSE(all.contains(cGrey));
  EXPECT_EQ(TByteColours{cBlue}.include(cGrey).bits(), 0x04);
  EXPECT_EQ(TByteColours::fromBits(0xF0).exclude(cGrey).exclude(cWhite).bits(), 0x70);

  EXPECT_EQ((TByteColours{cRed, cBlue} | TByteColours{cBlue, cBlack}), (TByteColours{cRed, cBlue, cBlack}));
  EXPECT_EQ((TByteColours{cRed, cBlue} & TByteColours{cBlue, cBlack}), TByteColours{cBlue});
  EXPECT_TRUE((TByteColours{cRed} & TByteColours{cBlue}).empty());
}

}  // namespace
}  // namespace quorix
