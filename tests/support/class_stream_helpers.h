// Helpers of the class-stream tests: golden bytes written out by hand, and expected failures.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix::classio_test {

using TBytes = std::vector<std::uint8_t>;

// A run of golden bytes: byte values, or the ASCII letters of a text.
struct TChunk {
  TBytes bytes;
  TChunk(std::initializer_list<int> values) {
    for (const int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  }
  TChunk(TBytes chunk) : bytes(std::move(chunk)) {}
  TChunk(std::string_view ascii) : bytes(ascii.begin(), ascii.end()) {}
  TChunk(const char* ascii) : TChunk(std::string_view(ascii)) {}
};

inline TBytes Bytes(std::initializer_list<TChunk> chunks) {
  TBytes all;
  for (const TChunk& chunk : chunks) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

// A 32-bit integer in its four little-endian bytes.
inline TChunk Int(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {int(u & 0xFF), int(u >> 8 & 0xFF), int(u >> 16 & 0xFF), int(u >> 24)};
}

// A double in its eight little-endian bytes.
inline TChunk Dbl(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  TBytes b;
  for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(bits >> (8 * i)));
  return b;
}

// A vector record: four doubles.
inline TChunk Vec(double x, double y, double z, double w) {
  return Bytes({Dbl(x), Dbl(y), Dbl(z), Dbl(w)});
}

// Runs the action, which must raise exactly E (or a descendant) with the message.
template <class E, class Action>
void ExpectRaises(Action&& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "nothing raised, expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.getMessage(), message);
  }
}

}  // namespace quorix::classio_test
