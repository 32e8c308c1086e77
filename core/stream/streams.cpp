/*
 * Holds what the file layers share: signatures in a fixed byte order, the test whether a file
 * belongs to a layer, backup names and the finishing of a written stack. A layer owns the stream
 * beneath it, so FinishStream starts at the top and works down to the file. That order matters,
 * because a layer may still write held-back data to the one below as it finishes.
 */
#include "core/stream/streams.h"

#include <exception>

namespace quorix {

// Lowest byte first, whatever the machine's own order: 0x2D234B4D is written as 4D 4B 23 2D.
void WriteSignature(TStream& stream, TSignature signature) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(signature), static_cast<std::uint8_t>(signature >> 8),
      static_cast<std::uint8_t>(signature >> 16), static_cast<std::uint8_t>(signature >> 24)};
  stream.writeBuffer(bytes, 4);
}

TSignature ReadSignature(TStream& stream) {
  std::uint8_t bytes[4];
  stream.readBuffer(bytes, 4);
  return static_cast<TSignature>(bytes[0]) | static_cast<TSignature>(bytes[1]) << 8 |
         static_cast<TSignature>(bytes[2]) << 16 | static_cast<TSignature>(bytes[3]) << 24;
}

void RaiseInFile(const std::string& fileName) {
  try {
    throw;
  } catch (Exception& e) {
    // The search for the name keeps nested handlers from adding it twice; EAbort passes with its
    // message unchanged.
    if (!dynamic_cast<EAbort*>(&e) && e.getMessage().find(fileName) == std::string::npos) {
      e.setMessage(e.getMessage() + " in file \"" + fileName + "\"");
    }
    throw;
  }
}

// --- Recognising a layer ---

std::unique_ptr<TStream> OpenOwnLayer(
    const std::string& fileName, std::int64_t headerSize,
    const std::function<std::unique_ptr<TStream>(std::unique_ptr<TStream>)>& wrap) {
  auto file = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
  if (file->getSize() < headerSize) return nullptr;
  try {
    return wrap(std::move(file));
  } catch (const EWrongSignature&) {
    return nullptr;
  }
}

// --- TBackupFileStream ---

std::string TBackupFileStream::BackupName(const std::string& fileName) {
  // The extension starts at the last dot of the name itself, not of its folders.
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  // For "a.b/file" the dot at 1 lies before the slash at 3, so the result is "a.b/file.~".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + ".~";
  if (dot + 1 == fileName.size()) return fileName + "~";
  return fileName.substr(0, dot + 1) + "~" + fileName.substr(dot + 1);
}

TBackupFileStream::TBackupFileStream(const std::string& fileName, bool backup)
    : TSaveFileStream(fileName, backup ? BackupName(fileName) : std::string()) {}

// --- TLayerStream ---

TLayerStream::TLayerStream(std::unique_ptr<TStream> base)
    : _base(std::move(base)), _uncaughtAtCreation(std::uncaught_exceptions()) {}

// Cannot finish the layer itself: the derived part is already gone, and a virtual call would reach
// the empty finish() of this class. A writing layer calls finishOnDestruction from its own
// destructor.
TLayerStream::~TLayerStream() = default;

void TLayerStream::finishOnDestruction() noexcept {
  // Compared with the count at creation rather than with zero, so a layer made and destroyed by
  // clean-up code during an unwinding is still finished.
  if (_finished || _failed || std::uncaught_exceptions() > _uncaughtAtCreation) return;
  try {
    finish();
  } catch (...) {
  }
}

std::int64_t TLayerStream::seek(std::int64_t offset, TSeekOrigin origin) {
  // A layer runs strictly from front to back (its compression or chaining cannot jump); it only
  // tells where it is.
  if (offset == 0 && origin == TSeekOrigin::soCurrent) return getLayerPosition();
  throw EStreamError("Invalid stream operation");
}

void FinishStream(TStream& stream) {
  if (auto* layer = dynamic_cast<TLayerStream*>(&stream)) {
    // An exception here ends the descent before commit, so the previous file stays in place.
    layer->finish();
    FinishStream(layer->getBase());
  } else if (auto* file = dynamic_cast<TSaveFileStream*>(&stream)) {
    file->commit();
  }
}

}  // namespace quorix
