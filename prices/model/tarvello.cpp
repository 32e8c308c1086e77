#include "prices/model/tarvello.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/base/sys_utils.h"
#include "prices/model/price_text_files.h"

namespace quorix {

// ---- Lines --------------------------------------------------------------------------------------

std::string CleanPriceLine(std::string_view line) {
  static constexpr std::string_view kCommentSigns[] = {"#", ";", "//", "/*", "(*", "@@", "##", "**"};
  for (const std::string_view sign : kCommentSigns) {
    const std::size_t at = line.find(sign);
    if (at != std::string_view::npos) line = line.substr(0, at);
  }
  while (!line.empty() && line.back() == '\t') line.remove_suffix(1);
  if (line == "\"" || line == "'") return {};
  return std::string(line);
}

std::vector<std::string> SplitPriceLine(std::string_view line, bool keepEmpty) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view field =
        line.substr(start, tab == std::string_view::npos ? line.size() - start : tab - start);
    if (keepEmpty || !field.empty()) fields.emplace_back(field);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (line.empty()) fields.clear();
  return fields;
}

namespace {

const std::string kLineMessage = "Строка: ";

std::string FileLineMessage(const std::string& fileName, std::int32_t line) {
  return "Файл: " + fileName + "   Строка: " + std::to_string(line);
}

[[noreturn]] void ThrowShortRow(const std::string& fileName, std::int32_t line) {
  throw EPricesParseLine(FileLineMessage(fileName, line), line, fileName);
}

// A number of a table: "." and "," both stand for the decimal separator. An unreadable field
// counts as 0 and is noted; an empty one is simply 0.
std::optional<long double> ReadTableNumber(std::string_view field) {
  std::string text(field);
  std::replace(text.begin(), text.end(), ',', '.');
  return TextToFloat(text, '.');
}

class TNumberReader {
 public:
  TNumberReader(const std::string& fileName, TUnreadableNumbers& unreadable)
      : _fileName(fileName), _unreadable(unreadable) {}

  long double number(std::string_view field, std::int32_t line) {
    if (const std::optional<long double> value = ReadTableNumber(field); value && std::isfinite(*value))
      return *value;
    if (!Trim(field).empty()) note(line);
    return 0;
  }
  double size(std::string_view field, std::int32_t line) { return static_cast<double>(number(field, line)); }
  TCurrency price(std::string_view field, std::int32_t line) {
    const long double value = std::nearbyint(number(field, line) * CurrencyScale);
    // Beyond the range of the currency a price is as unreadable as a word.
    if (std::fabs(value) < 9e18L) return static_cast<TCurrency>(value);
    note(line);
    return 0;
  }

 private:
  void note(std::int32_t line) {
    if (_unreadable.count++ == 0) {
      _unreadable.fileName = _fileName;
      _unreadable.line = line;
    }
  }

  const std::string& _fileName;
  TUnreadableNumbers& _unreadable;
};

// The first step that is 0 or at least the value.
std::optional<std::size_t> FindStep(const std::vector<double>& steps, double value) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] == 0 || steps[i] >= value) return i;
  }
  return std::nullopt;
}

}  // namespace

// ---- Tables -------------------------------------------------------------------------------------

TPriceTable::~TPriceTable() {
  // The chain is freed in a loop, so a long one cannot exhaust the stack.
  std::unique_ptr<TPriceTable> next = std::move(FNext);
  while (next) next = std::move(next->FNext);
}

bool TPriceTable::FindPrice(const std::vector<std::string>& categories, bool matchAll,
                            TPriceQuery& query) const {
  query.description.clear();
  for (const TPriceTable* table = this; table; table = table->FNext.get()) {
    if (table->MatchPrice(categories, matchAll, query)) return true;
  }
  return false;
}

void TPriceTable::AppendTable(std::unique_ptr<TPriceTable> table) {
  TPriceTable* last = this;
  while (last->FNext) last = last->FNext.get();
  last->FNext = std::move(table);
}

TParmuthPriceTable::TParmuthPriceTable(const std::string&) {}

