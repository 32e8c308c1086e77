// Text encodings at the file boundary. Inside the model every text is UTF-8; stored files also
// hold UTF-16 (wide strings) and 8-bit text in the system's ANSI code page, which is Windows-1251.
// An 8-bit text read from a file keeps the code page it is tagged with (TRawString) until someone
// decodes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

// The code page an 8-bit text is held in.
enum class TCodePage : std::uint8_t {
  cpAnsi,  // the system's ANSI code page, Windows-1251
  cpUtf8,
};

// Windows-1251 bytes to UTF-8. Every byte has a character (0x98, unassigned in the code page,
// stands for U+0098), so the conversion never fails.
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 to Windows-1251. Characters the code page lacks, and malformed UTF-8, become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// The character at pos of UTF-8 text, advancing pos past it. A malformed sequence gives U+FFFD
// and advances by one byte.
char32_t NextUtf8(std::string_view text, std::size_t& pos);
// Appends the character in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 to UTF-16 code units; malformed UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The same into out, whose storage is reused.
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// An 8-bit text tagged with its code page, as stored fields and stream strings hold it.
struct TRawString {
  std::string bytes;
  TCodePage codePage = TCodePage::cpAnsi;

  static TRawString ansi(std::string bytes) { return {std::move(bytes), TCodePage::cpAnsi}; }
  static TRawString utf8(std::string text) { return {std::move(text), TCodePage::cpUtf8}; }

  bool isUtf8() const noexcept { return codePage == TCodePage::cpUtf8; }
  // The text decoded by its code page, as UTF-8.
  std::string toUtf8() const { return isUtf8() ? bytes : AnsiToUtf8(bytes); }
  // The text in the ANSI code page.
  std::string toAnsi() const { return isUtf8() ? Utf8ToAnsi(bytes) : bytes; }

  friend bool operator==(const TRawString&, const TRawString&) = default;
};

}  // namespace quorix
