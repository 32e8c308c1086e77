// The text labels of one view: entity names and dimension texts, kept from far to near so that
// drawing them in list order paints nearer labels over farther ones.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "scene/dimensions/dimension_output.h"

namespace quorix {

// A list of labels whose add keeps them ordered by falling labelDistance.
class CTextLabelList : public CList<TTextLabelRec> {
 public:
  // Inserts before every label whose distance is smaller than or equal to the new one's, so a new
  // label goes before equal ones; returns its index.
  std::int32_t add(const TTextLabelRec& label) override;
};

IPtr<ITextLabels> new_text_label_list();

}  // namespace quorix
