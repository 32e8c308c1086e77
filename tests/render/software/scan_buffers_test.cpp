/*
 * Checks the per-pixel helpers of the software scan: the line filter kernels, the list of areas
 * seen in a pixel, the lines of area lists and the buffer of transparent fragments. The alpha
 * buffer tests add fragments to a column in any order, then Resolve blends them over an opaque
 * surface whose area is 1. The order of the areas in the result shows the order of blending.
 */
#include "render/software/scan_buffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorix {
namespace {

// The weights of kernel c along the centre row, from the centre outwards.
std::vector<int> Row(const TLineFilterArray& table, int c, int length) {
  // Index 8 is the centre on both axes; the longest row asked for has 7 weights and ends at index
  // 14.
  std::vector<int> row;
  for (int d = 0; d < length; ++d) row.push_back(table[c][8][8 + d]);
  return row;
}

TEST(LineFilters, KernelsFallOffWithTheirSize) {
  const TLineFilterArray screen = BuildLineFilterTable(16, 1);
  EXPECT_EQ(Row(screen, 1, 3), (std::vector<int>{255, 5, 0}));
  EXPECT_EQ(Row(screen, 4, 5), (std::vector<int>{255, 134, 20, 1, 0}));
  EXPECT_EQ(Row(screen, 8, 7), (std::vector<int>{255, 209, 116, 43, 11, 2, 0}));
  // Round: the same weight at the same distance in any direction.
  EXPECT_EQ(screen[4][8][9], screen[4][9][8]);
  EXPECT_EQ(screen[4][7][7], screen[4][9][9]);
  // The corner lies about 11.3 steps from the centre, beyond the reach of the widest kernel
  // tested.
  EXPECT_EQ(screen[8][0][0], 0);

  // A strength of 2 (print) saturates near the centre.
  const TLineFilterArray print = BuildLineFilterTable(16, 2);
  // The doubled 134 is held at 255. The third weight is 39, not 40, so the strength is applied
  // before the weight becomes a whole number.
  EXPECT_EQ(Row(print, 4, 3), (std::vector<int>{255, 255, 39}));
}

TEST(AreaSequence, KeepsTwentyAreasAndComparesByOrder) {
  TAreaSequence a;
  // The 21st area is dropped without an error, so this sequence equals one given only 20.
  for (std::uint32_t id = 1; id <= 21; ++id) a.add(id);
  EXPECT_EQ(a._count, 20);
  EXPECT_EQ(a._sequence[19], 20u);
  EXPECT_EQ(a._sequence[20], 0u);  // never written

  TAreaSequence b;
  for (std::uint32_t id = 1; id <= 20; ++id) b.add(id);
  EXPECT_EQ(a, b);
  b.set(7);
  EXPECT_EQ(b._count, 1);
  TAreaSequence c, d;
  c.add(1);
  c.add(2);
  d.add(2);
  d.add(1);
  EXPECT_FALSE(c == d);
  d.clear();
  EXPECT_EQ(d, TAreaSequence());
}

TEST(AreaBuffer, LinesAreSharedAndSwappedByHalves) {
  const IPtr<IAreaBuffer> buffer = CreateAreaBuffer(4, 3);
  for (std::int32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(buffer->getLine(i).size(), 3u);
    buffer->getLine(i)[2].set(10 + i);
  }
  buffer->swap();
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(buffer->getLine(i)[2]._sequence[0], 10u + (i + 2) % 4);
}

// The fourth byte is the share of what lies behind that still shows, out of 255: 0 is opaque.
TBGRA Color(std::uint8_t grey, std::uint8_t transparency) {
  return {grey, grey, grey, transparency};
}

struct Resolved {
  double z;
  TBGRA pixel;
  TAreaSequence areas;
};

Resolved Resolve(IAlphaBuffer& buffer, std::int32_t column, double z, TBGRA pixel) {
  // Depth, pixel and areas go in as the opaque surface and are changed in place by resolve.
  Resolved r{z, pixel, {}};
  r.areas.set(1);  // the opaque surface already in the pixel
  buffer.resolve(column, r.z, r.pixel, r.areas);
  return r;
}

std::vector<std::uint32_t> Areas(const TAreaSequence& areas) {
  return {areas._sequence.begin(), areas._sequence.begin() + areas._count};
}

TEST(AlphaBuffer, BlendsTheFragmentsInFrontFromFarToNear) {
  const IPtr<IAlphaBuffer> buffer = CreateAlphaBuffer(4);
  buffer->add(1, 2, Color(200, 128), 0.5);
  buffer->add(1, 3, Color(0, 51), 0.25);   // nearer
  buffer->add(1, 4, Color(90, 10), 0.75);  // farther
  buffer->add(1, 5, Color(10, 0), 2);      // opaque, behind the pixel's surface

  const Resolved r = Resolve(*buffer, 1, 1, Color(100, 0));
  // 100 -> (10*100 + 90*245)/255 = 90 -> (128*90 + 200*127)/255 = 144 -> (51*144 + 0)/255 = 28
  EXPECT_EQ(r.pixel, Color(28, 0));
  EXPECT_EQ(r.z, 0.25);
  // The fragments went in at depths 0.5, 0.25 and 0.75; the areas come out by depth, farthest
  // first, after the surface's own 1.
  EXPECT_EQ(Areas(r.areas), (std::vector<std::uint32_t>{1, 4, 2, 3}));

  // Everything behind the stored depth: nothing changes.
  const Resolved behind = Resolve(*buffer, 1, 0.1, Color(100, 0));
  EXPECT_EQ(behind.pixel, Color(100, 0));
  EXPECT_EQ(behind.z, 0.1);
  EXPECT_EQ(Areas(behind.areas), std::vector<std::uint32_t>{1});

  // Other columns hold nothing; clearing empties this one.
  EXPECT_EQ(Resolve(*buffer, 0, 1, Color(100, 0)).pixel, Color(100, 0));
  buffer->clear();
  EXPECT_EQ(Resolve(*buffer, 1, 1, Color(100, 0)).pixel, Color(100, 0));
}

TEST(AlphaBuffer, AnOpaqueFragmentHidesWhatLiesBehindIt) {
  const IPtr<IAlphaBuffer> buffer = CreateAlphaBuffer(2);
  // Behind two transparent fragments: they stay.
  buffer->add(0, 2, Color(200, 128), 0.5);
  buffer->add(0, 3, Color(100, 128), 0.4);
  buffer->add(0, 4, Color(50, 0), 0.9);
  EXPECT_EQ(Areas(Resolve(*buffer, 0, 1, Color(0, 0)).areas), (std::vector<std::uint32_t>{1, 4, 2, 3}));

  // In front of them: only it and what lies nearer are left.
  buffer->add(1, 2, Color(200, 128), 0.5);
  buffer->add(1, 3, Color(100, 128), 0.4);
  buffer->add(1, 5, Color(30, 128), 0.1);
  // Opaque at 0.3, it discards the fragments at 0.5 and 0.4, while the one at 0.1, added earlier,
  // stays.
  buffer->add(1, 4, Color(50, 0), 0.3);
  const Resolved r = Resolve(*buffer, 1, 1, Color(0, 0));
  EXPECT_EQ(Areas(r.areas), (std::vector<std::uint32_t>{1, 4, 5}));
  // (6400 + 3810) / 255 gives 40.
  EXPECT_EQ(r.pixel, Color((128 * 50 + 30 * 127) / 255, 0));
}

TEST(AlphaBuffer, EntriesGrowInWholeStepsAndKeepTheirStorageUntilTrimmed) {
  CAlphaBufferEntrys entrys;
  // One entry more than a step holds forces the second step; the indices keep counting from 0.
  for (int i = 0; i < CAlphaBufferEntrys::CapacityStep + 1; ++i) EXPECT_EQ(entrys.next(), i);
  EXPECT_EQ(entrys.getCapacity(), 2 * CAlphaBufferEntrys::CapacityStep);
  entrys.clear();
  EXPECT_EQ(entrys.getCount(), 0);
  EXPECT_EQ(entrys.getCapacity(), 2 * CAlphaBufferEntrys::CapacityStep);
  EXPECT_EQ(entrys.next(), 0);
  EXPECT_EQ(entrys[0].abeNext, -1);  // a new entry starts empty
  // The request alone releases nothing; the next clear gives the storage back.
  entrys.requestClear();
  entrys.clear();
  EXPECT_EQ(entrys.getCapacity(), 0);
  EXPECT_EQ(entrys.next(), 0);
  EXPECT_EQ(entrys.getCapacity(), CAlphaBufferEntrys::CapacityStep);
}

}  // namespace
}  // namespace quorix
