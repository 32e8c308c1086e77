/*
 * Checks the text helpers for size tags and numbers: upper-casing with height mapped to length,
 * searching for a tag, reading a pair of bound values and parsing a single number. The number
 * tests run their whole table under both decimal separators and then restore the locale's, since
 * the separator is global.
 */
#include "scene/entities/entity_tags.h"

#include <gtest/gtest.h>

#include "core/base/sys_utils.h"

namespace quorix {
namespace {

TEST(EntityTags, TagsCompareIgnoringCaseAndHeightCountsAsLength) {
  EXPECT_EQ(NormalizeSizeTagText("{groupHeight} x height"), "{GROUPLENGTH} X LENGTH");
  EXPECT_TRUE(TextHasTag("{GroupLength}", "a {grouplength} b"));
  EXPECT_FALSE(TextHasTag("{GroupLength}", "{GroupHeight}"));  // only after normalising
  EXPECT_TRUE(TextHasTag("{GroupLength}", NormalizeSizeTagText("{GroupHeight}")));
}

TEST(EntityTags, BindPairsTakeEitherSeparator) {
  struct Case {
    const char* text;
    bool found;
    long double a;
    long double b;
  };
  // HeightBind is found when LengthBind is asked for, because height counts as length. A missing
  // second value, a missing closing brace, a non-number or a third value makes the pair fail.
  const Case cases[] = {
      {"{LengthBind:100;2}", true, 100, 2},         {"x {lengthbind:100:2} y", true, 100, 2},
      {"{HeightBind:1,5;0.25}", true, 1.5L, 0.25L}, {"{LengthBind:100}", false, 0, 0},
      {"{LengthBind:100;2", false, 0, 0},           {"{LengthBind:a;2}", false, 0, 0},
      {"{LengthBind:1;2;3}", false, 0, 0},          {"{WidthBind:1;2}", false, 0, 0},
  };
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const Case& test : cases) {
      long double a = -1, b = -1;
      EXPECT_EQ(ParseTagPair("{LengthBind:", test.text, a, b), test.found) << test.text;
      if (test.found) {
        EXPECT_EQ(a, test.a) << test.text;
        EXPECT_EQ(b, test.b) << test.text;
      }
    }
  }
  SetDecimalSeparator(LocaleDecimalSeparator());
}

// Two separators in one number, as in "1.5,2", are an error and give 0, not a partial value.
TEST(EntityTags, LocaleFloatsTakeEitherSeparatorAndFailToZero) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0.25", 0.25}, {"0,25", 0.25}, {" 40 ", 40}, {"", 0}, {"abc", 0}, {"1.5,2", 0}, {"1.2.3", 0},
  };
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const Case& test : cases) EXPECT_EQ(ParseLocaleFloat(test.text), test.value) << test.text;
  }
  SetDecimalSeparator(LocaleDecimalSeparator());
}

}  // namespace
}  // namespace quorix
