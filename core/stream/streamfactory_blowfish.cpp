/*
 * Lays a Blowfish cipher over a file, keyed with a text built from the identifier that the variant
 * supplies along with its signature.
 */
#include "core/stream/streamfactory_blowfish.h"

#include <algorithm>

#include "core/stream/cipher_stream.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_BlowFish::newStream(const std::string& fileName, bool forWriting,
                                                            bool backup) const {
  // Keyed before the file is touched; a factory without its key takes no file.
  auto cipher = std::make_unique<platform::TCipher_Blowfish>();
  // Covers getKey as well as the keying; errors of OpenCipherLayer arise outside the try and reach
  // the caller.
  try {
    std::string phrase = PassPhrase(getKey());
    cipher->initKey(phrase);
    std::fill(phrase.begin(), phrase.end(), '\0');
  } catch (const Exception&) {
    return nullptr;
  }
  return OpenCipherLayer(fileName, forWriting, backup, getSignature(), std::move(cipher));
}

std::string CStreamFactory_BlowFish::PassPhrase(const TGUID& key) {
  std::string text = GUIDToString(key);
  // Of the 38 characters of the registry form, two braces and four hyphens go, which leaves 32.
  std::erase_if(text, [](char c) { return c == '{' || c == '}' || c == '-'; });
  return text;
}

TGUID CStreamFactory_BlowFish::ReadIdentifier(const std::string& setting) {
  if (const auto key = TGUID::parse(ReadCipherKey(setting))) return *key;
  throw EConvertError("The key setting \"" + setting + "\" is not an identifier");
}

}  // namespace quorix
