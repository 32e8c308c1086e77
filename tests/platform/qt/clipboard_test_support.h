// The path block of the clipboard: UTF-16 code units, little-endian, with a terminating zero.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorix::testing {

inline std::vector<std::uint8_t> PathBlock(std::string_view ascii) {
  std::vector<std::uint8_t> block;
  for (const char c : ascii) {
    block.push_back(static_cast<std::uint8_t>(c));
    block.push_back(0);
  }
  block.insert(block.end(), {0, 0});
  return block;
}

}  // namespace quorix::testing
