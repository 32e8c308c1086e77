// Property texts of entities and projects: numbers always with "." as the decimal separator, flags
// as "-1" and "", so that stored property sets read the same under every regional setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

// A scope of conversions: while it lives the program's decimal separator is "." for everything
// formatted or parsed through it; its end puts back the separator it found. Scopes nest.
class CPropertyIO {
 public:
  CPropertyIO();
  ~CPropertyIO();
  CPropertyIO(const CPropertyIO&) = delete;
  CPropertyIO& operator=(const CPropertyIO&) = delete;

  // Decimal integers with an optional sign; "$" introduces hexadecimal.
  static bool tryStrToInt(std::string_view text, std::int32_t& value);
  static std::int32_t strToIntDef(std::string_view text, std::int32_t def);
  // Raises EConvertError "'<text>' is not a valid integer value".
  static std::int32_t strToInt(std::string_view text);

  // An integer text is False for 0 and True otherwise; "True" and "False" in any letter case.
  static bool tryStrToBool(std::string_view text, bool& value);
  static bool strToBoolDef(std::string_view text, bool def);
  // Raises EConvertError "'<text>' is not a valid boolean value".
  static bool strToBool(std::string_view text);

  // Finite numbers within the range of a double, exponent notation accepted.
  static bool tryStrToFloat(std::string_view text, long double& value);
  static long double strToFloatDef(std::string_view text, long double def);
  // Raises EConvertError "'<text>' is not a valid floating point value".
  static long double strToFloat(std::string_view text);

  // The empty text for 0, False and values within 1e-16 of 0 lets property sets omit defaults.
  static std::string intToStr(std::int32_t value);
  static std::string boolToStr(bool value);
  // The shortest general form with up to 15 significant digits.
  static std::string floatToStr(long double value);

 private:
  char _separator;
};

// A counted switch of the program's decimal separator to "." around a long run of conversions:
// the first enter saves the separator, the last leave restores it. A leave without its enter is
// ignored (and logged when the exception log is on).
void enter_dot_separator();
void leave_dot_separator();

}  // namespace quorix
