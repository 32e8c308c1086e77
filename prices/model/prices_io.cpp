/*
 * Turns the two price-category lists into TAB-separated text and back. The four public functions
 * pick a list and hand it to Export or Import. Export builds the text in memory, chooses the
 * encoding and swaps the finished file in by a rename. Import parses into a separate list,
 * exchanges it with the live one only after the last line, and puts DefaultVATRate back if a line
 * fails. Both rely on the same column numbers, so a column added in one must be added in the
 * other.
 */
#include "prices/model/prices_io.h"

#include <filesystem>
#include <limits>
#include <optional>

#include "core/base/byte_stream.h"
#include "core/base/code_page.h"
#include "core/base/interfaced_objects.h"
#include "core/base/sys_utils.h"
#include "prices/model/price_text_files.h"
#include "prices/model/prices.h"
#include "prices/model/tarvello.h"

namespace quorix {

std::int32_t SplitTabFields(std::string_view line, std::vector<std::string>& fields, std::int32_t minCount) {
  fields.clear();
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      break;
    }
    fields.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  const auto found = static_cast<std::int32_t>(fields.size());
  // Grows only, so a longer line keeps its extra fields. "a", TAB, "b" with minCount 4 gives "a",
  // "b", "", "" and the answer 2.
  if (found < minCount) fields.resize(static_cast<std::size_t>(minCount));
  return found;
}

namespace {

constexpr std::string_view kPartsHeader = "# Parts";
constexpr std::string_view kMaterialsHeader = "# Materials";

void Export(TPriceCategories& list, std::string_view header, const std::string& fileName) {
  std::string text = std::string(header) + "\t" + std::to_string(list.getNextID()) + "\r\n";
  bool fitsAnsi = true;
  for (std::int32_t i = 0; i < list.getCount(); ++i) {
    TPriceCategory& category = *list.getItem(i);
    const std::string name = category.getName();
    // A character the code page lacks does not survive the round trip, so one such name switches
    // the whole file to UTF-8.
    fitsAnsi = fitsAnsi && AnsiToUtf8(Utf8ToAnsi(name)) == name;
    text +=
        "\t\t" + name + "\t" + std::to_string(category.getID()) + "\t" + (category.getLocked() ? "1" : "0");
    // The two leading TABs leave fields 0 and 1 empty, and name, ID and locked are 2 to 4. A part
    // then ends at field 8 and a material at field 7, hence the 9 and 8 in Import.
    if (const auto* part = dynamic_cast<TPartCategory*>(&category)) {
      text += "\t" + FormatPrice(part->getPrice()) + "\t" + FormatVATRate(part->getPriceVAT()) + "\t" +
              FormatPrice(part->getMount()) + "\t" + FormatVATRate(part->getMountVAT());
    } else if (const auto* material = dynamic_cast<TMaterialCategory*>(&category)) {
      text += "\t" + FormatPrice(material->getPrice()) + "\t" + FormatVATRate(material->getPriceVAT()) +
              "\t" + std::string(MeasureNames[material->getMeasure()]);
    }
    text += "\r\n";
  }
  const std::string bytes = fitsAnsi ? Utf8ToAnsi(text) : "\xEF\xBB\xBF" + text;

  // The whole file goes to a temporary beside it first, so a failed write leaves the old file.
  const std::string temporary = fileName + ".~tmp";
  try {
    {
      // The inner block destroys the stream before the rename, so the file is no longer held open
      // by it.
      TFileStream file(temporary, TFileMode::fmCreate);
      file.writeBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    std::filesystem::rename(temporary, fileName);
  } catch (...) {
    // The error_code form does not throw, so a failed removal cannot replace the exception being
    // passed on.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

// Being noreturn, it lets ReadInteger dereference its optional right after the check. Lines count
// from 1.
[[noreturn]] void ThrowBadLine(const std::string& fileName, std::int32_t line) {
  throw EPricesParseLine("Файл: " + fileName + "   Строка: " + std::to_string(line), line, fileName);
}

std::int32_t ReadInteger(const std::string& field, const std::string& fileName, std::int32_t line) {
  const std::optional<std::int32_t> value = TextToInt(field);
  if (!value) ThrowBadLine(fileName, line);
  return *value;
}

void Import(TPriceCategories& target, const std::string& fileName) {
  // Each class has one classInfo object, so comparing addresses tells which columns to expect.
  const bool parts = &target.getPriceCategoryClass() == &TPartCategory::classInfo;
  const TPriceText file(fileName);
  const std::vector<std::string_view>& lines = file.getLines();
  TStreamablePtr<TPriceCategories> read(make<TPriceCategories>(target.getPriceCategoryClass()));
  // This global lies outside the list, so reading into a separate list does not protect it.
  const float defaultVATRate = DefaultVATRate;
  try {
    std::vector<std::string> fields;
    // An empty file counts as one empty line, and the padding makes fields[1] exist even then.
    SplitTabFields(lines.empty() ? std::string_view() : lines[0], fields, 2);
    const std::int32_t nextID = ReadInteger(fields[1], fileName, 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      const auto number = static_cast<std::int32_t>(i + 1);
      SplitTabFields(lines[i], fields, parts ? 9 : 8);
      TPriceCategory& category = *read->add(read->getCount());
      category.setName(fields[2]);
      const std::int32_t id = ReadInteger(fields[3], fileName, number);
      // The largest 32-bit number has no successor, so no next ID could follow it.
      if (id == std::numeric_limits<std::int32_t>::max()) ThrowBadLine(fileName, number);
      category.setID(id);
      category.setLocked(ReadInteger(fields[4], fileName, number) != 0);
      if (auto* part = dynamic_cast<TPartCategory*>(&category)) {
        part->setPrice(ParsePrice(fields[5], 0));
        part->setPriceVAT(ParseVATRate(fields[6], 0));
        part->setMount(ParsePrice(fields[7], 0));
        part->setMountVAT(ParseVATRate(fields[8], 0));
      } else if (auto* material = dynamic_cast<TMaterialCategory*>(&category)) {
        material->setPrice(ParsePrice(fields[5], 0));
        material->setPriceVAT(ParseVATRate(fields[6], 0));
        material->setMeasure(ParseMeasure(fields[7], maCount));
      }
    }
    // Set after the loop, so the file's number stands whatever adding the categories did to it.
    read->setNextID(nextID);
  } catch (...) {
    DefaultVATRate = defaultVATRate;
    throw;
  }
  // The old categories move into read, which goes out of scope here.
  target.swap(*read);
}

}  // namespace

void ExportPartPrices(const std::string& fileName) {
  Export(GetPartCategories(), kPartsHeader, fileName);
}

void ExportMaterialPrices(const std::string& fileName) {
  Export(GetMaterialCategories(), kMaterialsHeader, fileName);
}

void ImportPartPrices(const std::string& fileName) {
  Import(GetPartCategories(), fileName);
}

void ImportMaterialPrices(const std::string& fileName) {
  Import(GetMaterialCategories(), fileName);
}

}  // namespace quorix
