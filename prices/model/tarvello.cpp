/*
 * Turns price files into tables in memory and answers size queries from them. TPriceTableManager
 * cuts each file into headers and body lines, has the class for that kind of file build the table,
 * and hangs it at the end of the chain for its name; FindPrice later walks such a chain.
 * TGiftMapper reads its two kinds of file through ReadGiftFile, groups first, because its category
 * map refers to groups by position. One manager and one mapper serve the whole program, and
 * LoadPriceTables replaces both, which ends the life of pointers handed out earlier.
 */
#include "prices/model/tarvello.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/base/sys_utils.h"
#include "prices/model/price_text_files.h"

namespace quorix {

// ---- Lines --------------------------------------------------------------------------------------

std::string_view CleanPriceLine(std::string_view line) {
  // Cutting at each sign in turn ends the line at the earliest sign, so one pass finds it.
  static constexpr auto kStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char c : std::string_view("#;/(@*")) starts[c] = true;
    return starts;
  }();
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    if (!kStarts[static_cast<unsigned char>(c)]) continue;
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    // "#" and ";" cut on their own, the other signs only as a pair: "1/2" stays whole while
    // "600//old" becomes "600". A sign at the very end sees '\0' as its neighbour.
    if (c == '#' || c == ';' || (c == '/' && (next == '/' || next == '*')) || (c == '(' && next == '*') ||
        (c == '@' && next == '@') || (c == '*' && next == '*')) {
      line = line.substr(0, i);
      break;
    }
  }
  while (!line.empty() && line.back() == '\t') line.remove_suffix(1);
  // Tested after the cut and the TAB trimming, so a lone quote followed by TABs and a comment also
  // counts as an empty line.
  if (line == "\"" || line == "'") return {};
  return line;
}

