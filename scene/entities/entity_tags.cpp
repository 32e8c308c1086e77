/*
 * Reads tags and number pairs out of entity texts without regard to letter case or to which
 * decimal sign was typed. Texts are upper-cased and sizes normalised first, then searched as plain
 * substrings, so a tag may stand anywhere. EntityHasTag falls back on the entity's properties when
 * the text has no match.
 */
#include "scene/entities/entity_tags.h"

#include <optional>

#include "core/base/sys_utils.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"

namespace quorix {

namespace {

// Just the bytes a to z change, so multi-byte UTF-8 characters survive and the length stays the
// same. ParseTagPair relies on that when it skips key.size() characters.
std::string UpperCaseASCII(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::string NormalizeSizeTagText(std::string_view text) {
  std::string normal = UpperCaseASCII(text);
  constexpr std::string_view height = "HEIGHT";
  constexpr std::string_view length = "LENGTH";
  for (std::size_t at = normal.find(height); at != std::string::npos;
       at = normal.find(height, at + length.size()))
    normal.replace(at, height.size(), length);
  return normal;
}

bool TextHasTag(std::string_view tag, std::string_view text) {
  return UpperCaseASCII(text).find(UpperCaseASCII(tag)) != std::string::npos;
}

// The key "{LengthBind:" in "{LengthBind:100;2}" leaves "100;2", so a is 100 and b is 2. On
// failure a and b keep the values the caller gave them.
bool ParseTagPair(std::string_view key, std::string_view text, long double& a, long double& b) {
  const std::string normal = NormalizeSizeTagText(text);
  const std::size_t start = normal.find(UpperCaseASCII(key));
  if (start == std::string::npos) return false;
  const std::size_t first = start + key.size();
  const std::size_t close = normal.find('}', first);
  if (close == std::string::npos) return false;
  // The numbers take the decimal separator of the user's locale, whichever the text was written with.
  const char separator = DecimalSeparator();
  std::string pair = normal.substr(first, close - first);
  for (char& c : pair) {
    if (c == '.' || c == ',') {
      c = separator;
    } else if (c == ':') {
      c = ';';
    }
  }
  // By now a colon has become a semicolon: "1,5:2" reads "1.5;2" where the separator is a point,
  // and is cut into 1.5 and 2.
  const std::size_t split = pair.find(';');
  if (split == std::string::npos) return false;
  const std::optional<long double> first_value =
      TextToFloat(std::string_view(pair).substr(0, split), separator);
  const std::optional<long double> second_value =
      TextToFloat(std::string_view(pair).substr(split + 1), separator);
  if (!first_value || !second_value) return false;
  a = *first_value;
  b = *second_value;
  return true;
}

std::string StripTagSigns(std::string_view text) {
  std::string stripped;
  stripped.reserve(text.size());
  for (char c : text) {
    if (c != '@' && c != '{' && c != '}') stripped.push_back(c);
  }
  return stripped;
}

// The property must be exactly "1", and its name is looked up in the letter case of the tag,
// whereas the search in the free text ignores case.
bool EntityHasTag(std::string_view tag, TEntity& entity) {
  if (TextHasTag(tag, entity.getExtras())) return true;
  IPropertySet* properties = entity.getProperties();
  return properties != nullptr && properties->getValue(StripTagSigns(tag)) == "1";
}

double ParseLocaleFloat(std::string_view text) {
  const char separator = DecimalSeparator();
  std::string number(text);
  for (const char sign : {'.', ','}) {
    const std::size_t at = number.find(sign);
    if (at != std::string::npos) number[at] = separator;
  }
  const std::optional<long double> value = TextToFloat(number, separator);
  return value ? static_cast<double>(*value) : 0.0;
}

}  // namespace quorix
