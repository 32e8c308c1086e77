/*
 * Builds the report lists from the project tree, sorts them and writes them as delimited text. The
 * Make functions merge equal items through a map from a key to an index in the list, so rows stand
 * in the order their items were first met. The Write functions turn rows into lines, with every
 * field going through Line and AppendField for its quotes. DefaultLines picks the quotes and
 * separator, and defaultSave sends its result to one file per list.
 */
#include "prices/report/report_lists.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/base/code_page.h"
#include "core/base/save_file.h"
#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "core/geometry/dumb3d.h"
#include "platform/program_files.h"
#include "prices/model/prices.h"
#include "scene/container/figures_container.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts.h"

namespace quorix {

// Entries stand in the order of TReportList, because defaultSave uses one index for both. The name
// is also used as a file name there, so it must hold only characters a file name allows.
const TReportListTexts ReportListTexts[ReportListCount] = {
    {"Наименование|Длина||Ширина||Толщина |Кол-во| Материал", "<0|>12|<0|>12|<0|>12|>11|<60",
     "Сохранить список деталей", "Список деталей"},
    {"Наименование|Количество", "<0|>40", "Сохранить список элементов", "Список элементов"},
    {"Наименование|Количество|Ед.изм.", "<0|>40|<8", "Сохранить потребность в материалах",
     "Потребность в материалах"},
    {"Категория|Наименование|Количество|Ед.изм.|Цена с НДС|Сумма без НДС|НДС, %|Сумма НДС|Сумма с НДС\r\n",
     "<20|<0|>15|<8|>18|>18|>10|>18|>18", "Сохранить расчёт стоимости проекта, смету", "Стоимость-смета"},
};

namespace {

std::string FileNameOf(const std::string& path) {
  // Both kinds of slash count on every platform. A path without one is returned whole, and one
  // that ends in a slash gives an empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <class T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

int CompareFolded(const std::string& a, const std::string& b) {
  return Compare(AnsiFoldCase(a), AnsiFoldCase(b));
}

// Larger first, in hundredths.
int CompareRounded(double a, double b) {
  return -Compare(std::nearbyint(a * 100), std::nearbyint(b * 100));
}

template <class T, class F>
void SortBy(std::vector<T>& list, const TSortOrder& order, F compare) {
  std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    const int c = compare(a, b);
    // Turning the test round, rather than reversing the sorted list, keeps equal rows in their
    // earlier order in both directions.
    return order._reversed ? c > 0 : c < 0;
  });
}

// The size shown in the cut list: millimetres to a tenth, trailing zeros dropped.
std::string SizeText(double metres) {
  // 0.71234 becomes 7123 tenths and shows as 712.3, with the program's decimal mark.
  return FloatToStr(std::nearbyint(metres * 10000) / 10, DecimalSeparator());
}

std::string VeneerText(std::int32_t veneer) {
  // No veneer shows as an empty field, not as 0.
  return veneer == 0 ? std::string() : std::to_string(veneer);
}

TEntity* ChildOf(TGroup& group, std::int32_t index) {
  return group.getChild(index);
}

// The group an entity belongs to, or none at the top of the project.
TGroup* OwningGroup(TEntity& entity) {
  TGroup* parent = entity.getParent();
  // A parent that is a TEntityOwner counts as the project's top, so its direct children have no
  // group.
  return parent && !dynamic_cast<TEntityOwner*>(parent) ? parent : nullptr;
}

// Goes depth first in child order. The two tests are separate, so an entity that is both a part
// and a group is visited and then entered.
template <class F>
void WalkParts(TGroup& group, F&& visit) {
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = ChildOf(group, i);
    if (auto* part = dynamic_cast<TPart*>(child)) visit(*part);
    if (auto* inner = dynamic_cast<TGroup*>(child)) WalkParts(*inner, visit);
  }
}