std::unique_ptr<TPriceTable> TParmuthPriceTable::Create(const std::string& declaration) {
  return std::make_unique<TParmuthPriceTable>(declaration);
}

void TParmuthPriceTable::LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                                   TUnreadableNumbers& unreadable) {
  if (lines.size() < 2) return;
  const std::vector<std::string> head = SplitPriceLine(lines[0].text, true);
  if (head.size() < 2) return;
  FDescription = head[0].empty() ? "%c (%w) - %m" : head[0];
  for (std::size_t k = 1; k < head.size(); ++k) FCategories.push_back(AnsiFoldCase(head[k]));
  FPrices.assign(FCategories.size(), {});
  TNumberReader reader(fileName, unreadable);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = SplitPriceLine(lines[i].text, true);
    if (row.size() < FCategories.size() + 1) ThrowShortRow(fileName, lines[i].number);
    FSizes.push_back(reader.size(row[0], lines[i].number));
    for (std::size_t k = 0; k < FCategories.size(); ++k) {
      FPrices[k].push_back(reader.price(row[k + 1], lines[i].number));
    }
  }
}

bool TParmuthPriceTable::MatchPrice(const std::vector<std::string>& categories, bool,
                                    TPriceQuery& query) const {
  if (categories.size() != 1) return false;
  const auto category = std::find(FCategories.begin(), FCategories.end(), AnsiFoldCase(categories[0]));
  if (category == FCategories.end()) return false;
  const std::optional<std::size_t> row = FindStep(FSizes, query.width);
  if (!row) return false;
  if (FSizes[*row] != 0) query.width = FSizes[*row];
  query.price = FPrices[static_cast<std::size_t>(category - FCategories.begin())][*row];
  query.measure = NoTableMeasure;
  query.description = AnsiReplaceText(FDescription, "%m", categories[0]);
  return true;
}

TTarvelloPriceTable::TTarvelloPriceTable(const std::string& declaration) {
  for (const std::string& name : SplitPriceLine(declaration, false)) FCategories.insert(AnsiFoldCase(name));
}

std::unique_ptr<TPriceTable> TTarvelloPriceTable::Create(const std::string& declaration) {
  return std::make_unique<TTarvelloPriceTable>(declaration);
}

void TTarvelloPriceTable::LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                                    TUnreadableNumbers& unreadable) {
  FDepth = 0;
  if (lines.size() < 2) return;
  const TMeasure measure = ParseMeasure(lines[0].text, static_cast<TMeasure>(NoTableMeasure));
  if (measure != static_cast<TMeasure>(NoTableMeasure)) {
    FMeasure = measure;
    lines.erase(lines.begin());
  }
  if (lines.size() < 2) return;
  TNumberReader reader(fileName, unreadable);
  std::size_t headAt = 0;
  if (const std::vector<std::string> first = SplitPriceLine(lines[0].text, true); first.size() == 1) {
    FDepth = reader.number(first[0], lines[0].number);
    headAt = 1;
  }
  const std::vector<std::string> head = SplitPriceLine(lines[headAt].text, true);
  if (head.size() < 2) return;
  FDescription = head[0].empty() ? "%c (%w x %h)" : head[0];
  for (std::size_t k = 1; k < head.size(); ++k) FWidths.push_back(reader.size(head[k], lines[headAt].number));
  FPrices.assign(FWidths.size(), {});
  for (std::size_t i = headAt + 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = SplitPriceLine(lines[i].text, true);
    if (row.size() < FWidths.size() + 1) ThrowShortRow(fileName, lines[i].number);
    FHeights.push_back(reader.size(row[0], lines[i].number));
    for (std::size_t k = 0; k < FWidths.size(); ++k)
      FPrices[k].push_back(reader.price(row[k + 1], lines[i].number));
  }
}

