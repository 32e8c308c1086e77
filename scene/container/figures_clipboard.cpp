/*
 * Finds a folder for the clipboard's data files, makes those files readable by the user alone, and
 * carries a data file's path through the system clipboard as a block of UTF-16 units. Both file
 * name methods start with clipboardFolder, which tries the configured folder and falls back to the
 * user's cache folder, built step by step by MakeUserFolder. A path sent out by setDataFilePath
 * comes back through getDataFilePath, which filters it before hasData looks at the file. Folder
 * and file failures end in EFCreateError through RefuseFile.
 */
#include "scene/container/figures_clipboard.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "core/base/code_page.h"
#include "core/base/exceptions.h"
#include "core/config/paths.h"

namespace quorix {

IPtr<IEntityClipboard> EntityClipboard;

namespace {

namespace fs = std::filesystem;

// Outermost first. MakeUserFolder creates and UserClipboardFolder spells the path from this one
// list, so the two cannot drift apart.
constexpr std::array<const char*, 3> UserFolderNames{"Orvek", "QUORIX", "clipboard"};

[[noreturn]] void RefuseFile(const std::string& name, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
}

// Owns one descriptor and closes it on every way out. A failed open is held as -1, which callers
// must test through get(). Copying is barred because two owners would close the same number twice.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : _fd(fd) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  int get() const noexcept { return _fd; }
  void reset(int fd) noexcept {
    if (_fd >= 0) ::close(_fd);
    _fd = fd;
  }

 private:
  int _fd;
};

// Returns an empty string when no absolute folder is found, which callers treat as "no cache
// folder". With HOME=/home/u and no XDG_CACHE_HOME the result is /home/u/.cache.
std::string CacheRoot() {
  // The base folders of the user are absolute; a relative value is ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* value = std::getenv("HOME"); value && value[0] == '/') {
    home = value;
  } else if (const passwd* entry = ::getpwuid(::geteuid());
             entry && entry->pw_dir && entry->pw_dir[0] == '/') {
    // Copied at once, since getpwuid returns storage that a later call may overwrite.
    home = entry->pw_dir;
  }
  return home.empty() ? home : home + "/.cache";
}

// Opens, making what is missing, the program's folders below the cache root. None of them may be a
// link and each must belong to the user, so that nobody else can read the copied designs or plant
// a file in our way; the last one is kept to the user alone. The reason of a failure, or nullopt.
std::optional<std::string> MakeUserFolder(const std::string& root) {
  if (root.empty()) return "Neither XDG_CACHE_HOME nor HOME names a folder";
  std::error_code ec;
  // The error code only keeps this call from throwing; the open that follows decides whether the
  // root can be used.
  fs::create_directories(root, ec);
  TDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return SystemErrorText(errno);
  struct stat info;
  // Each name is opened relative to the descriptor of the folder before it, so renaming or
  // swapping part of the path meanwhile cannot lead the walk elsewhere.
  for (const char* name : UserFolderNames) {
    const auto openChild = [&] {
      return ::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int child = openChild();
    if (child < 0 && errno == ENOENT) {
      // EEXIST is accepted because another process may have made the folder since the first
      // attempt; the second open applies the same link and folder tests to it.
      if (::mkdirat(folder.get(), name, 0700) != 0 && errno != EEXIST) return SystemErrorText(errno);
      child = openChild();
    }
    if (child < 0) {
      // O_NOFOLLOW answers a link with ELOOP, O_DIRECTORY a file with ENOTDIR.
      if (errno == ELOOP || errno == ENOTDIR) return std::string("\"") + name + "\" is a link or no folder";
      return SystemErrorText(errno);
    }
    folder.reset(child);
    if (::fstat(folder.get(), &info) != 0) return SystemErrorText(errno);
    if (info.st_uid != ::geteuid()) return std::string("The folder \"") + name + "\" belongs to another user";
  }
  // info still describes the last folder of the walk. A mode of 0755 leaves 055 under the mask and
  // is narrowed to 0700; 0700 leaves 0 and is not touched.
  if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0) return SystemErrorText(errno);
  return std::nullopt;
}

// The folder must not be empty, because back() needs a character.
std::string WithSlash(std::string folder) {
  if (folder.back() != '/') folder += '/';
  return folder;
}

// An absolute path whose last name is the copy data file's.
bool NamesCopyFile(std::string_view path) {
  // The strict size comparison guarantees a character before the file name, so the index below
  // cannot wrap. "/tmp/x" directly followed by the name is refused, as the character before it is
  // "x" and not "/".
  return path.size() > CopyFileName.size() && path.front() == '/' && path.ends_with(CopyFileName) &&
         path[path.size() - CopyFileName.size() - 1] == '/';
}

