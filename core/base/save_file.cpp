#include "core/base/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/base/sys_utils.h"

namespace quorix {

namespace {

// A name beside the target that no other save of this process or another one takes.
std::string TemporaryName(const std::string& target, const char* purpose) {
  static std::atomic<unsigned> counter{0};
  return target + ".~" + purpose + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link names, followed to its end; the path itself when it is no link.
std::string LinkTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  // A dangling link: the file is made where it points.
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), text, sizeof text - 1);
    if (n < 0) return current;
    text[n] = '\0';
    current = text[0] == '/' ? std::string(text) : FolderOf(current) + "/" + text;
  }
  return current;
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TSaveFileStream::TSaveFileStream(const std::string& fileName, std::string backupName)
    : _fileName(fileName), _target(LinkTarget(fileName)), _backupName(std::move(backupName)) {
  const auto refuse = [&](const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + _fileName + "\". " + reason);
  };
  struct stat old;
  if (::stat(_target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) refuse(SystemErrorText(EISDIR));
    if (!S_ISREG(old.st_mode)) refuse("It is not a regular file");
    // A file the user protected is never replaced.
    if (FileIsReadOnly(_target)) refuse(SystemErrorText(EACCES));
    _targetExists = true;
  }
  for (int attempt = 0; _fd < 0; ++attempt) {
    _temporary = TemporaryName(_target, "");
    _fd = ::open(_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (_fd < 0 && !(errno == EEXIST && attempt < 100) && errno != EINTR) refuse(SystemErrorText(errno));
  }
  if (_targetExists) {
    // The new version keeps the old one's permissions and, where this process may, its owner.
    if (::fchown(_fd, old.st_uid, old.st_gid) != 0) {
      // Kept by the creating user: nothing more can be done.
    }
    ::fchmod(_fd, old.st_mode & 07777);
  }
}

TSaveFileStream::~TSaveFileStream() {
  if (!_committed) discard();
}

void TSaveFileStream::discard() noexcept {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  if (!_temporary.empty()) ::unlink(_temporary.c_str());
  _temporary.clear();
}

void TSaveFileStream::fail(int error) {
  _failed = true;
  discard();
  throw EWriteError("Cannot write file \"" + _fileName + "\". " + SystemErrorText(error));
}

std::int64_t TSaveFileStream::read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (_fd >= 0 && done < count) {
    const ssize_t n = ::read(_fd, bytes + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Cannot read file \"" + _fileName + "\". " + SystemErrorText(errno));
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t TSaveFileStream::write(const void* buffer, std::int64_t count) {
  if (_failed || _committed) throw EWriteError();
  std::int64_t done = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(_fd, bytes + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(ENOSPC);
    done += n;
  }
  return done;
}

std::int64_t TSaveFileStream::seek(std::int64_t offset, TSeekOrigin origin) {
  if (_fd < 0) throw EStreamError("Cannot seek in file \"" + _fileName + "\". " + SystemErrorText(EBADF));
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t position = ::lseek(_fd, offset, whence);
  if (position < 0)
    throw EStreamError("Cannot seek in file \"" + _fileName + "\". " + SystemErrorText(errno));
  return position;
}

void TSaveFileStream::setSize(std::int64_t size) {
  if (_failed || _committed) throw EWriteError();
  if (::ftruncate(_fd, size) != 0) fail(errno);
  if (getPosition() > size) setPosition(size);
}

bool TSaveFileStream::makeBackup() noexcept {
  if (_backupName.empty() || !_targetExists) return false;
  // The link goes in under a name of its own and then replaces an older backup in one step, so a
  // failure on the way costs neither the file nor the older backup.
  const std::string linked = TemporaryName(_target, "backup-");
  if (::link(_target.c_str(), linked.c_str()) == 0) {
    if (::rename(linked.c_str(), _backupName.c_str()) != 0) ::unlink(linked.c_str());
    return false;
  }
  // No hard links here: the file moves to the backup name and the new one takes its place next.
  return ::rename(_target.c_str(), _backupName.c_str()) == 0;
}

void TSaveFileStream::commit() {
  if (_committed) return;
  if (_failed) throw EWriteError();
  int error = 0;
  while (::fdatasync(_fd) != 0) {
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (error == 0 && ::close(_fd) != 0 && errno != EINTR) error = errno;
  _fd = -1;
  if (error != 0) fail(error);
  const bool moved = makeBackup();
  if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
    error = errno;
    if (moved) ::rename(_backupName.c_str(), _target.c_str());
    fail(error);
  }
  _temporary.clear();
  _committed = true;
  SyncFolder(_target);
}

}  // namespace quorix
