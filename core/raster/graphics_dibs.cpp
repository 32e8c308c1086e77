/*
 * Makes, frees and transforms bottom-up bitmaps, and sums several of them into buffers of 16-bit
 * words that are later scaled back to bytes. Creation checks the size, allocates aligned memory
 * and points dibBits at the top row, so the pixel loops reach rows through scanLine with y counted
 * from the top. A record owns its pixels directly or through a section, and freeing takes one of
 * the two ways. Turning and mirroring build a second bitmap and swap it into the caller's record.
 * Accumulation runs in order: load the first image, add the others, then resolve into a byte
 * bitmap.
 */
#include "core/raster/graphics_dibs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/raster/gamma_table.h"

namespace quorix {
namespace {

// Used by both the allocation and the release, which have to name the same alignment. Rows after
// the first are only sure to start at a multiple of 4, so vector code still uses unaligned loads.
constexpr std::align_val_t kPixelAlignment{32};

// An empty bitmap gets a null pointer, which is why the copying functions test dibSize before they
// call memcpy. A failed allocation throws std::bad_alloc.
std::uint8_t* AllocatePixels(std::size_t size) {
  if (size == 0) return nullptr;
  return static_cast<std::uint8_t*>(::operator new(size, kPixelAlignment));
}

void ReleasePixels(std::uint8_t* bits) noexcept {
  if (bits != nullptr) ::operator delete(bits, kPixelAlignment);
}

// 5 is left out; 6 is the accumulator of a 3-byte bitmap. A 4-byte bitmap would need 8 and so
// cannot get an accumulator from CreateDIB.
bool IsValidByteCount(std::int64_t bytesPerPixel) {
  return (bytesPerPixel >= 1 && bytesPerPixel <= 4) || bytesPerPixel == 6;
}

void Require(bool condition, const char* operation) {
  if (!condition) throw EInvalidGraphic(std::string(operation) + ": the bitmaps' layouts do not fit");
}

// Exchanges pixels and geometry with a freshly made bitmap, which is then freed with the old
// pixels: the caller's record keeps its identity.
void TakePixels(TDIB& dib, TDIBHolder replacement) {
  // The swap moves dibHandle and both pixel pointers along with the sizes, so ownership stays
  // consistent and the holder frees the old pixels on return. Pointers taken from scanLine before
  // the call are dead afterwards.
  std::swap(dib, *replacement);
  dib.dibTransparency = TDIBTransparency::transparency_unknown;
}

// The run time's linear congruential generator, started from the same seed on every call so that
// samples of one image always agree.
class TSampleRandom {
 public:
  // Scales the 32-bit state to 0..range-1 by taking the high half of a 64-bit product, which
  // avoids a division. The first call moves the state from 0 to 1 and gives 0; the second reaches
  // 134775814, which for a range of 100 gives 134775814 * 100 >> 32 = 3.
  std::int32_t next(std::int32_t range) {
    _seed = _seed * 134775813u + 1u;
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(_seed) * static_cast<std::uint32_t>(range)) >> 32);
  }

 private:
  std::uint32_t _seed = 0;
};

// Per-row work of the accumulation routines: channel bytes of src against words of acc.
void WidenRow(std::uint16_t* words, const std::uint8_t* bytes, std::int32_t count) {
  // Shared by the vector loop and the scalar loop, which finishes the last count mod 16 bytes, or
  // the whole row without SSE2.
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Interleaving with zero bytes puts each byte in the low half of a little-endian word.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i + 8), _mm_unpackhi_epi8(b, zero));
  }
#endif
  for (; i < count; ++i) words[i] = bytes[i];
}

// A word that reaches 65535 stays there: 65400 + 200 gives 65535, not 64. ResolveAccumulatorByMax
// relies on this, since it treats 65535 as a mark rather than as a sum.
void AddRowSaturated(std::uint16_t* words, const std::uint8_t* bytes, std::int32_t count) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i* w = reinterpret_cast<__m128i*>(words + i);
    _mm_storeu_si128(w, _mm_adds_epu16(_mm_loadu_si128(w), _mm_unpacklo_epi8(b, zero)));
    _mm_storeu_si128(w + 1, _mm_adds_epu16(_mm_loadu_si128(w + 1), _mm_unpackhi_epi8(b, zero)));
  }
#endif
  for (; i < count; ++i) words[i] = static_cast<std::uint16_t>(std::min<int>(words[i] + bytes[i], 65535));
}

