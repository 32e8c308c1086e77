// Stored paths on a file system that tells letter case apart. Stored paths
// name files in any letter case and with "\" between names; a resolver finds the name on disk
// component by component, ignoring case as its fold says. Folder listings are kept until the
// folder changes on disk (its modification time) or the program says it wrote to it.
#pragma once

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorix::platform {

// Maps a name to the form two names share when they differ only in case.
using TNameFold = std::string (*)(std::string_view);

class TFileNameResolver {
 public:
  explicit TFileNameResolver(TNameFold fold) : _fold(fold) {}

  // The path on disk of an existing file or folder, "/" between names; nullopt when a component
  // has no match. An exact match wins over one that differs in case; among several that differ
  // only in case the first in byte order is taken.
  std::optional<std::string> resolve(std::string_view path);
  bool exists(std::string_view path) { return resolve(path).has_value(); }
  // The path to create or write a file at: the existing file, else its folder resolved as far as
  // it exists with the rest as given.
  std::string forWriting(std::string_view path);
  // Forgets the listing of folder: the program created, renamed or removed a file in it.
  void folderChanged(std::string_view folder);
  void clear();

 private:
  struct TListing {
    std::timespec modified{};
    std::uint64_t inode = 0;
    std::unordered_map<std::string, std::string> names;  // fold -> name on disk
  };

  // The name on disk in folder (a resolved path ending with "/") matching name, or nullopt.
  std::optional<std::string> findInFolder(const std::string& folder, const std::string& name);

  TNameFold _fold;
  std::mutex _mutex;
  std::unordered_map<std::string, TListing> _listings;    // resolved folder -> listing
  std::unordered_map<std::string, std::string> _folders;  // folder as asked -> resolved, both ending with "/"
};

// "\" and "/" as "/", runs of them as one.
std::string NormalizeSeparators(std::string_view path);

}  // namespace quorix::platform
