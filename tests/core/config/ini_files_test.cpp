/*
 * Checks how TMemIniFile decodes, parses, writes and refuses settings files. The tests on
 * encodings, text forms and damage stay in memory: an ini gets its bytes through setBytes and is
 * queried at once. The tests on the IniFile fixture work with real files in a temporary folder,
 * where written values reach the disk at updateFile and a second object or a raw read checks them.
 * Saved files are compared byte by byte, so the mark, the line ends and the blank lines are part
 * of the format.
 */
#include "core/config/ini_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/byte_stream.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

using TBytes = std::vector<std::uint8_t>;

TBytes Bytes(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

// Puts the byte order mark first, then splits each code unit in two. Р is U+0420, so it becomes 20
// 04 in little-endian and 04 20 in big-endian order.
TBytes Utf16(std::u16string_view text, bool bigEndian) {
  TBytes bytes = bigEndian ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE};
  for (char16_t c : text) {
    const auto lo = static_cast<std::uint8_t>(c & 0xFF);
    const auto hi = static_cast<std::uint8_t>(c >> 8);
    bytes.push_back(bigEndian ? hi : lo);
    bytes.push_back(bigEndian ? lo : hi);
  }
  return bytes;
}

class IniFile : public ::testing::Test {
 protected:
  std::string file(const char* name) const { return folder.file(name); }
  static TBytes content(const std::string& path) { return Bytes(testing::TTempFolder::read(path)); }

  testing::TTempFolder folder;
};

// One section "Раздел" with the key "Ключ" = "Значение", in every encoding a file may have.
TEST(IniEncoding, ReadsEveryEncodingTheFileMayHave) {
  const struct {
    const char* name;
    TBytes bytes;
  } cases[] = {
      {"UTF-8 with mark", Bytes("\xEF\xBB\xBF[Раздел]\r\nКлюч=Значение\r\n")},
      {"UTF-16LE with mark", Utf16(u"[Раздел]\r\nКлюч=Значение\r\n", false)},
      {"UTF-16BE with mark", Utf16(u"[Раздел]\nКлюч=Значение", true)},
      // Windows-1251 without a mark: Р а з д е л, К л ю ч, З н а ч е н и е.
      {"ANSI code page", TBytes{'[',  0xD0, 0xE0, 0xE7, 0xE4, 0xE5, 0xEB, ']',  '\r', '\n', 0xCA, 0xEB, 0xFE,
                                0xF7, '=',  0xC7, 0xED, 0xE0, 0xF7, 0xE5, 0xED, 0xE8, 0xE5, '\r', '\n'}},
      {"UTF-8 without mark", Bytes("[Раздел]\nКлюч=Значение\n")},
  };
  // The default "-" tells a section or key that was not decoded from one that was read with a
  // wrong value.
  for (const auto& c : cases) {
    TMemIniFile ini("");
    ini.setBytes(c.bytes);
    EXPECT_EQ(ini.readString("Раздел", "Ключ", "-"), "Значение") << c.name;
    EXPECT_EQ(ini.readString("РАЗДЕЛ", "ключ", "-"), "Значение") << c.name;  // case ignored, Cyrillic too
  }
}

TEST_F(IniFile, WritesUtf8WithMarkAndReadsItBack) {
  {
    TMemIniFile ini(file("a.ini"));
    ini.writeString("Раздел", "Ключ", "Значение");
    ini.writeString("units", "input.units", "mm");
    // Names are matched ignoring case, so this replaces the first value in place. The spelling and
    // position of the first write stay, which the expected bytes below show.
    ini.writeString("РАЗДЕЛ", "КЛЮЧ", "Другое");  // the same section and key
    ini.updateFile();
  }
  EXPECT_EQ(content(file("a.ini")), Bytes("\xEF\xBB\xBF[Раздел]\r\nКлюч=Другое\r\n\r\n"
                                          "[units]\r\ninput.units=mm\r\n\r\n"));
  TMemIniFile again(file("a.ini"));
  EXPECT_EQ(again.readSections(), (std::vector<std::string>{"Раздел", "units"}));
  EXPECT_EQ(again.readSectionValues("раздел"), std::vector<std::string>{"Ключ=Другое"});
}

