// The rolling checksum of the delta coder: two 16-bit sums over a 64-byte window that move on by
// one byte in constant time, so every offset of a target can be looked up in the base's blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorix {

// Bytes of one window, and of one indexed block of the base.
inline constexpr std::size_t DeltaBlockSize = 64;

struct TSlide {
  std::uint32_t _r1 = 0;  // sum of the window's bytes, mod 65536
  std::uint32_t _r2 = 0;  // sum of 64 w[0] + 63 w[1] + ... + 1 w[63], mod 65536

  // The checksum of the 64 bytes at window, computed afresh.
  void init(const std::uint8_t* window) noexcept {
#if defined(__SSE2__)
    // Sixteen bytes at a time: the byte sums by psadbw, the weighted sums by pmaddwd over the bytes
    // widened to 16 bits (a weight times a byte stays below 2^15).
    alignas(16) static constexpr std::int16_t weights[DeltaBlockSize] = {
        64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21,
        20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    __m128i weighted = zero;
    for (std::size_t i = 0; i < DeltaBlockSize; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
      const __m128i low = _mm_unpacklo_epi8(bytes, zero);
      const __m128i high = _mm_unpackhi_epi8(bytes, zero);
      weighted = _mm_add_epi32(
          weighted, _mm_madd_epi16(low, _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i))));
      weighted = _mm_add_epi32(
          weighted, _mm_madd_epi16(high, _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i + 8))));
    }
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0x4E));
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0xB1));
    const auto r1 =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    const auto r2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(weighted));
#else
    std::uint32_t r1 = 0;
    std::uint32_t r2 = 0;
    for (std::size_t i = 0; i < DeltaBlockSize; ++i) {
      r1 += window[i];
      r2 += static_cast<std::uint32_t>(DeltaBlockSize - i) * window[i];
    }
#endif
    _r1 = r1 & 0xFFFF;
    _r2 = r2 & 0xFFFF;
  }

  // Moves the window on by one byte: leaving leaves it, entering comes in after its last byte.
  // Unsigned wrap-around is exact here, 65536 dividing 2^32.
  void roll(std::uint8_t leaving, std::uint8_t entering) noexcept {
    _r1 = (_r1 - leaving + entering) & 0xFFFF;
    _r2 = (_r2 - static_cast<std::uint32_t>(DeltaBlockSize) * leaving + _r1) & 0xFFFF;
  }

  std::uint32_t digest() const noexcept {
    return _r1 + (_r2 << 16);
  }
};

// The hash bucket of a digest: (r1 + r2) mod 65536.
constexpr std::uint32_t DigestBucket(std::uint32_t digest) noexcept {
  return ((digest & 0xFFFF) + (digest >> 16)) & 0xFFFF;
}

}  // namespace quorix
