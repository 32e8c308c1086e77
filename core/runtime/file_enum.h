// File-name enumeration: the names in a folder that match a wildcard pattern, optionally in its
// sub-folders too, produced one by one by a generator.
//
// Patterns compare without regard to case; "*" stands for any run of characters, "?" for exactly
// one, and "*.*" for every name. Names that begin with "." count as hidden. A folder's own matches
// come first, then its sub-folders depth-first; within a folder names come in the order of their
// case-folded text. Paths use "/".
#pragma once

#include <cstdint>
#include <string>

#include "core/runtime/generators.h"

namespace quorix {

using TFindFileFlags = std::uint32_t;
enum TFindFileFlag : TFindFileFlags {
  ffRecursive = 1u << 0,  // walk the sub-folders too
  ffRelative = 1u << 1,   // names relative to the folder searched, else the folder put in front
};

// File attributes, as the search takes and reports them.
using TFileAttributes = std::uint32_t;
enum TFileAttribute : TFileAttributes {
  faReadOnly = 0x01,   // the user may not write it
  faHidden = 0x02,     // the name begins with "."
  faSysFile = 0x04,    // neither a regular file nor a folder: devices, pipes, sockets
  faDirectory = 0x10,  // a folder
  faAnyFile = 0x3F,
};

// Enumerates root + mask: entries whose attributes are all allowed by attr (read-only entries always
// are) and include every attribute of expectedAttr.
class CFileNameGenerator : public CGenerator<std::string> {
 public:
  CFileNameGenerator(const std::string& path, TFindFileFlags flags, TFileAttributes attr,
                     TFileAttributes expectedAttr);

 protected:
  void generate() override;

 private:
  std::string _root;  // the folder part of the path with its final "/", possibly empty
  std::string _mask;  // the name part: a wildcard pattern
  TFindFileFlags _flags;
  TFileAttributes _attr;
  TFileAttributes _expectedAttr;
};

// The files (and, as attr allows, other entries) of path, a folder followed by a pattern such as
// "*.template". A missing folder yields no names.
IPtr<IIterator<std::string>> EnumFiles(const std::string& path, TFindFileFlags flags, TFileAttributes attr,
                                       TFileAttributes expectedAttr);
// The folders of path only.
IPtr<IIterator<std::string>> EnumFolders(const std::string& path, TFindFileFlags flags, TFileAttributes attr);

}  // namespace quorix
