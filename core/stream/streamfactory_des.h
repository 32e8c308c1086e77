// The base of the NewDES layers: each variant gives its 32-byte pass phrase and its signature.
#pragma once

#include <string>

#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"

namespace quorix {

class CStreamFactory_DES : public CStreamFactory {
 public:
  // The file under a NewDES layer keyed from getKey(); nullptr on any failure.
  std::unique_ptr<TStream> newStream(const std::string& fileName, bool forWriting,
                                     bool backup) const override;
  // The pass phrase: 32 arbitrary bytes.
  virtual std::string getKey() const = 0;
  virtual TSignature getSignature() const = 0;

 protected:
  // The pass phrase held by a key setting as 64 hexadecimal digits.
  static std::string ReadPassPhrase(const std::string& setting);
};

}  // namespace quorix
