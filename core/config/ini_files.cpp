/*
 * Turns typed values into fixed text forms on top of the abstract string operations, and
 * implements those operations for a file held in memory. Loading runs from raw bytes through
 * DecodeIniText to setBytes, which splits lines into sections and entries; getBytes walks the same
 * vectors back into text and updateFile saves it. The vectors keep the order, while hash indexes
 * map case-folded names to positions in them. Whoever adds or removes an element must keep vector
 * and index in step. Edits stay in memory until updateFile is called.
 */
#include "core/config/ini_files.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/base/code_page.h"
#include "core/base/save_file.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Typed forms

std::int32_t TCustomIniFile::readInteger(const std::string& section, const std::string& key,
                                         std::int32_t def) {
  // Reading with an empty default lets a missing key and an unreadable number take the same path
  // to def.
  return TextToInt(readString(section, key, std::string())).value_or(def);
}

void TCustomIniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
  writeString(section, key, std::to_string(value));
}

bool TCustomIniFile::readBool(const std::string& section, const std::string& key, bool def) {
  // The default travels as 1 or 0, so a text that is no integer gives def, while a stored 2 reads
  // as true.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void TCustomIniFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

double TCustomIniFile::readFloat(const std::string& section, const std::string& key, double def) {
  const std::optional<long double> value = StoredTextToFloat(readString(section, key, std::string()));
  // Tested after narrowing, because a value such as 1e400 can be finite as a long double and
  // infinite as a double.
  if (!value || !std::isfinite(static_cast<double>(*value))) return def;
  return static_cast<double>(*value);
}

void TCustomIniFile::writeFloat(const std::string& section, const std::string& key, double value) {
  writeString(section, key, FloatToStr(value, '.'));
}

namespace {

using namespace std::chrono;

constexpr sys_days kDateTimeEpoch = sys_days(year(1899) / December / 30);

std::string TwoDigits(unsigned value) {
  char text[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10), 0};
  return text;
}

// Reads exactly `count` digits at pos.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The position moves only on success; value may already hold part of the number after a failure.
  pos += count;
  return true;
}

}  // namespace

TDateTime TCustomIniFile::readDateTime(const std::string& section, const std::string& key, TDateTime def) {
  const std::string stored = readString(section, key, std::string());
  const std::string_view text = Trim(stored);
  std::size_t pos = 0;
  int y = 0;
  int m = 0;
  int d = 0;
  // Each size check must stand before the text[pos++] it guards, and the short-circuit keeps later
  // parts from running after a mismatch.
  if (!ReadDigits(text, pos, 4, y) || pos >= text.size() || text[pos++] != '-' ||
      !ReadDigits(text, pos, 2, m) || pos >= text.size() || text[pos++] != '-' ||
      !ReadDigits(text, pos, 2, d)) {
    return def;
  }
  const year_month_day date{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  // Rejects dates that have the right shape but do not exist, such as 2023-02-30.
  if (!date.ok()) return def;
  int hh = 0;
  int nn = 0;
  int ss = 0;
  // The time is optional and so are its seconds: a date alone means midnight, and "2024-05-01
  // 10:30" is accepted.
  if (pos < text.size()) {
    if (text[pos++] != ' ' || !ReadDigits(text, pos, 2, hh) || pos >= text.size() || text[pos++] != ':' ||
        !ReadDigits(text, pos, 2, nn)) {
      return def;
    }
    if (pos < text.size() && (text[pos++] != ':' || !ReadDigits(text, pos, 2, ss))) return def;
    // Text left over after the time makes the whole value invalid instead of being ignored.
    if (pos != text.size() || hh > 23 || nn > 59 || ss > 59) return def;
  }
  // 1899-12-29 06:00:00 gives days = -1 and time = 0.25, hence -1.25.
  const double days = static_cast<double>((sys_days(date) - kDateTimeEpoch).count());
  const double time = (hh * 3600 + nn * 60 + ss) / 86400.0;
  // Before the epoch the date counts down while the time of day still counts up.
  return days < 0 ? days - time : days + time;
}

void TCustomIniFile::writeDateTime(const std::string& section, const std::string& key, TDateTime value) {
  // NaN needs the separate test because it compares false with the limit. The empty text stored
  // here makes readDateTime return its default.
  if (!std::isfinite(value) || std::fabs(value) > 2958465.99999) {  // beyond 9999-12-31
    writeString(section, key, std::string());
    return;
  }
  // Truncation towards zero mirrors the signed form that readDateTime builds: -1.25 splits into
  // day -1 and 21600 seconds, which is 06:00:00.
  const double whole = std::trunc(value);
  auto seconds = static_cast<long>(std::lround(std::fabs(value - whole) * 86400.0));
  long dayCount = static_cast<long>(whole);
  // Rounding can reach a full day: 1.999999 gives 86400 seconds and becomes day 2 at 00:00:00. The
  // sign is taken from value, since dayCount is 0 for something like -0.999999, which has to move
  // to day -1.
  if (seconds >= 86400) {
    seconds -= 86400;
    dayCount += value < 0 ? -1 : 1;
  }
  const year_month_day date{kDateTimeEpoch + days(dayCount)};
  std::string text = std::to_string(static_cast<int>(date.year()));
  // readDateTime requires four year digits, so 800 becomes "0800". The min keeps the unsigned
  // subtraction from wrapping for longer texts.
  text.insert(0, 4 - std::min<std::size_t>(4, text.size()), '0');
  text += '-' + TwoDigits(static_cast<unsigned>(date.month())) + '-' +
          TwoDigits(static_cast<unsigned>(date.day()));
  text += ' ' + TwoDigits(static_cast<unsigned>(seconds / 3600)) + ':' +
          TwoDigits(static_cast<unsigned>(seconds / 60 % 60)) + ':' +
          TwoDigits(static_cast<unsigned>(seconds % 60));
  writeString(section, key, text);
}

// ---------------------------------------------------------------------------------------------
// Encodings

namespace {

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // A malformed sequence reads as U+FFFD over one byte; the character itself takes three.
    if (NextUtf8(text, pos) == 0xFFFD && pos - start == 1) return false;
  }
  return true;
}

