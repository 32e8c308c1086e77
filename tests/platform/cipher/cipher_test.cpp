// Known answers of the enciphered layers' ciphers. DEC's self-test (its 3.x line) keys each cipher
// with its own class name, leaves the initialisation vector out, runs cmCTS and enciphers DEC's
// 32-byte test vector; those published results are the first table. The key set-up and the part-block
// rule have no published DEC vector: their answers come from an independent implementation of the
// same rules (reproducing DEC's self-test first), keyed with the RipeMD-256 digest of "abc" that the
// hash's designers published.
#include "platform/cipher/cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cipher/hash.h"

namespace quorix::platform {
namespace {

std::vector<std::uint8_t> Hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// DEC's random test vector (unit DECUtil).
const std::vector<std::uint8_t> DECTestVector =
    Hex("3044ED6E45A496F5F635A2EB3D1A5DD6CB1D09822DBDF560C2B858A191F981B1");

TEST(RipeMD256, PublishedDigests) {
  struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "02BA4C4E5F8ECD1877FC52D64D30E37A2D9774FB1E5D026380AE0168E3C5522D"},
      {"abc", "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65"},
      {"message digest", "87E971759A1CE47A514D5C914C392C9018C7C46BC14465554AFCDF54A5070C0E"},
      {std::string(DECTestVector.begin(), DECTestVector.end()),  // DEC's own hash self-test
       "C3B1D7ACA89A477A38D36D39EF00FB45FC4EC31A7121DB9E1C76C5DE998818C2"},
  };
  for (const auto& c : cases) {
    const auto digest = RipeMD256(c.message.data(), c.message.size());
    EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()), Hex(c.digest)) << c.message;
  }
}

template <class TCipherClass>
void ExpectSelfTest(const std::string& key, std::string_view expected) {
  TCipherClass cipher;
  cipher.init(key.data(), key.size());
  auto data = DECTestVector;
  cipher.encodeBuffer(data.data(), data.size());
  EXPECT_EQ(data, Hex(expected));
  TCipherClass decoder;
  decoder.init(key.data(), key.size());
  decoder.decodeBuffer(data.data(), data.size());
  EXPECT_EQ(data, DECTestVector);
}

TEST(DECCipher, SelfTestVectors) {
  ExpectSelfTest<TCipher_Blowfish>("TCipher_Blowfish",
                                   "1971CACD2B9C8529DA8147B7EBCE16C6910E1DC840123E3570EDBC964C13D0B8");
  ExpectSelfTest<TCipher_NewDES>("TCipher_NewDES",
                                 "D5914F9C743546FBD5AD9131751464FEA779216A29994789D20D760C739CCD17");
}

TEST(DECCipher, BlowfishKeepsTheDesignersByteOrder) {
  // Schneier's vector: key and block all ones encipher to 51866FD5B85ECB8A. That is also the
  // chaining start, so the block that XORs to all ones with it comes out as the same bytes.
  TCipher_Blowfish cipher;
  const auto ones = Hex("FFFFFFFFFFFFFFFF");
  cipher.init(ones.data(), ones.size());
  auto block = Hex("AE79902A47A13475");
  cipher.encodeBuffer(block.data(), block.size());
  EXPECT_EQ(block, Hex("51866FD5B85ECB8A"));
}

TEST(DECCipher, PassPhraseKeySetUpAndPartBlock) {
  // 21 bytes: two whole blocks and a part-block of 5, enciphered in two calls so that the chaining
  // has to carry over; keyed by the pass phrase "abc".
  struct {
    std::unique_ptr<TCipher> encoder, decoder;
    const char* expected;
  } cases[] = {
      {std::make_unique<TCipher_NewDES>("abc"), std::make_unique<TCipher_NewDES>("abc"),
       "1A4DD26606131645D91A4AEB968EA5E6A84F46AF8F"},
      {std::make_unique<TCipher_Blowfish>("abc"), std::make_unique<TCipher_Blowfish>("abc"),
       "DA5A50E03E1543E151D043C666B89B14B17003358C"},
  };
  std::vector<std::uint8_t> plain(21);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i);
  for (auto& c : cases) {
    auto data = plain;
    c.encoder->encodeBuffer(data.data(), 16);
    c.encoder->encodeBuffer(data.data() + 16, 5);
    EXPECT_EQ(data, Hex(c.expected));
    c.decoder->decodeBuffer(data.data(), 8);
    c.decoder->decodeBuffer(data.data() + 8, 13);
    EXPECT_EQ(data, plain);
  }
}

TEST(DECCipher, RefusesToRunUnkeyedOrWithAnEmptyPassPhrase) {
  TCipher_NewDES unkeyed;
  std::uint8_t block[8] = {};
  EXPECT_THROW(unkeyed.encodeBuffer(block, sizeof block), std::logic_error);
  EXPECT_THROW(unkeyed.initKey(""), std::invalid_argument);
}

}  // namespace
}  // namespace quorix::platform
