// Supplier price tables: a folder of TAB-separated text files that give prices by size for named
// products ("*.CNN": a price per category and size step; "*.CNK": a price per width and height
// step for a set of categories and a maximum depth), the discount groups ("*.RAG") and the map
// from price categories to those groups ("*.RAB").
//
// Every line is cleaned first: it is cut at the first of the comment signs "#", ";", "//", "/*",
// "(*", "@@", "##", "**" (in that order), loses its trailing TABs, and a lone quote or apostrophe
// becomes empty. A table file holds tables separated by empty lines, each a header (name, TAB,
// declaration) and its lines; tables of one name, compared ignoring case, form a chain in reading
// order, and the first table of a chain that matches answers a query.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "prices/model/prices.h"

namespace quorix {

class EPrices : public Exception {
 public:
  using Exception::Exception;
};

// A line of a price file that cannot be read; Line counts from 1.
class EPricesParseLine : public EPrices {
 public:
  EPricesParseLine(std::string message, std::int32_t line, std::string fileName)
      : EPrices(std::move(message)), Line(line), FileName(std::move(fileName)) {}

  std::int32_t Line;
  std::string FileName;
};

// The measure of a table that names none.
inline constexpr std::uint8_t NoTableMeasure = 255;

// A price in ten-thousandths of the currency unit.
using TCurrency = std::int64_t;
inline constexpr double CurrencyScale = 10000;

// One line of a table file after cleaning, with its line number in the file.
struct TTableLine {
  std::string_view text;
  std::int32_t number = 0;
};

// Where table numbers could not be read: they count as 0, and start-up warns of them.
struct TUnreadableNumbers {
  std::int32_t count = 0;
  std::string fileName;  // of the first one
  std::int32_t line = 0;
};

// A query and, when it is answered, the sizes of the step found, the price and the description.
struct TPriceQuery {
  double width = 0;
  double height = 0;
  long double depth = 0;
  TCurrency price = 0;
  std::uint8_t measure = NoTableMeasure;
  // The template of the description; "%c", "%w" and "%h" are left for the caller to fill.
  std::string description;
};

class TPriceTable;
// Makes a table of one kind from its declaration.
using TPriceTableClass = std::unique_ptr<TPriceTable> (*)(const std::string& declaration);

class TPriceTable {
 public:
  TPriceTable(const TPriceTable&) = delete;
  TPriceTable& operator=(const TPriceTable&) = delete;
  // Frees the rest of the chain too.
  virtual ~TPriceTable();

  // A table that cannot be read stays empty; a row shorter than its header raises
  // EPricesParseLine. Numbers that cannot be read count as 0 and are noted in unreadable.
  virtual void LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                         TUnreadableNumbers& unreadable) = 0;
  virtual bool MatchPrice(const std::vector<std::string>& categories, bool matchAll,
                          TPriceQuery& query) const = 0;

  // Asks each table of the chain in turn; false when none answers.
  bool FindPrice(const std::vector<std::string>& categories, bool matchAll, TPriceQuery& query) const;
  void AppendTable(std::unique_ptr<TPriceTable> table);
  const TPriceTable* getNext() const noexcept { return FNext.get(); }
  const std::string& getDescription() const noexcept { return FDescription; }

 protected:
  TPriceTable() = default;

  std::unique_ptr<TPriceTable> FNext;
  std::string FDescription;
};

// "*.CNN": a price per category and size step.
class TParmuthPriceTable : public TPriceTable {
 public:
  explicit TParmuthPriceTable(const std::string& declaration);
  static std::unique_ptr<TPriceTable> Create(const std::string& declaration);

  void LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                 TUnreadableNumbers& unreadable) override;
  // One category; the first size step that is 0 or at least the width.
  bool MatchPrice(const std::vector<std::string>& categories, bool matchAll,
                  TPriceQuery& query) const override;

 private:
  std::vector<std::string> FCategories;  // case-folded
  std::vector<double> FSizes;
  std::vector<std::vector<TCurrency>> FPrices;  // by category, then row
};

