// Globally unique identifiers: the 16-byte record that names interfaces, plug-in contracts and
// stored objects, with its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  // A total order (by the fields in turn) for the ordered tables keyed by identifier.
  friend constexpr std::strong_ordering operator<=>(const TGUID&, const TGUID&) = default;

  // Parses the registry text form; nullopt when the text is not exactly that form.
  static constexpr std::optional<TGUID> parse(std::string_view text);
};

namespace guid_detail {

constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos`; false when one of them is not a hex digit.
constexpr bool read_hex(std::string_view text, std::size_t pos, std::size_t digits, std::uint32_t& out) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = hex_digit(text[pos + i]);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  out = value;
  return true;
}

}  // namespace guid_detail

constexpr std::optional<TGUID> TGUID::parse(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return std::nullopt;
  }
  TGUID g;
  std::uint32_t v = 0;
  if (!guid_detail::read_hex(text, 1, 8, v)) return std::nullopt;
  g.D1 = v;
  if (!guid_detail::read_hex(text, 10, 4, v)) return std::nullopt;
  g.D2 = static_cast<std::uint16_t>(v);
  if (!guid_detail::read_hex(text, 15, 4, v)) return std::nullopt;
  g.D3 = static_cast<std::uint16_t>(v);
  constexpr std::size_t byte_pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!guid_detail::read_hex(text, byte_pos[i], 2, v)) return std::nullopt;
    g.D4[i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

// The registry text form, upper-case hex digits with braces.
std::string GUIDToString(const TGUID& guid);
// Raises EConvertError when the text is not in the registry text form.
TGUID StringToGUID(std::string_view text);
// A new identifier, random (RFC 4122 version 4), different from every other one made anywhere.
TGUID CreateGUID();

inline namespace literals {
// "{...}"_guid: an identifier written in its registry text form, checked at compile time.
consteval TGUID operator""_guid(const char* text, std::size_t size) {
  const auto g = TGUID::parse(std::string_view(text, size));
  if (!g) throw "malformed GUID literal";  // not a constant expression: stops the compilation
  return *g;
}
}  // namespace literals

}  // namespace quorix