// The quantity of a part in a measure: pieces, its length, the area of its face, its volume.
double QuantityIn(TPart& part, TMeasure measure) {
  double length = 0, width = 0, depth = 0;
  part.computeSizes(length, width, depth);
  // Each size is converted before any product, so an area takes the unit factor twice and a volume
  // three times.
  length /= ModelUnitsPerViewUnit;
  width /= ModelUnitsPerViewUnit;
  depth /= ModelUnitsPerViewUnit;
  switch (measure) {
    case maCount:
      return 1;
    case maLength:
      return length;
    case maArea:
      return length * width;
    case maVolume:
      return length * width * depth;
  }
  return 0;
}

std::int32_t MaterialPriceID(TPart& part) {
  ITexture* texture = part.getTexture();
  // A part without a texture has no material price, shown by -1.
  return texture ? texture->getPriceID() : -1;
}

// A field between its quotes, with the quote texts inside doubled.
void AppendField(std::string& line, std::string_view text, std::string_view left, std::string_view right) {
  line += left;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // With the same quote on both sides this branch does all the doubling: a"b becomes "a""b". The
    // tests for empty quotes matter, since an empty text would match at every position without
    // moving pos on, and the loop would not end. With both quotes empty, the text goes in
    // unchanged.
    if (!right.empty() && text.substr(pos, right.size()) == right) {
      line += right;
      line += right;
      pos += right.size();
    } else if (!left.empty() && left != right && text.substr(pos, left.size()) == left) {
      line += left;
      line += left;
      pos += left.size();
    } else {
      line += text[pos++];
    }
  }
  line += right;
}

std::string Line(std::initializer_list<std::string_view> fields, std::string_view left, char separator,
                 std::string_view right) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    // The separator goes between fields only. An empty field still takes its place, so the columns
    // of all lines stay aligned.
    if (!first) line += separator;
    first = false;
    AppendField(line, field, left, right);
  }
  return line;
}

std::string Fixed2(double value) {
  return FloatToStrFixed(value, 2, DecimalSeparator());
}

}  // namespace

std::string CutListName(const TCutListItem& item, const TReportOptions& options) {
  // Group A and symbol 12 give A.12; a part without a group shows its symbol alone.
  if (options.cutListShowGroup && !item._clGroup.empty()) return item._clGroup + "." + item._clSymbol;
  return item._clSymbol;
}

std::string CutListMaterial(const TCutListItem& item, const TReportOptions& options) {
  return options.cutListShowPaths ? item._clMaterial : FileNameOf(item._clMaterial);
}

void SortCutList(std::vector<TCutListItem>& list, const TSortOrder& order, const TReportOptions& options) {
  SortBy(list, order, [&](const TCutListItem& a, const TCutListItem& b) {
    switch (order._column) {
      case 0:
        // Names and materials are compared as the options show them, so the order agrees with what
        // the reader sees. Sizes and counts go smallest first, unlike the amounts in the other
        // lists.
        return CompareFolded(CutListName(a, options), CutListName(b, options));
      case 1:
        return Compare(a.clLength, b.clLength);
      case 2:
        return Compare(a.clWidth, b.clWidth);
      case 3:
        return Compare(a.clDepth, b.clDepth);
      case 4:
        return Compare(a.clCount, b.clCount);
      case 5:
        return CompareFolded(CutListMaterial(a, options), CutListMaterial(b, options));
      default:
        return 0;
    }
  });
}

void SortElementList(std::vector<TElementListItem>& list, const TSortOrder& order) {
  SortBy(list, order, [&](const TElementListItem& a, const TElementListItem& b) {
    // Counts go largest first, and a column other than 1 sorts by name.
    return order._column == 1 ? -Compare(a.count, b.count) : CompareFolded(a.caption, b.caption);
  });
}

