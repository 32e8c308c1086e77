// The estimate's generated rows: blanks, subtotals, the total, discounts and the amount to pay.
#include "prices/report/price_estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "prices/model/tarvello.h"
#include "prices/report/report_lists.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// The heavier line needs both bits; the plain line has pdfSeparator alone.
constexpr TPriceDataFlags kDouble = pdfSeparator | pdfDoubleSeparator;

// The part of a row that the tests compare. Amounts are compared exactly, with no tolerance, so
// expected values must be written as the floats that the calculation yields.
struct TShownRow {
  std::string name;
  TPriceDataFlags flags;  // less pdfAutoCalc
  float brutto;
  friend bool operator==(const TShownRow&, const TShownRow&) = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show readable rows when a
// comparison fails.
void PrintTo(const TShownRow& row, std::ostream* os) {
  *os << "{" << row.name << ", " << int(row.flags) << ", " << row.brutto << "}";
}

// Keeps the rows that BuildPriceEstimate made, in their order, and leaves out base and own rows.
// The pdfAutoCalc bit picks them and is then removed, so expected tables need not repeat it.
std::vector<TShownRow> Generated(const TPriceEstimate& estimate) {
  std::vector<TShownRow> rows;
  for (const TPriceData* row : estimate.getRows())
    if (row->pdFlags & pdfAutoCalc)
      rows.push_back(
          {row->pdName.toUtf8(), static_cast<TPriceDataFlags>(row->pdFlags & ~pdfAutoCalc), row->pdBrutto});
  return rows;
}

// With quantity 1 and no VAT the gross amount equals the price, so expected sums can be added up
// by hand. CalcPriceData comes last because it derives the amounts from the fields set before it.
TPriceData Priced(TPriceCategory* category, TPriceType type, std::int32_t id, float price) {
  TPriceData row;
  InitPriceData(row);
  row.pdCategory = category;
  row.pdType = type;
  row.pdID = id;
  row.pdQuantity = 1;
  row.pdPrice = price;
  row.pdPriceVAT = 0;
  CalcPriceData(row);
  return row;
}

// B is a plain blank row; BD is a blank row that carries the double line.
const TShownRow B{"", pdfBlank, 0};
const TShownRow BD{"", pdfBlank | kDouble, 0};

TEST(PriceEstimate, AnEmptyProjectGivesBlanksSubtotalsAndTheTotal) {
  TPriceEstimate estimate;
  TPriceInfo info;
  TProjectInfo project;
  estimate.BuildPriceEstimate(&info, &project, nullptr);
  const std::vector<TShownRow> expected = {BD,
                                           B,
                                           {"Материалы", kDouble, 0},
                                           {"Элементы", 0, 0},
                                           {"Сборка", 0, 0},
                                           {"другое", 0, 0},
                                           {"ИТОГО", pdfSeparator, 0},
                                           BD,
                                           B};
  EXPECT_EQ(Generated(estimate), expected);
  // With nothing to pay the project gets an empty price text, not a formatted zero.
  EXPECT_EQ(project.getPrice(), "");
}

TEST(PriceEstimate, AnOverallDiscountWithoutGroupsGivesOneDiscountRowAndTheAmountToPay) {
  TPriceEstimate estimate;
  TPriceInfo info;
  // The discount is a percentage of the total: 10% of 133.40 is 13.34, which leaves 120.06 to pay.
  info.setDiscount(10);
  TProjectInfo project;
  estimate.addBaseRow(Priced(nullptr, ptMaterial, 3, 123.40f));
  auto own = std::make_unique<TPriceData>(Priced(nullptr, ptMount, -1, 10));
  own->pdFlags = pdfEditable;
  // The estimate receives a plain pointer while the test keeps ownership, so the row must stay
  // alive through both passes.
  estimate.addOwnRow(own.get());
  info.setComments("к вторнику");
  // The second pass shows that a rebuild replaces the generated rows instead of adding to them:
  // the count stays at 2 + 14 = 16.
  for (int pass = 0; pass < 2; ++pass) {
    estimate.BuildPriceEstimate(&info, &project, nullptr);
    const std::vector<TShownRow> expected = {BD,
                                             B,
                                             {"Материалы", kDouble, 123.40f},
                                             {"Элементы", 0, 0},
                                             {"Сборка", 0, 10},
                                             {"другое", 0, 0},
                                             {"ИТОГО", pdfSeparator, 133.40f},
                                             BD,
                                             B,
                                             {"СКИДКА (10%)", kDouble, -13.34f},
                                             B,
                                             {"К ОПЛАТЕ", kDouble, 120.06f},
                                             BD,
                                             {"к вторнику", pdfBlank | pdfComment, 0}};
    EXPECT_EQ(Generated(estimate), expected) << "pass " << pass;
    EXPECT_EQ(estimate.getCount(), 2 + static_cast<int>(expected.size()));
  }
  EXPECT_EQ(project.getPrice(), FormatPrice(120.06f)) << "the amount to pay";
}

TEST(PriceEstimate, DiscountGroupsTakeCategoryRowsOnly) {
  testing::TTempFolder folder;
  TGiftMapper mapper;
  // Each group line holds a name, a percentage and a caption pattern, separated by tabs. The
  // percentage fills the pattern, so 5 in "Oak %d%%" gives "Oak 5%".
  mapper.AppendGroupsFromFile(folder.write("g.rag", "G1\t5\tOak %d%%\nG2\t10\tBoards %d%%\n"));
  // The map leads from a category name to a group name, so it has to match the names given to the
  // categories below.
  mapper.AppendMapFromFile(folder.write("m.rab", "oak\tG1\nboard\tG2\n"));
  TPriceCategories materials(TMaterialCategory::classInfo), parts(TPartCategory::classInfo);
  TPriceCategory* oak = materials.add(0);
  oak->setName("oak");
  TPriceCategory* board = parts.add(0);
  board->setName("board");

  TPriceEstimate estimate;
  estimate.addBaseRow(Priced(oak, ptMaterial, oak->getID(), 200));
  estimate.addBaseRow(Priced(board, ptPart, board->getID(), 50));
  // Typed by the user under the board's name: counted in its subtotal, never discounted.
  TPriceData typed = Priced(board, ptPart, -1, 1000);
  typed.pdFlags = pdfEditable;
  estimate.addOwnRow(&typed);
  TPriceInfo info;
  TProjectInfo project;
  estimate.BuildPriceEstimate(&info, &project, &mapper);
  // Oak gives 5% of 200 = 10 and the boards 10% of 50 = 5, so 1250 - 15 = 1235. The typed 1000 has
  // id -1 and takes no part in the second discount, though it is in the 1050 above. Only the first
  // group row carries the double line.
  const std::vector<TShownRow> expected = {BD,
                                           B,
                                           {"Материалы", kDouble, 200},
                                           {"Элементы", 0, 1050},
                                           {"Сборка", 0, 0},
                                           {"другое", 0, 0},
                                           {"ИТОГО", pdfSeparator, 1250},
                                           BD,
                                           B,
                                           {"Oak 5%", kDouble, -10},
                                           {"Boards 10%", 0, -5},
                                           {"СКИДКА ИТОГО", pdfSeparator, -15},
                                           BD,
                                           B,
                                           {"К ОПЛАТЕ", kDouble, 1235},
                                           BD};
  EXPECT_EQ(Generated(estimate), expected);
  EXPECT_EQ(project.getPrice(), FormatPrice(1235));
}

TEST(PriceEstimate, SortingKeepsTheEstimateAfterTheBaseRows) {
  TPriceEstimate estimate;
  estimate.addBaseRow(Priced(nullptr, ptPart, 1, 5));
  estimate.addBaseRow(Priced(nullptr, ptMaterial, 2, 7));
  // Price information, project and mapper may all be null; the result is then the plain nine rows
  // without discount or comment.
  estimate.BuildPriceEstimate(nullptr, nullptr, nullptr);
  // The default order goes by row type, so the material comes first although it was added second.
  estimate.sort({});
  EXPECT_EQ(estimate.getRows()[0]->pdType, ptMaterial) << "materials first";
  EXPECT_EQ(estimate.getRows()[1]->pdType, ptPart);
  estimate.sort({._column = 4, ._reversed = false});
  EXPECT_FLOAT_EQ(estimate.getRows()[0]->pdPrice, 7) << "larger price first";
  // Rows 0 and 1 are the base rows. The generated block starts at 2 with two blanks, which puts
  // the first subtotal at 4.
  EXPECT_EQ(estimate.getRows()[2]->pdName.toUtf8(), "") << "the generated rows keep their order";
  EXPECT_EQ(estimate.getRows()[4]->pdName.toUtf8(), "Материалы");
}

}  // namespace
}  // namespace quorix