// The product is formed in 64 bits, where a 16-bit word times a 32-bit numerator always fits. The
// quotient is cut towards zero, and a negative one becomes 0.
std::uint8_t ScaledWord(std::uint16_t word, std::int32_t numerator, std::int32_t denominator) {
  const std::int64_t v = static_cast<std::int64_t>(word) * numerator / denominator;
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// min(255, word * n div d) with 0 <= n and 0 < d < 2^16, eight words a step in 16-bit lanes:
// word * n div d = word * (n div d) + word * (n mod d) div d, and the second term is the high half
// of word * ceil(2^32 * (n mod d) / d), which is exact for words below 2^32 / d.
void ResolveRow(std::uint8_t* bytes, const std::uint16_t* words, std::int32_t count, std::int32_t n,
                std::int32_t d) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  // Factors outside this range skip the vector code and go through ScaledWord, which also copes
  // with negative values.
  if (n >= 0 && d > 0 && d < 65536) {
    const std::uint32_t whole = static_cast<std::uint32_t>(n / d), rest = static_cast<std::uint32_t>(n % d);
    // Adding d - 1 before dividing rounds the factor up. For n = 1 and d = 3 it is 1431655766,
    // split below into the halves 21845 and 21846. As rest is below d and d is below 65536, the
    // result always fits in 32 bits.
    const auto scale = static_cast<std::uint32_t>(
        ((static_cast<std::uint64_t>(rest) << 32) + static_cast<std::uint32_t>(d) - 1) /
        static_cast<std::uint32_t>(d));
    const __m128i scaleHigh = _mm_set1_epi16(static_cast<short>(scale >> 16));
    const __m128i scaleLow = _mm_set1_epi16(static_cast<short>(scale & 0xFFFF));
    // Any word of 256 or more times a whole part of 1 or more gives 255 anyway; the clamps keep
    // the product within 16 bits.
    const __m128i wholeFactor = _mm_set1_epi16(static_cast<short>(std::min<std::uint32_t>(whole, 255)));
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i limit = _mm_set1_epi16(256);
    const __m128i toByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    // Puts the high half of word * scale together from 16-bit products. With word 510 and n / d =
    // 1 / 3, the product with the high half is 169 * 65536 + 65366; the low half contributes 170,
    // which wraps the sum to 0 and carries, so the quotient is 169 + 1 = 170.
    auto quotient = [=](__m128i w) {
      const __m128i low = _mm_mullo_epi16(w, scaleHigh);
      const __m128i sum = _mm_add_epi16(low, _mm_mulhi_epu16(w, scaleLow));
      // SSE2 compares 16-bit lanes only as signed, so flipping the top bit of both sides turns
      // this into an unsigned comparison. The sum is below low exactly when it wrapped, and the
      // mask is then -1, so subtracting it adds the carry.
      const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(low, sign), _mm_xor_si128(sum, sign));
      __m128i q = _mm_sub_epi16(_mm_mulhi_epu16(w, scaleHigh), carry);
      if (whole != 0) {
        // The saturating subtraction leaves what exceeds 256, so this is min(w, 256). The largest
        // product below is 256 * 255 = 65280, which still fits a lane.
        const __m128i clamped = _mm_sub_epi16(w, _mm_subs_epu16(w, limit));
        q = _mm_adds_epu16(q, _mm_mullo_epi16(clamped, wholeFactor));
      }
      // Adding 0xFF00 with saturation and taking it off again caps the lane at 255. This must
      // happen before packing, because _mm_packus_epi16 reads its input as signed and would turn
      // 0x8000 or more into 0.
      return _mm_subs_epu16(_mm_adds_epu16(q, toByte), toByte);  // at most 255
    };
    // The pixels are not read again soon: stored past the caches, from an aligned start.
    for (; i < count && reinterpret_cast<std::uintptr_t>(bytes + i) % 16 != 0; ++i)
      bytes[i] = ScaledWord(words[i], n, d);
    // The scalar loop before has brought bytes + i to a multiple of 16, which _mm_stream_si128
    // demands. The words keep whatever alignment they then have, hence the unaligned loads.
    for (; i + 16 <= count; i += 16) {
      const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
      const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 8));
      _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(quotient(w0), quotient(w1)));
    }
    // Streamed stores are weakly ordered. The fence makes them visible before any later store,
    // such as one that tells another thread the row is done.
    _mm_sfence();
  }