TEST(IniTextForms, TypedValuesUseTheFixedForms) {
  TMemIniFile ini("");
  ini.writeBool("s", "on", true);
  ini.writeBool("s", "off", false);
  ini.writeInteger("s", "n", -12);
  ini.writeFloat("s", "f", 0.5);
  ini.writeFloat("s", "tiny", 1e-6);
  ini.writeDateTime("s", "when", 45000.75);  // 2023-03-15 18:00
  EXPECT_EQ(ini.readSectionValues("s"), (std::vector<std::string>{"on=1", "off=0", "n=-12", "f=0.5",
                                                                  "tiny=1E-6", "when=2023-03-15 18:00:00"}));
  // setBytes replaces the values written above; otherwise f would still read as 0.5.
  ini.setBytes(
      Bytes("[s]\nhex=0x1F\nbad=12abc\nbool=7\nzero=0\nf=2,5\nwhen=1899-12-30 06:00\nnot=yesterday\n"));
  EXPECT_EQ(ini.readInteger("s", "hex", 0), 31);
  EXPECT_EQ(ini.readInteger("s", "bad", 5), 5);
  EXPECT_EQ(ini.readInteger("s", "missing", 6), 6);
  // A number other than zero counts as true, so 7 does.
  EXPECT_TRUE(ini.readBool("s", "bool", false));
  EXPECT_FALSE(ini.readBool("s", "zero", true));
  EXPECT_TRUE(ini.readBool("s", "bad", true));  // no number: the default
  // A decimal comma is accepted on reading, while writeFloat uses a point.
  EXPECT_EQ(ini.readFloat("s", "f", 0), 2.5);
  // Day zero is 1899-12-30, and 06:00 is 6/24 of a day, hence 0.25.
  EXPECT_EQ(ini.readDateTime("s", "when", 0), 0.25);
  EXPECT_EQ(ini.readDateTime("s", "not", -1), -1);
}

TEST(IniDamage, ADamagedFileStillGivesWhatCanBeRead) {
  TMemIniFile ini("");
  // The orphan key has no section and is dropped, as are the garbage, the nameless value, the
  // comment and the line without an equals sign. "[b" lacks its bracket and opens no section, so y
  // lands in a. The second [a] continues the first one and adds z, and "[]" is a section with an
  // empty name.
  ini.setBytes(
      Bytes(std::string("orphan=1\n[a]\r\nx = 1 \r\n\x01\xFF\xFEgarbage\r\n=novalue\n; y=comment\n"
                        "noequals\n[b\ny=2\n[a]\nx=3\nz=4\n[]\n")));
  EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(ini.readSection("a"), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(ini.readString("a", "x", ""), "1");  // the first value wins
  EXPECT_EQ(ini.readString("a", "y", ""), "2");
  TMemIniFile cut("");
  // The last byte is half a code unit. It becomes U+FFFD, which is EF BF BD in UTF-8, and the text
  // before it survives.
  cut.setBytes(TBytes{0xFF, 0xFE, '[', 0, 'a', 0, ']', 0, '\n', 0, 'k', 0, '=', 0, 'v', 0, 0x41});
  EXPECT_EQ(cut.readString("a", "k", ""), "v\xEF\xBF\xBD");
}

TEST_F(IniFile, AProtectedFileIsNotOverwritten) {
  const std::string path = file("protected.ini");
  folder.write("protected.ini", "[a]\nk=old\n");
  // The folder stays writable, so replacing the file by a rename would still work. The save has to
  // respect the protection of the file itself.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  TMemIniFile ini(path);
  ini.writeString("a", "k", "new");
  try {
    ini.updateFile();
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.getMessage(), "Cannot create file \"" + path + "\". Permission denied");
  }
  EXPECT_EQ(content(path), Bytes("[a]\nk=old\n"));
  // The one entry is protected.ini, so the failed save has left no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
            1);  // no leftovers
}

TEST_F(IniFile, ANameThatIsNoFileIsAClearError) {
  const std::string pipe = file("pipe.ini"), sub = file("sub.ini");
  // Opening a pipe for reading normally waits for a writer, so a constructor that simply opened it
  // would hang here instead of throwing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(sub);
  for (const std::string& name : {pipe, sub}) EXPECT_THROW(TMemIniFile{name}, EFOpenError) << name;
}

TEST_F(IniFile, AFileAboveTheSizeLimitIsRefusedUnread) {
  const std::string path = file("huge.ini");
  folder.write("huge.ini", "[a]\nk=v\n");
  // Growing the file fills it with zero bytes. The key in front of them must still be found.
  fs::resize_file(path, TMemIniFile::MaxFileSize);  // at the limit: read
  EXPECT_EQ(TMemIniFile(path).readString("a", "k", ""), "v");
  fs::resize_file(path, TMemIniFile::MaxFileSize + 1);
  try {
    TMemIniFile ini(path);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.getMessage(),
              "Cannot open file \"" + path + "\". It is larger than 16 MB, too large for a settings file");
  }
}

}  // namespace
}  // namespace quorix
