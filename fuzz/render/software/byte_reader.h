// Values taken in turn from a fuzz input: raw bytes read as they lie, zeros once the input is
// used up, so that every input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorix::fuzzing {

class TByteReader {
 public:
  TByteReader(const std::uint8_t* data, std::size_t size) : _data(data), _left(size) {}

  std::uint8_t byte() {
    if (_left == 0) return 0;
    --_left;
    return *_data++;
  }
  template <class T>
  T value() {
    std::uint8_t bytes[sizeof(T)] = {};
    for (std::uint8_t& b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  double real() { return value<double>(); }
  bool empty() const { return _left == 0; }

 private:
  const std::uint8_t* _data;
  std::size_t _left;
};

}  // namespace quorix::fuzzing
