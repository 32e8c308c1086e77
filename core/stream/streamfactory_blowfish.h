// The base of the Blowfish layers: each variant gives a 16-byte identifier, from which the pass
// phrase is built at run time, and its signature.
#pragma once

#include <string>

#include "core/base/guid.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"

namespace quorix {

class CStreamFactory_BlowFish : public CStreamFactory {
 public:
  // The file under a Blowfish layer keyed from the pass phrase of getKey(); nullptr on any failure.
  std::unique_ptr<TStream> newStream(const std::string& fileName, bool forWriting,
                                     bool backup) const override;
  // The identifier the pass phrase is built from.
  virtual TGUID getKey() const = 0;
  virtual TSignature getSignature() const = 0;

  // The identifier's registry text without its braces and hyphens: 32 upper-case hexadecimal digits.
  static std::string PassPhrase(const TGUID& key);

 protected:
  // The identifier held by a key setting in its registry text form.
  static TGUID ReadIdentifier(const std::string& setting);
};

}  // namespace quorix
