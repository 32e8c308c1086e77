// Copying the lists into the report automation object's builder.
#include "prices/report/report_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "prices/model/price_inf.h"

namespace quorix {
namespace {

// Writes every call down as one line.
class TRecordingReport final : public Implements<TSafeInterfacedObject, IReportBuilder> {
 public:
  // The recorded text follows the parameter order, in which each veneer count stands apart from
  // its neighbour: veneer, length, width, veneer. Doubles go through std::to_string and so show
  // six decimals.
  std::int32_t addCut(const std::string& name, std::int32_t lengthVeneer, double length, double width,
                      std::int32_t widthVeneer, std::int32_t count, const std::string& material) override {
    return note("cut " + name + " " + std::to_string(lengthVeneer) + " " + std::to_string(length) + " " +
                std::to_string(width) + " " + std::to_string(widthVeneer) + " " + std::to_string(count) +
                " " + material);
  }
  std::int32_t addElement(const std::string& name, std::int32_t count) override {
    return note("element " + name + " " + std::to_string(count));
  }
  std::int32_t addUse(const std::string& name, std::int32_t unit, double quantity) override {
    return note("use " + name + " " + std::to_string(unit) + " " + std::to_string(quantity));
  }
  // The money parameters are whole numbers, so they are recorded exactly and without rounding.
  std::int32_t addPrice(const std::string& name, const std::string& category, double quantity,
                        std::int32_t unit, double vatRate, std::int64_t price, std::int64_t net,
                        std::int64_t vat, std::int64_t gross, std::int32_t edges) override {
    return note("price " + name + " " + category + " " + std::to_string(quantity) + " " +
                std::to_string(unit) + " " + std::to_string(vatRate) + " " + std::to_string(price) + " " +
                std::to_string(net) + " " + std::to_string(vat) + " " + std::to_string(gross) + " " +
                std::to_string(edges));
  }
  std::int32_t addSummary(const std::string& category, std::int32_t edges, std::int64_t net, std::int64_t vat,
                          std::int64_t gross, bool isComment) override {
    return note("summary " + category + " " + std::to_string(edges) + " " + std::to_string(net) + " " +
                std::to_string(vat) + " " + std::to_string(gross) + " " + (isComment ? "comment" : "row"));
  }
  std::vector<std::string> calls;

 private:
  // Returns the zero-based position of the call just recorded, which becomes the result of the add
  // method.
  std::int32_t note(std::string call) {
    calls.push_back(std::move(call));
    return static_cast<std::int32_t>(calls.size()) - 1;
  }
};

TEST(ReportBuilder, EveryListArrivesInOrderWithSummaryRowsForTheEstimate) {
  TReportLists lists;
  // Without paths, "wood/oak.bmp" reaches the report as "oak.bmp".
  lists.options.cutListShowPaths = false;
  // The veneer counts are 4 for the length and 2 for the width. Modulo 3 they arrive as 1 and 2,
  // while the part count 3 passes unchanged. The group "A" does not appear in the recorded name.
  lists.cutList.push_back({"A", "8.4", "wood/oak.bmp", 0.6, 0.4, 0.016, false, 4, 2, 3, "", "", "", "", ""});
  lists.elementList.push_back({"Шкаф", 2});
  lists.useList.push_back({"oak.bmp", maArea, 0.5});
  TPriceData typed;
  InitPriceData(typed);
  typed.pdName = TRawString::utf8("-");
  typed.pdType = ptMount;
  typed.pdQuantity = 2;
  typed.pdPrice = 1.5f;
  typed.pdPriceVAT = 20;
  CalcPriceData(typed);
  // The flags are set after the calculation. pdfEditable makes no summary row of it, and the
  // single separator arrives as edge value 1; both separator bits together give 2.
  typed.pdFlags = pdfEditable | pdfSeparator;
  TPriceEstimate estimate;
  estimate.addOwnRow(&typed);
  TPriceInfo* none = nullptr;
  estimate.BuildPriceEstimate(none, nullptr, nullptr);
  // The list holds pointers to the estimate's rows, so the estimate and the typed row must outlive
  // the copying.
  lists.priceList = estimate.getRows();

  const IPtr<TRecordingReport> report = make<TRecordingReport>();
  CopyIntoReport(lists, *report);
  // One call each for the cut, element and use lists, then one for each estimate row: the typed
  // row and nine generated ones.
  ASSERT_EQ(report->calls.size(), 3u + estimate.getRows().size());
  EXPECT_EQ(report->calls[0], "cut 8.4 1 0.600000 0.400000 2 3 oak.bmp") << "veneers modulo 3";
  EXPECT_EQ(report->calls[1], "element Шкаф 2");
  EXPECT_EQ(report->calls[2], "use oak.bmp 2 0.500000");
  // The price 1.5 arrives as 15000, a fixed-point amount with four decimals. The two spaces after
  // "price" enclose the empty name.
  EXPECT_EQ(report->calls[3], "price  Сборка 2.000000 0 20.000000 15000 " +
                                  std::to_string(ToCurrency(typed.pdNetto)) + " " +
                                  std::to_string(ToCurrency(typed.pdVAT)) + " " +
                                  std::to_string(ToCurrency(typed.pdBrutto)) + " 1")
      << "a name of \"-\" is empty";
  EXPECT_EQ(report->calls[4], "summary  2 0 0 0 row") << "the first blank, with the black line";
  // Call 3 is the typed row, and 4 and 5 are blanks, so the first subtotal is call 6. Finding the
  // text at position 0 makes this a prefix check that leaves the amounts open.
  EXPECT_EQ(report->calls[6].rfind("summary Материалы 2 ", 0), 0u) << report->calls[6];
}

}  // namespace
}  // namespace quorix
