// The positions of what a class writer has written, by address: an open-addressing table of keys
// in one block beside the positions, since a project writes one entry per object and looks one
// up per reference.
#pragma once

#include <cstdint>
#include <vector>

namespace quorix {

class TPointerIndex {
 public:
  // The position of key, or -1 when it has none (nullptr has none).
  std::int32_t find(const void* key) const noexcept {
    if (!key || _keys.empty()) return -1;
    for (std::size_t i = slotOf(key);; i = (i + 1) & mask()) {
      if (_keys[i] == key) return _positions[i];
      if (!_keys[i]) return -1;
    }
  }

  // Keeps the first position given for a key.
  void add(const void* key, std::int32_t position);

 private:
  std::size_t mask() const noexcept { return _keys.size() - 1; }
  std::size_t slotOf(const void* key) const noexcept {
    // Objects made one after the other, as they are usually written, land in slots a steady
    // stride apart, which the processor fetches ahead; the higher bits folded in keep addresses a
    // power of two apart from crowding into a few slots.
    const auto bits = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
    return (bits ^ (bits >> _bits) ^ (bits >> 2 * _bits)) & mask();
  }
  void grow();

  std::vector<const void*> _keys;
  std::vector<std::int32_t> _positions;
  std::size_t _count = 0;
  unsigned _bits = 0;  // log2 of the slot count
};

}  // namespace quorix
