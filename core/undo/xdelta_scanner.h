// Walks a byte string with the 64-byte window of the delta coder, keeping the window's rolling
// checksum up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/undo/xdelta_slide.h"

namespace quorix {

struct TScanner {
  std::span<const std::uint8_t> _data;
  std::size_t _offset = 0;  // the window's start
  TSlide _slide;            // checksum of the window at _offset, valid while hasWindow()

  explicit TScanner(std::span<const std::uint8_t> data) : _data(data) { restart(); }

  bool hasWindow() const noexcept {
    return _offset <= _data.size() && _data.size() - _offset >= DeltaBlockSize;
  }
  const std::uint8_t* window() const noexcept { return _data.data() + _offset; }
  std::uint32_t digest() const noexcept { return _slide.digest(); }

  // Moves on by a whole window and computes the checksum of the next one afresh.
  void skipWindow() noexcept {
    _offset += DeltaBlockSize;
    restart();
  }
  // Moves on by one byte, rolling the checksum when a whole window follows.
  void step() noexcept {
    if (_data.size() - _offset > DeltaBlockSize) _slide.roll(_data[_offset], _data[_offset + DeltaBlockSize]);
    ++_offset;
  }

 private:
  void restart() noexcept {
    if (hasWindow()) _slide.init(window());
  }
};

}  // namespace quorix
