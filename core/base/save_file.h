// Saving a file so that its name always holds a whole file: every file the program writes goes
// through a save-file stream.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/byte_stream.h"

namespace quorix {

// A new version of a file, written to a temporary file beside it and put in its place only by
// commit(). Until then the file and its backup stay as they were; a stream destroyed without a
// commit (a failure, an abandoned save) removes its temporary file. commit() flushes the data to
// the disk, keeps the previous file under the backup name when one is given, and renames the new
// file over the old one, which keeps its permissions. A backup that cannot be made does not stop
// the save. A link is saved through to the file it names.
// Removes the temporary files that saves of the file by processes no longer running left beside
// it (a save killed half-way); those of live processes stay. Every save does it first.
void RemoveStaleTemporaries(const std::string& fileName);

class TSaveFileStream : public TFileStream {
 public:
  // Raises EFCreateError (Cannot create file "%s". %s) when the name is a folder or no regular
  // file, the file is read only, or its folder takes no new file.
  explicit TSaveFileStream(const std::string& fileName, std::string backupName = {});
  ~TSaveFileStream() override;

  // Raises EWriteError with the path and the system's reason when the disk refuses the bytes; the
  // stream is failed from then on.
  std::int64_t write(const void* buffer, std::int64_t count) override;

  // Puts the written bytes under the file's name; raises EWriteError when they cannot be made
  // durable or renamed, leaving the file and its backup as they were. Once is enough; a failed
  // stream cannot be committed.
  void commit();
  bool isCommitted() const noexcept { return _committed; }

  // The backup name asked for, or "".
  const std::string& getBackupName() const noexcept { return _backupName; }

 private:
  struct TPrepared;
  // Checks the target and opens the temporary file beside it.
  static TPrepared Prepare(const std::string& fileName);
  TSaveFileStream(TPrepared prepared, const std::string& fileName, std::string backupName);

  [[noreturn]] void fail(int error);
  void discard() noexcept;
  // Keeps the previous file under the backup name, by a hard link where the file system has them,
  // so that the file's own name never stands empty. Whether the file itself was moved away.
  bool makeBackup() noexcept;

  std::string _target;  // the file replaced: a link's target
  std::string _temporary;
  std::string _backupName;
  bool _targetExists = false;
  bool _committed = false;
  bool _failed = false;
};

}  // namespace quorix
