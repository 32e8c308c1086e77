// Device-independent bitmaps: TDIB, a bottom-up bitmap in plain memory, with creation, copying,
// turning, tiling, stretching, tinting and the accumulation buffers of the renderers. Loading and
// saving them is core/raster/dib_files.h.
//
// Rows are padded to a multiple of 4 bytes and stored bottom row first; dibBits points at the top
// row and dibDeltaScan (minus the stride) steps down the image. Drawing wraps the memory without
// copying (core/qt/graphics_dibs.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/exceptions.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

// Image data that is damaged, lies about its size or is of a form the system does not read, and
// bitmaps whose layouts do not fit an operation.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// The largest width or height of a bitmap; the pixel memory must also stay below 2 GiB.
constexpr std::int32_t MaxDIBDimension = 32768;

enum class TDIBTransparency : std::uint8_t { transparency_unknown, transparency_on, transparency_off };

// The header that describes a bitmap's memory to drawing and to bitmap files (BITMAPINFOHEADER).
struct TBitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // positive: bottom-up
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;  // BI_RGB
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 72;
  std::int32_t biYPelsPerMeter = 72;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

// A bitmap's pixel memory held apart from any record (a DIB section). A record made as a section refers to it
// through dibHandle and frees it with itself, unless DetachDIBHandle has handed it over.
class TDIBSection {
 public:
  TDIBSection(const TBitmapInfoHeader& header, std::size_t size);
  ~TDIBSection();
  TDIBSection(const TDIBSection&) = delete;
  TDIBSection& operator=(const TDIBSection&) = delete;

  const TBitmapInfoHeader& header() const noexcept { return _header; }
  std::uint8_t* bits() const noexcept { return _bits; }

 private:
  TBitmapInfoHeader _header;
  std::uint8_t* _bits;
};

struct TDIB {
  std::int32_t dibWidth = 0;
  std::int32_t dibHeight = 0;
  std::int32_t dibByteCount = 0;     // bytes per pixel: 1, 2, 3, 4, or 6 for accumulation buffers
  std::int32_t dibDeltaScan = 0;     // minus the stride
  TDIBSection* dibHandle = nullptr;  // the section, or none for plain memory
  std::int32_t dibSize = 0;          // stride * height
  std::uint8_t* dibData = nullptr;   // the bottom row
  TDIBTransparency dibTransparency = TDIBTransparency::transparency_unknown;
  std::uint8_t* dibBits = nullptr;  // the top row

  std::int32_t stride() const noexcept { return -dibDeltaScan; }
  // Row y counted from the top.
  std::uint8_t* scanLine(std::int32_t y) const noexcept {
    return dibBits + static_cast<std::ptrdiff_t>(y) * dibDeltaScan;
  }
  bool isEmpty() const noexcept { return dibWidth <= 0 || dibHeight <= 0; }
};

using PDIB = TDIB*;

struct TDIBDeleter {
  void operator()(TDIB* dib) const noexcept;
};
// Frees its bitmap with FreeDIB when it goes out of scope.
using TDIBHolder = std::unique_ptr<TDIB, TDIBDeleter>;

// Width times bytes per pixel, rounded up to a multiple of 4.
std::int32_t DIBStride(std::int32_t width, std::int32_t bytesPerPixel) noexcept;
// The pixel memory a bitmap of this size needs; raises EInvalidGraphic for a negative size, a side
// above MaxDIBDimension, memory of 2 GiB or more, or bytes per pixel other than 1, 2, 3, 4 or 6.
std::int32_t CheckDIBSize(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel);

// The largest pixel memory a stored image may decode to, a setting (256 MiB unless the program
// sets another): a larger one is refused before anything is allocated.
extern std::int64_t MaxDecodedImageSize;
// What image readers check before they allocate: CheckDIBSize, and then EInvalidGraphic for memory
// above MaxDecodedImageSize.
void CheckDecodedImageSize(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel);

// A new bitmap; its pixels are not cleared.
TDIBHolder CreateDIB(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel,
                     bool asSection = false);
// Frees the bitmap and its pixels and clears the pointer; nullptr does nothing.
void FreeDIB(PDIB& dib) noexcept;
// Hands a section's memory over and clears every field of the record but its transparency; plain
// memory gives nothing and stays.
std::unique_ptr<TDIBSection> DetachDIBHandle(TDIB& dib) noexcept;
TBitmapInfoHeader DIBInfoHeader(const TDIB& dib) noexcept;

TDIBHolder CreateDIBLike(const TDIB& dib, bool asSection = false);
TDIBHolder CloneDIB(const TDIB& dib, bool asSection = false);
// Copies the pixel memory of src into dst, which must have the same layout.
void CopyDIBPixels(TDIB& dst, const TDIB& src);
// Writes the 32-bit value over the whole pixel memory.
void FillDIB(TDIB& dib, std::uint32_t value) noexcept;
// The mean colour of 1000 pixels at positions that repeat from call to call; 0 for an empty bitmap.
TColor SampleAverageColor(const TDIB& dib);
// Whether a 4-byte bitmap has an alpha byte other than 255; the answer is cached in the record.
// Nil gives false.
bool HasTransparency(TDIB* dib) noexcept;

// Turning and mirroring replace the pixels by a new copy; the record keeps its identity.
void RotateDIBClockwise(TDIB& dib);
void MirrorDIB(TDIB& dib);
// Recolours the brightness of src with the colour and mixes it into dst by the weight (0..255,
// 255 keeps dst). dst may be src.
void TintDIB(TDIB& dst, const TDIB& src, TColor color, int weight);
// Fills every row of dst, padding included, with one src row repeated; rows of src are taken in
// turn from the top.
void TileDIB(TDIB& dst, const TDIB& src);
// Resamples src to the size of dst, each pixel of dst the mean of the src area it covers.
void StretchDIBInto(TDIB& dst, const TDIB& src);
// Writes pixel (i, j) of src at (x + i * sx, y + j * sy) of dst, with sx and sy the ratios of the
// sizes: interleaves a small rendering into a large one.
void ScatterDIB(TDIB& dst, const TDIB& src, std::int32_t x, std::int32_t y);

// Accumulation buffers hold every byte of a bitmap as a 16-bit word (6 bytes per pixel for a
// 3-byte bitmap) and work over the common size.
void LoadAccumulator(TDIB& acc, const TDIB& src);
// Adds src into the words, saturating at 65535.
void AccumulateDIB(TDIB& acc, const TDIB& src);
// dst := min(255, word * numerator div denominator) per channel.
void ResolveAccumulator(TDIB& dst, const TDIB& acc, std::int32_t numerator, std::int32_t denominator);
// Scales the words by the largest one below 65535 (at least 255) through the gamma table and
// applies them to src; channels whose word is 65535 leave dst as it is.
void ResolveAccumulatorByMax(TDIB& dst, const TDIB& acc, const TDIB& src);

}  // namespace quorix
