/*
 * Orders texts by UTF-16 code units straight from their UTF-8 bytes, and gives the string list its
 * searches, where finding may ignore case but removal compares exactly.
 */
#include "core/base/list.h"

#include <algorithm>

#include "core/base/code_page.h"

namespace quorix {

namespace list_detail {

std::int32_t CompareOrdinal(const std::string& a, const std::string& b) noexcept {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // When one text is a prefix of the other, the shorter comes first: "ab" against "abc" gives -1.
  if (ia == a.end() || ib == b.end()) return (ib != b.end()) ? -1 : (ia != a.end()) ? 1 : 0;
  // The characters that differ start where the common prefix's last character ends.
  std::size_t start = static_cast<std::size_t>(ia - a.begin());
  while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) --start;
  // For C3 A9 against C3 A8 the mismatch is at byte 1, so both decode from byte 0.
  std::size_t pa = start, pb = start;
  const char32_t ca = NextUtf8(a, pa), cb = NextUtf8(b, pb);
  if (ca != cb) {
    const bool wideA = ca > 0xFFFF, wideB = cb > 0xFFFF;
    // A character above U+FFFF against one of U+E000..U+FFFF: its surrogates are the smaller.
    if (wideA != wideB && (wideA ? cb : ca) >= 0xE000) return wideA ? -1 : 1;
    return ca < cb ? -1 : 1;
  }
  // Differing bytes that decode to the same value must not count as equal, so the bytes decide.
  const int c = a.compare(b);
  return (c > 0) - (c < 0);
}

}  // namespace list_detail

std::int32_t CStringList::indexOf(const std::string& item) {
  for (std::int32_t i = 0, n = getCount(); i < n; ++i) {
    const std::string& text = at(i);
    // Ignoring case, "abc" sought in {"ABC", "abc"} gives 0, not 1.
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
