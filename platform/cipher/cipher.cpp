#include "platform/cipher/cipher.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/misc.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/cipher/hash.h"

namespace quorix::platform {

namespace {

// dst ^= src over one 64-bit block.
inline void XorBlock(std::uint8_t* dst, const std::uint8_t* src) {
  std::uint64_t a, b;
  std::memcpy(&a, dst, 8);
  std::memcpy(&b, src, 8);
  a ^= b;
  std::memcpy(dst, &a, 8);
}

}  // namespace

TCipher::~TCipher() {
  CryptoPP::SecureWipeBuffer(_feedback.data(), _feedback.size());
}

void TCipher::initKey(std::string_view passPhrase) {
  if (passPhrase.empty()) throw std::invalid_argument("empty pass phrase");
  TRipeMD256Digest digest = RipeMD256(passPhrase.data(), passPhrase.size());
  // DEC also enciphers the digest once and then resets the chaining to its start, which leaves no
  // trace in the cipher's state.
  init(digest.data(), digest.size());
  CryptoPP::SecureWipeBuffer(digest.data(), digest.size());
}

void TCipher::init(const void* key, std::size_t size) {
  _initialized = false;
  setupKey(static_cast<const std::uint8_t*>(key), std::min(size, _keySize));
  // No initialisation vector: the chaining starts from the enciphered all-ones block.
  _feedback.fill(0xFF);
  encode(_feedback.data());
  _initialized = true;
}

void TCipher::requireKey() const {
  if (!_initialized) throw std::logic_error("cipher used before it was keyed");
}

void TCipher::encodeBuffer(void* data, std::size_t size) {
  requireKey();
  auto* p = static_cast<std::uint8_t*>(data);
  for (; size >= BufSize; size -= BufSize, p += BufSize) {
    XorBlock(p, _feedback.data());
    encode(p);
    XorBlock(_feedback.data(), p);
  }
  if (size > 0) {
    TBlock pad = _feedback;
    encode(pad.data());
    for (std::size_t i = 0; i < size; ++i) p[i] ^= pad[i];
    XorBlock(_feedback.data(), pad.data());
  }
}

void TCipher::decodeBuffer(void* data, std::size_t size) {
  requireKey();
  auto* p = static_cast<std::uint8_t*>(data);
  for (; size >= BufSize; size -= BufSize, p += BufSize) {
    TBlock next;
    std::memcpy(next.data(), p, BufSize);
    XorBlock(next.data(), _feedback.data());
    decode(p);
    XorBlock(p, _feedback.data());
    _feedback = next;
  }
  if (size > 0) {
    // A part-block is never deciphered: it was XORed with a pad made by enciphering.
    TBlock pad = _feedback;
    encode(pad.data());
    for (std::size_t i = 0; i < size; ++i) p[i] ^= pad[i];
    XorBlock(_feedback.data(), pad.data());
  }
}

// --- Blowfish ---

struct TCipher_Blowfish::TSchedule {
  CryptoPP::Blowfish::Encryption encryption;
  CryptoPP::Blowfish::Decryption decryption;
};

TCipher_Blowfish::TCipher_Blowfish() : TCipher(56), _schedule(std::make_unique<TSchedule>()) {}

TCipher_Blowfish::TCipher_Blowfish(std::string_view passPhrase) : TCipher_Blowfish() {
  if (!passPhrase.empty()) initKey(passPhrase);
}

TCipher_Blowfish::~TCipher_Blowfish() = default;

void TCipher_Blowfish::setupKey(const std::uint8_t* key, std::size_t size) {
  if (size == 0) throw std::invalid_argument("empty Blowfish key");
  // The key schedule cycles through the key bytes; Crypto++ wants at least 4 of them, and a short
  // key repeated gives the same cycle.
  std::vector<std::uint8_t> bytes(key, key + size);
  while (bytes.size() < CryptoPP::Blowfish::MIN_KEYLENGTH) bytes.insert(bytes.end(), key, key + size);
  _schedule->encryption.SetKey(bytes.data(), bytes.size());
  _schedule->decryption.SetKey(bytes.data(), bytes.size());
  CryptoPP::SecureWipeBuffer(bytes.data(), bytes.size());
}

void TCipher_Blowfish::encode(std::uint8_t* block) {
  _schedule->encryption.ProcessBlock(block);
}

void TCipher_Blowfish::decode(std::uint8_t* block) {
  _schedule->decryption.ProcessBlock(block);
}

// --- NewDES ---

namespace {

// The cipher's one table, a permutation of the bytes.
constexpr std::uint8_t NewDESTable[256] = {
    32,  137, 239, 188, 102, 125, 221, 72,  212, 68,  81,  37,  86,  237, 147, 149,  //
    70,  229, 17,  124, 115, 207, 33,  20,  122, 143, 25,  215, 51,  183, 138, 142,  //
    146, 211, 110, 173, 1,   228, 189, 14,  103, 78,  162, 36,  253, 167, 116, 255,  //
    158, 45,  185, 50,  98,  168, 250, 235, 54,  141, 195, 247, 240, 63,  148, 2,    //
    224, 169, 214, 180, 62,  22,  117, 108, 19,  172, 161, 159, 160, 47,  43,  171,  //
    194, 175, 178, 56,  196, 112, 23,  220, 89,  21,  164, 130, 157, 8,   85,  251,  //
    216, 44,  94,  179, 226, 38,  90,  119, 40,  202, 34,  206, 35,  69,  231, 246,  //
    29,  109, 74,  71,  176, 6,   60,  145, 65,  13,  77,  151, 12,  127, 95,  199,  //
    57,  101, 5,   232, 150, 210, 129, 24,  181, 10,  121, 187, 48,  193, 139, 252,  //
    219, 64,  88,  233, 96,  128, 80,  53,  191, 144, 218, 11,  106, 132, 155, 104,  //
    91,  136, 31,  42,  243, 66,  126, 135, 30,  26,  87,  186, 182, 154, 242, 123,  //
    82,  166, 208, 39,  152, 190, 113, 205, 114, 105, 225, 84,  73,  163, 99,  111,  //
    204, 61,  200, 217, 170, 15,  198, 28,  192, 254, 134, 234, 222, 7,   236, 248,  //
    201, 41,  177, 156, 92,  131, 67,  249, 245, 184, 203, 9,   241, 0,   27,  46,   //
    133, 174, 75,  18,  93,  209, 100, 120, 76,  213, 16,  83,  4,   107, 140, 52,   //
    58,  55,  3,   244, 97,  197, 238, 227, 118, 49,  79,  230, 223, 165, 153, 59,   //
};

// Eight rounds of seven key bytes each and a final half-round of four: 60 key bytes.
void NewDESRounds(std::uint8_t* block, const std::uint8_t* k) {
  std::uint8_t b0 = block[0], b1 = block[1], b2 = block[2], b3 = block[3];
  std::uint8_t b4 = block[4], b5 = block[5], b6 = block[6], b7 = block[7];
  const auto* t = NewDESTable;
  for (int round = 0; round < 8; ++round, k += 7) {
    b4 ^= t[b0 ^ k[0]];
    b5 ^= t[b1 ^ k[1]];
    b6 ^= t[b2 ^ k[2]];
    b7 ^= t[b3 ^ k[3]];
    b1 ^= t[b4 ^ k[4]];
    b2 ^= t[b4 ^ b5];
    b3 ^= t[b6 ^ k[5]];
    b0 ^= t[b7 ^ k[6]];
  }
  b4 ^= t[b0 ^ k[0]];
  b5 ^= t[b1 ^ k[1]];
  b6 ^= t[b2 ^ k[2]];
  b7 ^= t[b3 ^ k[3]];
  block[0] = b0, block[1] = b1, block[2] = b2, block[3] = b3;
  block[4] = b4, block[5] = b5, block[6] = b6, block[7] = b7;
}

}  // namespace

TCipher_NewDES::TCipher_NewDES() : TCipher(15) {}

TCipher_NewDES::~TCipher_NewDES() {
  CryptoPP::SecureWipeBuffer(_encodeKey.data(), _encodeKey.size());
  CryptoPP::SecureWipeBuffer(_decodeKey.data(), _decodeKey.size());
}

TCipher_NewDES::TCipher_NewDES(std::string_view passPhrase) : TCipher_NewDES() {
  if (!passPhrase.empty()) initKey(passPhrase);
}

void TCipher_NewDES::setupKey(const std::uint8_t* key, std::size_t size) {
  std::uint8_t k[15] = {};  // a shorter key is padded with zeros
  std::memcpy(k, key, size);
  // Enciphering uses the key four times over.
  for (std::size_t i = 0; i < _encodeKey.size(); ++i) _encodeKey[i] = k[i % 15];
  // Deciphering: round r takes four bytes from s = 11 + 8r and three from s - 3 (all modulo 15),
  // the final half-round four from s.
  std::size_t n = 0;
  for (std::size_t round = 0; round <= 8; ++round) {
    const std::size_t s = (11 + 8 * round) % 15;
    for (std::size_t i = 0; i < 4; ++i) _decodeKey[n++] = k[(s + i) % 15];
    if (round < 8) {
      for (std::size_t i = 0; i < 3; ++i) _decodeKey[n++] = k[(s + 12 + i) % 15];
    }
  }
  CryptoPP::SecureWipeBuffer(k, sizeof k);
}

void TCipher_NewDES::encode(std::uint8_t* block) {
  NewDESRounds(block, _encodeKey.data());
}

void TCipher_NewDES::decode(std::uint8_t* block) {
  NewDESRounds(block, _decodeKey.data());
}

}  // namespace quorix::platform
