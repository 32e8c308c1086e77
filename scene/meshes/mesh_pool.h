// The pool of mesh data. Equal data must be found after every single change a handle makes, so a
// scan comparing the bytes of every member would make building a mesh element by element
// quadratic. Members are filed instead under their element counts and a hash of their content,
// which each member keeps up to date as it changes; bytes are compared only within one file, and
// of several equal members the one a scan in pool order (descending identity) meets first wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "scene/shapes/borg.h"

namespace quorix {

// What a member is filed under.
struct TMeshPoolKey {
  std::int32_t vertices = 0;
  std::int32_t triangles = 0;
  std::int32_t quads = 0;
  std::int32_t windows = 0;
  std::uint64_t hash = 0;

  friend bool operator==(const TMeshPoolKey&, const TMeshPoolKey&) = default;
};

// The contribution of one element to a content hash: the hash of a mesh is the sum (modulo 2^64)
// of those of its elements, so changing one element costs one subtraction and one addition.
// kind tells the arrays apart, index the places within one.
std::uint64_t MeshElementHash(std::uint32_t kind, std::int32_t index, const void* bytes, std::size_t size);

// Members stand in the pool uncounted: they join when made and leave before they die.
class TMeshDataPool {
 public:
  void add(IBorg* member, const TMeshPoolKey& key);
  void remove(IBorg* member, const TMeshPoolKey& key);
  // The member's content changed from `from` to `to`.
  void refile(IBorg* member, const TMeshPoolKey& from, const TMeshPoolKey& to);
  // Of the members filed under the candidate's key, other than the candidate, that equal it, the
  // one of the greatest identity; the candidate itself when there is none.
  IBorg* find(IBorg* candidate, const TMeshPoolKey& key) const;

  std::size_t getCount() const noexcept { return _members.size(); }

 private:
  struct THash {
    std::size_t operator()(const TMeshPoolKey& key) const noexcept;
  };
  using TMembers = std::unordered_multimap<TMeshPoolKey, IBorg*, THash>;

  TMembers::iterator locate(IBorg* member, const TMeshPoolKey& key);

  TMembers _members;
};

}  // namespace quorix
