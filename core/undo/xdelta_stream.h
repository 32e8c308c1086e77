// The output of the delta coder: bytes appended to a byte string, with the little-endian 32-bit
// integers of the delta format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix {

class TByteStream {
 public:
  explicit TByteStream(std::vector<std::uint8_t>& buf) noexcept : _buf(buf) {}

  std::size_t getPosition() const noexcept { return _buf.size(); }

  void writeByte(std::uint8_t value) { _buf.push_back(value); }
  void writeInteger(std::int32_t value) {
    const std::size_t at = _buf.size();
    _buf.resize(at + 4);
    patchInteger(at, value);
  }
  void writeBytes(const std::uint8_t* bytes, std::size_t count) {
    _buf.insert(_buf.end(), bytes, bytes + count);
  }
  // Overwrites the integer written at position at.
  void patchInteger(std::size_t at, std::int32_t value) noexcept {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) _buf[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

 private:
  std::vector<std::uint8_t>& _buf;
};

// The little-endian 32-bit integer at bytes.
inline std::int32_t ReadDeltaInteger(const std::uint8_t* bytes) noexcept {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[i];
  return static_cast<std::int32_t>(v);
}

}  // namespace quorix
