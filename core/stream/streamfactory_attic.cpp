/*
 * Hands out the file itself as a read-only stream and declines writing, which leaves the request
 * to the next factory.
 */
#include "core/stream/streamfactory_attic.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_Attic::newStream(const std::string& fileName, bool forWriting,
                                                         bool) const {
  if (forWriting) return nullptr;
  return std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
}

}  // namespace quorix
