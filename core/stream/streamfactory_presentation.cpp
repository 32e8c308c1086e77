/*
 * Compresses on writing and inflates on reading, in each case through a zlib layer that is given
 * the file stream beneath it and the signature.
 */
#include "core/stream/streamfactory_presentation.h"

#include "core/stream/zlib_stream.h"

namespace quorix {

std::unique_ptr<TStream> CStreamFactory_Presentation::newStream(const std::string& fileName, bool forWriting,
                                                                bool backup) const {
  if (forWriting) {
    return std::make_unique<TEncompressionStream>(ZlibLayerSignature,
                                                  std::make_unique<TBackupFileStream>(fileName, backup));
  }
  // The signature and the reserved word.
  return OpenOwnLayer(fileName, 8, [](std::unique_ptr<TStream> file) {
    // EWrongSignature raised here becomes nullptr in OpenOwnLayer, so the next factory is asked.
    return std::make_unique<TDecompressionStream>(ZlibLayerSignature, std::move(file));
  });
}

}  // namespace quorix
