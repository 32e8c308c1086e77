// Byte-level deltas between two byte strings: a delta rebuilds a target from a base by referring
// to the base's 64-byte blocks wherever the target repeats them, in any order, and carrying the
// other bytes literally (the command format is in core/xdelta_diff.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {

// A delta that does not fit its base, or strings too long for the format's 32-bit sizes.
class EDeltaError : public Exception {
 public:
  using Exception::Exception;
};

// The delta that rebuilds target from base.
std::vector<std::uint8_t> MakeDelta(std::span<const std::uint8_t> base, std::span<const std::uint8_t> target);

// The target that delta rebuilds from base. Raises EDeltaError for a damaged delta.
std::vector<std::uint8_t> ApplyDelta(std::span<const std::uint8_t> base, std::span<const std::uint8_t> delta);

}  // namespace quorix