#endif
  for (; i < count; ++i) bytes[i] = ScaledWord(words[i], n, d);
}

// Rows bottom first, so that memory is walked upwards as the hardware prefetches it.
template <typename F>
void ForRowsInMemoryOrder(std::int32_t height, F f) {
  for (std::int32_t y = height - 1; y >= 0; --y) f(y);
}

// The cast is aligned for words because the memory starts at a multiple of 32 and strides are
// multiples of 4.
const std::uint16_t* WordRow(const TDIB& acc, std::int32_t y) {
  return reinterpret_cast<const std::uint16_t*>(acc.scanLine(y));
}

// Accumulators have twice the bytes per pixel of the bitmaps they add up.
void RequireAccumulator(const TDIB& acc, const TDIB& dib, const char* operation) {
  // Checks only the bytes per pixel. Width and height may differ, so callers limit their loops to
  // the common size.
  Require(acc.dibByteCount == 2 * dib.dibByteCount, operation);
}

// One axis of an area resampling: for every target position, the source positions it covers and
// how much of each.
struct TAreaTap {
  std::int32_t first = 0;
  std::vector<float> weights;
};

// Both sizes must be above 0, which StretchDIBInto makes sure of. Shrinking 5 to 2 gives a scale
// of 2.5: target 0 covers 0 to 2.5 and gets first 0 with weights 0.4, 0.4, 0.2; target 1 gets
// first 2 with 0.2, 0.4, 0.4. Enlarging 2 to 3 gives the middle target two weights of 0.5.
std::vector<TAreaTap> AreaTaps(std::int32_t sourceSize, std::int32_t targetSize) {
  std::vector<TAreaTap> taps(static_cast<std::size_t>(targetSize));
  const double scale = static_cast<double>(sourceSize) / targetSize;
  for (std::int32_t i = 0; i < targetSize; ++i) {
    const double from = i * scale, to = (i + 1) * scale;
    auto& tap = taps[static_cast<std::size_t>(i)];
    // The limits to sourceSize - 1 here and below keep rounding in the doubles from naming a
    // position past the end.
    tap.first = std::min(static_cast<std::int32_t>(from), sourceSize - 1);
    const auto last = std::min(static_cast<std::int32_t>(std::ceil(to)) - 1, sourceSize - 1);
    // The upper bound is at least first, so every target has one weight or more even if rounding
    // leaves last below first.
    for (std::int32_t s = tap.first; s <= std::max(last, tap.first); ++s) {
      const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
      tap.weights.push_back(static_cast<float>(std::max(covered, 0.0) / scale));
    }
  }
  return taps;
}

}  // namespace

// Keeps its own copy of the header but does not check that size agrees with it; the caller has to
// pass matching values. The pixels are not cleared.
TDIBSection::TDIBSection(const TBitmapInfoHeader& header, std::size_t size)
    : _header(header), _bits(AllocatePixels(size)) {}

TDIBSection::~TDIBSection() {
  ReleasePixels(_bits);
}

// FreeDIB takes the pointer by reference and clears it, which here touches only this parameter.
void TDIBDeleter::operator()(TDIB* dib) const noexcept {
  FreeDIB(dib);
}

// 5 pixels of 3 bytes take 15 bytes and give 16. The sum is formed in 64 bits but narrowed without
// a check, so sizes from outside have to pass CheckDIBSize first.
std::int32_t DIBStride(std::int32_t width, std::int32_t bytesPerPixel) noexcept {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(width) * bytesPerPixel + 3) & ~std::int64_t{3});
}

// A side of 0 is accepted and needs no memory. 32768 x 32768 passes at 1 byte per pixel with 2^30
// bytes, and fails at 2, where 2^31 is one more than INT32_MAX.
std::int32_t CheckDIBSize(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel) {
  if (!IsValidByteCount(bytesPerPixel))
    throw EInvalidGraphic("Bitmaps of " + std::to_string(bytesPerPixel) +
                          " bytes per pixel are not supported");
  const bool inRange = width >= 0 && height >= 0 && width <= MaxDIBDimension && height <= MaxDIBDimension;
  // Sides in range keep the product far inside 64 bits.
  const std::int64_t size = inRange ? ((width * bytesPerPixel + 3) & ~std::int64_t{3}) * height : 0;
  if (!inRange || size > INT32_MAX)
    throw EInvalidGraphic("Image size is out of range: " + std::to_string(width) + " x " +
                          std::to_string(height));
  return static_cast<std::int32_t>(size);
}

