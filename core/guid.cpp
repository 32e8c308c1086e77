#include "core/guid.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/exceptions.h"

namespace quorix {

std::string GUIDToString(const TGUID& g) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return text;
}

TGUID StringToGUID(std::string_view text) {
  const auto g = TGUID::parse(text);
  if (!g) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
  return *g;
}

TGUID CreateGUID() {
  // Seeded once per thread from the system's entropy; 256 bits of seed keep two processes from
  // ever drawing the same sequence.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::array<std::uint32_t, 8> seed;
    for (std::uint32_t& word : seed) word = device();
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  std::uint64_t words[2] = {generator(), generator()};
  std::uint8_t bytes[16];
  std::memcpy(bytes, words, sizeof bytes);
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 (high nibble of D3)
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  TGUID guid;
  std::memcpy(&guid.D1, bytes, 4);
  std::memcpy(&guid.D2, bytes + 4, 2);
  std::memcpy(&guid.D3, bytes + 6, 2);
  std::memcpy(guid.D4, bytes + 8, 8);
  return guid;
}

}  // namespace quorix
