// The block ciphers of the enciphered file layers, computing exactly what the DEC cipher pack (its
// 3.x line) computes, so that files enciphered by either side read on the other:
//  - a cipher is keyed from a pass phrase by hashing its bytes with RipeMD-256 and taking the first
//    bytes of the digest, as many as the cipher takes (NewDES 15, Blowfish 32 of its 56);
//  - without an initialisation vector the chaining starts from the all-ones block enciphered once;
//  - the mode is DEC's default, cmCTS: every whole block is chained as
//        C = E(P xor F),  F := C xor F
//    and a final part-block of n bytes is XORed with the first n bytes of E(F), after which
//    F := E(F) xor F; so the output has the length of the input, and the chaining carries on from
//    one call to the next (a caller that enciphers a file chunk by chunk gets the same bytes as one
//    call over the whole file, as long as every chunk but the last is a whole number of blocks).
// Blowfish reads and writes its 64-bit blocks as two big-endian words, as its designer defined it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quorix::platform {

class TCipher {
 public:
  static constexpr std::size_t BufSize = 8;  // both ciphers have 64-bit blocks

  TCipher(const TCipher&) = delete;
  TCipher& operator=(const TCipher&) = delete;
  virtual ~TCipher();

  // Keys the cipher from a pass phrase through its RipeMD-256 digest. std::invalid_argument for an
  // empty phrase, which keys nothing.
  void initKey(std::string_view passPhrase);
  // Keys the cipher with the given bytes (beyond getKeySize they are ignored), no initialisation vector.
  void init(const void* key, std::size_t size);

  // Enciphers or deciphers size bytes in place, chaining on from the previous call. std::logic_error
  // when the cipher has not been keyed.
  void encodeBuffer(void* data, std::size_t size);
  void decodeBuffer(void* data, std::size_t size);

  // The most key bytes the cipher uses.
  std::size_t getKeySize() const noexcept { return _keySize; }

 protected:
  explicit TCipher(std::size_t keySize) : _keySize(keySize) {}

  // Sets up the key schedule from 1..getKeySize() key bytes.
  virtual void setupKey(const std::uint8_t* key, std::size_t size) = 0;
  // One block in place.
  virtual void encode(std::uint8_t* block) = 0;
  virtual void decode(std::uint8_t* block) = 0;

 private:
  using TBlock = std::array<std::uint8_t, BufSize>;

  void requireKey() const;

  std::size_t _keySize;
  TBlock _feedback{};
  bool _initialized = false;
};

// Blowfish on the Crypto++ block cipher.
class TCipher_Blowfish final : public TCipher {
 public:
  TCipher_Blowfish();
  // Keyed from the pass phrase (nothing is keyed when it is empty).
  explicit TCipher_Blowfish(std::string_view passPhrase);
  ~TCipher_Blowfish() override;

 protected:
  void setupKey(const std::uint8_t* key, std::size_t size) override;
  void encode(std::uint8_t* block) override;
  void decode(std::uint8_t* block) override;

 private:
  struct TSchedule;
  std::unique_ptr<TSchedule> _schedule;
};

// NewDES (Robert Scott, 1985): a 120-bit key, eight rounds over the bytes of the block through one
// fixed 256-byte table, decryption running the same rounds with the key bytes in another order.
class TCipher_NewDES final : public TCipher {
 public:
  TCipher_NewDES();
  explicit TCipher_NewDES(std::string_view passPhrase);
  ~TCipher_NewDES() override;

 protected:
  void setupKey(const std::uint8_t* key, std::size_t size) override;
  void encode(std::uint8_t* block) override;
  void decode(std::uint8_t* block) override;

 private:
  std::array<std::uint8_t, 60> _encodeKey{};
  std::array<std::uint8_t, 60> _decodeKey{};
};

}  // namespace quorix::platform
