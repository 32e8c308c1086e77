// The NewDES B layer.
#pragma once

#include "core/stream/streamfactory_des.h"

namespace quorix {

class CStreamFactory_DES_B final : public CStreamFactory_DES {
 public:
  // From the setting "des.b" of the layers' key material.
  std::string getKey() const override;
  // 0x033F442A, stored little-endian.
  TSignature getSignature() const override { return 0x033F442A; }
};

}  // namespace quorix
