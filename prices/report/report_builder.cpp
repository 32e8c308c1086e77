/*
 * Hands the four report lists to a builder, one call per row, with amounts turned into whole
 * ten-thousandths and separator flags into an edge code. The numbers the builder returns are not
 * used.
 */
#include "prices/report/report_builder.h"

#include <cmath>

namespace quorix {

namespace {

std::string ShownName(const TPriceData& row) {
  std::string name = row.pdName.toUtf8();
  return name == "-" || name == "=" ? std::string() : name;
}

std::int32_t EdgeCode(const TPriceData& row) {
  // The double flag is tested first because the estimate's double separators carry both flags.
  if (row.pdFlags & pdfDoubleSeparator) return 2;
  return (row.pdFlags & pdfSeparator) ? 1 : 0;
}

}  // namespace

std::int64_t ToCurrency(double amount) {
  // 12.34 becomes 123400; llround rounds halves away from zero.
  return std::llround(amount * 10000);
}

void CopyIntoReport(const TReportLists& lists, IReportBuilder& report) {
  for (const TCutListItem& item : lists.cutList) {
    // The remainder brings a veneer number of 4 down to 1, while the text made by WriteCutList
    // shows 4.
    report.addCut(CutListName(item, lists.options), item.clLengthVeneer % 3, item.clLength, item.clWidth,
                  item.clWidthVeneer % 3, item.clCount, CutListMaterial(item, lists.options));
  }
  for (const TElementListItem& item : lists.elementList) report.addElement(item.caption, item.count);
  for (const TUseListItem& item : lists.useList) report.addUse(item.ulName, item.ulMeasure, item.ulQuantity);
  for (const TPriceData* row : lists.priceList) {
    if (row->pdFlags & pdfAutoCalc) {
      report.addSummary(ShownName(*row), EdgeCode(*row), ToCurrency(row->pdNetto), ToCurrency(row->pdVAT),
                        ToCurrency(row->pdBrutto), (row->pdFlags & pdfComment) != 0);
    } else {
      // pdType indexes the names directly, so it must be one of the four types.
      report.addPrice(ShownName(*row), std::string(PriceGroupNames[row->pdType]), row->pdQuantity,
                      row->pdMeasure, row->pdPriceVAT, ToCurrency(row->pdPrice), ToCurrency(row->pdNetto),
                      ToCurrency(row->pdVAT), ToCurrency(row->pdBrutto), EdgeCode(*row));
    }
  }
}

}  // namespace quorix