void SortUseList(std::vector<TUseListItem>& list, const TSortOrder& order) {
  SortBy(list, order, [&](const TUseListItem& a, const TUseListItem& b) {
    if (order._column == 0) return CompareFolded(a.ulName, b.ulName);
    // Quantities in different measures cannot be compared, so rows are first grouped by measure
    // and then ordered by quantity, largest first.
    const int byMeasure = -Compare(a.ulMeasure, b.ulMeasure);
    return byMeasure != 0 ? byMeasure : CompareRounded(a.ulQuantity, b.ulQuantity);
  });
}

std::vector<TCutListItem> MakeCutList(TContainer& project) {
  std::vector<TCutListItem> list;
  using TKey =
      std::tuple<std::string, std::string, std::string, double, double, double, std::int32_t, std::int32_t>;
  // The sizes in the key are exact, not rounded: two parts that differ by a hundredth of a
  // millimetre stay separate rows even if their texts match. The group counts as well, even when
  // the options hide it.
  std::map<TKey, std::size_t> rows;
  WalkParts(project, [&](TPart& part) {
    if (!part.getCutList()) return;
    TCutListItem item;
    TGroup* group = OwningGroup(part);
    item._clGroup = group ? group->getName() : std::string();
    item._clSymbol = part.getName();
    item._clMaterial = part.getMaterialName();
    part.computeSizes(item.clLength, item.clWidth, item.clDepth);
    item.clLength /= ModelUnitsPerViewUnit;
    item.clWidth /= ModelUnitsPerViewUnit;
    item.clDepth /= ModelUnitsPerViewUnit;
    item.clLengthVeneer = part.getCutLengthO();
    item.clWidthVeneer = part.getCutWidthO();
    const TKey key{item._clGroup, item._clSymbol, item._clMaterial,    item.clLength,
                   item.clWidth,  item.clDepth,   item.clLengthVeneer, item.clWidthVeneer};
    // The map holds indexes and not pointers, because push_back may move the list's rows.
    if (auto found = rows.find(key); found != rows.end()) {
      ++list[found->second].clCount;
      return;
    }
    item.clCount = 1;
    item.clLengthS = SizeText(item.clLength);
    item.clWidthS = SizeText(item.clWidth);
    item.clDepthS = SizeText(item.clDepth);
    item.clLengthVeneerS = VeneerText(item.clLengthVeneer);
    item.clWidthVeneerS = VeneerText(item.clWidthVeneer);
    // Must come before push_back, while the size is still the index the new row will get.
    rows.emplace(key, list.size());
    list.push_back(std::move(item));
  });
  return list;
}

namespace {

void CountElements(TGroup& group, std::vector<TElementListItem>& list,
                   std::map<std::string, std::size_t>& rows) {
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = ChildOf(group, i);
    // A listed entity counts as one whole and is not entered: a listed cabinet with three listed
    // doors adds one cabinet and no doors.
    if (child->getPartList()) {
      const std::string name = child->getName();
      if (auto found = rows.find(name); found != rows.end()) {
        ++list[found->second].count;
      } else {
        rows.emplace(name, list.size());
        list.push_back({name, 1});
      }
    } else if (auto* inner = dynamic_cast<TGroup*>(child)) {
      CountElements(*inner, list, rows);
    }
  }
}

}  // namespace

std::vector<TElementListItem> MakeElementList(TContainer& project) {
  std::vector<TElementListItem> list;
  std::map<std::string, std::size_t> rows;
  CountElements(project, list, rows);
  return list;
}

std::vector<TUseListItem> MakeUseList(TContainer& project, const TReportOptions& options) {
  std::vector<TUseListItem> list;
  // The key is the name as shown. With paths off, a/oak.jpg and b/oak.jpg share a row; with paths
  // on they get two. The measure keeps lengths from being added to areas.
  std::map<std::pair<std::string, TMeasure>, std::size_t> rows;
  WalkParts(project, [&](TPart& part) {
    if (!part.getUseList()) return;
    const std::string path = part.getMaterialName();
    const std::string name = options.useListShowPaths ? path : FileNameOf(path);
    const TMeasure measure = part.getUseMeasure();
    const double quantity = QuantityIn(part, measure);
    const auto key = std::make_pair(name, measure);
    if (auto found = rows.find(key); found != rows.end()) {
      list[found->second].ulQuantity += quantity;
    } else {
      rows.emplace(key, list.size());
      list.push_back({name, measure, quantity});
    }
  });
  return list;
}

