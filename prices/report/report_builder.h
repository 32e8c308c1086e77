// The rows the report automation object receives from the reports window, list by list, through
// its builder calls. Amounts are fixed-point currency: the amount times 10,000.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaces.h"
#include "prices/report/report_lists.h"

namespace quorix {

struct IReportBuilder : virtual IInterface {
  static constexpr TGUID iid = "{B5044EB6-4105-4166-9D15-B54D106685D1}"_guid;
  virtual std::int32_t addCut(const std::string& name, std::int32_t lengthVeneer, double length, double width,
                              std::int32_t widthVeneer, std::int32_t count, const std::string& material) = 0;
  virtual std::int32_t addElement(const std::string& name, std::int32_t count) = 0;
  virtual std::int32_t addUse(const std::string& name, std::int32_t unit, double quantity) = 0;
  virtual std::int32_t addPrice(const std::string& name, const std::string& category, double quantity,
                                std::int32_t unit, double vatRate, std::int64_t price, std::int64_t net,
                                std::int64_t vat, std::int64_t gross, std::int32_t edges) = 0;
  virtual std::int32_t addSummary(const std::string& category, std::int32_t edges, std::int64_t net,
                                  std::int64_t vat, std::int64_t gross, bool isComment) = 0;
};

// An amount as currency.
std::int64_t ToCurrency(double amount);

// Copies every row of the four lists in their order: cut and element rows as shown, use rows,
// summary rows for the estimate's generated rows and price rows for the others.
void CopyIntoReport(const TReportLists& lists, IReportBuilder& report);

}  // namespace quorix