std::string Utf16BytesToUtf8(std::span<const std::uint8_t> bytes, bool bigEndian) {
  // The halved size leaves an odd last byte out of the loop; it is accounted for after the
  // conversion.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Combining the bytes by position makes the result independent of the processor's byte order:
    // 41 04 in little endian gives 0x0441.
    const std::uint8_t lo = bytes[2 * i + (bigEndian ? 1 : 0)];
    const std::uint8_t hi = bytes[2 * i + (bigEndian ? 0 : 1)];
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  std::string text = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) text += "\xEF\xBF\xBD";  // a cut-off last unit
  return text;
}

constexpr std::uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::string DecodeIniText(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    // Valid UTF-8 after the mark goes through unchanged; broken sequences become U+FFFD.
    return Utf16ToUtf8(
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()) + 3, bytes.size() - 3)));
  }
  // The marks are tested before the unmarked case, and subspan drops their two bytes so they do
  // not end up in the first line.
  if (StartsWith(bytes, {0xFF, 0xFE})) return Utf16BytesToUtf8(bytes.subspan(2), false);
  if (StartsWith(bytes, {0xFE, 0xFF})) return Utf16BytesToUtf8(bytes.subspan(2), true);
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Files made on this system carry no mark; text in the ANSI code page is never valid UTF-8 in
  // practice, so the check tells the two apart.
  if (IsValidUtf8(raw)) return std::string(raw);
  return AnsiToUtf8(raw);
}

// ---------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(std::string fileName) : _fileName(std::move(fileName)) {
  // The error_code form keeps the probe from throwing; an empty name or a file not found leaves
  // the object empty.
  std::error_code ec;
  if (_fileName.empty() || !fs::exists(_fileName, ec)) return;
  TFileStream file(_fileName, TFileMode::fmOpenRead);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (file.getSize() > MaxFileSize) {
    throw EFOpenError("Cannot open file \"" + _fileName + "\". It is larger than " +
                      std::to_string(MaxFileSize >> 20) + " MB, too large for a settings file");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.getSize()));
  // Cuts the buffer to the bytes really read, so a short read leaves no zero bytes at the end to
  // be parsed.
  bytes.resize(static_cast<std::size_t>(file.read(bytes.data(), static_cast<std::int64_t>(bytes.size()))));
  setBytes(bytes);
}

void TMemIniFile::clear() {
  _sections.clear();
  _index.clear();
}

void TMemIniFile::setBytes(std::span<const std::uint8_t> bytes) {
  clear();
  const std::string text = DecodeIniText(bytes);
  // Points into _sections, which addSection may reallocate. It stays valid because it is
  // reassigned from every addSection call in this loop; do not add sections here without doing the
  // same.
  TSection* current = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
    // CR LF counts as one line end, and a lone CR or LF also ends a line. For "a=1\r\n" the end is
    // 3 and the next start 5.
    start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      // A section that occurs twice is one section; its first values win.
      current = &addSection(std::string(Trim(line.substr(1, line.size() - 2))));
      continue;
    }
    // The first sign splits the line, so "a=b=c" has the key "a" and the value "b=c".
    const std::size_t equals = line.find('=');
    if (!current || equals == std::string_view::npos) continue;
    const std::string key(Trim(line.substr(0, equals)));
    if (key.empty()) continue;
    // Passing false makes the first of several equal keys win, as with repeated sections.
    setValue(*current, key, std::string(Trim(line.substr(equals + 1))), false);
  }
}

