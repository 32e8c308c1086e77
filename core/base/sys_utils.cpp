/*
 * Turns numbers into text and back, compares and replaces text regardless of case, and tells
 * whether a file is write-protected. Output runs in stages: a finite value is split into decimal
 * digits and an exponent, the digits are rounded, and the formatter then places the separator and
 * the zeros. Input is checked by hand and rewritten into the plain form that std::from_chars
 * reads, so a malformed text gives an empty result and no exception. The converters take the
 * separator as a parameter; the process-wide setting is one atomic character, first filled from
 * the locale. The Unicode-aware text functions share one folding table, while SameText folds ASCII
 * letters alone.
 */
#include "core/base/sys_utils.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/base/code_page.h"

namespace quorix {

namespace {

// The locale is read once, on the first call, and the language makes that initialisation
// thread-safe. A setter that comes first still runs it and then overwrites the result.
std::atomic<char>& separatorSetting() {
  static std::atomic<char> separator{LocaleDecimalSeparator()};
  return separator;
}

// A finite value as decimal digits: value = 0.d1d2d3... * 10^exponent, d1 not 0 (no digits for 0).
struct TDecimal {
  // Comes from the sign bit, so it is true for -0.0 too. The formatters write no minus sign when
  // no digits are left.
  bool negative = false;
  std::string digits;
  // 12.5 is "125" with exponent 2; 0.00125 is "125" with exponent -2.
  int exponent = 0;
};

// Enough digits beyond the 18 that any text keeps for the rounding of the last one to see the
// exact half of the binary value, as far as it can be told.
constexpr int kExactDigits = 36;

// Needs a finite value: "inf" or "nan" has no exponent part to cut at, so both formatters test for
// that first. The digits keep their trailing zeros until RoundDigits strips them.
TDecimal Decompose(long double value) {
  TDecimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, kExactDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // d.ddddde[+-]xx
  const std::size_t e = text.find('e');
  d.digits.reserve(kExactDigits);
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  // std::from_chars takes a leading minus but refuses a plus.
  if (exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  // Scientific form has one digit before the point, TDecimal none: 1.25e+01 becomes 0.125 * 10^2.
  d.exponent = exponent + 1;
  return d;
}

// Keeps the first `count` digits, rounding the last with halves away from zero; a carry past the
// first digit moves the exponent. count <= 0 rounds to the digit before the first one.
void RoundDigits(TDecimal& d, int count) {
  if (d.digits.empty() || count >= static_cast<int>(d.digits.size())) return;
  // The value is less than a tenth of the last unit kept and so rounds to zero: 0.004 to one
  // decimal has exponent -2 and count -1.
  if (count < 0) {
    d.digits.clear();
    return;
  }
  // With count 0 the first digit decides alone: 0.06 to one decimal sees '6', keeps no digits, and
  // the carry below makes it "1" with exponent 0, that is 0.1. The digits are those of the binary
  // value, so the double nearest 2.675 gives 2.67 at two decimals, being slightly below the half.
  const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
  d.digits.resize(static_cast<std::size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {  // 99.9 became 100.0
      d.digits = "1";
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

std::string NonFiniteText(long double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Control characters count as blanks too. Without the cast, bytes of multi-byte UTF-8 characters
// would be negative where char is signed and would be trimmed away.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// A character of UTF-8 text with its span of bytes.
struct TCodePoint {
  // The value is folded, but offset and length describe the bytes of the original text. The two
  // can differ in size: the Kelvin sign takes three bytes, its folded 'k' one.
  char32_t value;
  std::size_t offset;
  std::size_t length;
};

// Upper case and lower case differ by one in these blocks, the upper case letter on the even
// code point (or on the odd one where the block says so).
bool InPairBlock(char32_t c, char32_t first, char32_t last, bool upperIsOdd) {
  return c >= first && c <= last && ((c & 1u) == (upperIsOdd ? 1u : 0u));
}

// Unicode simple case folding for the scripts the program's texts use: Latin (ASCII, Latin-1,
// Latin Extended-A), Greek and Cyrillic (with its supplement).
char32_t SimpleFold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // U+00D7, the multiplication sign, sits among the capitals and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0xB5) return 0x3BC;  // micro sign
  if (c >= 0x100 && c <= 0x17F) {
    // U+0130 lies on an even code point of the first pair block and would otherwise fold to the
    // dotless U+0131, a different letter.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    if (InPairBlock(c, 0x100, 0x137, false) || InPairBlock(c, 0x139, 0x148, true) ||
        InPairBlock(c, 0x14A, 0x177, false) || InPairBlock(c, 0x179, 0x17E, true)) {
      return c + 1;
    }
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // Its lower case lies at the far end of the block, and the pairs after it start on odd code
  // points.
  if (c == 0x4C0) return 0x4CF;
  if (InPairBlock(c, 0x460, 0x481, false) || InPairBlock(c, 0x48A, 0x4BF, false) ||
      InPairBlock(c, 0x4C1, 0x4CE, true) || InPairBlock(c, 0x4D0, 0x52F, false)) {
    return c + 1;
  }
  if (c == 0x212A) return 'k';   // Kelvin sign
  if (c == 0x212B) return 0xE5;  // Angstrom sign
  return c;
}

// NextUtf8 moves i past the character it reads, which gives both the loop step and the length.
std::vector<TCodePoint> FoldedCodePoints(std::string_view text) {
  std::vector<TCodePoint> points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextUtf8(text, i);
    points.push_back(TCodePoint{SimpleFold(c), start, i - start});
  }
  return points;
}

}  // namespace

char LocaleDecimalSeparator() {
  // A locale object of our own: asking it does not change the process locale.
  locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (!locale) return '.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
  // The setting holds a single byte, so a separator of several bytes falls back to the point. The
  // character is copied before the locale that owns the string is freed.
  const char separator = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
  ::freelocale(locale);
  return separator;
}

char DecimalSeparator() {
  // Relaxed order is enough because no other data is published together with this character.
  return separatorSetting().load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator) {
  separatorSetting().store(separator, std::memory_order_relaxed);
}

// Gives up to 15 significant digits, without trailing zeros. Exponents from -4 to 15 are written
// plainly, others in scientific form: 0.00001234 stays as it is, 0.000001234 becomes 1.234E-6 and
// 1E15 stays 1E15.
std::string FloatToStr(long double value, char separator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  TDecimal d = Decompose(value);
  RoundDigits(d, 15);
  if (d.digits.empty()) return "0";
  std::string text = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent >= -4 && d.exponent <= 15) {
    if (d.exponent <= 0) {
      text += '0';
      text += separator;
      text.append(static_cast<std::size_t>(-d.exponent), '0');
      text += d.digits;
    } else if (count <= d.exponent) {
      // Digits stripped by the rounding come back as zeros: 1200 is "12" with exponent 4.
      text += d.digits;
      text.append(static_cast<std::size_t>(d.exponent - count), '0');
    } else {
      text.append(d.digits, 0, static_cast<std::size_t>(d.exponent));
      text += separator;
      text.append(d.digits, static_cast<std::size_t>(d.exponent));
    }
    return text;
  }
  text += d.digits[0];
  if (count > 1) {
    text += separator;
    text.append(d.digits, 1);
  }
  text += 'E';
  text += std::to_string(d.exponent - 1);
  return text;
}

std::string FloatToStrFixed(long double value, int decimals, char separator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  decimals = std::clamp(decimals, 0, 18);
  TDecimal d = Decompose(value);
  // The count is the digits before the point plus the decimals: 1234.5678 to two decimals keeps 4
  // + 2 digits, "123457". Past 18 significant digits the text is filled with zeros.
  if (!d.digits.empty()) RoundDigits(d, std::min(d.exponent + decimals, 18));
  std::string text;
  if (d.digits.empty()) {
    // A negative value that rounds to zero loses its sign: -0.001 to two decimals is "0.00".
    text = "0";
  } else {
    if (d.negative) text = "-";
    // Integer part: the digits before the point, padded with zeros; "0" when there are none.
    if (d.exponent <= 0) {
      text += '0';
    } else {
      for (int i = 0; i < d.exponent; ++i) {
        text += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
      }
    }
  }
  if (decimals > 0) {
    text += separator;
    for (int i = 0; i < decimals; ++i) {
      // A negative index is a zero between the point and the first digit: 0.05 has exponent -1, so
      // its decimals are index -1, '0', and index 0, '5'.
      const int index = d.exponent + i;  // digit position of the i-th decimal
      const bool inside = !d.digits.empty() && index >= 0 && index < static_cast<int>(d.digits.size());
      text += inside ? d.digits[static_cast<std::size_t>(index)] : '0';
    }
  }
  return text;
}

std::optional<long double> TextToFloat(std::string_view text, char separator) {
  text = Trim(text);
  std::string normal;
  normal.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A leading plus is dropped because std::from_chars refuses it.
    if (text[i] == '-') normal += '-';
    ++i;
  }
  // Copies a run of digits and tells whether there was one.
  const auto digitRun = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') normal += text[i++];
    return i > start;
  };
  bool digits = digitRun();
  if (i < text.size() && text[i] == separator) {
    normal += '.';
    ++i;
    // Digits on one side of the separator are enough: with a comma, both "5," and ",5" are
    // numbers, but "," is not.
    digits = digitRun() || digits;
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    if (!digitRun()) return std::nullopt;
  }
  // Leftovers refuse the whole text, such as "1.5" when the separator is a comma.
  if (i != text.size()) return std::nullopt;
  long double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // A number beyond the range of long double, such as 1E5000, is refused here as well.
  if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) return std::nullopt;
  return value;
}

