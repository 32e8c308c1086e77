#include "core/stream/pointer_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorix {
namespace {

// Keys a steady stride apart, as objects made one after the other are, and a power of two apart,
// which a table indexed by low address bits alone would crowd into a few slots.
TEST(PointerIndex, FindsEveryKeyAcrossGrowthAndKeepsTheFirstPosition) {
  for (const std::uintptr_t stride : {std::uintptr_t{16}, std::uintptr_t{272}, std::uintptr_t{1} << 16}) {
    TPointerIndex index;
    const std::uintptr_t base = 0x7f0000000000;
    const auto key = [&](std::int32_t i) { return reinterpret_cast<const void*>(base + stride * i); };
    constexpr std::int32_t kCount = 5000;
    for (std::int32_t i = 0; i < kCount; ++i) index.add(key(i), i);
    index.add(key(7), 99);  // a second position for a key already there
    for (std::int32_t i = 0; i < kCount; ++i) ASSERT_EQ(index.find(key(i)), i) << stride;
    EXPECT_EQ(index.find(key(kCount)), -1);
    EXPECT_EQ(index.find(nullptr), -1);
  }
  const int unrelated = 0;
  EXPECT_EQ(TPointerIndex().find(&unrelated), -1);  // an empty index
}

}  // namespace
}  // namespace quorix
