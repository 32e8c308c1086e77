// Price rows: one line of a price list or estimate, with its unit price, VAT rate and the net,
// VAT and gross amounts, and the routines that clear, fill from the price categories, compute,
// add and scale rows. Amounts are 32-bit floats kept in whole hundredths.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/base/code_page.h"
#include "prices/model/prices.h"

namespace quorix {

using TPriceDataFlags = std::uint8_t;
enum TPriceDataFlag : TPriceDataFlags {
  pdfAutoCalc = 1,         // made by the estimate, rebuilt on every recalculation
  pdfEditable = 2,         // a row of the project's own list
  pdfSeparator = 4,        // a line above the row
  pdfDoubleSeparator = 8,  // with pdfSeparator: that line is black
  pdfComment = 16,         // shows the estimate's comment
  pdfHighLight = 32,       // red text
  pdfBlank = 64,           // a spacer
};

struct TPriceData {
  TPriceCategory* pdCategory = nullptr;  // not owned
  TPriceType pdType = ptNone;
  std::int32_t pdID = -1;
  TRawString pdName = TRawString::utf8("");
  TMeasure pdMeasure = maCount;
  double pdQuantity = 0;
  float pdPrice = 0;
  float pdPriceVAT = 0;
  float pdNetto = 0;
  float pdBrutto = 0;
  float pdVAT = 0;
  TPriceDataFlags pdFlags = 0;
  std::int32_t pdF = 0;
};
using PPriceData = TPriceData*;

// Whether unit prices are net (VAT added) or gross (VAT included). Bound to the setting
// prices.netto of section general.
extern bool PricesNetto;

// Clears the row; pdF stays.
void InitPriceData(TPriceData& row);
// Clears the row and fills it from the part (material) category with the ID; true when the row
// then has a price and an ID.
bool FillPartPriceData(TPriceData& row, std::int32_t id);
bool FillMaterialPriceData(TPriceData& row, std::int32_t id);
bool IsEmptyPriceData(const TPriceData& row);
// The rate as FormatVATRate shows it and ParseVATRate reads it back, none being 0: a whole percent.
double ShownVATRate(float rate);
// The three amounts from price, quantity and the rate as it is shown.
void CalcPriceData(TPriceData& row);
// Adds the other row's amounts; its highlight carries over.
void AccumulatePriceData(TPriceData& row, const TPriceData& other);
// Adds the other row's amounts and makes the row one piece at the sum.
void AddPriceData(TPriceData& row, const TPriceData& other);
// Each amount times percent / 100, rounded.
void ScalePriceData(TPriceData& row, std::int32_t percent);
[[noreturn]] void RaiseRoundPriceError();

// x rounded to a whole 1/m, halves to even. Rounded in double precision, so amounts far beyond
// 32-bit hundredths stay right; an infinite or undefined x raises EZeroDivide.
inline float RoundPrice(std::int32_t m, double x) {
  const double scaled = std::nearbyint(x * m) / m;
  if (!std::isfinite(scaled)) RaiseRoundPriceError();
  return static_cast<float>(scaled);
}

}  // namespace quorix
