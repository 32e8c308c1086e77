/*
 * Keeps the pool in one vector sorted by address: add and remove share a binary search, while the
 * search for equal data walks the members in turn, as an address says nothing about content.
 */
#include "scene/shapes/borg.h"

#include <cstddef>
#include <cstdint>

namespace quorix {

namespace {

std::uintptr_t Identity(IBorg* member) {
  return reinterpret_cast<std::uintptr_t>(member);
}

}  // namespace

std::size_t CBorgList::findPosition(IBorg* member, bool& found) const {
  const std::uintptr_t key = Identity(member);
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(_members.size()) - 1;
  found = false;
  while (hi >= lo) {
    const std::ptrdiff_t mid = (lo + hi) / 2;
    const std::uintptr_t item = Identity(_members[mid]);
    if (key < item) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      // The search goes on after a match to reach the first of equal entries: for key 20 in 30,
      // 20, 20, 10 it ends at index 1.
      if (key == item) found = true;
    }
  }
  return static_cast<std::size_t>(lo);
}

void CBorgList::add(IBorg* member) {
  bool found = false;
  _members.insert(_members.begin() + static_cast<std::ptrdiff_t>(findPosition(member, found)), member);
}

void CBorgList::remove(IBorg* member) {
  bool found = false;
  const std::size_t index = findPosition(member, found);
  if (found) _members.erase(_members.begin() + static_cast<std::ptrdiff_t>(index));
}

IPtr<IBorg> CBorgList::find_in_borg(IBorg* candidate) {
  for (IBorg* member : _members) {
    // The candidate may itself be in the pool, so its address is ruled out before the contents are
    // compared.
    if (member != candidate && member->equals(candidate)) return member;
  }
  return candidate;
}

IPtr<IBorgList> CreateBorgList() {
  return make<CBorgList>();
}

}  // namespace quorix
