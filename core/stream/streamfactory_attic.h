// The plain reading factory: the file is the class stream itself, unchanged. It never writes.
#pragma once

#include "core/stream/streamfactory.h"

namespace quorix {

class CStreamFactory_Attic final : public CStreamFactory {
 public:
  // For reading the file opened read-only, nullptr when it cannot be opened; for writing nullptr.
  std::unique_ptr<TStream> newStream(const std::string& fileName, bool forWriting,
                                     bool backup) const override;
};

}  // namespace quorix
