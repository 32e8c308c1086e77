/*
 * Decodes the pass phrase from its own setting on each call.
 */
#include "core/stream/streamfactory_des_b.h"

namespace quorix {

std::string CStreamFactory_DES_B::getKey() const {
  return ReadPassPhrase("des.b");
}

}  // namespace quorix
