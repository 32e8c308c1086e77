/*
 * Hashes a buffer in one call with a temporary Crypto++ RIPEMD-256 object, so nothing carries over
 * between digests.
 */
#include "platform/cipher/hash.h"

#include <cryptopp/ripemd.h>

namespace quorix::platform {

TRipeMD256Digest RipeMD256(const void* data, std::size_t size) {
  // CalculateDigest writes DIGESTSIZE bytes, so the array must have exactly that length.
  static_assert(CryptoPP::RIPEMD256::DIGESTSIZE == std::tuple_size_v<TRipeMD256Digest>);
  TRipeMD256Digest digest;
  CryptoPP::RIPEMD256().CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(data), size);
  return digest;
}

}  // namespace quorix::platform
