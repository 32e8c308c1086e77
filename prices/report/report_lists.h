// The four lists of the reports window as records, their sort rules, and their text forms: one
// line per item, each field between a left and a right quote text, fields joined by a separator.
// The cut list, the element list and the material use list are computed from a project here; the
// price estimate is price_estimate.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/measure.h"
#include "prices/report/price_estimate.h"

namespace quorix {

class TContainer;

struct TSortOrder {
  std::int32_t _column = 0;
  bool _reversed = false;
};

struct TCutListItem {
  std::string _clGroup;     // the name of the group the part belongs to
  std::string _clSymbol;    // the part's own name
  std::string _clMaterial;  // the material's file path
  double clLength = 0;      // metres
  double clWidth = 0;
  double clDepth = 0;
  bool clRotable = false;
  std::int32_t clLengthVeneer = 0;
  std::int32_t clWidthVeneer = 0;
  std::int32_t clCount = 0;
  std::string clLengthS, clWidthS, clDepthS, clLengthVeneerS, clWidthVeneerS;
};

struct TUseListItem {
  std::string ulName;
  TMeasure ulMeasure = maCount;
  double ulQuantity = 0;  // pieces, m, m² or m³
};

struct TElementListItem {
  std::string caption;
  std::int32_t count = 0;
};

// The list options of the window (section report): cutList.showGroup, cutList.showPaths,
// useList.showPaths.
struct TReportOptions {
  bool cutListShowGroup = false;
  bool cutListShowPaths = true;
  bool useListShowPaths = true;
};

// The texts a cut list item shows.
std::string CutListName(const TCutListItem& item, const TReportOptions& options);
std::string CutListMaterial(const TCutListItem& item, const TReportOptions& options);

// Orders the lists by their sort order (column 0 ascending, as the window keeps them).
void SortCutList(std::vector<TCutListItem>& list, const TSortOrder& order, const TReportOptions& options);
void SortElementList(std::vector<TElementListItem>& list, const TSortOrder& order);
void SortUseList(std::vector<TUseListItem>& list, const TSortOrder& order);

// The lists of the project. Cut rows: parts with cutList, equal rows merged with a count, in the
// order of a depth-first walk. Element rows: entities with partList, counted by name; the members
// of a listed group are not listed again. Use rows: parts with useList, one per material and measure.
// The material names follow useList.showPaths.
std::vector<TCutListItem> MakeCutList(TContainer& project);
std::vector<TElementListItem> MakeElementList(TContainer& project);
std::vector<TUseListItem> MakeUseList(TContainer& project, const TReportOptions& options);
// The rows priced from the project: one per part category used (the number of parts) and one per
// material category (the parts' quantity in the category's measure), computed; the rows the user
// typed come in through the estimate's own rows.
void MakeBasePriceRows(TContainer& project, TPriceEstimate& estimate);

// The list separator of the user: ";" where the decimal separator is ",", else ",".
char ListSeparator();

// The four writers: one line per item in the order given.
using TLines = std::vector<std::string>;
void WriteCutList(const std::vector<TCutListItem>& list, const TReportOptions& options, TLines& lines,
                  std::string_view leftQuote, char separator, std::string_view rightQuote);
void WriteElementList(const std::vector<TElementListItem>& list, TLines& lines, std::string_view leftQuote,
                      char separator, std::string_view rightQuote);
void WriteUseList(const std::vector<TUseListItem>& list, TLines& lines, std::string_view leftQuote,
                  char separator, std::string_view rightQuote);
void WritePriceList(const std::vector<PPriceData>& rows, TLines& lines, std::string_view leftQuote,
                    char separator, std::string_view rightQuote);

// The lines as a file: CR LF after every line, in Windows-1251 when every character has a place
// there, else UTF-8 with a byte order mark. Written through a save-file stream, so a failure
// leaves the file as it was; raises EWriteError or EFCreateError.
void SaveLinesToFile(const TLines& lines, const std::string& fileName);

// The texts of one list: its column heads and printer column codes, its save dialog's title and
// its name (also the name of its default file).
struct TReportListTexts {
  std::string_view heads;
  std::string_view codes;
  std::string_view saveTitle;
  std::string_view name;
};
enum TReportList : std::uint8_t { rlCutList, rlPartList, rlUseList, rlPriceList };
inline constexpr int ReportListCount = 4;
extern const TReportListTexts ReportListTexts[ReportListCount];

inline constexpr std::string_view NoFileAccessText = "Нет доступа к файлу: %s";
inline constexpr std::string_view FileWriteErrorText = "Ошибка записи в файл: %s";
inline constexpr std::string_view MillimetresText = "мм";

// Everything the four lists show, for writing them out together.
struct TReportLists {
  std::vector<TCutListItem> cutList;
  std::vector<TElementListItem> elementList;
  std::vector<TUseListItem> useList;
  std::vector<PPriceData> priceList;
  TReportOptions options;
};
// The lines of one list as defaultSave writes them: double quotes and the list separator.
TLines DefaultLines(const TReportLists& lists, TReportList list);

// Writes the four lists as "<folder>/<name>.csv" in the order cut, element, use, price, into the
// program's folder, or the user's folder where the program's takes no file. The first failure
// raises EReportWrite with "Ошибка записи в файл: %s"; later lists are not written.
class EReportWrite : public Exception {
 public:
  using Exception::Exception;
};
void defaultSave(const TReportLists& lists);

}  // namespace quorix
