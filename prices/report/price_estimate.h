// The price estimate: the base rows (priced from the project, and the project's own rows) followed
// by generated rows: blanks, the subtotals by price type, the total, the discounts by discount
// group and the overall discount, the discount total, the amount to pay and the comment.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "prices/model/price_data.h"

namespace quorix {

class TPriceInfo;
class TStreamable;
class TGiftMapper;
struct TSortOrder;

// The subtotals' names, one per TPriceType in order.
inline constexpr std::string_view PriceGroupNames[4] = {"Материалы", "Элементы", "Сборка", "другое"};
inline constexpr std::string_view TotalText = "ИТОГО";
inline constexpr std::string_view DiscountText = "СКИДКА";
inline constexpr std::string_view DiscountTotalText = "СКИДКА ИТОГО";
inline constexpr std::string_view AmountToPayText = "К ОПЛАТЕ";

// The rows of the estimate in list order. The project's own rows belong to its TPriceInfo; the
// rows priced from the project and the generated rows (_dataList) belong to the estimate.
class TPriceEstimate {
 public:
  const std::vector<PPriceData>& getRows() const noexcept { return _rows; }
  std::int32_t getCount() const noexcept { return static_cast<std::int32_t>(_rows.size()); }

  // A row priced from the project, flagged neither pdfAutoCalc nor pdfEditable.
  void addBaseRow(const TPriceData& row);
  // One of the project's own rows, which stays its owner's.
  void addOwnRow(TPriceData* row);
  // Takes a row of the project's own out of the list (its owner frees it).
  void removeRow(const TPriceData* row);
  // Empties the list and frees the rows it owns.
  void clear();

  // Rebuilds the generated rows after the base rows; rebuilding twice gives the same list. The
  // information objects may be null.
  void BuildPriceEstimate(TPriceInfo* priceInfo, TStreamable* projectInfo, const TGiftMapper* mapper);

  // Orders the rows: base rows by the column, generated rows after them in their order of creation.
  void sort(const TSortOrder& order);

 private:
  void addBlank(TPriceDataFlags flags, std::string_view text = {});
  void addGenerated(const TPriceData& row, TPriceDataFlags flags);

  std::vector<PPriceData> _rows;
  std::vector<std::unique_ptr<TPriceData>> _baseRows;
  std::vector<std::unique_ptr<TPriceData>> _dataList;
};

// When the project's information is a TProjectInfo, its price text becomes the row's gross amount.
void StoreProjectPrice(TStreamable* projectInfo, const TPriceData& row);

}  // namespace quorix
