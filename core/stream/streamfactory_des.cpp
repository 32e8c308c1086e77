/*
 * Lays a NewDES cipher over a file, keyed with the 32 bytes that the variant decodes from a
 * hexadecimal setting; an Exception raised while getting the key or keying makes the factory
 * decline the file.
 */
#include "core/stream/streamfactory_des.h"

#include "core/stream/cipher_stream.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_DES::newStream(const std::string& fileName, bool forWriting,
                                                       bool backup) const {
  // Keyed before the file is touched; a factory without its key takes no file.
  auto cipher = std::make_unique<platform::TCipher_NewDES>();
  try {
    cipher->initKey(getKey());
  } catch (const Exception&) {
    return nullptr;
  }
  return OpenCipherLayer(fileName, forWriting, backup, getSignature(), std::move(cipher));
}

std::string CStreamFactory_DES::ReadPassPhrase(const std::string& setting) {
  const std::string text = ReadCipherKey(setting);
  const auto invalid = [&] {
    return EConvertError("The key setting \"" + setting + "\" is not 64 hexadecimal digits");
  };
  const auto digit = [&](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw invalid();
  };
  // Checked before the loop, which reads up to text[63].
  if (text.size() != 64) throw invalid();
  std::string phrase(32, '\0');
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    // Two digits make one byte, the high half first: "4F" gives 4 << 4 | 15, which is 0x4F.
    phrase[i] = static_cast<char>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
  }
  return phrase;
}

}  // namespace quorix