namespace {

// The fields of a line as views into it.
void SplitFields(std::string_view line, bool keepEmpty, std::vector<std::string_view>& fields) {
  fields.clear();
  // An empty line has no fields even with keepEmpty; the loop below would give it one empty field.
  if (line.empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view field =
        line.substr(start, tab == std::string_view::npos ? line.size() - start : tab - start);
    // "A", TAB, TAB, "B" gives three fields with keepEmpty and two without. The table bodies need
    // the empty ones, since a field's position decides its column.
    if (keepEmpty || !field.empty()) fields.push_back(field);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

}  // namespace

// Copies the fields, so the result may outlive the text of the line, unlike the views from
// SplitFields.
std::vector<std::string> SplitPriceLine(std::string_view line, bool keepEmpty) {
  std::vector<std::string_view> views;
  SplitFields(line, keepEmpty, views);
  return {views.begin(), views.end()};
}

namespace {

const std::string kLineMessage = "Строка: ";

std::string FileLineMessage(const std::string& fileName, std::int32_t line) {
  return "Файл: " + fileName + "   Строка: " + std::to_string(line);
}

[[noreturn]] void ThrowShortRow(const std::string& fileName, std::int32_t line) {
  throw EPricesParseLine(FileLineMessage(fileName, line), line, fileName);
}

// A number of a table: "." and "," both stand for the decimal separator. Blanks around it, a sign,
// digits with at most one separator and an exponent are taken, as TextToFloat takes them.
std::optional<double> ReadTableNumber(std::string_view field) {
  field = Trim(field);
  // Most fields are plain decimals of few digits: their digits as an integer divided by an exact
  // power of ten is the correctly rounded value, as from_chars would give it.
  {
    static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::int64_t mantissa = 0;
    int digitCount = 0;
    int decimals = -1;
    // Sixteen characters leave room for 15 digits and a separator. A sign, an exponent or a longer
    // field leaves this short path for the general one below.
    bool plain = !field.empty() && field.size() <= 16;
    for (std::size_t i = 0; plain && i < field.size(); ++i) {
      const char c = field[i];
      if (c >= '0' && c <= '9') {
        mantissa = mantissa * 10 + (c - '0');
        ++digitCount;
        if (decimals >= 0) ++decimals;
      } else if ((c == '.' || c == ',') && decimals < 0) {
        decimals = 0;
      } else {
        plain = false;
      }
    }
    if (plain && digitCount > 0 && digitCount <= 15) {
      // "12,50" gives mantissa 1250 with 2 decimals, so 1250 / 100 = 12.5. The limit of 15 digits
      // keeps the index inside kPowers and the mantissa below 2^53, where a double holds every
      // integer exactly.
      return static_cast<double>(mantissa) / kPowers[decimals < 0 ? 0 : decimals];
    }
  }
  char text[64];
  // The loop below writes at most one character for each one it reads, so a field shorter than the
  // buffer cannot overrun it. Longer fields take the route through a string.
  if (field.empty() || field.size() >= sizeof text) {
    std::string copy(field);
    std::replace(copy.begin(), copy.end(), ',', '.');
    const std::optional<long double> value = TextToFloat(copy, '.');
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
  }
  std::size_t n = 0;
  std::size_t i = 0;
  if (field[0] == '+' || field[0] == '-') {
    // A leading "+" is skipped, because std::from_chars does not accept one.
    if (field[0] == '-') text[n++] = '-';
    i = 1;
  }
  int separators = 0;
  bool digits = false;
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c == ',') c = '.';
    if (c == '.') {
      // A second separator refuses the field, so grouped thousands such as "1.234,56" do not pass
      // as a number.
      if (++separators > 1) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == 'e' || c == 'E') && digits) {
      text[n++] = c;
      ++i;
      if (i < field.size() && (field[i] == '+' || field[i] == '-')) text[n++] = field[i++];
      // An exponent needs at least one digit: "5e" and "5e+" end here.
      if (i == field.size()) return std::nullopt;
      for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return std::nullopt;
        text[n++] = field[i];
      }
      break;
    } else {
      return std::nullopt;
    }
    text[n++] = c;
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text, text + n, value);
  // The whole text must be consumed and the value must fit a double; "1e999" is refused as out of
  // range.
  if (error != std::errc() || end != text + n || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Reads the cells of one table and notes the unreadable ones in a record owned by the caller. It
// holds references to that record and to the file name, so it must not outlive either.
class TNumberReader {
 public:
  TNumberReader(const std::string& fileName, TUnreadableNumbers& unreadable)
      : _fileName(fileName), _unreadable(unreadable) {}

  double number(std::string_view field, std::int32_t line) {
    if (const std::optional<double> value = ReadTableNumber(field)) return *value;
    // A blank cell that yields no number is taken as 0 without being noted.
    if (!Trim(field).empty()) note(line);
    return 0;
  }
  double size(std::string_view field, std::int32_t line) { return number(field, line); }
  TCurrency price(std::string_view field, std::int32_t line) {
    // Prices are fixed point: "12,5" becomes 12.5 * 10000 = 125000. Rounding comes before the
    // cast, which would otherwise drop a whole unit from a product lying just below an integer.
    const double value = std::nearbyint(number(field, line) * CurrencyScale);
    // Beyond the range of the currency a price is as unreadable as a word.
    if (std::fabs(value) < 9e18) return static_cast<TCurrency>(value);
    note(line);
    return 0;
  }

 private:
  void note(std::int32_t line) {
    // The count goes on, but only the first place is kept. The manager passes one record for all
    // its files, so that is the first place of the whole load.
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
  // Steps are tried in file order and are not sorted. With steps 600, 900, 0 a value of 700 gives
  // index 1 and 1000 gives index 2; without the closing 0, 1000 finds nothing. A size that could
  // not be read counts as 0 and so takes any value too.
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
    // Both table classes write to the query only once they are sure to match, so the next table
    // still sees the sizes that were asked.
    if (table->MatchPrice(categories, matchAll, query)) return true;
  }
  return false;
}

// Walks to the end from this table. addTable calls it on the last table of a chain, which keeps
// that walk short however long the chain is.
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
  std::vector<std::string_view> head;
  SplitFields(lines[0].text, true, head);
  if (head.size() < 2) return;
  // The first cell of the head line is the description template, and the remaining cells name the
  // price columns.
  FDescription = head[0].empty() ? "%c (%w) - %m" : std::string(head[0]);
  for (std::size_t k = 1; k < head.size(); ++k) FCategories.push_back(AnsiFoldCase(head[k]));
  FPrices.assign(FCategories.size(), {});
  TNumberReader reader(fileName, unreadable);
  std::vector<std::string_view> row;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SplitFields(lines[i].text, true, row);
    // Cleaning has already removed trailing TABs, so a row whose last cells are blank counts as
    // short and raises. Surplus cells are ignored.
    if (row.size() < FCategories.size() + 1) ThrowShortRow(fileName, lines[i].number);
    // Each row adds one size and one price per category, so an index into FSizes is valid in every
    // column of FPrices.
    FSizes.push_back(reader.size(row[0], lines[i].number));
    for (std::size_t k = 0; k < FCategories.size(); ++k) {
      FPrices[k].push_back(reader.price(row[k + 1], lines[i].number));
    }
  }
}

// Ignores matchAll, as exactly one category is accepted. With sizes 600 and 900, a width of 700
// takes the second row and the query's width becomes 900.
bool TParmuthPriceTable::MatchPrice(const std::vector<std::string>& categories, bool,
                                    TPriceQuery& query) const {
  if (categories.size() != 1) return false;
  const auto category = std::find(FCategories.begin(), FCategories.end(), AnsiFoldCase(categories[0]));
  if (category == FCategories.end()) return false;
  const std::optional<std::size_t> row = FindStep(FSizes, query.width);
  if (!row) return false;
  // A step of 0 sets no size, so the width asked for stays.
  if (FSizes[*row] != 0) query.width = FSizes[*row];
  query.price = FPrices[static_cast<std::size_t>(category - FCategories.begin())][*row];
  query.measure = NoTableMeasure;
  // "%m" takes the category as the caller wrote it, not its folded form.
  query.description = AnsiReplaceText(FDescription, "%m", categories[0]);
  return true;
}

