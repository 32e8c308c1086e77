// The enciphered layers' reader over arbitrary file bytes, for both ciphers: it must refuse or
// read, never crash. The first input byte picks the cipher and the size of the reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream/cipher_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::unique_ptr<platform::TCipher> cipher;
  if (choice & 1) {
    cipher = std::make_unique<platform::TCipher_Blowfish>("fuzz");
  } else {
    cipher = std::make_unique<platform::TCipher_NewDES>("fuzz");
  }
  const TSignature signature = choice & 1 ? 0x2D234B4D : 0x46262551;
  try {
    TDecodingStream layer(signature,
                          std::make_unique<TMemoryStream>(std::vector<std::uint8_t>(data + 1, data + size)),
                          std::move(cipher));
    std::vector<std::uint8_t> chunk(1 + choice % 5000);
    while (layer.read(chunk.data(), static_cast<std::int64_t>(chunk.size())) > 0) {
    }
  } catch (const Exception&) {
  }
  return 0;
}