std::int64_t MaxDecodedImageSize = std::int64_t{256} << 20;

void CheckDecodedImageSize(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel) {
  // The general check comes first, so a bad layout is reported as such even when the limit is set
  // very high.
  const std::int64_t size = CheckDIBSize(width, height, bytesPerPixel);
  // The message rounds the size up to whole MiB, so an image just above a 256 MiB limit is shown
  // as 257 and not as 256.
  if (size > MaxDecodedImageSize)
    throw EInvalidGraphic("Image is too large to open: " + std::to_string(width) + " x " +
                          std::to_string(height) + " (" + std::to_string((size + (1 << 20) - 1) >> 20) +
                          " MiB, at most " + std::to_string(MaxDecodedImageSize >> 20) + " MiB)");
}

TDIBHolder CreateDIB(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel, bool asSection) {
  const std::int32_t size = CheckDIBSize(width, height, bytesPerPixel);
  // The holder owns the record from here on, so a failed pixel allocation below frees it; its
  // pointers are still null at that point.
  TDIBHolder dib(new TDIB);
  dib->dibWidth = width;
  dib->dibHeight = height;
  dib->dibByteCount = bytesPerPixel;
  dib->dibDeltaScan = -DIBStride(width, bytesPerPixel);
  dib->dibSize = size;
  if (asSection) {
    // DIBInfoHeader reads the sizes from the record, so they have to be set before this. The
    // section owns the memory, and dibData is only a second pointer to it.
    dib->dibHandle = new TDIBSection(DIBInfoHeader(*dib), static_cast<std::size_t>(size));
    dib->dibData = dib->dibHandle->bits();
  } else {
    dib->dibData = AllocatePixels(static_cast<std::size_t>(size));
  }
  // A bitmap 5 wide, 3 high and 3 bytes deep has a stride of 16, so the top row is at dibData + 32
  // and scanLine(2) steps back to dibData. At height 0 the formula would point before the memory,
  // so dibData is used.
  dib->dibBits =
      height > 0 ? dib->dibData + static_cast<std::ptrdiff_t>(dib->stride()) * (height - 1) : dib->dibData;
  dib->dibTransparency = TDIBTransparency::transparency_unknown;
  return dib;
}

void FreeDIB(PDIB& dib) noexcept {
  if (dib == nullptr) return;
  // A section's destructor frees the pixels that dibData also points to, so only one of the two
  // branches may run.
  if (dib->dibHandle != nullptr)
    delete dib->dibHandle;
  else
    ReleasePixels(dib->dibData);
  delete dib;
  dib = nullptr;
}

std::unique_ptr<TDIBSection> DetachDIBHandle(TDIB& dib) noexcept {
  if (dib.dibHandle == nullptr) return nullptr;
  std::unique_ptr<TDIBSection> section(dib.dibHandle);
  const TDIBTransparency transparency = dib.dibTransparency;
  // Clearing the record drops its pointers to the memory that now belongs to the caller. The
  // record itself stays allocated, and FreeDIB on it later frees no pixels.
  dib = TDIB{};
  dib.dibTransparency = transparency;
  return section;
}

// The height stays positive, which marks the rows as bottom-up and matches how dibData is laid
// out.
TBitmapInfoHeader DIBInfoHeader(const TDIB& dib) noexcept {
  TBitmapInfoHeader header;
  header.biWidth = dib.dibWidth;
  header.biHeight = dib.dibHeight;
  header.biBitCount = static_cast<std::uint16_t>(8 * dib.dibByteCount);
  header.biSizeImage = static_cast<std::uint32_t>(dib.dibSize);
  return header;
}

TDIBHolder CreateDIBLike(const TDIB& dib, bool asSection) {
  return CreateDIB(dib.dibWidth, dib.dibHeight, dib.dibByteCount, asSection);
}

TDIBHolder CloneDIB(const TDIB& dib, bool asSection) {
  TDIBHolder clone = CreateDIBLike(dib, asSection);
  // One copy covers all rows and their padding, because equal sizes give equal strides. The
  // clone's transparency stays unknown and is worked out again when asked for.
  if (dib.dibSize > 0) std::memcpy(clone->dibData, dib.dibData, static_cast<std::size_t>(dib.dibSize));
  return clone;
}

