/*
 * Checks that a label list keeps itself sorted by falling distance while labels are added, and
 * that add returns the index where the new label went.
 */
#include "render/data/renderer_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorix {
namespace {

TTextLabelRec Label(const char* text, float distance) {
  TTextLabelRec label;
  label.labelText = text;
  label.labelDistance = distance;
  return label;
}

std::vector<std::string> Texts(ITextLabels& labels) {
  std::vector<std::string> texts;
  for (const TTextLabelRec& label : labels) texts.push_back(label.labelText);
  return texts;
}

TEST(TextLabelList, RunsFromFarToNear) {
  const IPtr<ITextLabels> labels = new_text_label_list();
  // Label b at 0.9 is farther than a and takes index 0, moving a to 1. Label c at 0.5 then fits
  // between them at 1, and a ends at 2.
  EXPECT_EQ(labels->add(Label("a", 0.2f)), 0);
  EXPECT_EQ(labels->add(Label("b", 0.9f)), 0);
  EXPECT_EQ(labels->add(Label("c", 0.5f)), 1);
  EXPECT_EQ(Texts(*labels), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(TextLabelList, ANewLabelGoesBeforeEqualOnes) {
  const IPtr<ITextLabels> labels = new_text_label_list();
  for (const char* text : {"first", "second", "third"}) labels->add(Label(text, 0.5f));
  labels->add(Label("far", 1.0f));
  labels->add(Label("near", 0.0f));
  EXPECT_EQ(Texts(*labels), (std::vector<std::string>{"far", "third", "second", "first", "near"}));
}

}  // namespace
}  // namespace quorix
