/*
 * Pins the text forms of numbers and the rules for comparing texts without regard to case. Most
 * tests walk a table of inputs and label a failure with the offending text. Readers of numbers
 * return an empty result for text they refuse, so the refusals are checked as false.
 */
#include "core/base/sys_utils.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quorix {
namespace {

TEST(SysUtils, GeneralFloatForms) {
  // Fifteen significant digits are kept, so 2/3 ends in 667. Fifteen whole digits still print
  // plainly while 1E15 takes the exponent form; at the small end 0.00001 is plain and 1E-6 is not.
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1.5L, "1.5"},
      {-2, "-2"},
      {static_cast<long double>(0.1f), "0.100000001490116"},  // a single widened
      {0.1L, "0.1"},
      {1e-6L, "1E-6"},
      {0.00001L, "0.00001"},
      {-1.5e-7L, "-1.5E-7"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {1000000000000005.0L, "1.00000000000001E15"},  // the half goes away from zero
      {2.0L / 3.0L, "0.666666666666667"},
      {0.99999999999999999L, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStr(-1.25L, ','), "-1,25");
  EXPECT_EQ(FloatToStr(1.0L / 0.0L), "INF");
}

TEST(SysUtils, FixedFormsRoundHalvesAwayFromZero) {
  // A value that rounds to zero loses its sign, as -0.0004 does at three decimals, and a carry may
  // add a digit: 99.96 becomes 100.0.
  const struct {
    long double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5L, 0, "13"},     {-2.5L, 0, "-3"},
      {0.001L, 2, "0.00"},  {2, 2, "2.00"},
      {0.6L, 0, "1"},       {-0.0004L, 3, "0.000"},
      {99.96L, 1, "100.0"}, {1234.5678L, 2, "1234.57"},
      {0, 0, "0"},          {1e20L, 1, "100000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrFixed(c.value, c.decimals), c.text) << c.text;
  EXPECT_EQ(FloatToStrFixed(1.5L, 2, ','), "1,50");
}

TEST(SysUtils, ReadsFloatsWithTheGivenSeparatorOnly) {
  EXPECT_EQ(TextToFloat(" 1.5 "), 1.5L);
  EXPECT_EQ(TextToFloat("-.5"), -0.5L);
  EXPECT_EQ(TextToFloat("5."), 5.0L);
  EXPECT_EQ(TextToFloat("1E-6"), 1e-6L);
  EXPECT_EQ(TextToFloat("1,5", ','), 1.5L);
  // The whole text must be one plain decimal number, so names and hexadecimal are refused, as is
  // an exponent beyond the range of long double.
  for (const char* bad : {"", "1,5", "1.5.", "1e", "e5", "INF", "NAN", "0x10", "1 5", "1e99999"}) {
    EXPECT_FALSE(TextToFloat(bad)) << bad;
  }
}

TEST(SysUtils, ReadsIntegersInDecimalAndHexadecimal) {
  EXPECT_EQ(TextToInt("42"), 42);
  EXPECT_EQ(TextToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(TextToInt("0x1F"), 31);
  EXPECT_EQ(TextToInt("$ff"), 255);
  // Hexadecimal fills all 32 bits and is read as signed, whereas decimal 2147483648 is refused.
  EXPECT_EQ(TextToInt("0xFFFFFFFF"), -1);
  for (const char* bad : {"", "2147483648", "0x", "0x100000000", "12 ", "1.0", "abc"}) {
    EXPECT_FALSE(TextToInt(bad)) << bad;
  }
}

// The decimal separator is ours alone: the process locale neither decides it nor changes.
TEST(SysUtils, DecimalSeparatorLeavesTheProcessLocaleAlone) {
  // Copied, because a later setlocale call may overwrite the returned text.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char kept = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
  // The separator is global, so it is put back for the tests that follow.
  SetDecimalSeparator(kept);
}

TEST(SysUtils, CaseInsensitiveTextsFoldCyrillicToo) {
  EXPECT_TRUE(SameText("Units", "UNITS"));
  // SameText folds ASCII letters only; the Ansi functions below fold other alphabets too.
  EXPECT_FALSE(SameText("Раздел", "РАЗДЕЛ"));
  EXPECT_TRUE(AnsiSameText("Библиотека\\Мебель", "БИБЛИОТЕКА\\мебель"));
  EXPECT_TRUE(AnsiSameText("Ёлка", "ёЛКА"));
  EXPECT_FALSE(AnsiSameText("мебель", "мебели"));
  EXPECT_EQ(AnsiFoldCase("ÀÉ ΣΑ Ђ"), "àé σα ђ");
  // Only the matched part is replaced, and the rest keeps its case.
  EXPECT_EQ(AnsiReplaceText("/App/проекты/A.sto", "/APP/ПРОЕКТЫ/", "%Projects%"), "%Projects%A.sto");
  EXPECT_EQ(AnsiReplaceText("aXbxc", "x", "--"), "a--b--c");
}

}  // namespace
}  // namespace quorix
