// The fuzzer's bytes taken as values one after another; past the end every value reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorix::fuzz {

class TBytes {
 public:
  TBytes(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
  template <class T>
  T take() {
    T value{};
    const std::size_t n = sizeof(T) <= _size ? sizeof(T) : _size;
    if (n) std::memcpy(&value, _data, n);
    _data += n;
    _size -= n;
    return value;
  }

 private:
  const std::uint8_t* _data;
  std::size_t _size;
};

}  // namespace quorix::fuzz
