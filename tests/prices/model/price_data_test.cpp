/*
 * Checks the arithmetic on price rows: splitting an amount into net, VAT and gross, rounding the
 * rate as it is shown, adding and scaling rows, and rounding to a fraction of the currency unit.
 * Rows are also filled from the global part and material categories by ID. The split depends on
 * the global PricesNetto, which says whether a price excludes or includes VAT; the fixture resets
 * it and empties both category lists after each test.
 */
#include "prices/model/price_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

class PriceDataTest : public ::testing::Test {
 protected:
  void TearDown() override {
    PricesNetto = false;
    GetPartCategories().clear();
    GetMaterialCategories().clear();
  }
};

TEST_F(PriceDataTest, CalcPriceData) {
  struct Case {
    bool netto;
    float price;
    double quantity;
    float rate;
    float net, vat, gross;
  };
  // With net pricing, 10 * 3 gives 30, plus 20 per cent is 36. With gross pricing, 12 contains its
  // VAT and splits into 10 and 2. A rate of -1 adds no tax in either mode. In the last case 0.999
  // rounds to 1.
  const std::vector<Case> cases = {
      {true, 10, 3, 20, 30, 6, 36},
      {false, 12, 1, 20, 10, 2, 12},
      {true, 10, 1, -1, 10, 0, 10},
      {false, 10, 1, -1, 10, 0, 10},
      // 12.5 is shown, and so computed, as 13 per cent.
      {true, 100, 1, 12.5f, 100, 13, 113},
      {true, 0.333f, 3, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    PricesNetto = c.netto;
    TPriceData row;
    row.pdPrice = c.price;
    row.pdQuantity = c.quantity;
    row.pdPriceVAT = c.rate;
    CalcPriceData(row);
    EXPECT_FLOAT_EQ(row.pdNetto, c.net) << c.price << " " << c.rate;
    EXPECT_FLOAT_EQ(row.pdVAT, c.vat) << c.price << " " << c.rate;
    EXPECT_FLOAT_EQ(row.pdBrutto, c.gross) << c.price << " " << c.rate;
  }
}

TEST_F(PriceDataTest, ShownRateIsTheTextRoundTrip) {
  std::vector<float> rates = {-1,    -0.4f, 0,      0.5f,   2.5f, 12.5f,    12.499999f,
                              99.5f, 100,   100.4f, 100.5f, 150,  INFINITY, NAN};
  // A step of 1/16 is exact in binary, so the sum does not drift and meets each tie at .5
  // precisely. The range runs past 100 to cover rates above the limit as well.
  for (float r = 0; r < 102; r += 0.0625f) rates.push_back(r);
  for (const float rate : rates) {
    const float viaText = ParseVATRate(FormatVATRate(rate), 0);
    EXPECT_EQ(ShownVATRate(rate), viaText < 0 ? 0 : viaText) << rate;
  }
}

TEST_F(PriceDataTest, AddAccumulateAndScale) {
  TPriceData a, b;
  a.pdBrutto = a.pdNetto = 10;
  a.pdQuantity = 4;
  a.pdMeasure = maArea;
  b.pdBrutto = b.pdNetto = 5;
  b.pdFlags = pdfHighLight | pdfBlank;
  // Adding folds both rows into one lump: 10 + 5 becomes the price of a single piece, and a's
  // quantity, measure and b's flags are dropped.
  AddPriceData(a, b);
  EXPECT_EQ(a.pdPrice, 15);
  EXPECT_EQ(a.pdQuantity, 1);
  EXPECT_EQ(a.pdMeasure, maCount);
  EXPECT_EQ(a.pdFlags, 0);

  // Accumulating goes on from 15 to 20 and takes over the highlight flag, but not the blank one.
  AccumulatePriceData(a, b);
  EXPECT_EQ(a.pdBrutto, 20);
  EXPECT_EQ(a.pdFlags, pdfHighLight);

  TPriceData sum;
  sum.pdNetto = 100;
  sum.pdVAT = 20;
  sum.pdBrutto = 120;
  // All three amounts get the same factor, here -0.1, so net plus VAT still equals gross.
  ScalePriceData(sum, -10);
  EXPECT_FLOAT_EQ(sum.pdNetto, -10);
  EXPECT_FLOAT_EQ(sum.pdVAT, -2);
  EXPECT_FLOAT_EQ(sum.pdBrutto, -12);
}

TEST_F(PriceDataTest, FillFromCategories) {
  auto* part = static_cast<TPartCategory*>(GetPartCategories().add(0));
  part->setName("Шкаф");
  part->setPrice(250);
  part->setPriceVAT(20);
  part->setMount(30);
  auto* material = static_cast<TMaterialCategory*>(GetMaterialCategories().add(0));
  material->setMeasure(maArea);
  material->setPrice(12);

  TPriceData row;
  // Filling overwrites the row but must leave this field alone, as the check after it shows.
  row.pdF = 77;
  EXPECT_TRUE(FillPartPriceData(row, part->getID()));
  EXPECT_EQ(row.pdCategory, part);
  EXPECT_EQ(row.pdType, ptPart);
  EXPECT_EQ(row.pdPrice, 250);
  EXPECT_EQ(row.pdPriceVAT, 20);
  EXPECT_EQ(row.pdName.toUtf8(), "Шкаф");
  EXPECT_EQ(row.pdF, 77);

  EXPECT_TRUE(FillMaterialPriceData(row, material->getID()));
  EXPECT_EQ(row.pdType, ptMaterial);
  EXPECT_EQ(row.pdMeasure, maArea);

  // An absent ID leaves a cleared row.
  row.pdQuantity = 5;
  EXPECT_FALSE(FillPartPriceData(row, 1234));
  EXPECT_EQ(row.pdID, -1);
  EXPECT_EQ(row.pdType, ptNone);
  EXPECT_EQ(row.pdQuantity, 0);
  EXPECT_EQ(row.pdCategory, nullptr);
  EXPECT_TRUE(IsEmptyPriceData(row));
}

TEST_F(PriceDataTest, RoundPrice) {
  // Ties go to the even neighbour: 12.5 hundredths become 12, and 37.5 become 38.
  EXPECT_FLOAT_EQ(RoundPrice(100, 0.125f), 0.12f);
  EXPECT_FLOAT_EQ(RoundPrice(100, 0.375f), 0.38f);
  // Beyond the 32-bit count of hundredths.
  EXPECT_FLOAT_EQ(RoundPrice(100, 3e7f), 3e7f);
  EXPECT_FLOAT_EQ(RoundPrice(100, -3e9f), -3e9f);
  EXPECT_THROW(RoundPrice(100, INFINITY), EZeroDivide);
  EXPECT_THROW(RoundPrice(100, NAN), EZeroDivide);
}

}  // namespace
}  // namespace quorix
