/*
 * Fills price rows from the part and material categories and works out their net, tax and gross
 * amounts. A row is filled first, given its quantity by the caller, then calculated; after that
 * rows can be summed or scaled. PricesNetto decides which amount the price stands for, so rows
 * that are added together should be calculated under one setting.
 */
#include "prices/model/price_data.h"

#include <cmath>

#include "core/base/exceptions.h"

namespace quorix {

bool PricesNetto = false;

void InitPriceData(TPriceData& row) {
  row.pdCategory = nullptr;
  row.pdType = ptNone;
  row.pdID = -1;
  row.pdName.bytes.clear();
  row.pdName.codePage = TCodePage::cpUtf8;
  row.pdMeasure = maCount;
  row.pdQuantity = 0;
  row.pdPrice = row.pdPriceVAT = 0;
  row.pdNetto = row.pdBrutto = row.pdVAT = 0;
  row.pdFlags = 0;
}

namespace {

void FillFrom(TPriceData& row, TPriceCategory& category, TPriceType type, TMeasure measure, float price,
              float vat) {
  // The row points at the category itself, which must therefore outlive it.
  row.pdCategory = &category;
  row.pdType = type;
  row.pdID = category.getID();
  row.pdName = category.getRawName();
  row.pdMeasure = measure;
  row.pdPrice = price;
  row.pdPriceVAT = vat;
}

}  // namespace

bool FillPartPriceData(TPriceData& row, std::int32_t id) {
  // Starting from an empty row makes an unknown id return false. A known id with price 0 returns
  // false too, though its fields are filled.
  InitPriceData(row);
  if (auto* category = static_cast<TPartCategory*>(GetPartCategories().find(id))) {
    FillFrom(row, *category, ptPart, maCount, category->getPrice(), category->getPriceVAT());
  }
  return !IsEmptyPriceData(row);
}

bool FillMaterialPriceData(TPriceData& row, std::int32_t id) {
  InitPriceData(row);
  if (auto* category = static_cast<TMaterialCategory*>(GetMaterialCategories().find(id))) {
    FillFrom(row, *category, ptMaterial, category->getMeasure(), category->getPrice(),
             category->getPriceVAT());
  }
  return !IsEmptyPriceData(row);
}

bool IsEmptyPriceData(const TPriceData& row) {
  return row.pdPrice == 0 || row.pdID == -1;
}

// The negated comparison below also turns a NaN rate into 0.
double ShownVATRate(float rate) {
  // FormatVATRate rounds halves away from zero; ParseVATRate takes back only 0 to 100. A float
  // never lies close enough to a half for the decimal text to round otherwise.
  if (!(rate >= 0)) return 0;
  // 19.6 becomes 20 and 100.4 becomes 100, but 100.5 becomes 101 and so counts as 0.
  const double shown = std::round(static_cast<double>(rate));
  return shown <= 100 ? shown : 0;
}

// Price 10, quantity 3 and rate 20 give net 30, tax 6, gross 36 with PricesNetto, else gross 30,
// tax 5, net 25. The last amount comes from the other two instead of being rounded by itself, so
// the three agree.
void CalcPriceData(TPriceData& row) {
  const double rate = ShownVATRate(row.pdPriceVAT) / 100.0;
  const auto product = static_cast<float>(row.pdPrice * row.pdQuantity);
  if (PricesNetto) {
    row.pdNetto = RoundPrice(100, product);
    row.pdVAT = RoundPrice(100, static_cast<float>(row.pdNetto * rate));
    row.pdBrutto = row.pdNetto + row.pdVAT;
  } else {
    row.pdBrutto = RoundPrice(100, product);
    row.pdVAT = RoundPrice(100, static_cast<float>(row.pdBrutto * rate / (rate + 1)));
    row.pdNetto = row.pdBrutto - row.pdVAT;
  }
}

// Sums the amounts only: price, quantity and measure stay the row's own, and of the flags just the
// highlight is passed on.
void AccumulatePriceData(TPriceData& row, const TPriceData& other) {
  row.pdNetto += other.pdNetto;
  row.pdBrutto += other.pdBrutto;
  row.pdVAT += other.pdVAT;
  row.pdFlags |= other.pdFlags & pdfHighLight;
}

void AddPriceData(TPriceData& row, const TPriceData& other) {
  row.pdNetto += other.pdNetto;
  row.pdBrutto += other.pdBrutto;
  row.pdVAT += other.pdVAT;
  // The sum becomes a single item: net 30 plus net 10 gives quantity 1 at price 40 with
  // PricesNetto. The tax rate stays the row's own.
  row.pdMeasure = maCount;
  row.pdQuantity = 1;
  row.pdPrice = PricesNetto ? row.pdNetto : row.pdBrutto;
}

// A percent of 50 halves the three amounts and 0 clears them; price and quantity keep their
// values.
void ScalePriceData(TPriceData& row, std::int32_t percent) {
  const auto scale = [percent](float amount) {
    return RoundPrice(100, static_cast<float>(static_cast<double>(percent) * amount / 100));
  };
  row.pdNetto = scale(row.pdNetto);
  row.pdBrutto = scale(row.pdBrutto);
  row.pdVAT = scale(row.pdVAT);
}

void RaiseRoundPriceError() {
  throw EZeroDivide();
}

}  // namespace quorix