// Asked of the opened file itself, opened without waiting (a pipe cannot hang us) and without
// following a link in its place.
bool IsRegularFile(const std::string& path) {
  const TDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  return file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Only composes the text and creates nothing; empty when there is no cache root.
std::string UserClipboardFolder() {
  const std::string root = CacheRoot();
  if (root.empty()) return root;
  std::string folder = WithSlash(root);
  for (const char* name : UserFolderNames) folder = folder + name + "/";
  return folder;
}

// "/é" becomes 2F 00 E9 00 00 00: two units, low byte first, then the closing zero.
std::vector<std::uint8_t> EncodeClipboardPath(std::string_view path) {
  const std::u16string text = Utf8ToUtf16(path);
  std::vector<std::uint8_t> block;
  block.reserve((text.size() + 1) * 2);
  for (const char16_t unit : text) {
    block.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    block.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  block.insert(block.end(), {0, 0});
  return block;
}

std::string DecodeClipboardPath(const std::vector<std::uint8_t>& block) {
  std::u16string text;
  // An odd last byte is dropped: five bytes give the units at 0 and 2. An empty block gives an
  // empty text.
  for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
    const auto unit = static_cast<char16_t>(block[i] | block[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return Utf16ToUtf8(text);
}

CClipboard::CClipboard(std::string path, std::shared_ptr<platform::ISystemClipboard> system)
    : _path(std::move(path)), _system(std::move(system)) {
  // Refused here so that the other methods can use _system without a test.
  if (!_system) throw EInvalidPointer();
}

std::string CClipboard::clipboardFolder(std::string_view fileName) {
  if (!_path.empty()) {
    const std::optional<std::string> folder =
        _path.front() == '/' ? std::optional<std::string>(_path) : ConfinedPath(program_folder(), _path);
    std::error_code ec;
    // A relative folder stays below the program's, links included, before anything is made there.
    if (folder && (_path.front() == '/' || LiesInsideRealFolder(program_folder(), *folder)) &&
        (fs::create_directories(*folder, ec), !ec) && fs::is_directory(*folder, ec))
      return WithSlash(*folder);
  }
  // Reached when the setting is empty or its folder was refused, without reporting why. Composed
  // before the folder is made, so that the error can name the full path.
  const std::string folder = UserClipboardFolder();
  if (const std::optional<std::string> reason = MakeUserFolder(CacheRoot()))
    RefuseFile(folder + std::string(fileName), *reason);
  return folder;
}

std::string CClipboard::getTempFileName() {
  const std::string base = clipboardFolder(CloneFileName) + std::string(CloneFileName);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    // Room for the dot, sixteen hexadecimal digits and the closing zero.
    char suffix[18];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    const std::string name = base + suffix;
    // O_EXCL makes the test for an existing name and the creation one step, so two programs can
    // never get the same file.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a taken name is tried again, with a new suffix, up to 101 attempts in all; any other
    // error ends the loop at once.
    if (errno != EEXIST || attempt == 100) RefuseFile(name, SystemErrorText(errno));
  }
}

std::string CClipboard::getDataFileName() {
  const std::string name = clipboardFolder(CopyFileName) + std::string(CopyFileName);
  // Made here when missing, so that the copy written over it keeps the user-only permissions.
  const TDescriptor file(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (file.get() < 0) RefuseFile(name, errno == ELOOP ? "It is a link" : SystemErrorText(errno));
  struct stat info;
  if (::fstat(file.get(), &info) != 0) RefuseFile(name, SystemErrorText(errno));
  // O_NONBLOCK lets the open return for a pipe or device too, so the type is tested on the opened
  // descriptor. Without O_TRUNC an earlier copy is still intact here.
  if (!S_ISREG(info.st_mode)) RefuseFile(name, "It is not a regular file");
  return name;
}

bool CClipboard::hasData() {
  if (_system->hasFormat(EntityListFormat)) return true;
  const std::string path = getDataFilePath();
  return !path.empty() && IsRegularFile(path);
}

std::unique_ptr<TMemoryStream> CClipboard::readEntityData() {
  std::optional<std::vector<std::uint8_t>> bytes = _system->getBytes(EntityListFormat);
  // Absent and empty differ: a format present with no bytes gives an empty stream, not nullptr.
  if (!bytes) return nullptr;
  return std::make_unique<TMemoryStream>(std::move(*bytes));
}

std::string CClipboard::getDataFilePath() {
  const std::optional<std::vector<std::uint8_t>> block = _system->getBytes(EntityFilePathFormat);
  if (!block) return {};
  std::string path = DecodeClipboardPath(*block);
  return NamesCopyFile(path) ? path : std::string();
}

void CClipboard::setDataFilePath(const std::string& path) {
  try {
    _system->setBytes(EntityFilePathFormat, EncodeClipboardPath(path));
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    // Failures of other kinds are turned into Exception, so callers need to catch one type only.
    throw Exception(std::string("Cannot open clipboard: ") + e.what());
  }
}

IPtr<IEntityClipboard> CreateClipboard(const std::string& path,
                                       std::shared_ptr<platform::ISystemClipboard> system) {
  return IPtr<IEntityClipboard>(make<CClipboard>(path, std::move(system)));
}

}  // namespace quorix