// Equal width, height and byte count imply the same stride and size, so the memory can be copied
// as a whole.
void CopyDIBPixels(TDIB& dst, const TDIB& src) {
  Require(
      dst.dibWidth == src.dibWidth && dst.dibHeight == src.dibHeight && dst.dibByteCount == src.dibByteCount,
      "CopyDIBPixels");
  if (src.dibSize > 0) std::memcpy(dst.dibData, src.dibData, static_cast<std::size_t>(src.dibSize));
}

void FillDIB(TDIB& dib, std::uint32_t value) noexcept {
  // Rows are padded to 4 bytes, so dibSize / 4 leaves no rest. With 4-byte pixels each one gets
  // the value; with 3-byte pixels its bytes drift from pixel to pixel, so only a value of four
  // equal bytes gives an even colour.
  for (std::int32_t i = 0; i < dib.dibSize / 4; ++i) std::memcpy(dib.dibData + 4 * i, &value, 4);
}

TColor SampleAverageColor(const TDIB& dib) {
  if (dib.isEmpty()) return 0;
  TSampleRandom random;
  // Grey bitmaps (one or two bytes per pixel) give their first byte to every channel.
  const int channels = std::min(dib.dibByteCount, 3);
  std::int64_t sum[3] = {0, 0, 0};
  for (int i = 0; i < 1000; ++i) {
    // x has to be drawn before y, since both come from one sequence; swapping the lines would pick
    // other pixels. A small bitmap is sampled with repeats, so the divisor stays 1000.
    const std::int32_t x = random.next(dib.dibWidth);
    const std::int32_t y = random.next(dib.dibHeight);
    const std::uint8_t* pixel = dib.scanLine(y) + static_cast<std::ptrdiff_t>(x) * dib.dibByteCount;
    for (int c = 0; c < 3; ++c) sum[c] += pixel[c < channels ? c : 0];
  }
  // Pixels store blue first while TColor has red in its lowest byte, so the sums are put back in
  // reverse order.
  return static_cast<TColor>((sum[2] / 1000) | ((sum[1] / 1000) << 8) | ((sum[0] / 1000) << 16));
}

bool HasTransparency(TDIB* dib) noexcept {
  if (dib == nullptr) return false;
  // Only an unknown state leads to a scan. Code that changes alpha bytes after an answer was
  // cached has to set the state back to unknown to get a new one.
  if (dib->dibTransparency == TDIBTransparency::transparency_unknown) {
    // Starting from off gives the answer for bitmaps that are empty or have no alpha, and the row
    // loop runs on only while it holds. The break leaves just the inner loop; the changed state
    // ends the outer one.
    dib->dibTransparency = TDIBTransparency::transparency_off;
    if (dib->dibByteCount == 4) {
      for (std::int32_t y = 0;
           y < dib->dibHeight && dib->dibTransparency == TDIBTransparency::transparency_off; ++y) {
        const std::uint8_t* row = dib->scanLine(y);
        for (std::int32_t x = 0; x < dib->dibWidth; ++x) {
          if (row[4 * x + 3] != 255) {
            dib->dibTransparency = TDIBTransparency::transparency_on;
            break;
          }
        }
      }
    }
  }
  return dib->dibTransparency == TDIBTransparency::transparency_on;
}

// Pixel (x, y) moves to row x, column height - 1 - y. In a bitmap 3 wide and 2 high, the top-left
// pixel lands in row 0, column 1, the new top-right corner. The new bitmap has the sides exchanged
// and so usually another stride, which rules out turning in place. The result is plain memory,
// even if the record was a section.
void RotateDIBClockwise(TDIB& dib) {
  TDIBHolder turned(CreateDIB(dib.dibHeight, dib.dibWidth, dib.dibByteCount));
  const std::size_t bpp = static_cast<std::size_t>(dib.dibByteCount);
  for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
    const std::uint8_t* from = dib.scanLine(y);
    // One source row fills one target column, so its byte offset is fixed for the whole inner
    // loop.
    const std::size_t column = static_cast<std::size_t>(dib.dibHeight - 1 - y) * bpp;
    for (std::int32_t x = 0; x < dib.dibWidth; ++x)
      std::memcpy(turned->scanLine(x) + column, from + x * bpp, bpp);
  }
  TakePixels(dib, std::move(turned));
}