bool TTarvelloPriceTable::MatchPrice(const std::vector<std::string>& categories, bool matchAll,
                                     TPriceQuery& query) const {
  if (FDepth != 0 && FDepth < query.depth) return false;
  if (!FCategories.empty()) {
    std::set<std::string> asked;
    for (const std::string& name : categories) asked.insert(AnsiFoldCase(name));
    const auto isAsked = [&](const std::string& name) { return asked.contains(name); };
    const bool matches = matchAll ? std::all_of(FCategories.begin(), FCategories.end(), isAsked)
                                  : std::any_of(FCategories.begin(), FCategories.end(), isAsked);
    if (!matches) return false;
  }
  const std::optional<std::size_t> w = FindStep(FWidths, query.width);
  const std::optional<std::size_t> h = FindStep(FHeights, query.height);
  if (!w || !h) return false;
  query.price = FPrices[*w][*h];
  query.measure = FMeasure;
  query.description = FDescription;
  if (FWidths[*w] != 0) query.width = FWidths[*w];
  if (FHeights[*h] != 0) query.height = FHeights[*h];
  if (FDepth != 0) query.depth = FDepth;
  return true;
}

// ---- The manager --------------------------------------------------------------------------------

void TPriceTableManager::AppendFromDirectory(const std::string& dirName) {
  for (const std::string& file : ListPriceFiles(dirName, ".CNN"))
    AppendFromFile(file, &TParmuthPriceTable::Create);
  for (const std::string& file : ListPriceFiles(dirName, ".CNK"))
    AppendFromFile(file, &TTarvelloPriceTable::Create);
}

void TPriceTableManager::AppendFromFile(const std::string& fileName, TPriceTableClass tableClass) {
  const std::vector<std::string> text = ReadPriceTextLines(fileName);
  enum { waiting, headerRead, inTable } state = waiting;
  std::string header;
  std::vector<TTableLine> lines;
  const auto make = [&] {
    const std::size_t tab = header.find('\t');
    std::string name = header.substr(0, tab);
    std::unique_ptr<TPriceTable> table =
        tableClass(tab == std::string::npos ? std::string() : header.substr(tab + 1));
    table->LoadTable(std::move(lines), fileName, FUnreadable);
    lines.clear();
    addTable(std::move(name), std::move(table));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string line = CleanPriceLine(text[i]);
    const auto number = static_cast<std::int32_t>(i + 1);
    switch (state) {
      case waiting:
        if (!line.empty()) {
          header = std::move(line);
          state = headerRead;
        }
        break;
      case headerRead:
        if (!line.empty()) {
          lines.push_back({std::move(line), number});
          state = inTable;
        }
        break;
      case inTable:
        if (line.empty()) {
          make();
          state = waiting;
        } else {
          lines.push_back({std::move(line), number});
        }
        break;
    }
  }
  if (state == inTable) make();
}

void TPriceTableManager::addTable(std::string name, std::unique_ptr<TPriceTable> table) {
  std::unique_ptr<TPriceTable>& chain = FTables[AnsiFoldCase(name)];
  if (chain) {
    chain->AppendTable(std::move(table));
  } else {
    chain = std::move(table);
  }
}

const TPriceTable* TPriceTableManager::getTable(std::int32_t index) const {
  if (index < 0 || index >= getCount()) return nullptr;
  return std::next(FTables.begin(), index)->second.get();
}

const TPriceTable* TPriceTableManager::findTable(std::string_view name) const {
  const auto it = FTables.find(AnsiFoldCase(name));
  return it == FTables.end() ? nullptr : it->second.get();
}

// ---- Discount groups ----------------------------------------------------------------------------

namespace {

// Reads a "*.RAG" or "*.RAB" file line by line; a line error names the file and line.
template <class AddLine>
void ReadGiftFile(const std::string& fileName, AddLine addLine) {
  std::vector<std::string> text;
  try {
    text = ReadPriceTextLines(fileName);
  } catch (const EPrices&) {
    throw;
  } catch (const std::exception&) {
    throw EPricesParseLine("Файл: " + fileName, 0, fileName);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::vector<std::string> fields = SplitPriceLine(CleanPriceLine(text[i]), false);
    if (fields.empty()) continue;
    const auto number = static_cast<std::int32_t>(i + 1);
    try {
      addLine(fields);
    } catch (const EPricesParseLine&) {
      throw EPricesParseLine(FileLineMessage(fileName, number), number, fileName);
    }
  }
}

[[noreturn]] void ThrowLineError() {
  throw EPricesParseLine(kLineMessage, 0, {});
}

}  // namespace

