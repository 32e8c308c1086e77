/*
 * Checks the delta coding in both directions: MakeDelta must give exact command bytes for chosen
 * targets, and ApplyDelta must rebuild the target from the base and those bytes. Most expected
 * deltas are put together by Reference and Literal, which write the command layout without using
 * the code under test. The rolling checksum is tested apart from the commands, against one
 * computed from scratch at each offset. Randomly edited targets are checked only by rebuilding
 * them, since their exact commands are not known beforehand. The generators have fixed seeds, so a
 * failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/undo/xdelta_buffer.h"
#include "core/undo/xdelta_slide.h"

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the generator by reference, so successive calls continue one sequence and give different
// blocks.
Bytes RandomBytes(std::mt19937& random, std::size_t count) {
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Writes the lowest byte first: 192 becomes C0 00 00 00. The cast to unsigned comes before the
// shift, so a negative value keeps its bit pattern and -1 becomes four FF bytes.
void AppendInteger(Bytes& out, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}
// The commands as the format lays them out.
Bytes Reference(std::int32_t size, std::int32_t offset) {
  Bytes out{1};
  AppendInteger(out, size);
  AppendInteger(out, offset);
  return out;
}
// The length counts only the bytes that follow it, so the whole command takes 5 + n bytes.
Bytes Literal(const Bytes& bytes) {
  Bytes out{2};
  AppendInteger(out, static_cast<std::int32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

TEST(Delta, RollingChecksumMatchesTheChecksumComputedAfresh) {
  std::mt19937 random(7);
  const Bytes data = RandomBytes(random, 300);
  TSlide rolled;
  rolled.init(data.data());
  // The same slide is rolled on from window to window, so an error at one offset would carry into
  // the later ones. At offset 1 data[0] leaves and data[64] enters; the last window starts at 236
  // and ends with the data.
  for (std::size_t offset = 1; offset + DeltaBlockSize <= data.size(); ++offset) {
    rolled.roll(data[offset - 1], data[offset - 1 + DeltaBlockSize]);
    TSlide fresh;
    fresh.init(data.data() + offset);
    ASSERT_EQ(rolled.digest(), fresh.digest()) << "at offset " << offset;
  }
  // The sums of an all-0xFF window: r1 = 64 x 255, r2 = 255 x (64 + ... + 1) mod 65536.
  const Bytes ones(DeltaBlockSize, 0xFF);
  TSlide slide;
  slide.init(ones.data());
  EXPECT_EQ(slide._r1, 16320u);
  // 255 x 2080 is 530400, which wraps to 6112. Full 0xFF bytes are used so that the second sum
  // really passes 16 bits.
  EXPECT_EQ(slide._r2, (255u * 2080u) % 65536u);
  EXPECT_EQ(slide.digest(), 16320u + ((255u * 2080u) % 65536u) * 65536u);
}

TEST(Delta, TargetEqualToItsBaseIsOneReferenceAndTheTailAsLiteral) {
  std::mt19937 random(1);
  const Bytes base = RandomBytes(random, 200);
  // 200 bytes are three whole blocks of 64 and 8 left over. The three adjacent matches must merge
  // into one reference of 192, or 0xC0. The bytes are spelled out here so that the layout is also
  // pinned without the helpers.
  Bytes expected = {0x01, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // reference 192 bytes at 0
                    0x02, 0x08, 0x00, 0x00, 0x00};                         // literal of 8 bytes
  expected.insert(expected.end(), base.begin() + 192, base.end());
  const Bytes delta = MakeDelta(base, base);
  EXPECT_EQ(delta.size(), 9u + 5u + 8u);
  EXPECT_EQ(delta, expected);
  EXPECT_EQ(ApplyDelta(base, delta), base);
}

struct DeltaCase {
  const char* name;
  Bytes base;
  Bytes target;
  Bytes expected;
};

TEST(Delta, CommandsOfTypicalTargets) {
  std::mt19937 random(2);
  const Bytes a = RandomBytes(random, 64), b = RandomBytes(random, 64), c = RandomBytes(random, 64),
              d = RandomBytes(random, 64);
  const Bytes x = RandomBytes(random, 10), y = RandomBytes(random, 3), shortTarget = RandomBytes(random, 63);
  // The blocks are random, so an accidental match between them is practically ruled out and the
  // exact commands can be foretold.
  const DeltaCase cases[] = {
      {"short target is one literal", Join({a, b}), shortTarget, Literal(shortTarget)},
      {"empty target is an empty delta", Join({a, b}), {}, {}},
      {"empty base gives literals only", {}, Join({a, b}), Literal(Join({a, b}))},
      // C D A B over A B C D: each pair of consecutive base blocks merges into one reference.
      {"reordered blocks", Join({a, b, c, d}), Join({c, d, a, b}),
       Join({Reference(128, 128), Reference(128, 0)})},
      // A block found twice in the base is referred to at its first place; B A is not adjacent.
      {"repeated base block", Join({a, b, a}), Join({b, a}), Join({Reference(64, 64), Reference(64, 0)})},
      // Matches are found again after unmatched bytes, at any offset of the target.
      {"literals between matches", Join({a, b}), Join({x, a, y, b, y}),
       Join({Literal(x), Reference(64, 0), Literal(y), Reference(64, 64), Literal(y)})},
      {"a tail shorter than a block is not indexed", Join({a, y}), Join({y, a}),
       Join({Literal(y), Reference(64, 0)})},
  };
  for (const DeltaCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Bytes delta = MakeDelta(test.base, test.target);
    EXPECT_EQ(delta, test.expected);
    EXPECT_EQ(ApplyDelta(test.base, delta), test.target);
  }
}

TEST(Delta, RandomEditsRebuildTheirTargetExactly) {
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const Bytes base = RandomBytes(random, 1 + random() % 5000);
    Bytes target = base;
    for (int edit = 0, edits = 1 + static_cast<int>(random() % 8); edit < edits; ++edit) {
      // The + 1 allows an edit at the very end and avoids a modulo by 0 once deletions have
      // emptied the target. At the end, deleting and overwriting change nothing, because their
      // ranges are cut to the target's size.
      const std::size_t at = random() % (target.size() + 1);
      const std::size_t n = random() % 100;
      switch (random() % 3) {
        case 0: {  // insert
          const Bytes inserted = RandomBytes(random, n);
          target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
          break;
        }
        case 1:  // delete
          target.erase(target.begin() + static_cast<std::ptrdiff_t>(at),
                       target.begin() + static_cast<std::ptrdiff_t>(std::min(target.size(), at + n)));
          break;
        default:  // overwrite
          for (std::size_t i = at; i < std::min(target.size(), at + n); ++i)
            target[i] = static_cast<std::uint8_t>(random());
      }
    }
    const Bytes delta = MakeDelta(base, target);
    ASSERT_EQ(ApplyDelta(base, delta), target) << "round " << round;
  }
}

TEST(Delta, DamagedDeltasAreRejected) {
  const Bytes base(100, 7);
  // The first reference starts inside the base and has a size that would fit, but 40 + 64 = 104
  // passes the 100 bytes, so the sum has to be checked. The cut reference has 3 of the 8 bytes
  // that its size and offset need.
  const Bytes damaged[] = {
      Reference(64, 40),       // beyond the base's end
      Reference(-1, 0),        // negative size
      {1, 64, 0, 0},           // cut reference
      {2, 10, 0, 0, 0, 1, 2},  // literal shorter than its length
      {3, 0, 0, 0, 0},         // unknown command
  };
  for (const Bytes& delta : damaged) {
    EXPECT_THROW(ApplyDelta(base, delta), EDeltaError);
  }
}

}  // namespace
}  // namespace quorix
