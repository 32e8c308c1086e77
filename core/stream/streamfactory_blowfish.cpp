#include "core/stream/streamfactory_blowfish.h"

#include <algorithm>

#include "core/stream/cipher_stream.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_BlowFish::newStream(const std::string& fileName, bool forWriting,
                                                            bool backup) const {
  try {
    // Keyed before the file is touched: a missing key must not cost a backup.
    auto cipher = std::make_unique<platform::TCipher_Blowfish>();
    std::string phrase = PassPhrase(getKey());
    cipher->initKey(phrase);
    std::fill(phrase.begin(), phrase.end(), '\0');
    return OpenCipherLayer(fileName, forWriting, backup, getSignature(), std::move(cipher));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string CStreamFactory_BlowFish::PassPhrase(const TGUID& key) {
  std::string text = GUIDToString(key);
  std::erase_if(text, [](char c) { return c == '{' || c == '}' || c == '-'; });
  return text;
}

TGUID CStreamFactory_BlowFish::ReadIdentifier(const std::string& setting) {
  if (const auto key = TGUID::parse(ReadCipherKey(setting))) return *key;
  throw EConvertError("The key setting \"" + setting + "\" is not an identifier");
}

}  // namespace quorix
