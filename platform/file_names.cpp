/*
 * Finds the on-disk spelling of a path whose letter case may differ. A path that exists as given
 * is returned at once; otherwise resolve finds the parent folder, recursively if need be, and
 * looks the last name up in that folder's listing. Two caches under one mutex serve this: listings
 * by resolved folder, and resolved folders by the spelling asked for.
 */
#include "platform/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace quorix::platform {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string NormalizeSeparators(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const char d = c == '\\' ? '/' : c;
    // Compares with the last character written, so mixed runs shrink too: a backslash followed by
    // "/" gives one "/".
    if (d == '/' && !out.empty() && out.back() == '/') continue;
    out += d;
  }
  return out;
}

std::optional<std::string> TFileNameResolver::findInFolder(const std::string& folder,
                                                           const std::string& name) {
  const std::string dir = folder.empty() ? "." : folder;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::lock_guard guard(_mutex);
  TListing& listing = _listings[folder];
  // A new entry has inode 0 and a zero time, so it counts as stale and is read. The inode also
  // catches another folder put in place under the same name.
  const bool fresh = listing.inode == st.st_ino && listing.modified.tv_sec == st.st_mtim.tv_sec &&
                     listing.modified.tv_nsec == st.st_mtim.tv_nsec;
  if (!fresh) {
    listing.names.clear();
    // The stamp was taken before the names are read, so a change during the reading gives the
    // folder a later time and a later call reads it again.
    listing.modified = st.st_mtim;
    listing.inode = st.st_ino;
    const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
    if (!handle) return std::nullopt;
    while (const dirent* entry = ::readdir(handle.get())) {
      const std::string entryName = entry->d_name;
      if (entryName == "." || entryName == "..") continue;
      auto [it, inserted] = listing.names.try_emplace(_fold(entryName), entryName);
      // readdir promises no order; keeping the smallest name makes the choice repeatable. With a
      // fold that ignores case, "Readme" wins over "readme".
      if (!inserted && entryName < it->second) it->second = entryName;
    }
  }
  const auto it = listing.names.find(_fold(name));
  if (it == listing.names.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> TFileNameResolver::resolve(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string exact = NormalizeSeparators(path);
  if (Exists(exact)) return exact;
  if (exact.size() > 1 && exact.back() == '/') exact.pop_back();
  const std::size_t slash = exact.rfind('/');
  const std::string name = slash == std::string::npos ? exact : exact.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string parent = slash == std::string::npos ? std::string() : exact.substr(0, slash + 1);
  if (parent.size() > 1) {
    // The folder as found last time, unless it has gone since.
    std::optional<std::string> folder;
    {
      // The lock ends with this block because findInFolder and the recursive call take the same
      // mutex, which is not recursive.
      std::lock_guard guard(_mutex);
      if (const auto it = _folders.find(parent); it != _folders.end()) folder = it->second;
    }
    if (folder) {
      if (std::optional<std::string> found = findInFolder(*folder, name)) return *folder + *found;
      // The remembered folder is still there, so the name is really missing. If the folder has
      // gone, its spelling is worked out afresh below.
      if (Exists(*folder)) return std::nullopt;
    }
    // Drops the trailing slash, so "a/b/C" asks for "a/b", which may in turn ask for "a". The
    // recursion stops at an existing path, or when the parent is empty or "/".
    folder = resolve(std::string_view(parent).substr(0, parent.size() - 1));
    if (!folder) return std::nullopt;
    *folder += '/';
    {
      std::lock_guard guard(_mutex);
      _folders[parent] = *folder;
    }
    parent = *folder;
  }
  const std::optional<std::string> found = findInFolder(parent, name);
  if (!found) return std::nullopt;
  return parent + *found;
}

std::string TFileNameResolver::forWriting(std::string_view path) {
  if (std::optional<std::string> found = resolve(path)) return *found;
  const std::string normal = NormalizeSeparators(path);
  const std::size_t slash = normal.rfind('/');
  // Without a folder part there is nothing to resolve, and the name stays relative to the current
  // folder.
  if (slash == std::string::npos) return normal;
  const std::string folder = normal.substr(0, slash);
  const std::optional<std::string> resolvedFolder =
      folder.empty() ? std::optional<std::string>("") : resolve(folder);
  if (!resolvedFolder) return normal;
  // The tail keeps its leading slash, which is why a file directly under the root uses an empty
  // folder above.
  return *resolvedFolder + normal.substr(slash);
}

void TFileNameResolver::folderChanged(std::string_view folder) {
  std::string key = NormalizeSeparators(folder);
  // Listings are keyed with a trailing slash; an empty key stands for the current folder and stays
  // empty.
  if (!key.empty() && key.back() != '/') key += '/';
  std::lock_guard guard(_mutex);
  _listings.erase(key);
}

void TFileNameResolver::clear() {
  std::lock_guard guard(_mutex);
  _listings.clear();
  _folders.clear();
}

}  // namespace quorix::platform
