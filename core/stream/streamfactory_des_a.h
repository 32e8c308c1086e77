// The NewDES A layer.
#pragma once

#include "core/stream/streamfactory_des.h"

namespace quorix {

class CStreamFactory_DES_A final : public CStreamFactory_DES {
 public:
  // From the setting "des.a" of the layers' key material.
  std::string getKey() const override;
  // 0x46262551, stored little-endian.
  TSignature getSignature() const override { return 0x46262551; }
};

}  // namespace quorix
