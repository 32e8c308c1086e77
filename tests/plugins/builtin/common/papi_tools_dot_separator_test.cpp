/*
 * Checks the conversion of property values to and from text, which must not depend on the user's
 * decimal separator. The fixture sets a comma, so a conversion that followed the user's setting
 * would write or accept the wrong character. Numbers and flags go through strict readers, readers
 * with a default and readers that throw, and the messages of the errors are compared too. The last
 * test covers the nested switching of the global separator, by scope objects and by paired calls.
 */
#include "plugins/builtin/common/papi_tools_dot_separator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/sys_utils.h"

namespace quorix {
namespace {

// Every test runs with the user's separator a comma, as under Russian regional settings.
class PropertyIO : public ::testing::Test {
 protected:
  void SetUp() override {
    // The separator is global to the process, so the old one is put back for the tests that
    // follow.
    _saved = DecimalSeparator();
    SetDecimalSeparator(',');
  }
  void TearDown() override { SetDecimalSeparator(_saved); }

 private:
  char _saved = '.';
};

TEST_F(PropertyIO, DefaultValuesWriteTheEmptyText) {
  EXPECT_EQ(CPropertyIO::intToStr(0), "");
  EXPECT_EQ(CPropertyIO::boolToStr(false), "");
  EXPECT_EQ(CPropertyIO::floatToStr(0), "");
  // Values this close to zero count as zero and give the empty text. The limit lies between 1e-16
  // and 2e-16, as the last line of the test shows.
  EXPECT_EQ(CPropertyIO::floatToStr(1e-16L), "");
  EXPECT_EQ(CPropertyIO::floatToStr(-1e-16L), "");
  EXPECT_EQ(CPropertyIO::boolToStr(true), "-1");
  EXPECT_EQ(CPropertyIO::intToStr(-12), "-12");
  // Outside a scope too, the text keeps its point.
  EXPECT_EQ(CPropertyIO::floatToStr(0.1L), "0.1");
  EXPECT_EQ(CPropertyIO::floatToStr(2e-16L), "2E-16");
}

TEST_F(PropertyIO, ReadsFlagsAsIntegersOrWords) {
  struct {
    const char* text;
    bool ok;
    bool value;
  } const cases[] = {
      {"-1", true, true},    {"1", true, true},      {"2", true, true},     {"0", true, false},
      {"true", true, true},  {"FALSE", true, false}, {"TrUe", true, true},  {"$0", true, false},
      {"yes", false, false}, {"", false, false},     {"1.0", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected value, so a reader that reports success without
    // storing anything fails the test.
    bool value = !c.value;
    EXPECT_EQ(CPropertyIO::tryStrToBool(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(CPropertyIO::strToBool(c.text), c.value);
    } else {
      EXPECT_EQ(CPropertyIO::strToBoolDef(c.text, true), true);
      // The exception is caught by hand because its message is checked, which EXPECT_THROW does
      // not do.
      try {
        CPropertyIO::strToBool(c.text);
        ADD_FAILURE() << "no error";
      } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid boolean value");
      }
    }
  }
}

TEST_F(PropertyIO, ReadsIntegers) {
  EXPECT_EQ(CPropertyIO::strToInt("$1F"), 31);
  EXPECT_EQ(CPropertyIO::strToInt("-7"), -7);
  EXPECT_EQ(CPropertyIO::strToIntDef("seven", 3), 3);
  std::int32_t value = 5;
  // Nine hexadecimal digits need 36 bits, and 2147483648 is one more than a 32-bit integer holds.
  // Both are refused, and the variable keeps its 5.
  EXPECT_FALSE(CPropertyIO::tryStrToInt("$FFFFFFFFF", value));
  EXPECT_FALSE(CPropertyIO::tryStrToInt("2147483648", value));
  EXPECT_EQ(value, 5);
  try {
    CPropertyIO::strToInt("1x");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
  }
}

TEST_F(PropertyIO, FloatsUseThePointUnderACommaSeparator) {
  EXPECT_EQ(CPropertyIO::strToFloat("0.5"), 0.5L);
  EXPECT_EQ(CPropertyIO::strToFloat("-1.5E3"), -1500.0L);
  // The comma is refused although it is the user's separator, so the default comes back.
  EXPECT_EQ(CPropertyIO::strToFloatDef("0,5", 7), 7);
  // Overflow, the special values and malformed text all fail, and the variable keeps its 9.
  for (const char* bad : {"1e999", "-1e999", "nan", "inf", "", "1..5", "0,5"}) {
    long double value = 9;
    EXPECT_FALSE(CPropertyIO::tryStrToFloat(bad, value)) << bad;
    EXPECT_EQ(value, 9) << bad;
  }
  try {
    CPropertyIO::strToFloat("abc");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  // Fifteen significant digits survive the way out and back.
  for (const long double value :
       {0.1L, 3.14159265358979L, -123456.789012345L, 1.23456789012345e-7L, 6.02214076e23L}) {
    const std::string text = CPropertyIO::floatToStr(value);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    // The value itself may change in the digits beyond the fifteenth, hence the relative
    // tolerance. The text must be stable: writing the value read back gives the same characters.
    const long double back = CPropertyIO::strToFloat(text);
    EXPECT_EQ(CPropertyIO::floatToStr(back), text);
    EXPECT_LE(std::fabs(back - value), std::fabs(value) * 1e-14L) << text;
  }
}

TEST_F(PropertyIO, ScopesAndBracketsRestoreTheSeparatorAtTheOutermostEnd) {
  {
    const CPropertyIO outer;
    EXPECT_EQ(DecimalSeparator(), '.');
    {
      // The inner scope ends first and must not bring the comma back while the outer one still
      // needs the point.
      const CPropertyIO inner;
      EXPECT_EQ(DecimalSeparator(), '.');
    }
    EXPECT_EQ(DecimalSeparator(), '.');
  }
  EXPECT_EQ(DecimalSeparator(), ',');

  // The free functions nest in the same way: two enters need two leaves before the comma returns.
  enter_dot_separator();
  enter_dot_separator();
  EXPECT_EQ(DecimalSeparator(), '.');
  leave_dot_separator();
  EXPECT_EQ(DecimalSeparator(), '.');
  leave_dot_separator();
  EXPECT_EQ(DecimalSeparator(), ',');

  // A leave without its enter is ignored: the next bracket still works.
  leave_dot_separator();
  EXPECT_EQ(DecimalSeparator(), ',');
  enter_dot_separator();
  EXPECT_EQ(DecimalSeparator(), '.');
  leave_dot_separator();
  EXPECT_EQ(DecimalSeparator(), ',');
}

}  // namespace
}  // namespace quorix
