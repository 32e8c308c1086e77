#include "core/base/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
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

// The process that made a temporary name of the target's, when the name is one: the name of the
// target, ".~", an optional purpose of letters and "-", the process ID, "-", a count and ".tmp".
std::optional<pid_t> TemporaryOwner(std::string_view name, std::string_view target) {
  if (!name.starts_with(target) || !name.substr(target.size()).starts_with(".~") || !name.ends_with(".tmp"))
    return std::nullopt;
  std::string_view rest = name.substr(target.size() + 2, name.size() - target.size() - 2 - 4);
  while (!rest.empty() && !std::isdigit(static_cast<unsigned char>(rest.front()))) {
    if (!std::isalpha(static_cast<unsigned char>(rest.front())) && rest.front() != '-') return std::nullopt;
    rest.remove_prefix(1);
  }
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& fileName) {
  const std::string target = LinkTarget(fileName);
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (!folder) return;
  const int descriptor = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::optional<pid_t> owner = TemporaryOwner(entry->d_name, name);
    // Only a process that is gone is known to have left its file for good; one that lives, ours
    // included, may still be writing it, and one we may not signal lives too.
    if (!owner || *owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      ::unlinkat(descriptor, entry->d_name, 0);
  }
  ::closedir(folder);
}

struct TSaveFileStream::TPrepared {
  std::string target, temporary;
  int descriptor = -1;
  bool targetExists = false;
};

TSaveFileStream::TPrepared TSaveFileStream::Prepare(const std::string& fileName) {
  TPrepared prepared{LinkTarget(fileName), {}, -1, false};
  RemoveStaleTemporaries(prepared.target);
  const auto refuse = [&](const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
  };
  struct stat old;
  if (::stat(prepared.target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) refuse(SystemErrorText(EISDIR));
    if (!S_ISREG(old.st_mode)) refuse("It is not a regular file");
    // A file the user protected is never replaced.
    if (FileIsReadOnly(prepared.target)) refuse(SystemErrorText(EACCES));
    prepared.targetExists = true;
  }
  for (int attempt = 0; prepared.descriptor < 0; ++attempt) {
    prepared.temporary = TemporaryName(prepared.target, "");
    prepared.descriptor = ::open(prepared.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (prepared.descriptor < 0 && !(errno == EEXIST && attempt < 100) && errno != EINTR)
      refuse(SystemErrorText(errno));
  }
  if (prepared.targetExists) {
    // The new version keeps the old one's permissions and, where this process may, its owner.
    if (::fchown(prepared.descriptor, old.st_uid, old.st_gid) != 0) {
      // Kept by the creating user: nothing more can be done.
    }
    ::fchmod(prepared.descriptor, old.st_mode & 07777);
  }
  return prepared;
}

TSaveFileStream::TSaveFileStream(const std::string& fileName, std::string backupName)
    : TSaveFileStream(Prepare(fileName), fileName, std::move(backupName)) {}

TSaveFileStream::TSaveFileStream(TPrepared prepared, const std::string& fileName, std::string backupName)
    : TFileStream(fileName, prepared.descriptor),
      _target(std::move(prepared.target)),
      _temporary(std::move(prepared.temporary)),
      _backupName(std::move(backupName)),
      _targetExists(prepared.targetExists) {}

TSaveFileStream::~TSaveFileStream() {
  if (!_committed) discard();
}

void TSaveFileStream::discard() noexcept {
  closeDescriptor();
  if (!_temporary.empty()) ::unlink(_temporary.c_str());
  _temporary.clear();
}

void TSaveFileStream::fail(int error) {
  _failed = true;
  discard();
  throw EWriteError("Cannot write file \"" + getFileName() + "\". " + SystemErrorText(error));
}

std::int64_t TSaveFileStream::write(const void* buffer, std::int64_t count) {
  if (_failed || _committed) throw EWriteError();
  std::int64_t done = 0;
  try {
    done = TFileStream::write(buffer, count);
  } catch (const EWriteError&) {
    _failed = true;
    discard();
    throw;
  }
  if (done < count) fail(ENOSPC);
  return done;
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
  while (::fdatasync(getDescriptor()) != 0) {
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (const int closed = closeDescriptor(); error == 0) error = closed;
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