// Built from the stored entries alone, so comments and the original spacing do not survive a load
// and save, and names appear as they were first spelt.
std::vector<std::uint8_t> TMemIniFile::getBytes() const {
  std::string text(reinterpret_cast<const char*>(kUtf8Bom), sizeof kUtf8Bom);
  for (const TSection& s : _sections) {
    text += '[';
    text += s.name;
    text += "]\r\n";
    for (const TEntry& e : s.entries) {
      text += e.key;
      text += '=';
      text += e.value;
      text += "\r\n";
    }
    text += "\r\n";
  }
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void TMemIniFile::updateFile() {
  const std::vector<std::uint8_t> bytes = getBytes();
  // Written through a link to the file it names, never over a file the user protected, and put
  // in place of the old file only when whole.
  TSaveFileStream file(_fileName);
  file.writeBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  file.commit();
}

// The returned pointer holds only until _sections grows or loses an element.
TMemIniFile::TSection* TMemIniFile::findSection(const std::string& section) {
  const auto it = _index.find(AnsiFoldCase(section));
  return it == _index.end() ? nullptr : &_sections[it->second];
}

const TMemIniFile::TSection* TMemIniFile::findSection(const std::string& section) const {
  const auto it = _index.find(AnsiFoldCase(section));
  return it == _index.end() ? nullptr : &_sections[it->second];
}

TMemIniFile::TSection& TMemIniFile::addSection(const std::string& section) {
  if (TSection* s = findSection(section)) return *s;
  // The size before the push is the new section's position, so the index entry has to be made
  // first.
  _index.emplace(AnsiFoldCase(section), _sections.size());
  _sections.push_back(TSection{section, {}, {}});
  return _sections.back();
}

void TMemIniFile::setValue(TSection& s, const std::string& key, const std::string& value, bool replace) {
  // The emplace leaves an existing key untouched and returns its entry, so one lookup serves both
  // cases. For a new key the current size is the position that push_back then fills.
  const auto [it, added] = s.index.emplace(AnsiFoldCase(key), s.entries.size());
  if (added) {
    s.entries.push_back(TEntry{key, value});
  } else if (replace) {
    // Only the value changes; the key keeps its place and its first spelling.
    s.entries[it->second].value = value;
  }
}

bool TMemIniFile::sectionExists(const std::string& section) const {
  return findSection(section) != nullptr;
}

std::string TMemIniFile::readString(const std::string& section, const std::string& key,
                                    const std::string& def) {
  const TSection* s = findSection(section);
  if (!s) return def;
  const auto it = s->index.find(AnsiFoldCase(key));
  // The default stands in for a missing key only: a key stored with nothing after the sign gives
  // an empty text.
  return it == s->index.end() ? def : s->entries[it->second].value;
}

void TMemIniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  // A section that does not exist yet is appended after the others.
  setValue(addSection(section), key, value, true);
}

std::vector<std::string> TMemIniFile::readSection(const std::string& section) {
  std::vector<std::string> keys;
  if (const TSection* s = findSection(section)) {
    for (const TEntry& e : s->entries) keys.push_back(e.key);
  }
  return keys;
}

std::vector<std::string> TMemIniFile::readSections() {
  std::vector<std::string> names;
  names.reserve(_sections.size());
  for (const TSection& s : _sections) names.push_back(s.name);
  return names;
}

std::vector<std::string> TMemIniFile::readSectionValues(const std::string& section) {
  std::vector<std::string> lines;
  if (const TSection* s = findSection(section)) {
    for (const TEntry& e : s->entries) lines.push_back(e.key + '=' + e.value);
  }
  return lines;
}

void TMemIniFile::eraseSection(const std::string& section) {
  const auto it = _index.find(AnsiFoldCase(section));
  if (it == _index.end()) return;
  // Copied out because the index entry holding the position is erased before the loop below needs
  // it.
  const std::size_t erased = it->second;
  _sections.erase(_sections.begin() + static_cast<std::ptrdiff_t>(erased));
  _index.erase(it);
  // Sections behind the gap moved down by one. With A, B, C at 0, 1, 2, erasing B leaves C at 1;
  // without this step its index would still say 2, past the end.
  for (auto& [name, position] : _index) {
    if (position > erased) --position;
  }
}

// Removing the last key leaves the section itself in place, so sectionExists still finds it and
// getBytes still writes its header.
void TMemIniFile::deleteKey(const std::string& section, const std::string& key) {
  TSection* s = findSection(section);
  if (!s) return;
  const auto it = s->index.find(AnsiFoldCase(key));
  if (it == s->index.end()) return;
  const std::size_t erased = it->second;
  s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(erased));
  s->index.erase(it);
  // The same renumbering as in eraseSection, within this section's entries.
  for (auto& [name, position] : s->index) {
    if (position > erased) --position;
  }
}

bool TMemIniFile::valueExists(const std::string& section, const std::string& key) {
  const TSection* s = findSection(section);
  // True for a key with an empty value as well, which readString with an empty default cannot tell
  // from a missing one.
  return s && s->index.contains(AnsiFoldCase(key));
}

}  // namespace quorix
