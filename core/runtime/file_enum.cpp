#include "core/runtime/file_enum.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/code_page.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// File names compare as stored names expect: letters of every script without regard to case. The folded text
// is taken as code points, so that "?" stands for one character.
std::u32string Folded(std::string_view text) {
  const std::string folded = AnsiFoldCase(text);
  std::u32string out;
  out.reserve(folded.size());
  for (std::size_t pos = 0; pos < folded.size();) out += NextUtf8(folded, pos);
  return out;
}

// "*" any run of characters, "?" exactly one; the text is already folded.
bool Matches(const std::u32string& pattern, const std::u32string& name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u32string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

struct TEntry {
  std::string name;
  std::u32string folded;
  TFileAttributes attributes;
};

TFileAttributes AttributesOf(const fs::directory_entry& entry, const std::string& name) {
  std::error_code ec;
  const fs::file_status status = entry.status(ec);
  TFileAttributes attributes = 0;
  if (fs::is_directory(status)) {
    attributes |= faDirectory;
  } else if (!fs::is_regular_file(status)) {
    attributes |= faSysFile;  // nothing the program could read as a file, a broken link included
  }
  if (name.starts_with('.')) attributes |= faHidden;
  if (!ec && (status.permissions() & fs::perms::owner_write) == fs::perms::none) attributes |= faReadOnly;
  return attributes;
}

// The entries of a folder in the order of their folded names; none when it cannot be read.
std::vector<TEntry> ReadFolder(const std::string& folder) {
  std::vector<TEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    const TFileAttributes attributes = AttributesOf(*it, name);
    std::u32string folded = Folded(name);
    entries.push_back({std::move(name), std::move(folded), attributes});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  });
  return entries;
}

// Hidden, system and folder entries are found only when asked for; read-only ones always.
bool Allowed(TFileAttributes attributes, TFileAttributes attr) {
  return (attributes & ~attr & (faHidden | faSysFile | faDirectory)) == 0;
}

using TFolderId = std::pair<dev_t, ino_t>;

std::optional<TFolderId> FolderId(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return std::nullopt;
  return TFolderId{info.st_dev, info.st_ino};
}

}  // namespace

CFileNameGenerator::CFileNameGenerator(const std::string& path, TFindFileFlags flags, TFileAttributes attr,
                                       TFileAttributes expectedAttr)
    : _flags(flags), _attr(attr), _expectedAttr(expectedAttr) {
  const std::size_t slash = path.rfind('/');
  _root = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  _mask = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CFileNameGenerator::generate() {
  const std::u32string mask = _mask == "*.*" ? U"*" : Folded(_mask);
  // Folders still to walk, relative to the root with their final "/", the next one on top: each
  // folder's own matches, then its sub-folders depth-first. A stack of names rather than
  // recursion, so that no depth of folders can exhaust the fiber's stack; every folder is walked
  // once, however many links lead to it.
  std::vector<std::string> pending = {std::string()};
  std::set<TFolderId> walked;
  while (!pending.empty()) {
    const std::string sub = std::move(pending.back());
    pending.pop_back();
    const auto id = FolderId(_root + sub);
    if (!id || !walked.insert(*id).second) continue;
    const std::vector<TEntry> entries = ReadFolder(_root + sub);
    for (const TEntry& entry : entries) {
      if (!Allowed(entry.attributes, _attr) || (entry.attributes & _expectedAttr) != _expectedAttr) continue;
      if (Matches(mask, entry.folded)) {
        yieldValue((_flags & ffRelative) ? sub + entry.name : _root + sub + entry.name);
      }
    }
    if (_flags & ffRecursive) {
      for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->attributes & faDirectory) pending.push_back(sub + entry->name + "/");
      }
    }
  }
}

IPtr<IIterator<std::string>> EnumFiles(const std::string& path, TFindFileFlags flags, TFileAttributes attr,
                                       TFileAttributes expectedAttr) {
  return make<CFileNameGenerator>(path, flags, attr, expectedAttr);
}

IPtr<IIterator<std::string>> EnumFolders(const std::string& path, TFindFileFlags flags,
                                         TFileAttributes attr) {
  return EnumFiles(path, flags, attr | faDirectory, faDirectory);
}

}  // namespace quorix
