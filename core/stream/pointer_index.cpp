/*
 * Inserts addresses by linear probing into a table that starts at 64 slots and doubles, so that
 * its size stays a power of two as the mask requires.
 */
#include "core/stream/pointer_index.h"

#include <utility>

namespace quorix {

void TPointerIndex::add(const void* key, std::int32_t position) {
  // A null key would look like a free slot.
  if (!key) return;
  // At most three quarters full, so that a miss ends soon.
  if (4 * (_count + 1) > 3 * _keys.size()) grow();
  for (std::size_t i = slotOf(key);; i = (i + 1) & mask()) {
    if (_keys[i] == key) return;
    if (!_keys[i]) {
      _keys[i] = key;
      _positions[i] = position;
      ++_count;
      return;
    }
  }
}

void TPointerIndex::grow() {
  std::vector<const void*> keys = std::move(_keys);
  std::vector<std::int32_t> positions = std::move(_positions);
  const std::size_t size = keys.empty() ? 64 : 2 * keys.size();
  _keys.assign(size, nullptr);
  _positions.assign(size, -1);
  // Set before the re-adding below, as slotOf shifts by it: 64 slots give 6.
  _bits = 0;
  for (std::size_t s = size; s > 1; s >>= 1) ++_bits;
  _count = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i]) add(keys[i], positions[i]);
  }
}

}  // namespace quorix
