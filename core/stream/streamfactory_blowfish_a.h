// The Blowfish A layer.
#pragma once

#include "core/stream/streamfactory_blowfish.h"

namespace quorix {

class CStreamFactory_BlowFish_A final : public CStreamFactory_BlowFish {
 public:
  // From the setting "blowfish.a" of the layers' key material.
  TGUID getKey() const override;
  // 0x2D234B4D, stored little-endian.
  TSignature getSignature() const override { return 0x2D234B4D; }
};

}  // namespace quorix
