#include "core/base/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace quorix {
namespace {

// The system's own converter is the reference for the code page table.
std::string IconvCp1251ToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return {};
  return std::string(out, sizeof out - outLeft);
}

TEST(CodePage, EveryByteMatchesTheCodePageAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = AnsiToUtf8(byte);
    if (b == 0x98) {
      EXPECT_EQ(utf8, "\xC2\x98");  // unassigned in the code page: kept as U+0098
    } else {
      EXPECT_EQ(utf8, IconvCp1251ToUtf8(static_cast<unsigned char>(b))) << "byte " << b;
    }
    EXPECT_EQ(Utf8ToAnsi(utf8), byte) << "byte " << b;
  }
}

TEST(CodePage, TextWithoutAnAnsiFormAndMalformedUtf8) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"Шкаф 1", "\xD8\xEA\xE0\xF4 1"},
      {"\xC3\xA9t\xC3\xA9", "?t?"},  // é is not in the code page
      {"a\x80"
       "b",
       "a?b"},                  // stray continuation byte
      {"\xC0\xAF", "??"},       // overlong form of '/'
      {"\xED\xA0\x80", "???"},  // an encoded surrogate
      {"\xE2\x82", "??"},       // cut off
      {std::string("\0x", 2), std::string("\0x", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST(CodePage, Utf16BothWays) {
  EXPECT_EQ(Utf8ToUtf16("Aж\xF0\x9F\x98\x80"),
            (std::u16string{u'A', u'\u0436', char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'A', u'\u0436', char16_t(0xD83D), char16_t(0xDE00)}),
            "Aж\xF0\x9F\x98\x80");
  // Unpaired surrogates and malformed UTF-8 become the replacement character.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDE00), u'x', char16_t(0xD83D)}),
            "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("\xFFy"), (std::u16string{char16_t(0xFFFD), u'y'}));
}

TEST(CodePage, RawStringDecodesByItsTag) {
  EXPECT_EQ(TRawString::ansi("\xD8\xEA\xE0\xF4").toUtf8(), "Шкаф");
  EXPECT_EQ(TRawString::utf8("Шкаф").toUtf8(), "Шкаф");
  EXPECT_EQ(TRawString::utf8("Шкаф").toAnsi(), "\xD8\xEA\xE0\xF4");
}

}  // namespace
}  // namespace quorix