TTarvelloPriceTable::TTarvelloPriceTable(const std::string& declaration) {
  // The declaration is a TAB-separated list of categories; empty fields are dropped and the set
  // merges names that differ only in case.
  for (const std::string& name : SplitPriceLine(declaration, false)) FCategories.insert(AnsiFoldCase(name));
}

std::unique_ptr<TPriceTable> TTarvelloPriceTable::Create(const std::string& declaration) {
  return std::make_unique<TTarvelloPriceTable>(declaration);
}

// Up to two optional lines come before the head line of widths: a measure, then a maximum depth.
// Each is recognised by its content, so their order matters.
void TTarvelloPriceTable::LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                                    TUnreadableNumbers& unreadable) {
  FDepth = 0;
  if (lines.size() < 2) return;
  const TMeasure measure = ParseMeasure(lines[0].text, static_cast<TMeasure>(NoTableMeasure));
  // The fallback value coming back means the line names no measure; it is then kept and read as
  // the depth or the head line.
  if (measure != static_cast<TMeasure>(NoTableMeasure)) {
    FMeasure = measure;
    lines.erase(lines.begin());
  }
  if (lines.size() < 2) return;
  TNumberReader reader(fileName, unreadable);
  std::size_t headAt = 0;
  std::vector<std::string_view> head;
  SplitFields(lines[0].text, true, head);
  // A single field cannot be a head line, which needs a template cell and at least one width. So
  // "400" is read as depth 400 and the head line is the next one.
  if (head.size() == 1) {
    FDepth = reader.number(head[0], lines[0].number);
    headAt = 1;
    SplitFields(lines[1].text, true, head);
  }
  if (head.size() < 2) return;
  FDescription = head[0].empty() ? "%c (%w x %h)" : std::string(head[0]);
  for (std::size_t k = 1; k < head.size(); ++k) FWidths.push_back(reader.size(head[k], lines[headAt].number));
  FPrices.assign(FWidths.size(), {});
  std::vector<std::string_view> row;
  for (std::size_t i = headAt + 1; i < lines.size(); ++i) {
    SplitFields(lines[i].text, true, row);
    if (row.size() < FWidths.size() + 1) ThrowShortRow(fileName, lines[i].number);
    FHeights.push_back(reader.size(row[0], lines[i].number));
    for (std::size_t k = 0; k < FWidths.size(); ++k)
      FPrices[k].push_back(reader.price(row[k + 1], lines[i].number));
  }
}

bool TTarvelloPriceTable::MatchPrice(const std::vector<std::string>& categories, bool matchAll,
                                     TPriceQuery& query) const {
  // The table's depth is an upper limit: a table of depth 400 refuses a query of 500 and accepts
  // 350.
  if (FDepth != 0 && FDepth < query.depth) return false;
  if (!FCategories.empty()) {
    std::set<std::string> asked;
    for (const std::string& name : categories) asked.insert(AnsiFoldCase(name));
    const auto isAsked = [&](const std::string& name) { return asked.contains(name); };
    // The test runs over the table's categories, so extra categories in the query do no harm. A
    // table for A and B asked with A alone matches when matchAll is false and fails when it is
    // true.
    const bool matches = matchAll ? std::all_of(FCategories.begin(), FCategories.end(), isAsked)
                                  : std::any_of(FCategories.begin(), FCategories.end(), isAsked);
    if (!matches) return false;
  }
  const std::optional<std::size_t> w = FindStep(FWidths, query.width);
  const std::optional<std::size_t> h = FindStep(FHeights, query.height);
  if (!w || !h) return false;
  // With widths 600, 900 and heights 720, 0, a query of 650 x 800 takes the second step of both.
  // Its width becomes 900 and its height stays 800.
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
  // Must live until the last table is built, because header and lines are views into its text.
  const TPriceText file(fileName);
  const std::vector<std::string_view>& text = file.getLines();
  enum { waiting, headerRead, inTable } state = waiting;
  std::string_view header;
  std::vector<TTableLine> lines;
  const auto make = [&] {
    // Only the first TAB splits the header: "DOOR", TAB, "A", TAB, "B" gives the name "DOOR" and a
    // declaration holding both A and B.
    const std::size_t tab = header.find('\t');
    std::string name(header.substr(0, tab));
    std::unique_ptr<TPriceTable> table =
        tableClass(tab == std::string_view::npos ? std::string() : std::string(header.substr(tab + 1)));
    table->LoadTable(std::move(lines), fileName, FUnreadable);
    // A moved-from vector has no specified content, so it is cleared before the next table fills
    // it.
    lines.clear();
    addTable(std::move(name), std::move(table));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view line = CleanPriceLine(text[i]);
    // Counts raw lines, blank and comment lines included, so it agrees with what an editor shows.
    const auto number = static_cast<std::int32_t>(i + 1);
    switch (state) {
      case waiting:
        if (!line.empty()) {
          header = line;
          state = headerRead;
        }
        break;
      // Empty lines between a header and its first body line are skipped. A header with no body
      // line before the end of the file makes no table.
      case headerRead:
        if (!line.empty()) {
          lines.push_back({line, number});
          state = inTable;
        }
        break;
      case inTable:
        // A line holding only a comment is empty after cleaning, so it ends the table just as a
        // blank line does.
        if (line.empty()) {
          make();
          state = waiting;
        } else {
          lines.push_back({line, number});
        }
        break;
    }
  }
  // The last table of a file needs no empty line after it.
  if (state == inTable) make();
}

