/*
 * Checks how bitmaps are written to and read from streams and files. A small bitmap is saved in
 * the raw form, compared byte by byte and loaded again; hand-built headers then test the refusals,
 * and kinds outside the table must leave nothing behind. The raw form is a 12-byte header of three
 * 32-bit numbers followed by the rows as they lie in memory, padding included.
 */
#include "core/raster/dib_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quorix {
namespace {

// The zero fill also covers the row padding, which the byte comparisons below depend on.
TDIBHolder Make(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
  TDIBHolder dib(CreateDIB(width, height, bytesPerPixel));
  FillDIB(*dib, 0);
  return dib;
}

// Goes through scanLine, so y = 0 is the top row although it lies last in memory.
void SetPixel(const TDIB& dib, std::int32_t x, std::int32_t y, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), dib.scanLine(y) + x * dib.dibByteCount);
}

TEST(DIBFiles, RawFormRoundTripsByteExact) {
  TDIBHolder dib = Make(2, 2, 3);
  SetPixel(*dib, 0, 0, {1, 2, 3});
  SetPixel(*dib, 1, 0, {4, 5, 6});
  SetPixel(*dib, 0, 1, {7, 8, 9});
  SetPixel(*dib, 1, 1, {10, 11, 12});
  // Two pixels take 6 bytes of an 8-byte row, so offset 6 is the first padding byte.
  dib->scanLine(0)[6] = 0xAA;  // padding is kept as held
  TMemoryStream stream;
  SaveDIBToStream(stream, TDIBFileKind::dfkRaw, *dib);
  const std::vector<std::uint8_t> expected = {
      2, 0, 0, 0,  2,  0,  0,    0, 3, 0, 0, 0,  // width, height, bytes per pixel
      7, 8, 9, 10, 11, 12, 0,    0,              // bottom row first
      1, 2, 3, 4,  5,  6,  0xAA, 0,              // top row
  };
  EXPECT_EQ(stream.getBytes(), expected);
  stream.setPosition(0);
  TDIBHolder back(LoadDIBFromStream(stream, TDIBFileKind::dfkRaw));
  EXPECT_EQ(back->dibWidth, 2);
  EXPECT_EQ(back->dibHeight, 2);
  EXPECT_EQ(back->dibByteCount, 3);
  ASSERT_EQ(back->dibSize, dib->dibSize);
  EXPECT_EQ(std::memcmp(back->dibData, dib->dibData, 16), 0);
  EXPECT_EQ(stream.remaining(), 0);
}

TEST(DIBFiles, RawHeadersThatLieAreRefusedBeforeAllocating) {
  // Builds a header with the given numbers, followed by as many zero bytes as asked for, whether
  // or not they match.
  auto raw = [](std::int32_t w, std::int32_t h, std::int32_t bpp, std::size_t data) {
    std::vector<std::uint8_t> bytes(12 + data, 0);
    std::memcpy(&bytes[0], &w, 4);
    std::memcpy(&bytes[4], &h, 4);
    std::memcpy(&bytes[8], &bpp, 4);
    return bytes;
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // The INT32_MAX case has a byte count beyond 64 bits, so a size check that simply multiplied
  // could wrap and pass. In the last case ten rows of 30 bytes, padded to 32, need 320 bytes and
  // only 10 follow.
  const Case cases[] = {
      {raw(100000, 1, 3, 0), "Image size is out of range: 100000 x 1"},
      {raw(30000, 30000, 4, 0), "Image size is out of range: 30000 x 30000"},
      {raw(4, -1, 3, 0), "Image size is out of range: 4 x -1"},
      {raw(INT32_MAX, INT32_MAX, 6, 0), "Image size is out of range: 2147483647 x 2147483647"},
      {raw(2, 2, 5, 16), "Bitmaps of 5 bytes per pixel are not supported"},
      {raw(10, 10, 3, 10), "Image data is shorter than its header claims"},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.bytes);
    try {
      LoadDIBFromStream(stream, TDIBFileKind::dfkRaw);
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.getMessage(), c.message);
    }
  }
  // Eight bytes hold width and height but no bytes per pixel, so the header read itself fails,
  // with a different exception from the one for bad values.
  TMemoryStream header({1, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_THROW(LoadDIBFromStream(header, TDIBFileKind::dfkRaw), EReadError);
}

TEST(DIBFiles, KindsOutsideTheTableReadAndWriteNothing) {
  TMemoryStream stream({1, 2, 3});
  EXPECT_EQ(LoadDIBFromStream(stream, static_cast<TDIBFileKind>(5)), nullptr);
  TDIBHolder dib = Make(1, 1, 3);
  TMemoryStream out;
  SaveDIBToStream(out, static_cast<TDIBFileKind>(-1), *dib);
  EXPECT_EQ(out.getSize(), 0);
  const auto path = std::filesystem::temp_directory_path() / "quorix-dib-kind-test.img";
  // A file left from an earlier run would make the existence check below fail. An unknown kind
  // must not even create an empty file.
  std::filesystem::remove(path);
  SaveDIBToFile(path.string(), static_cast<TDIBFileKind>(7), *dib);
  EXPECT_FALSE(std::filesystem::exists(path));
  SaveDIBToFile(path.string(), TDIBFileKind::dfkRaw, *dib);
  TDIBHolder back(LoadDIBFromFile(path.string(), TDIBFileKind::dfkRaw));
  // One pixel of 3 bytes is padded to 4.
  EXPECT_EQ(back->dibSize, 4);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quorix