// "*.CNK": a price per width and height step.
class TTarvelloPriceTable : public TPriceTable {
 public:
  explicit TTarvelloPriceTable(const std::string& declaration);
  static std::unique_ptr<TPriceTable> Create(const std::string& declaration);

  void LoadTable(std::vector<TTableLine> lines, const std::string& fileName,
                 TUnreadableNumbers& unreadable) override;
  // The categories asked must hold all (matchAll) or one of the table's; a table without
  // categories takes any.
  bool MatchPrice(const std::vector<std::string>& categories, bool matchAll,
                  TPriceQuery& query) const override;

 private:
  std::set<std::string> FCategories;  // case-folded
  std::vector<double> FWidths;
  std::vector<double> FHeights;
  long double FDepth = 0;                       // 0: any depth
  std::vector<std::vector<TCurrency>> FPrices;  // by width step, then height step
  std::uint8_t FMeasure = NoTableMeasure;
};

class TPriceTableManager {
 public:
  // Every "*.CNN" file of the folder, then every "*.CNK" file.
  void AppendFromDirectory(const std::string& dirName);
  void AppendFromFile(const std::string& fileName, TPriceTableClass tableClass);

  std::int32_t getCount() const { return static_cast<std::int32_t>(FTables.size()); }
  // The first table of the chain at the position, in the order of the names.
  const TPriceTable* getTable(std::int32_t index) const;
  const TPriceTable* findTable(std::string_view name) const;
  const TUnreadableNumbers& getUnreadableNumbers() const noexcept { return FUnreadable; }

 private:
  void addTable(std::string name, std::unique_ptr<TPriceTable> table);

  struct TChain {
    std::unique_ptr<TPriceTable> first;
    TPriceTable* last = nullptr;
  };
  std::map<std::string, TChain> FTables;  // by case-folded name
  TUnreadableNumbers FUnreadable;
};

// The discount groups and the categories they apply to.
class TGiftMapper {
 public:
  struct TGroup {
    std::string key;           // case-folded
    std::int32_t number = 0;   // the discount in percent
    std::string nameTemplate;  // the estimate row's name; takes the number for "%d"
  };

  // Every "*.RAG" file of the folder, then every "*.RAB" file.
  void AppendFromDirectory(const std::string& dirName);
  void AppendGroupsFromFile(const std::string& fileName);
  void AppendMapFromFile(const std::string& fileName);

  // Whether the category is mapped to the group at the position.
  bool CheckCategory(std::string_view category, std::int32_t groupIx) const;
  // The groups in the order of their keys.
  const std::vector<TGroup>& getGroups() const noexcept { return FGroups; }
  std::int32_t findGroup(std::string_view key) const;

 private:
  void addGroupLine(const std::vector<std::string>& fields);
  void addMapLine(const std::vector<std::string>& fields);

  std::vector<TGroup> FGroups;
  std::map<std::string, std::int32_t> FCategories;  // case-folded name -> group position
};

// The name of a discount row: "%d" becomes the number and "%%" a percent sign; everything else,
// other "%" signs included, stays as written.
std::string FormatGroupName(std::string_view nameTemplate, std::int32_t number);

// Frees the tables in force, then reads the folder's. A failure passes on; what was read before it
// stays loaded.
void LoadPriceTables(const std::string& folder);
void FreePriceTables();
// The tables in force; nullptr before they are loaded and after they are freed.
const TPriceTableManager* GetPriceTableManager();
const TGiftMapper* GetGiftMapper();

// The cleaning of a line that all four kinds of file share.
std::string_view CleanPriceLine(std::string_view line);
// Splits at every TAB; without empties, empty fields are dropped.
std::vector<std::string> SplitPriceLine(std::string_view line, bool keepEmpty);

}  // namespace quorix
