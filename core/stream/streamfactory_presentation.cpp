#include "core/stream/streamfactory_presentation.h"

#include "core/stream/zlib_stream.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_Presentation::newStream(const std::string& fileName, bool forWriting,
                                                                bool backup) const {
  try {
    if (forWriting) {
      return std::make_unique<TEncompressionStream>(ZlibLayerSignature,
                                                    std::make_unique<TBackupFileStream>(fileName, backup));
    }
    return std::make_unique<TDecompressionStream>(
        ZlibLayerSignature, std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead));
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace quorix
