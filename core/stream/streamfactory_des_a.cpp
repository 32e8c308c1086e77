/*
 * Decodes the pass phrase from its own setting on each call.
 */
#include "core/stream/streamfactory_des_a.h"

namespace quorix {

std::string CStreamFactory_DES_A::getKey() const {
  return ReadPassPhrase("des.a");
}

}  // namespace quorix