void MakeBasePriceRows(TContainer& project, TPriceEstimate& estimate) {
  // The maps add up quantities by price ID, while the order vectors remember when each ID was
  // first met, which the sorted maps would lose.
  std::map<std::int32_t, double> parts, materials;
  std::vector<std::int32_t> partOrder, materialOrder;
  // A lambda cannot call itself by name here, so it receives itself as an argument.
  auto walk = [&](auto& self, TGroup& group) -> void {
    for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
      TEntity* child = ChildOf(group, i);
      // A priced entity is counted and its children are still walked, unlike in CountElements, so
      // a priced group and the priced parts inside it each count.
      if (const std::int32_t id = child->getPriceID(); id != -1) {
        if (parts.emplace(id, 0).second) partOrder.push_back(id);
        parts[id] += 1;
      }
      if (auto* part = dynamic_cast<TPart*>(child)) {
        const std::int32_t id = MaterialPriceID(*part);
        // A part whose material has no category adds no material quantity. The cast is unchecked
        // and relies on the collection holding TMaterialCategory objects.
        if (auto* category = static_cast<TMaterialCategory*>(GetMaterialCategories().find(id))) {
          if (materials.emplace(id, 0).second) materialOrder.push_back(id);
          materials[id] += QuantityIn(*part, category->getMeasure());
        }
      }
      if (auto* inner = dynamic_cast<TGroup*>(child)) self(self, *inner);
    }
  };
  walk(walk, project);
  TPriceData row;
  for (const std::int32_t id : partOrder) {
    // An ID that cannot be filled in gives no row, and its quantity is left out of the estimate.
    if (!FillPartPriceData(row, id)) continue;
    row.pdQuantity = parts[id];
    CalcPriceData(row);
    estimate.addBaseRow(row);
  }
  for (const std::int32_t id : materialOrder) {
    if (!FillMaterialPriceData(row, id)) continue;
    row.pdQuantity = materials[id];
    CalcPriceData(row);
    estimate.addBaseRow(row);
  }
}

char ListSeparator() {
  // With a decimal comma, 1,5 would look like two fields when no quotes are used, so the semicolon
  // separates instead.
  return DecimalSeparator() == ',' ? ';' : ',';
}

void WriteCutList(const std::vector<TCutListItem>& list, const TReportOptions& options, TLines& lines,
                  std::string_view leftQuote, char separator, std::string_view rightQuote) {
  lines.clear();
  lines.reserve(list.size());
  for (const TCutListItem& item : list) {
    lines.push_back(Line(
        {CutListName(item, options), item.clLengthS, item.clLengthVeneerS, item.clWidthS, item.clWidthVeneerS,
         item.clDepthS, std::to_string(item.clCount), CutListMaterial(item, options)},
        leftQuote, separator, rightQuote));
  }
}

void WriteElementList(const std::vector<TElementListItem>& list, TLines& lines, std::string_view leftQuote,
                      char separator, std::string_view rightQuote) {
  lines.clear();
  lines.reserve(list.size());
  for (const TElementListItem& item : list)
    lines.push_back(Line({item.caption, std::to_string(item.count)}, leftQuote, separator, rightQuote));
}