std::optional<long double> StoredTextToFloat(std::string text) {
  // Replaces the first comma only, so "1,5" and "1.5" read alike while "1,234,5" is refused.
  if (const std::size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  return TextToFloat(text, '.');
}

// Leading spaces are skipped, but trailing ones make the text invalid. Decimal input must fit the
// signed 32-bit range; hexadecimal input may use all 32 bits, so "$FFFFFFFF" gives -1.
std::optional<std::int32_t> TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  if (i < text.size() && (text[i] == '$' || (text[i] == '0' && i + 1 < text.size() &&
                                             (text[i + 1] == 'x' || text[i + 1] == 'X')))) {
    i += text[i] == '$' ? 1 : 2;
    const std::size_t start = i;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Testing after each digit keeps the 64-bit sum from overflowing, however long the text.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    auto bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  const std::size_t start = i;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Lets 2147483648 through, since it is valid after a minus; without one it is refused below.
    if (value > 0x80000000u) return std::nullopt;
  }
  if (i == start) return std::nullopt;
  // Negated in 64 bits because 2147483648 has no positive 32-bit form.
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  if (value > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool FileIsReadOnly(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  // The mode bits are tested separately because access() grants root writing even when no write
  // bit is set. A path that cannot be examined counts as not read only.
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool SameText(std::string_view a, std::string_view b) {
  // Folding ASCII letters keeps the length, so different sizes settle the answer at once.
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Byte lengths are not compared first, because equal texts can differ in size, as with the Kelvin
// sign and "k".
bool AnsiSameText(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (SimpleFold(NextUtf8(a, i)) != SimpleFold(NextUtf8(b, j))) return false;
  }
  // Both texts must end together; a mere prefix is not equal.
  return i == a.size() && j == b.size();
}

std::string AnsiFoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, the bulk of file names and INI keys, folds byte by byte.
    if (const unsigned char c = static_cast<unsigned char>(text[i]); c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    AppendUtf8(out, SimpleFold(NextUtf8(text, i)));
  }
  return out;
}

// Matches are found on folded characters, but the rest is copied from the original bytes and keeps
// its case. The search runs left to right without overlaps and does not look into inserted text:
// replacing "aa" by "b" in "aAa" gives "ba".
std::string AnsiReplaceText(std::string_view text, std::string_view what, std::string_view with) {
  const std::vector<TCodePoint> haystack = FoldedCodePoints(text);
  const std::vector<TCodePoint> needle = FoldedCodePoints(what);
  // An empty needle would match everywhere without moving i forward.
  if (needle.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // bytes of text already handled
  for (std::size_t i = 0; i + needle.size() <= haystack.size();) {
    const bool match =
        std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i),
                   [](const TCodePoint& n, const TCodePoint& h) { return n.value == h.value; });
    if (!match) {
      ++i;
      continue;
    }
    out.append(text, copied, haystack[i].offset - copied);
    out += with;
    const TCodePoint& last = haystack[i + needle.size() - 1];
    // Taken from the matched text, not from the needle, whose byte length may differ.
    copied = last.offset + last.length;
    i += needle.size();
  }
  out.append(text, copied);
  return out;
}

}  // namespace quorix
