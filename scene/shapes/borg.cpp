#include "scene/shapes/borg.h"

#include <cstdint>

namespace quorix {

namespace {

std::uintptr_t Identity(IBorg* member) {
  return reinterpret_cast<std::uintptr_t>(member);
}

}  // namespace

std::int32_t CBorgList::findPosition(IBorg* member, bool& found) {
  const std::uintptr_t key = Identity(member);
  std::int32_t lo = 0;
  std::int32_t hi = getCount() - 1;
  found = false;
  while (hi >= lo) {
    const std::int32_t mid = (lo + hi) / 2;
    const std::uintptr_t item = Identity(at(mid));
    if (key < item) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (key == item) found = true;
    }
  }
  return lo;
}

void CBorgList::add(IBorg* member) {
  bool found = false;
  insert(findPosition(member, found), member);
}

void CBorgList::remove(IBorg* member) {
  bool found = false;
  const std::int32_t index = findPosition(member, found);
  if (found) deleteAt(index);
}

IPtr<IBorg> CBorgList::find_in_borg(IBorg* candidate) {
  for (std::int32_t i = 0, n = getCount(); i < n; ++i) {
    IBorg* member = at(i);
    if (member != candidate && member->equals(candidate)) return member;
  }
  return candidate;
}

IPtr<IBorgList> CreateBorgList() {
  return make<CBorgList>();
}

}  // namespace quorix
