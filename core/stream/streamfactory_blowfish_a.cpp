/*
 * Takes the key identifier from its own setting on each call.
 */
#include "core/stream/streamfactory_blowfish_a.h"

namespace quorix {

TGUID CStreamFactory_BlowFish_A::getKey() const {
  return ReadIdentifier("blowfish.a");
}

}  // namespace quorix
