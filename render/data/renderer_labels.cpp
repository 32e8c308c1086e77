/*
 * Finds each label's place by binary search, so the list must already be in falling distance
 * order.
 */
#include "render/data/renderer_labels.h"

#include "core/base/rtl_math.h"

namespace quorix {

std::int32_t CTextLabelList::add(const TTextLabelRec& label) {
  std::int32_t lo = 0;
  std::int32_t hi = getCount();
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const float distance = at(mid).labelDistance;
    // Adding 5 to 9, 5, 5, 2 ends at index 1.
    if (distance > label.labelDistance && !SameValue(distance, label.labelDistance)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return insert(lo, label);
}

IPtr<ITextLabels> new_text_label_list() {
  return make<CTextLabelList>();
}

}  // namespace quorix
