#include "core/base/guid.h"

#include <array>
#include <cstdio>
#include <random>

#include "core/base/exceptions.h"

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
  // Seeded once per thread with 256 bits of the system's entropy, so that no two processes draw
  // the same sequence in practice.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::array<std::uint32_t, 8> seed;
    for (std::uint32_t& word : seed) word = device();
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  const std::uint64_t high = generator();
  const std::uint64_t low = generator();
  TGUID guid;
  guid.D1 = static_cast<std::uint32_t>(high);
  guid.D2 = static_cast<std::uint16_t>(high >> 32);
  guid.D3 = static_cast<std::uint16_t>(((high >> 48) & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid.D4[i] = static_cast<std::uint8_t>(low >> (8 * i));
  guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);  // the RFC 4122 variant
  return guid;
}

}  // namespace quorix
