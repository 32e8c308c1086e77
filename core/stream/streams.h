// Streams of the file layers: the backup file stream that keeps the previous version of a file it
// replaces, and the base of the layers (zlib, enciphered) that lie between a class stream and a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"
#include "core/base/save_file.h"
#include "core/stream/class_io.h"

namespace quorix {

// --- Signatures (the class stream's TSignature) ---

void WriteSignature(TStream& stream, TSignature signature);
// Raises the stream's read error when fewer than 4 bytes are left.
TSignature ReadSignature(TStream& stream);

// Raises the error being handled on, its message naming the file unless it names it already:
// the readers below a file know nothing of it. Only inside a catch block.
[[noreturn]] void RaiseInFile(const std::string& fileName);

// --- Recognising a layer ---

// Opens the file for reading and lays the layer over it (wrap raises EWrongSignature when the file
// is not the layer's own). nullptr only when the file is not the layer's: a wrong signature, or
// too short for a header of headerSize bytes. Every other failure (the file cannot be opened, no
// memory) raises.
std::unique_ptr<TStream> OpenOwnLayer(
    const std::string& fileName, std::int64_t headerSize,
    const std::function<std::unique_ptr<TStream>(std::unique_ptr<TStream>)>& wrap);

// --- Backups ---

// A file saved with, when backup is asked for, the previous version kept under the backup name
// (replacing an older backup) as the new one takes its place (see TSaveFileStream).
class TBackupFileStream : public TSaveFileStream {
 public:
  TBackupFileStream(const std::string& fileName, bool backup);

  // The backup name of a file: "~" inserted after the dot of the extension (project.sto gives
  // project.~sto); without an extension, or with a bare ".", the extension becomes ".~".
  static std::string BackupName(const std::string& fileName);
};

// --- Layers ---

// A stream laid over another one, which it owns. A writing layer may hold data back until finish():
// only a finished layer has written a whole file. Finishing raises when the data cannot be written;
// after any failure the layer stays failed, so it can never report a partial file as complete.
// Destroying an unfinished writing layer completes it quietly (a destructor cannot report), except
// while an exception unwinds or after a failure; a file beneath is saved by FinishStream alone.
class TLayerStream : public TStream {
 public:
  ~TLayerStream() override;

  // Completes the layer's data on the stream beneath (nothing for a reading layer).
  virtual void finish() {}

  std::int64_t seek(std::int64_t offset, TSeekOrigin origin) override;

  // The stream beneath.
  TStream& getBase() const noexcept { return *_base; }

 protected:
  explicit TLayerStream(std::unique_ptr<TStream> base);

  // The bytes read or written so far through the layer: its position.
  virtual std::int64_t getLayerPosition() const = 0;
  // For the destructor of a writing layer: finishes it unless it is finished or failed, or an
  // exception unwinds; a failure goes unreported, there being nobody left to tell.
  void finishOnDestruction() noexcept;

  std::unique_ptr<TStream> _base;
  bool _finished = false;
  bool _failed = false;

 private:
  int _uncaughtAtCreation;
};

// Completes a stream handed out for writing: every layer finishes, top down, and the file beneath
// is put in place of the previous version (TSaveFileStream::commit); raises when any step cannot be
// done, leaving the previous file. A stream destroyed unfinished saves nothing.
void FinishStream(TStream& stream);

}  // namespace quorix
