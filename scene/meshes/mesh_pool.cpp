/*
 * Finds equal mesh data by filing members in a hash multimap under counts and content hash. The
 * key only narrows the search: equals decides in find, and pointer identity decides in locate. A
 * member's key must be refiled whenever its content changes, or later lookups miss it.
 */
#include "scene/meshes/mesh_pool.h"

#include <cstring>
#include <functional>
#include <utility>

#include "core/base/exceptions.h"

namespace quorix {

namespace {

// The finaliser of SplitMix64: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

std::uint64_t MeshElementHash(std::uint32_t kind, std::int32_t index, const void* bytes, std::size_t size) {
  // The cast to unsigned keeps a negative index from spreading its sign bits over kind in the
  // upper half.
  std::uint64_t h = Mix((std::uint64_t{kind} << 32) | static_cast<std::uint32_t>(index));
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t word;
    // Copying the word avoids any demand on the alignment of bytes.
    std::memcpy(&word, p + i, 4);
    h = Mix(h ^ word);
  }
  return h;
}

// The shifted counts may overlap, which costs at most a collision, since key equality compares
// every field.
std::size_t TMeshDataPool::THash::operator()(const TMeshPoolKey& key) const noexcept {
  const std::uint64_t counts =
      (std::uint64_t(std::uint32_t(key.vertices)) << 32) ^ std::uint32_t(key.triangles) ^
      (std::uint64_t(std::uint32_t(key.quads)) << 16) ^ (std::uint64_t(std::uint32_t(key.windows)) << 48);
  return static_cast<std::size_t>(key.hash ^ Mix(counts));
}

void TMeshDataPool::add(IBorg* member, const TMeshPoolKey& key) {
  _members.emplace(key, member);
}

TMeshDataPool::TMembers::iterator TMeshDataPool::locate(IBorg* member, const TMeshPoolKey& key) {
  auto [first, last] = _members.equal_range(key);
  // Different members can share a key, so the pointer picks the right entry.
  for (; first != last; ++first) {
    if (first->second == member) return first;
  }
  // A member is always filed under the key it last reported; anything else is a caller's fault.
  throw EInvalidPointer();
}

void TMeshDataPool::remove(IBorg* member, const TMeshPoolKey& key) {
  _members.erase(locate(member, key));
}

void TMeshDataPool::refile(IBorg* member, const TMeshPoolKey& from, const TMeshPoolKey& to) {
  if (from == to) return;
  // Moving the node allocates nothing, which keeps a change cheap.
  auto node = _members.extract(locate(member, from));
  node.key() = to;
  _members.insert(std::move(node));
}

IBorg* TMeshDataPool::find(IBorg* candidate, const TMeshPoolKey& key) const {
  IBorg* found = nullptr;
  const std::less<IBorg*> before;
  auto [first, last] = _members.equal_range(key);
  for (; first != last; ++first) {
    IBorg* member = first->second;
    // The identity test comes before equals, so bytes are compared only for a member that could
    // replace the one found. std::less orders unrelated pointers, which a plain < does not
    // guarantee.
    if (member == candidate || (found && before(member, found))) continue;
    if (member->equals(candidate)) found = member;
  }
  return found ? found : candidate;
}

}  // namespace quorix