void TGiftMapper::AppendFromDirectory(const std::string& dirName) {
  for (const std::string& file : ListPriceFiles(dirName, ".RAG")) AppendGroupsFromFile(file);
  for (const std::string& file : ListPriceFiles(dirName, ".RAB")) AppendMapFromFile(file);
}

void TGiftMapper::AppendGroupsFromFile(const std::string& fileName) {
  ReadGiftFile(fileName, [this](const std::vector<std::string>& fields) { addGroupLine(fields); });
}

void TGiftMapper::AppendMapFromFile(const std::string& fileName) {
  ReadGiftFile(fileName, [this](const std::vector<std::string>& fields) { addMapLine(fields); });
}

void TGiftMapper::addGroupLine(const std::vector<std::string>& fields) {
  if (fields.size() < 2) ThrowLineError();
  const std::optional<std::int32_t> number = TextToInt(fields[1]);
  if (!number) ThrowLineError();
  TGroup group{AnsiFoldCase(fields[0]), *number, fields.size() > 2 ? fields[2] : fields[0]};
  const auto at = std::lower_bound(FGroups.begin(), FGroups.end(), group.key,
                                   [](const TGroup& g, const std::string& key) { return g.key < key; });
  if (at != FGroups.end() && at->key == group.key) ThrowLineError();
  FGroups.insert(at, std::move(group));
}

void TGiftMapper::addMapLine(const std::vector<std::string>& fields) {
  if (fields.size() < 2) ThrowLineError();
  const std::int32_t group = findGroup(fields[1]);
  if (group < 0) ThrowLineError();
  if (!FCategories.emplace(AnsiFoldCase(fields[0]), group).second) ThrowLineError();
}

std::int32_t TGiftMapper::findGroup(std::string_view key) const {
  const std::string folded = AnsiFoldCase(key);
  const auto at = std::lower_bound(FGroups.begin(), FGroups.end(), folded,
                                   [](const TGroup& g, const std::string& k) { return g.key < k; });
  return at != FGroups.end() && at->key == folded ? static_cast<std::int32_t>(at - FGroups.begin()) : -1;
}

bool TGiftMapper::CheckCategory(std::string_view category, std::int32_t groupIx) const {
  const auto it = FCategories.find(AnsiFoldCase(category));
  return it != FCategories.end() && it->second == groupIx;
}

std::string FormatGroupName(std::string_view nameTemplate, std::int32_t number) {
  std::string name;
  for (std::size_t i = 0; i < nameTemplate.size(); ++i) {
    if (nameTemplate[i] == '%' && i + 1 < nameTemplate.size()) {
      if (nameTemplate[i + 1] == 'd') {
        name += std::to_string(number);
        ++i;
        continue;
      }
      if (nameTemplate[i + 1] == '%') {
        name += '%';
        ++i;
        continue;
      }
    }
    name += nameTemplate[i];
  }
  return name;
}

// ---- The tables in force ------------------------------------------------------------------------

namespace {

std::unique_ptr<TPriceTableManager> Manager;
std::unique_ptr<TGiftMapper> Mapper;

}  // namespace

void LoadPriceTables(const std::string& folder) {
  FreePriceTables();
  Manager = std::make_unique<TPriceTableManager>();
  Mapper = std::make_unique<TGiftMapper>();
  Manager->AppendFromDirectory(folder);
  Mapper->AppendFromDirectory(folder);
}

void FreePriceTables() {
  Mapper.reset();
  Manager.reset();
}

const TPriceTableManager* GetPriceTableManager() {
  return Manager.get();
}

const TGiftMapper* GetGiftMapper() {
  return Mapper.get();
}

}  // namespace quorix
