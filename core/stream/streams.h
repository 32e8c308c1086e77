// Streams of the file layers: the backup file stream that keeps the previous version of a file it
// replaces, and the base of the layers (zlib, enciphered) that lie between a class stream and a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"
#include "core/stream/class_io.h"

namespace quorix {

// --- Signatures (the class stream's TSignature) ---

void WriteSignature(TStream& stream, TSignature signature);
// Raises the stream's read error when fewer than 4 bytes are left.
TSignature ReadSignature(TStream& stream);

// --- Backups ---

// A file stream that, when it creates a file with backup asked for, first moves an existing file of
// that name to its backup name (replacing an older backup). A backup that cannot be made does not
// stop the file from being created.
class TBackupFileStream : public TFileStream {
 public:
  TBackupFileStream(const std::string& fileName, bool backup, TFileMode mode);

  // The backup name of a file: "~" inserted after the dot of the extension (project.sto gives
  // project.~sto); without an extension, or with a bare ".", the extension becomes ".~".
  static std::string BackupName(const std::string& fileName);
  // Moves an existing file to its backup name; answers that name, or "" when no backup was made
  // (no such file, or the move failed).
  static std::string MakeBackup(const std::string& fileName);

  // The backup made when the file was created, or "".
  const std::string& getBackupName() const noexcept { return _backupName; }

 private:
  TBackupFileStream(const std::string& fileName, TFileMode mode, std::string backupName);

  std::string _backupName;
};

// --- Layers ---

// A stream laid over another one, which it owns. A writing layer may hold data back until finish():
// only a finished layer has written a whole file. Finishing raises when the data cannot be written;
// after any failure the layer stays failed, so it can never report a partial file as complete.
// Destroying an unfinished writing layer completes it quietly (a destructor cannot report), except
// while an exception unwinds or after a failure: an abandoned save is left incomplete.
class TLayerStream : public TStream {
 public:
  ~TLayerStream() override;

  // Completes the layer's data on the stream beneath (nothing for a reading layer).
  virtual void finish() {}

  std::int64_t seek(std::int64_t offset, TSeekOrigin origin) override;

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

// Completes a stream handed out for writing: a layer finishes (and raises when it cannot), a plain
// file has nothing held back.
void FinishStream(TStream& stream);

}  // namespace quorix
