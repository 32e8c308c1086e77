/*
 * Converts between metres and eight display units, and writes numbers as decimals or as fractions
 * over a power of two. CUnits raises its row's metre factor to the exponent, so one factor serves
 * lengths, areas and volumes. Both styles round through RoundDecimals before they format, and
 * their roundValue gives the matching step. A quotient or step that is not finite raises
 * EZeroDivide in Checked, whereas the formatters answer such a value with InvalidValueText.
 */
#include "core/config/conversion_units.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/sys_utils.h"

namespace quorix {

// The patterns are for length, area and volume in that order, and each must contain %s, or
// getUnitText would throw when replacing it.
const std::array<TUnitsRec, 8> UnitTable = {{
    {"mm", "мм", {" %s", " %s²", " %s³"}, 0.001L},
    {"cm", "см", {" %s", " %s²", " %s³"}, 0.01L},
    {"dm", "дм", {" %s", " %s²", " %s³"}, 0.1L},
    {"m", "м", {" %s", " %s²", " %s³"}, 1.0L},
    {"in", "in", {" %s", " sq %s", " cu %s"}, 0.0254L},
    {"ft", "ft", {" %s", " sq %s", " cu %s"}, 0.3048L},
    // The signs follow the number without a blank: 12" and 3'.
    {"\"", "\"", {"%s", " sq%s", " cu%s"}, 0.0254L},
    {"'", "'", {"%s", " sq%s", " cu%s"}, 0.3048L},
}};

namespace {

// Exponent 0 gives 1 and a negative one divides; 0.001 with exponent 2 gives 0.000001.
long double IntPower(long double base, TFormatExponent exponent) {
  long double result = 1;
  for (TFormatExponent i = 0; i < exponent; ++i) result *= base;
  for (TFormatExponent i = 0; i > exponent; --i) result /= base;
  return result;
}

long double Checked(long double value) {
  if (!std::isfinite(value)) throw EZeroDivide();
  return value;
}

// The nearest integer, halves to the even one.
long double RoundHalfEven(long double value) {
  const long double whole = std::floor(value);
  const long double rest = value - whole;
  if (rest > 0.5L) return whole + 1;
  if (rest < 0.5L) return whole;
  // Reached only when rest is exactly one half: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
  return std::fmod(whole, 2.0L) == 0 ? whole : whole + 1;
}

// The power of two of the fractional style's denominator.
int DenominatorBits(std::int32_t precision) {
  // The mask keeps the shift between 0 and 31, whatever the precision: 3 means eighths, and 32
  // wraps to 0, a denominator of 1.
  return static_cast<int>(precision & 31);
}

}  // namespace

long double CUnits::toInternal(TFormatExponent exponent, long double value) {
  return value * IntPower(_info.urFactor, exponent);
}

long double CUnits::toDisplay(TFormatExponent exponent, long double value) {
  return Checked(value / IntPower(_info.urFactor, exponent));
}

std::string CUnits::getUnitText(TFormatExponent exponent) {
  // Exponents 1 to 3 pick the pattern; at throws for others. Millimetres with exponent 2 give "
  // мм²".
  std::string text = _info.urFormats.at(static_cast<std::size_t>(exponent - 1));
  const std::size_t at = text.find("%s");
  return text.replace(at, 2, _info.urCaption);
}

long double RoundDecimals(std::int32_t digits, long double value) {
  const char separator = DecimalSeparator();
  // Three spare digits absorb binary noise before the final rounding: with digits 0, 2.49999999
  // becomes "2.500" and counts as a true half. Writing and parsing must use the same separator.
  const std::string text = FloatToStrFixed(value, digits + 3, separator);
  const std::optional<long double> result = TextToFloat(text, separator);
  if (!result) throw EConvertError("'" + text + "' is not a valid floating point value");
  return *result;
}

long double CDecimal::roundValue(bool page, std::int32_t precision) {
  return Checked((page ? 10.0L : 1.0L) / std::pow(10.0L, static_cast<long double>(precision)));
}

std::string CDecimal::formatValue(TFormatFlags flags, std::int32_t precision, long double value) {
  if (!std::isfinite(value)) return InvalidValueText;
  const char separator = DecimalSeparator();
  std::string text = FloatToStrFixed(RoundDecimals(precision, value), precision, separator);
  // Zeros are stripped only behind a separator, or "100" would shrink to "1". "12.50" becomes
  // "12.5", and "3.00" loses its separator as well.
  if ((flags & ffTruncate) && text.find(separator) != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == separator) text.pop_back();
    if (text.empty()) text = "0";
  }
  return text;
}

long double CFractional::roundValue(bool page, std::int32_t precision) {
  if (page) return 1;
  return Checked(std::ldexp(1.0L, -DenominatorBits(precision)));
}

std::string CFractional::formatValue(TFormatFlags flags, std::int32_t precision, long double value) {
  if (!std::isfinite(value)) return InvalidValueText;
  const char separator = DecimalSeparator();
  std::int64_t b = std::int64_t{1} << DenominatorBits(precision);
  if (b == 1) return FloatToStrFixed(RoundDecimals(0, value), 0, separator);
  const long double c = RoundDecimals(precision, value);
  const long double whole = std::trunc(c);
  // For a negative value d is negative or zero and never carries.
  const auto d = static_cast<std::int64_t>(RoundHalfEven((c - whole) * static_cast<long double>(b)));
  std::int64_t f = d;
  int e = 0;
  // The fraction rounded up to a whole: at precision 3, 2.97 gives 0.97 * 8 = 7.76, rounded to 8,
  // so the result is 3 with no eighths.
  if (d == b) {
    f = 0;
    e = 1;
  }
  if (flags & ffUpround) {
    // For 2.75 at precision 3, 6/8 is halved to 3/4. The test f > 0 keeps a zero numerator from
    // looping forever.
    while (f > 0 && f % 2 == 0) {
      f /= 2;
      b /= 2;
    }
  }
  const long double g = whole + e;
  const std::string fraction = std::to_string(f) + "/" + std::to_string(b);
  if ((flags & ffTruncate) && f == 0) return FloatToStrFixed(g, 0, separator);
  // A zero whole part is left out, so 0.375 shows as "3/8".
  if (g == 0) return fraction;
  return FloatToStrFixed(g, 0, separator) + " " + fraction;
}

}  // namespace quorix