void TPriceTableManager::addTable(std::string name, std::unique_ptr<TPriceTable> table) {
  TChain& chain = FTables[AnsiFoldCase(name)];
  // Taken before the move, which leaves table null.
  TPriceTable* added = table.get();
  if (chain.last) {
    chain.last->AppendTable(std::move(table));
  } else {
    chain.first = std::move(table);
  }
  chain.last = added;
}

const TPriceTable* TPriceTableManager::getTable(std::int32_t index) const {
  if (index < 0 || index >= getCount()) return nullptr;
  // A map has no random access, so this steps through index entries.
  return std::next(FTables.begin(), index)->second.first.get();
}

const TPriceTable* TPriceTableManager::findTable(std::string_view name) const {
  const auto it = FTables.find(AnsiFoldCase(name));
  return it == FTables.end() ? nullptr : it->second.first.get();
}

// ---- Discount groups ----------------------------------------------------------------------------

namespace {

// Reads a "*.RAG" or "*.RAB" file line by line; a line error names the file and line.
template <class AddLine>
void ReadGiftFile(const std::string& fileName, AddLine addLine) {
  std::unique_ptr<TPriceText> file;
  try {
    file = std::make_unique<TPriceText>(fileName);
  } catch (const EPrices&) {
    throw;
  } catch (const std::exception&) {
    throw EPricesParseLine("Файл: " + fileName, 0, fileName);
  }
  const std::vector<std::string_view>& text = file->getLines();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::vector<std::string> fields = SplitPriceLine(CleanPriceLine(text[i]), false);
    if (fields.empty()) continue;
    const auto number = static_cast<std::int32_t>(i + 1);
    try {
      addLine(fields);
    } catch (const EPricesParseLine&) {
      // The error thrown by addLine knows no place, so it is replaced by one with the file and
      // line.
      throw EPricesParseLine(FileLineMessage(fileName, number), number, fileName);
    }
  }
}

[[noreturn]] void ThrowLineError() {
  throw EPricesParseLine(kLineMessage, 0, {});
}

}  // namespace

void TGiftMapper::AppendFromDirectory(const std::string& dirName) {
  // Groups must be complete before the map is read: addMapLine refuses unknown groups and stores
  // positions, which a later insertion into the sorted FGroups would shift.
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
  // Without a third field the key, as written, serves as the row's name.
  TGroup group{AnsiFoldCase(fields[0]), *number, fields.size() > 2 ? fields[2] : fields[0]};
  const auto at = std::lower_bound(FGroups.begin(), FGroups.end(), group.key,
                                   [](const TGroup& g, const std::string& key) { return g.key < key; });
  // A second group with the same folded key is an error, not a replacement.
  if (at != FGroups.end() && at->key == group.key) ThrowLineError();
  FGroups.insert(at, std::move(group));
}

void TGiftMapper::addMapLine(const std::vector<std::string>& fields) {
  if (fields.size() < 2) ThrowLineError();
  const std::int32_t group = findGroup(fields[1]);
  if (group < 0) ThrowLineError();
  // A category belongs to one group at most; emplace refuses a second entry and the line raises.
  if (!FCategories.emplace(AnsiFoldCase(fields[0]), group).second) ThrowLineError();
}

// Binary search, which relies on addGroupLine keeping FGroups sorted by folded key. Returns -1 for
// an unknown key.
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

// Scans once from left to right: "Discount %d%%" with 10 gives "Discount 10%", while "%%d" gives
// "%d", because the pair is consumed before the "d" is seen.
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
  // Both objects exist before any reading starts, so after a failure here the getters return a
  // partly filled manager and an empty mapper.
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
