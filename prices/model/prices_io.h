// The price-category lists as TAB-separated text, for keeping prices in a spreadsheet. Line 1 is
// "# Parts" or "# Materials", a TAB and the list's nextID; then one line per category:
//   parts:     TAB TAB name TAB ID TAB locked TAB price TAB VAT TAB mount TAB VAT
//   materials: TAB TAB name TAB ID TAB locked TAB price TAB VAT TAB measure
// with prices and rates in their text forms. Lines end in CR LF. A file is written in the ANSI code
// page when every name fits it, else in UTF-8 with a byte-order mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

// Create or overwrite the file with the list of GetPartCategories (GetMaterialCategories).
void ExportPartPrices(const std::string& fileName);
void ExportMaterialPrices(const std::string& fileName);
// Replace the whole list, its nextID and DefaultVATRate with the file's, but only once the whole
// file has been read; a line that cannot be read raises EPricesParseLine and changes nothing.
void ImportPartPrices(const std::string& fileName);
void ImportMaterialPrices(const std::string& fileName);

// Splits at every TAB into fields, padded with empty ones to minCount; answers the number of
// fields found. A TAB at the very end adds no field.
std::int32_t SplitTabFields(std::string_view line, std::vector<std::string>& fields, std::int32_t minCount);

}  // namespace quorix