// Pixels are moved whole so that their channel order survives. As with turning, the record ends up
// with plain memory and an unknown transparency.
void MirrorDIB(TDIB& dib) {
  TDIBHolder mirrored(CreateDIBLike(dib));
  const std::size_t bpp = static_cast<std::size_t>(dib.dibByteCount);
  for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
    const std::uint8_t* from = dib.scanLine(y);
    std::uint8_t* to = mirrored->scanLine(y);
    for (std::int32_t x = 0; x < dib.dibWidth; ++x)
      std::memcpy(to + static_cast<std::size_t>(dib.dibWidth - 1 - x) * bpp, from + x * bpp, bpp);
  }
  TakePixels(dib, std::move(mirrored));
}

// Spreads each pixel's channel sum over the channels in the colour's proportions. For blue 30,
// green 60, red 90 the total is 180, so a pixel with sum 360 becomes 60, 120, 180. Weight 85 over
// a dst byte of 0 then gives 170 * 60 / 255 = 40. A fourth byte in dst is not touched.
void TintDIB(TDIB& dst, const TDIB& src, TColor color, int weight) {
  Require(dst.dibByteCount >= 3 && src.dibByteCount >= 3, "TintDIB");
  const int channel[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};  // blue, green, red
  const int k = channel[0] + channel[1] + channel[2];
  // Black has no proportions to spread the brightness by, and the division below would be by 0.
  if (k == 0) throw EDivByZero();
  const std::int32_t width = std::min(dst.dibWidth, src.dibWidth),
                     height = std::min(dst.dibHeight, src.dibHeight);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = src.scanLine(y);
    std::uint8_t* to = dst.scanLine(y);
    for (std::int32_t x = 0; x < width; ++x, from += src.dibByteCount, to += dst.dibByteCount) {
      // The sum is taken before any channel is written, which is what lets dst and src be the same
      // bitmap.
      const int s = from[0] + from[1] + from[2];
      // The clamp is needed for strong colours: pure red on a white pixel gives 255 * 765 / 255 =
      // 765.
      for (int c = 0; c < 3; ++c)
        to[c] = static_cast<std::uint8_t>(
            std::clamp(((255 - weight) * (channel[c] * s / k) + weight * to[c]) / 255, 0, 255));
    }
  }
}

void TileDIB(TDIB& dst, const TDIB& src) {
  if (dst.isEmpty() || src.isEmpty()) return;
  Require(dst.dibByteCount == src.dibByteCount, "TileDIB");
  // Leaves out the padding of src, so that neighbouring tiles join without a gap.
  const std::size_t pattern =
      static_cast<std::size_t>(src.dibWidth) * static_cast<std::size_t>(src.dibByteCount);
  const std::size_t length = static_cast<std::size_t>(dst.stride());
  for (std::int32_t y = 0; y < dst.dibHeight; ++y) {
    std::uint8_t* row = dst.scanLine(y);
    std::memcpy(row, src.scanLine(y % src.dibHeight), std::min(pattern, length));
    // Doubling copies: each pass repeats what is already there.
    for (std::size_t done = std::min(pattern, length); done < length;) {
      // Copies only whole patterns from the row's start and never more than is already written, so
      // the ranges cannot overlap. A 3-byte pattern in a 16-byte row grows from 3 to 6 to 12 and
      // then takes the last 4 bytes.
      const std::size_t step = std::min(done - done % pattern, length - done);
      std::memcpy(row + done, row, step);
      done += step;
    }
  }
}

