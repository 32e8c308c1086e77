// The zlib factory: files in the "PSTZ" layer.
#pragma once

#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"

namespace quorix {

inline constexpr TSignature ZlibLayerSignature = MakeSignature("PSTZ");

class CStreamFactory_Presentation final : public CStreamFactory {
 public:
  // For writing a backup file stream creating the file under the compressing layer; for reading the
  // file under the inflating layer. Any failure, a wrong signature included, gives nullptr.
  std::unique_ptr<TStream> newStream(const std::string& fileName, bool forWriting,
                                     bool backup) const override;
};

}  // namespace quorix
