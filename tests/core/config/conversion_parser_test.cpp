/*
 * Feeds typed texts to CConversionParser and checks the number or the refusal that comes back.
 * parse returns false for a text it cannot read and otherwise stores the result. With units given,
 * a bare number is taken in them and the result is in metres; with a null pointer the numbers stay
 * as typed. The last test follows such values through parseWithUnits, which replaces unusable
 * results with the caller's default.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/config/conversion_impl.h"

namespace quorix {
namespace {

IPtr<IFormatUnits> Units(const char* name) {
  return GetConversionManager()->getUnitList()->findByName(name);
}

TEST(ConversionParser, ReadsTypedLengthsInMetres) {
  // A gap adds quantities, each with its own unit: 1 m 5 is 1 m plus 5 mm. An unknown word is
  // skipped, so 3 xyz is 3 mm, and so is the carriage return inside the digits of 1200.
  const struct {
    const char* text;
    long double metres;
  } cases[] = {
      {"1200", 1.2L},
      {"1200 mm", 1.2L},
      {"1200mm", 1.2L},
      {"120 cm", 1.2L},
      {"1,2 m", 1.2L},
      {"1.2 M", 1.2L},
      {"1 1/2", 0.0015L},
      {"3 1/2 in", 0.0889L},
      {"5'", 1.524L},
      {"2*600-18", 1.182L},
      {"(800-2*16)/3", 0.256L},
      {"", 0},
      {"   ", 0},
      {"1e3", 1},
      {"1E-3 m", 0.001L},
      {"1e", 0.001L},
      {"3 xyz", 0.003L},
      {"12\r00", 1.2L},
      {"2 ft 0 in", 0.6096L},
      // Several quantities add up.
      {"5 ft 3 in", 1.6002L},
      {"5' 3\"", 1.6002L},
      {"5'3\"", 1.6002L},
      {"1 m 5", 1.005L},
      // Lengths typed back as they are shown, with the captions of the units.
      {"12 мм", 0.012L},
      {"1,5 м", 1.5L},
      {"2,5 М", 2.5L},
      {"1 м 5 см", 1.05L},
      {"3 дм", 0.3L},
  };
  const IPtr<IFormatUnits> mm = Units("mm");
  for (const auto& c : cases) {
    long double value = -1;
    ASSERT_TRUE(CConversionParser(mm.get()).parse(c.text, value)) << c.text;
    EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.metres), 1e-12) << c.text;
  }
}

TEST(ConversionParser, MixedNumbersAndSigns) {
  // What follows a gap is read as an expression of its own and then added, so 2 * 3 4 + 5 is 2 *
  // (3 + 9) = 24 and 1 1/2 * 2 is 1 + 1 = 2.
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"3 1/2", 3.5L},     {"-1 1/2", -1.5L},   {"10 - 1 1/2", 8.5L}, {"2 * 1 1/2", 3}, {"3 / 1 1/2", 2},
      {"1 1/2 * 2", 2},    {"2 * 3 4 + 5", 24}, {"2 - -2", 4},        {"- - 2", 2},     {"2*-3", -6},
      {"-1 -1/4", -1.25L}, {"2 (3)", 5},        {"12 in", 12},        {"(1 1/2)*2", 3},
  };
  for (const auto& c : cases) {
    long double value = -1;
    ASSERT_TRUE(CConversionParser(nullptr).parse(c.text, value)) << c.text;  // no units: numbers as typed
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ConversionParser, RefusesWhatIsNoLength) {
  const IPtr<IFormatUnits> mm = Units("mm");
  for (const char* text : {"mm", ".5", "5.", "1 +", "(1", "1)", "10 cm + 5", "1\tmm", "м", "+1", "1e99999",
                           "1\n", "2 * * 3", "1..2", "1,2,3"}) {
    long double value = 7;
    EXPECT_FALSE(CConversionParser(mm.get()).parse(text, value)) << text;
    EXPECT_EQ(value, 7) << text;  // left alone
  }
}

TEST(ConversionParser, NestingIsBounded) {
  long double value = 0;
  const std::string deep = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_TRUE(CConversionParser(nullptr).parse(deep, value));
  EXPECT_EQ(value, 1);
  // Open brackets, signs and juxtaposed numbers all count towards the limit, so long input is
  // refused instead of exhausting the stack.
  EXPECT_FALSE(CConversionParser(nullptr).parse(std::string(100000, '('), value));
  EXPECT_FALSE(CConversionParser(nullptr).parse(std::string(100000, '-') + "1", value));
  std::string juxtaposed;
  for (int i = 0; i < 50000; ++i) juxtaposed += "1 ";
  EXPECT_FALSE(CConversionParser(nullptr).parse(juxtaposed, value));
}

TEST(ConversionParser, ADivisionByZeroIsNoValue) {
  long double value = 0;
  EXPECT_TRUE(CConversionParser(nullptr).parse("1/0", value));
  EXPECT_TRUE(std::isinf(value));
  // The callers take it as text that does not parse and keep what they had.
  EXPECT_EQ(GetConversionManager()->parseWithUnits("1/0", "mm", 0.25L), 0.25L);
  // 0/0 gives NaN, which is refused like the infinity of 1/0.
  EXPECT_EQ(GetConversionManager()->parseWithUnits("0/0 in", "mm", 0.25L), 0.25L);
  EXPECT_NEAR(static_cast<double>(GetConversionManager()->parseWithUnits("2", "in", 0)), 0.0508, 1e-15);
  EXPECT_EQ(GetConversionManager()->parseWithUnits("2", "furlong", 0), 2);  // no such units: none
}

}  // namespace
}  // namespace quorix
