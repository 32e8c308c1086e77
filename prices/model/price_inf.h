// The price information a project keeps of its own: the rows the user added to its estimate, the
// estimate's comment and its discount. Stored in the project file from Version362 on:
//   raw string comment, int32 discount, int32 count, then per row: int32 type, raw string name,
//   int32 measure, float64 quantity, float32 price, float32 VAT rate.
// Categories, IDs and amounts are not stored; rows come back editable with their amounts computed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/code_page.h"
#include "core/stream/class_io.h"
#include "prices/model/price_data.h"

namespace quorix {

class TPriceInfo : public Streamable<TPriceInfo, TStreamable, "TPriceInfo"> {
 public:
  using TItems = std::vector<std::unique_ptr<TPriceData>>;

  std::string getComments() const;
  void setComments(std::string_view text);
  std::int32_t getDiscount() const noexcept { return _discount; }
  void setDiscount(std::int32_t percent) noexcept { _discount = percent; }
  TItems& getItems() noexcept { return _items; }
  const TItems& getItems() const noexcept { return _items; }
  // Answers the flag and clears it.
  bool getModified() noexcept { return std::exchange(_modified, false); }
  void setModified(bool modified) noexcept { _modified = modified; }

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 private:
  TRawString _comments = TRawString::utf8("");
  std::int32_t _discount = 0;
  TItems _items;
  bool _modified = false;
};

// Registers TPriceInfo as a streamable class; runs when the program starts.
void RegisterPriceInfoClasses();

}  // namespace quorix