// Works in two passes per target row: each source row it covers is first resampled across into
// line, and line is then added to sum with the row's weight. Going from 4 to 3 bytes drops the
// alpha; between 4-byte bitmaps it is averaged like the other channels, and colours are not
// weighted by it.
void StretchDIBInto(TDIB& dst, const TDIB& src) {
  if (dst.isEmpty() || src.isEmpty()) return;
  const bool opaqueToAlpha = src.dibByteCount == 3 && dst.dibByteCount == 4;
  Require(src.dibByteCount == dst.dibByteCount || opaqueToAlpha ||
              (src.dibByteCount == 4 && dst.dibByteCount == 3),
          "StretchDIBInto");
  const int channels = std::min(src.dibByteCount, dst.dibByteCount);
  const auto columns = AreaTaps(src.dibWidth, dst.dibWidth);
  const auto rows = AreaTaps(src.dibHeight, dst.dibHeight);
  // Both buffers hold one target row without padding and are reused, so nothing is allocated
  // inside the loops.
  std::vector<float> line(static_cast<std::size_t>(dst.dibWidth) * static_cast<std::size_t>(channels));
  std::vector<float> sum(line.size());
  for (std::int32_t y = 0; y < dst.dibHeight; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const auto& row = rows[static_cast<std::size_t>(y)];
    for (std::size_t r = 0; r < row.weights.size(); ++r) {
      const std::uint8_t* from = src.scanLine(row.first + static_cast<std::int32_t>(r));
      std::fill(line.begin(), line.end(), 0.0f);
      for (std::int32_t x = 0; x < dst.dibWidth; ++x) {
        const auto& column = columns[static_cast<std::size_t>(x)];
        float* out = &line[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels)];
        for (std::size_t c = 0; c < column.weights.size(); ++c) {
          const std::uint8_t* pixel =
              from + (column.first + static_cast<std::ptrdiff_t>(c)) * src.dibByteCount;
          for (int k = 0; k < channels; ++k) out[k] += column.weights[c] * pixel[k];
        }
      }
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += row.weights[r] * line[i];
    }
    std::uint8_t* to = dst.scanLine(y);
    for (std::int32_t x = 0; x < dst.dibWidth; ++x, to += dst.dibByteCount) {
      // Adding 0.5 before the cut rounds to the nearest byte, and the clamp catches float sums
      // slightly above 255.
      for (int k = 0; k < channels; ++k)
        to[k] = static_cast<std::uint8_t>(
            std::clamp(sum[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                           static_cast<std::size_t>(k)] +
                           0.5f,
                       0.0f, 255.0f));
      if (opaqueToAlpha) to[3] = 255;
    }
  }
}

void ScatterDIB(TDIB& dst, const TDIB& src, std::int32_t x, std::int32_t y) {
  Require(dst.dibByteCount >= 3 && src.dibByteCount >= 3, "ScatterDIB");
  if (src.dibWidth == 0 || src.dibHeight == 0) throw EDivByZero();
  // Whole-number ratios: 8 columns over 4 give a step of 2, so x = 1 fills columns 1, 3, 5 and 7,
  // and x = 0 the others. If src is larger than dst, the step is 0 and later pixels overwrite
  // earlier ones.
  const std::int32_t sx = dst.dibWidth / src.dibWidth, sy = dst.dibHeight / src.dibHeight;
  for (std::int32_t j = 0; j < src.dibHeight; ++j) {
    // Target positions are formed in 64 bits so that a far offset cannot overflow before the range
    // test drops it.
    const std::int64_t ty = y + static_cast<std::int64_t>(j) * sy;
    if (ty < 0 || ty >= dst.dibHeight) continue;
    const std::uint8_t* from = src.scanLine(j);
    std::uint8_t* to = dst.scanLine(static_cast<std::int32_t>(ty));
    for (std::int32_t i = 0; i < src.dibWidth; ++i) {
      const std::int64_t tx = x + static_cast<std::int64_t>(i) * sx;
      if (tx >= 0 && tx < dst.dibWidth)
        std::memcpy(to + tx * dst.dibByteCount, from + i * src.dibByteCount, 3);
    }
  }
}

// Overwrites the words, so a new accumulator needs no clearing within the common size; words
// outside it keep their old content.
void LoadAccumulator(TDIB& acc, const TDIB& src) {
  RequireAccumulator(acc, src, "LoadAccumulator");
  // Counts channels rather than pixels, and one byte of src matches one word of acc. Padding is
  // left out.
  const std::int32_t count = std::min(acc.dibWidth, src.dibWidth) * src.dibByteCount;
  ForRowsInMemoryOrder(std::min(acc.dibHeight, src.dibHeight), [&](std::int32_t y) {
    WidenRow(reinterpret_cast<std::uint16_t*>(acc.scanLine(y)), src.scanLine(y), count);
  });
}

// 256 additions of 255 reach 65280, and the 257th gives exactly 65535, the value at which words
// stop growing.
void AccumulateDIB(TDIB& acc, const TDIB& src) {
  RequireAccumulator(acc, src, "AccumulateDIB");
  const std::int32_t count = std::min(acc.dibWidth, src.dibWidth) * src.dibByteCount;
  ForRowsInMemoryOrder(std::min(acc.dibHeight, src.dibHeight), [&](std::int32_t y) {
    AddRowSaturated(reinterpret_cast<std::uint16_t*>(acc.scanLine(y)), src.scanLine(y), count);
  });
}

