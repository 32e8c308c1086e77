/*
 * Saves a file by writing a temporary one and renaming it over the target, undoing the steps when
 * one fails.
 */
#include "scene/shapes/safe_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/stream/streams.h"

namespace quorix {

namespace {

void FlushToDisk(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SaveThroughTemporary(const std::string& fileName, TStreamKind kind, bool backup,
                          const std::function<void(TStream&)>& write) {
  // The process id keeps two programs saving the same file apart.
  const std::string temporary = fileName + "." + std::to_string(::getpid()) + ".tmp";
  try {
    std::unique_ptr<TStream> stream = CStreamFactory::create_stream(temporary, kind, false);
    write(*stream);
    FinishStream(*stream);
    // Closed before the flush, so that nothing is left in the stream's own buffers.
    stream.reset();
    FlushToDisk(temporary);
    const std::string backupName = backup ? TBackupFileStream::MakeBackup(fileName) : std::string();
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
      // Kept before the backup is renamed back, since that call may overwrite errno.
      const std::string reason = std::strerror(errno);
      if (!backupName.empty()) std::rename(backupName.c_str(), fileName.c_str());
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    }
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
}

}  // namespace quorix
