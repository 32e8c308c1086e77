// INI files: sections of key=value lines, held in memory and written back as a whole. Sections and
// keys are found ignoring case (Cyrillic included); values are texts, and the typed reads and
// writes use the program's fixed text forms: integers in decimal (read also in hexadecimal after
// "0x" or "$"), Booleans as "1" and "0" (any integer other than 0 reads as true), floats in the
// general form with a point (read with a point or a comma), date-times as "yyyy-mm-dd hh:nn:ss".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

// The INI operations on texts, with the typed forms built on them. Two forms exist: an INI file
// held in memory (TMemIniFile) and a key of the settings store (TRegistryIniFile).
class TCustomIniFile {
 public:
  TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;
  virtual ~TCustomIniFile() = default;

  virtual std::string readString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual void writeString(const std::string& section, const std::string& key, const std::string& value) = 0;
  // The key names of a section, in their order.
  virtual std::vector<std::string> readSection(const std::string& section) = 0;
  // The section names, in their order.
  virtual std::vector<std::string> readSections() = 0;
  // The lines name=value of a section.
  virtual std::vector<std::string> readSectionValues(const std::string& section) = 0;
  virtual void eraseSection(const std::string& section) = 0;
  virtual void deleteKey(const std::string& section, const std::string& key) = 0;
  virtual bool valueExists(const std::string& section, const std::string& key) = 0;
  // Stores what was written.
  virtual void updateFile() = 0;

  // A text that is no integer gives the default.
  std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t def);
  void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
  bool readBool(const std::string& section, const std::string& key, bool def);
  void writeBool(const std::string& section, const std::string& key, bool value);
  double readFloat(const std::string& section, const std::string& key, double def);
  void writeFloat(const std::string& section, const std::string& key, double value);
  TDateTime readDateTime(const std::string& section, const std::string& key, TDateTime def);
  void writeDateTime(const std::string& section, const std::string& key, TDateTime value);
};

// An INI file held in memory. The file is read when the object is made (a missing file reads as
// empty) with the encoding its byte-order mark names: UTF-8, UTF-16 little or big endian; without
// one, as UTF-8 when the bytes are valid UTF-8 and otherwise in the ANSI code page (Windows-1251).
// Nothing in a damaged file raises: lines that are neither a section header nor key=value are
// skipped, as are comments (";") and lines before the first section. updateFile writes the whole
// file as UTF-8 with a byte-order mark and CR LF line ends, replacing it only once it is complete.
class TMemIniFile final : public TCustomIniFile {
 public:
  // Settings and texture lists are small by nature; a larger file is refused unread.
  static constexpr std::int64_t MaxFileSize = 16 << 20;

  // Raises EFOpenError when the file exists but cannot be read, or is larger than MaxFileSize.
  explicit TMemIniFile(std::string fileName);

  std::string readString(const std::string& section, const std::string& key, const std::string& def) override;
  void writeString(const std::string& section, const std::string& key, const std::string& value) override;
  std::vector<std::string> readSection(const std::string& section) override;
  std::vector<std::string> readSections() override;
  std::vector<std::string> readSectionValues(const std::string& section) override;
  void eraseSection(const std::string& section) override;
  void deleteKey(const std::string& section, const std::string& key) override;
  bool valueExists(const std::string& section, const std::string& key) override;
  // Raises EFCreateError (naming the file and the system's reason) when the file cannot be written.
  void updateFile() override;

  const std::string& getFileName() const noexcept { return _fileName; }
  // The file that updateFile writes from now on.
  void setFileName(std::string fileName) { _fileName = std::move(fileName); }
  bool sectionExists(const std::string& section) const;
  // Replaces the content by the INI text in these bytes, decoded as a file is.
  void setBytes(std::span<const std::uint8_t> bytes);
  // The content as updateFile writes it.
  std::vector<std::uint8_t> getBytes() const;
  void clear();

 private:
  struct TEntry {
    std::string key;
    std::string value;
  };
  struct TSection {
    std::string name;
    std::vector<TEntry> entries;
    std::unordered_map<std::string, std::size_t> index;  // folded key -> entry
  };

  TSection* findSection(const std::string& section);
  const TSection* findSection(const std::string& section) const;
  TSection& addSection(const std::string& section);
  static void setValue(TSection& s, const std::string& key, const std::string& value, bool replace);

  std::string _fileName;
  std::vector<TSection> _sections;
  std::unordered_map<std::string, std::size_t> _index;  // folded section name -> section
};

// The text of INI bytes: decoded by the byte-order mark, else as UTF-8 when valid, else as
// Windows-1251. Invalid sequences become U+FFFD.
std::string DecodeIniText(std::span<const std::uint8_t> bytes);

}  // namespace quorix