// With numerator 1 and the number of images as denominator this is their mean: 100 + 150 + 200 =
// 450, divided by 3, gives 150. The accumulator is only read, so it can be added to and resolved
// again.
void ResolveAccumulator(TDIB& dst, const TDIB& acc, std::int32_t numerator, std::int32_t denominator) {
  RequireAccumulator(acc, dst, "ResolveAccumulator");
  if (denominator == 0) throw EDivByZero();
  const std::int32_t count = std::min(acc.dibWidth, dst.dibWidth) * dst.dibByteCount;
  ForRowsInMemoryOrder(std::min(acc.dibHeight, dst.dibHeight), [&](std::int32_t y) {
    ResolveRow(dst.scanLine(y), WordRow(acc, y), count, numerator, denominator);
  });
}

void ResolveAccumulatorByMax(TDIB& dst, const TDIB& acc, const TDIB& src) {
  RequireAccumulator(acc, dst, "ResolveAccumulatorByMax");
  Require(src.dibByteCount == dst.dibByteCount, "ResolveAccumulatorByMax");
  const std::int32_t channels = dst.dibByteCount;
  // The largest word below 65535, searched as word + 1 in 16 bits (saturated words wrap to 0) in
  // lanes of a fixed count, so that the search runs on whole vectors without a branch.
  constexpr std::int32_t kLanes = 16;
  std::uint16_t lanes[kLanes] = {};
  // Searches the whole accumulator, not just the part shared with dst and src. Any word used as an
  // index below is therefore covered by the table.
  ForRowsInMemoryOrder(acc.dibHeight, [&](std::int32_t y) {
    const std::uint16_t* words = WordRow(acc, y);
    const std::int32_t count = acc.dibWidth * channels;
    std::int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      for (std::int32_t k = 0; k < kLanes; ++k) {
        // The cast wraps 65535 + 1 to 0, so a saturated word can never win the maximum.
        const auto next = static_cast<std::uint16_t>(words[i + k] + 1);
        lanes[k] = std::max(lanes[k], next);
      }
    }
    for (; i < count; ++i) lanes[0] = std::max(lanes[0], static_cast<std::uint16_t>(words[i] + 1));
  });
  const std::uint16_t largestNext = *std::max_element(std::begin(lanes), std::end(lanes));
  // If every word is saturated or there are none, largestNext is 0 and must not be lowered by 1.
  // The floor of 255 keeps a dark accumulator from being stretched to full brightness and the
  // divisor above 0.
  const std::uint16_t largest = std::max<std::uint16_t>(255, largestNext > 0 ? largestNext - 1 : 0);
  // gamma[word * 255 div largest] for every word below 65535 read below, none of which is above
  // largest, kept as a factor: (byte * factor) >> 16 is byte * brightness div 255 for every byte,
  // since the factor is at most 255/65536 above brightness * 65536/255. A table that small stays
  // in the first-level cache.
  std::vector<std::uint32_t> factor(static_cast<std::size_t>(largest) + 1);
  const TGammaTable& gamma = GammaTable();
  // With largest 510, word 255 reads gamma entry 127. If that entry were 128, the factor would be
  // 32897, and a src byte of 255 would give 255 * 32897 >> 16 = 128.
  for (std::uint32_t word = 0; word <= largest; ++word)
    factor[word] = (std::uint32_t{gamma[word * 255 / largest]} * 65536 + 254) / 255;
  const std::int32_t width = std::min({dst.dibWidth, acc.dibWidth, src.dibWidth});
  const std::int32_t height = std::min({dst.dibHeight, acc.dibHeight, src.dibHeight});
  ForRowsInMemoryOrder(height, [&](std::int32_t y) {
    const std::uint16_t* words = WordRow(acc, y);
    const std::uint8_t* from = src.scanLine(y);
    std::uint8_t* to = dst.scanLine(y);
    // The test for 65535 also guards the table, which ends at largest and has no entry for
    // saturated words.
    for (std::int32_t i = 0; i < width * channels; ++i)
      if (words[i] != 65535) to[i] = static_cast<std::uint8_t>((from[i] * factor[words[i]]) >> 16);
  });
}

}  // namespace quorix
