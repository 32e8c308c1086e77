#include "core/base/list.h"

namespace quorix {

namespace list_detail {

std::int32_t CompareOrdinal(const std::string& a, const std::string& b) noexcept {
  const int c = a.compare(b);
  return (c > 0) - (c < 0);
}

}  // namespace list_detail

std::int32_t CStringList::indexOf(const std::string& item) {
  for (std::int32_t i = 0, n = getCount(); i < n; ++i) {
    const std::string& text = at(i);
    if (_case_sensitive ? text == item : SameText(text, item)) return i;
  }
  return -1;
}

bool CStringList::find(const std::string& item, std::int32_t& index) {
  const std::int32_t found = indexOf(item);
  if (found < 0) return false;
  index = found;
  return true;
}

void CStringList::remove(const std::string& item) {
  CList<std::string>::remove(item, [](const std::string& a, const std::string& b) { return a == b; });
}

}  // namespace quorix
