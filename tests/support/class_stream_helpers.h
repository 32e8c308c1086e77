// Helpers of the class-stream tests: golden bytes written out by hand, and expected failures.
#pragma once

#include <gtest/gtest.h>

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
