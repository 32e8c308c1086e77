/*
 * Keeps one list of row pointers, _rows, over rows that live in _baseRows, in _dataList or with an
 * outside owner. BuildPriceEstimate drops the generated rows and appends new ones, each figured
 * from rows already listed: subtotals from base rows, the total from subtotals, discounts from
 * either. It must run again after the base rows change, since nothing else refreshes the sums.
 * Sorting reorders the pointers alone.
 */
#include "prices/report/price_estimate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/base/sys_utils.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "prices/model/tarvello.h"
#include "prices/report/report_lists.h"

namespace quorix {

namespace {

TPriceData Named(std::string_view name) {
  TPriceData row;
  InitPriceData(row);
  row.pdName = TRawString::utf8(std::string(name));
  return row;
}

bool Generated(const TPriceData* row) {
  return (row->pdFlags & pdfAutoCalc) != 0;
}

// Larger first, compared in hundredths.
int CompareAmounts(double a, double b) {
  // Rounding first makes 10.001 and 10.004 equal (both 1000), so the stable sort leaves such rows
  // in their earlier order.
  const double ra = std::nearbyint(a * 100);
  const double rb = std::nearbyint(b * 100);
  return ra > rb ? -1 : ra < rb ? 1 : 0;
}

int CompareTexts(const std::string& a, const std::string& b) {
  const std::string fa = AnsiFoldCase(a);
  const std::string fb = AnsiFoldCase(b);
  return fa < fb ? -1 : fa > fb ? 1 : 0;
}

int CompareBaseRows(const TPriceData& a, const TPriceData& b, std::int32_t column) {
  switch (column) {
    case 0:
      return a.pdType < b.pdType ? -1 : a.pdType > b.pdType ? 1 : 0;
    case 1:
      return CompareTexts(a.pdName.toUtf8(), b.pdName.toUtf8());
    case 2:
      return CompareAmounts(a.pdQuantity, b.pdQuantity);
    case 3:
      return a.pdMeasure < b.pdMeasure ? -1 : a.pdMeasure > b.pdMeasure ? 1 : 0;
    case 4:
      return CompareAmounts(a.pdPrice, b.pdPrice);
    case 5:
      return CompareAmounts(a.pdNetto, b.pdNetto);
    case 6:
      return CompareAmounts(a.pdPriceVAT, b.pdPriceVAT);
    case 7:
      return CompareAmounts(a.pdVAT, b.pdVAT);
    case 8:
      return CompareAmounts(a.pdBrutto, b.pdBrutto);
    // An unknown column makes all base rows equal, so sorting leaves their order as it was.
    default:
      return 0;
  }
}

}  // namespace

void TPriceEstimate::addBaseRow(const TPriceData& row) {
  _baseRows.push_back(std::make_unique<TPriceData>(row));
  // With pdfAutoCalc left on, the next BuildPriceEstimate would drop the row from _rows and sort
  // would put it among the generated ones.
  _baseRows.back()->pdFlags &= static_cast<TPriceDataFlags>(~(pdfAutoCalc | pdfEditable));
  // The pointer stays good while _baseRows grows, because the vector moves the unique_ptr and not
  // the row.
  _rows.push_back(_baseRows.back().get());
}

void TPriceEstimate::addOwnRow(TPriceData* row) {
  // Only the pointer is kept, so the row must leave the list through removeRow or clear before its
  // owner frees it.
  _rows.push_back(row);
}

void TPriceEstimate::removeRow(const TPriceData* row) {
  std::erase(_rows, row);
}

void TPriceEstimate::clear() {
  _rows.clear();
  _dataList.clear();
  _baseRows.clear();
}

void TPriceEstimate::addBlank(TPriceDataFlags flags, std::string_view text) {
  auto row = std::make_unique<TPriceData>(Named(text));
  row->pdFlags = flags | pdfAutoCalc | pdfBlank;
  _rows.push_back(row.get());
  _dataList.push_back(std::move(row));
}

void TPriceEstimate::addGenerated(const TPriceData& source, TPriceDataFlags flags) {
  auto row = std::make_unique<TPriceData>(source);
  // Of the source's own flags only pdfHighLight is kept; separators come from the caller.
  row->pdFlags = flags | pdfAutoCalc | (source.pdFlags & pdfHighLight);
  _rows.push_back(row.get());
  _dataList.push_back(std::move(row));
}

void TPriceEstimate::BuildPriceEstimate(TPriceInfo* priceInfo, TStreamable* projectInfo,
                                        const TGiftMapper* mapper) {
  constexpr TPriceDataFlags kDouble = pdfSeparator | pdfDoubleSeparator;
  // The pointers must go before _dataList frees the rows, because Generated reads the flags
  // through them.
  std::erase_if(_rows, Generated);
  _dataList.clear();
  // Base rows now fill indexes 0 to B - 1. The loops below index _rows afresh because adding rows
  // may move its storage.
  const std::size_t B = _rows.size();

  addBlank(kDouble);
  addBlank(0);

  // A type without base rows still gets its subtotal row.
  for (int t = ptMaterial; t <= ptNone; ++t) {
    TPriceData subtotal = Named(PriceGroupNames[t]);
    subtotal.pdType = static_cast<TPriceType>(t);
    for (std::size_t i = 0; i < B; ++i)
      if (_rows[i]->pdType == t) AccumulatePriceData(subtotal, *_rows[i]);
    addGenerated(subtotal, t == ptMaterial ? kDouble : 0);
  }

  TPriceData total = Named(TotalText);
  // Starting at B counts the base rows through their subtotals and not a second time.
  for (std::size_t i = B; i < _rows.size(); ++i)
    if (_rows[i]->pdID == -1) AccumulatePriceData(total, *_rows[i]);
  StoreProjectPrice(projectInfo, total);
  addGenerated(total, pdfSeparator);
  addBlank(kDouble);
  TPriceData T = total;
  // D is where the discount rows start. It moves past the blank put before the first discount;
  // while it equals the list's size, there is no discount.
  std::size_t D = _rows.size();

  bool groupRows = false;
  if (mapper) {
    const auto& groups = mapper->getGroups();
    // A category belongs to one group at most: find it once per category, not once per row and group.
    std::vector<std::int32_t> groupOf(B, -1);
    std::unordered_map<const TPriceCategory*, std::int32_t> known;
    for (std::size_t i = 0; i < B; ++i) {
      const TPriceData& row = *_rows[i];
      // Skipped rows keep group -1, so no group discount counts them.
      if (row.pdID == -1 || (row.pdType != ptMaterial && row.pdType != ptPart)) continue;
      // The -1 is remembered too, so a category without a group is searched for once. The first
      // matching group wins.
      auto [found, added] = known.try_emplace(row.pdCategory, -1);
      if (added) {
        const std::string name = TPriceCategory::nameOrDefault(row.pdCategory, "");
        for (std::int32_t g = 0; g < static_cast<std::int32_t>(groups.size()); ++g) {
          if (mapper->CheckCategory(name, g)) {
            found->second = g;
            break;
          }
        }
      }
      groupOf[i] = found->second;
    }
    for (std::int32_t g = 0; g < static_cast<std::int32_t>(groups.size()); ++g) {
      TPriceData discount = Named("");
      bool matched = false;
      for (std::size_t i = 0; i < B; ++i) {
        if (groupOf[i] != g) continue;
        AccumulatePriceData(discount, *_rows[i]);
        matched = true;
      }
      if (!matched) continue;
      discount.pdName = TRawString::utf8(FormatGroupName(groups[g].nameTemplate, groups[g].number));
      // The negative factor turns the sum into a deduction, so adding it to T later lowers the
      // amount to pay.
      ScalePriceData(discount, -groups[g].number);
      TPriceDataFlags flags = 0;
      if (!groupRows) {
        addBlank(0);
        D = _rows.size();
        flags = kDouble;
      }
      addGenerated(discount, flags);
      groupRows = true;
    }
  }

  const std::int32_t p = priceInfo ? priceInfo->getDiscount() : 0;
  if (p != 0) {
    // T is still the full total here, so the discounts do not compound: after a group discount of
    // 50 on 1000, the overall one is still figured from 1000.
    TPriceData discount = T;
    discount.pdName = TRawString::utf8(std::string(DiscountText) + " (" + std::to_string(p) + "%)");
    ScalePriceData(discount, -p);
    TPriceDataFlags flags = 0;
    if (!groupRows) {
      addBlank(0);
      D = _rows.size();
      flags = kDouble;
    }
    addGenerated(discount, flags);
  }

  if (_rows.size() > D) {
    TPriceData discountTotal = Named(DiscountTotalText);
    for (std::size_t i = D; i < _rows.size(); ++i)
      if (_rows[i]->pdID == -1) AccumulatePriceData(discountTotal, *_rows[i]);
    // T is lowered even when no discount total row is shown. Two group discounts and an overall
    // one make three rows from D on, so that row appears; a single discount skips it.
    AccumulatePriceData(T, discountTotal);
    // A single discount row is its own total.
    if (_rows.size() - D > 1) {
      addGenerated(discountTotal, pdfSeparator);
      addBlank(kDouble);
    }
  }

  if (p != 0 || groupRows) {
    addBlank(0);
    T.pdName = TRawString::utf8(std::string(AmountToPayText));
    // Replaces the undiscounted total stored earlier in this method.
    StoreProjectPrice(projectInfo, T);
    addGenerated(T, kDouble);
    addBlank(kDouble);
  } else {
    addBlank(0);
  }

  if (priceInfo && !priceInfo->getComments().empty()) addBlank(pdfComment, priceInfo->getComments());
}

void TPriceEstimate::sort(const TSortOrder& order) {
  std::stable_sort(_rows.begin(), _rows.end(), [&](const TPriceData* a, const TPriceData* b) {
    const bool ga = Generated(a), gb = Generated(b);
    // Two generated rows give false both ways and so count as equal, which keeps their order even
    // when the sort is reversed.
    if (ga || gb) return !ga && gb;
    const int c = CompareBaseRows(*a, *b, order._column);
    return order._reversed ? c > 0 : c < 0;
  });
}

void StoreProjectPrice(TStreamable* projectInfo, const TPriceData& row) {
  // The cast gives null for a null pointer or another type, and then nothing is stored.
  if (auto* info = dynamic_cast<TProjectInfo*>(projectInfo)) info->setPrice(FormatPrice(row.pdBrutto));
}

}  // namespace quorix