void WriteUseList(const std::vector<TUseListItem>& list, TLines& lines, std::string_view leftQuote,
                  char separator, std::string_view rightQuote) {
  lines.clear();
  lines.reserve(list.size());
  for (const TUseListItem& item : list) {
    std::string quantity, unit;
    // Pieces are written as whole numbers with a fixed unit name; the other measures follow the
    // report's format settings.
    if (item.ulMeasure == maCount) {
      quantity = FloatToStrFixed(item.ulQuantity, 0, DecimalSeparator());
      unit = MeasureNames[maCount];
    } else {
      // The measure's numeric value serves as the exponent, so renumbering TMeasure would change
      // the units written.
      const TFormatExponent exponent = item.ulMeasure;
      IFormatSettings& settings = *ReportFormatSettings;
      const IPtr<IFormatUnits> units = settings.getUnits();
      // ffUnits is cleared because the unit has its own column and would otherwise appear twice.
      quantity = settings.getStyle()->formatValue(static_cast<TFormatFlags>(settings.getFlags() & ~ffUnits),
                                                  settings.getPrecision(),
                                                  units->toDisplay(exponent, item.ulQuantity));
      unit = Trim(units->getUnitText(exponent));
    }
    lines.push_back(Line({item.ulName, quantity, unit}, leftQuote, separator, rightQuote));
  }
}

void WritePriceList(const std::vector<PPriceData>& rows, TLines& lines, std::string_view leftQuote,
                    char separator, std::string_view rightQuote) {
  lines.clear();
  lines.reserve(rows.size());
  for (const TPriceData* row : rows) {
    std::string name = row->pdName.toUtf8();
    // These names give an empty field here, as they do in CopyIntoReport.
    if (name == "-" || name == "=") name.clear();
    lines.push_back(Line(
        {name, Fixed2(row->pdQuantity), MeasureNames[row->pdMeasure], Fixed2(row->pdPrice),
         Fixed2(row->pdNetto), FormatVATRate(row->pdPriceVAT), Fixed2(row->pdVAT), Fixed2(row->pdBrutto)},
        leftQuote, separator, rightQuote));
  }
}

void SaveLinesToFile(const TLines& lines, const std::string& fileName) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  std::string ansi = Utf8ToAnsi(text);
  // Characters the ANSI code page lacks do not survive the way there and back. The whole file is
  // then written as UTF-8 with a byte order mark, so that readers can tell the encoding.
  if (AnsiToUtf8(ansi) != text) ansi = "\xEF\xBB\xBF" + text;
  TSaveFileStream stream(fileName);
  stream.writeBuffer(ansi.data(), static_cast<std::int64_t>(ansi.size()));
  // Comes after the full text is written, so an exception from writeBuffer skips it.
  stream.commit();
}

// The lines hold rows only, without the column headings. Fields are always quoted here, whatever
// the separator.
TLines DefaultLines(const TReportLists& lists, TReportList list) {
  TLines lines;
  const char separator = ListSeparator();
  switch (list) {
    case rlCutList:
      WriteCutList(lists.cutList, lists.options, lines, "\"", separator, "\"");
      break;
    case rlPartList:
      WriteElementList(lists.elementList, lines, "\"", separator, "\"");
      break;
    case rlUseList:
      WriteUseList(lists.useList, lines, "\"", separator, "\"");
      break;
    case rlPriceList:
      WritePriceList(lists.priceList, lines, "\"", separator, "\"");
      break;
  }
  return lines;
}

namespace {

void SaveDefault(const TReportLists& lists, TReportList list, const std::string& fileName) {
  try {
    SaveLinesToFile(DefaultLines(lists, list), fileName);
  } catch (const std::exception&) {
    std::string message(FileWriteErrorText);
    // The error text must contain %s; otherwise replace throws std::out_of_range in place of
    // EReportWrite.
    message.replace(message.find("%s"), 2, fileName);
    throw EReportWrite(message);
  }
}

}  // namespace

void defaultSave(const TReportLists& lists) {
  // The first failure ends the loop: lists already saved keep their files, and later ones are not
  // written.
  for (int list = 0; list < ReportListCount; ++list) {
    const std::string name = std::string(ReportListTexts[list].name) + ".csv";
    SaveDefault(lists, static_cast<TReportList>(list), platform::BesideProgramForWriting(name));
  }
}

}  // namespace quorix
