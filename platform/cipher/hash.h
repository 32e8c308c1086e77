// The message digest of the enciphered file layers' key set-up: RipeMD-256, as the DEC cipher pack
// hashes a pass phrase before keying a cipher with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorix::platform {

using TRipeMD256Digest = std::array<std::uint8_t, 32>;

// The 32-byte digest, its eight 32-bit words little-endian as the algorithm defines them.
TRipeMD256Digest RipeMD256(const void* data, std::size_t size);

}  // namespace quorix::platform
