// The run time's text conversions that stored files and the user interface rely on: numbers in
// the program's own text forms, independent of the process locale (which is never changed), and
// case-insensitive comparison of texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// The decimal separator of numbers shown to the user. It starts as the separator of the user's
// locale (read without touching the process locale) and may be set by the program or by tests.
char DecimalSeparator();
void SetDecimalSeparator(char separator);
// The separator of the user's locale ("." when the locale names none).
char LocaleDecimalSeparator();

// The general form of a float: the shortest text of at most 15 significant digits, fixed notation
// from 0.00001 up to 15 integer digits, else scientific with the shortest exponent ("1E-6",
// "1.5E20"). The last digit is rounded with halves away from zero. Infinite values and NaN give
// "INF", "-INF" and "NAN".
std::string FloatToStr(long double value, char separator = '.');

// Fixed notation with the given number of decimals (0 to 18) and at most 18 significant digits,
// rounding the last digit with halves away from zero; no thousands separators, and a value that
// rounds to zero carries no sign. Infinite values and NaN give "INF", "-INF" and "NAN".
std::string FloatToStrFixed(long double value, int decimals, char separator = '.');

// Reads a float written with the given decimal separator: optional blanks, an optional sign,
// digits with at most one separator, an optional exponent ("E" or "e", an optional sign, digits),
// optional blanks. Anything else, or a value outside the range of the type, gives nullopt.
std::optional<long double> TextToFloat(std::string_view text, char separator = '.');

// Reads a stored or typed float, which takes a point or a comma: the first comma stands for the
// point (so a text with two commas is no number).
std::optional<long double> StoredTextToFloat(std::string text);

// Reads a 32-bit integer: optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$" or "0x" (up to 32 bits, as the run time reads them: "0xFFFFFFFF"
// is -1). Anything else, or a decimal value out of range, gives nullopt.
std::optional<std::int32_t> TextToInt(std::string_view text);

// The text without the blanks and control characters (codes up to 32) at both ends.
std::string_view Trim(std::string_view text);

// Whether the file is read only: it has no write permission for anyone (what the read-only
// attribute was), or this process may not write it.
bool FileIsReadOnly(const std::string& path);

// Comparison ignoring the case of the ASCII letters only.
bool SameText(std::string_view a, std::string_view b);
// Comparison ignoring case by Unicode simple case folding (Latin, Greek and Cyrillic letters
// included), as the platform compared file names, registry keys and INI sections.
bool AnsiSameText(std::string_view a, std::string_view b);
// The UTF-8 text with every letter replaced by its simple case fold; two texts that
// AnsiSameText takes as equal have the same fold. A malformed sequence becomes U+FFFD.
std::string AnsiFoldCase(std::string_view text);
// Replaces every occurrence of what (compared as AnsiSameText does) by with.
std::string AnsiReplaceText(std::string_view text, std::string_view what, std::string_view with);

}  // namespace quorix
