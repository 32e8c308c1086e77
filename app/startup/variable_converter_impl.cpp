/*
 * Converts settings between their values in memory and their stored text. The settings code passes
 * each variable as an untyped pointer, and each converter casts it to the one type it serves, so a
 * converter must be paired with a variable of exactly that type; a mismatch is not detected. The
 * converters hold no state of their own.
 */
#include "app/startup/variable_converter_impl.h"

#include "core/base/exceptions.h"
#include "core/base/sys_utils.h"
#include "core/config/paths.h"
#include "core/raster/graphics_color_names.h"
#include "prices/model/prices.h"

namespace quorix {

std::string CFileNameConverter::variable_to_string(const void* variable) {
  return collapse_path_variables(*static_cast<const std::string*>(variable));
}

void CFileNameConverter::string_to_variable(const std::string& text, void* variable) {
  *static_cast<std::string*>(variable) = expand_path_variables(text);
}

std::string CVATConverter::variable_to_string(const void* variable) {
  return FormatVATRate(*static_cast<const float*>(variable));
}

void CVATConverter::string_to_variable(const std::string& text, void* variable) {
  // The current rate is also the fallback given to the parser, so it must be read before the
  // assignment replaces it.
  float& rate = *static_cast<float*>(variable);
  rate = ParseVATRate(text, rate);
}

std::string CColorsConverter::variable_to_string(const void* variable) {
  std::string text;
  for (const TRGBA colour : *static_cast<const std::vector<TRGBA>*>(variable)) {
    text += ColorToString(RGBAToColor(colour));
    // The separator follows the last colour too; the reader meets no extra piece, since nothing
    // remains after it.
    text += ';';
  }
  return text;
}

void CColorsConverter::string_to_variable(const std::string& text, void* variable) {
  auto& colours = *static_cast<std::vector<TRGBA>*>(variable);
  colours.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of(";,");
    const std::string_view piece = Trim(rest.substr(0, cut));
    // The test for npos ends the loop: npos + 1 wraps to 0, so without it the last piece would be
    // read again for ever. "clRed;clBlue" gives "clRed", then "clBlue", then an empty rest.
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (piece.empty()) continue;
    const std::optional<TColor> colour = StringToColor(piece);
    if (!colour) throw EConvertError("'" + std::string(piece) + "' is not a valid colour value");
    colours.push_back(ColorToRGBA(*colour));
  }
}

IPtr<IVariableConverter> CreateFileNameConverter() {
  return make<CFileNameConverter>();
}

IPtr<IVariableConverter> CreateVATConverter() {
  return make<CVATConverter>();
}

IPtr<IVariableConverter> CreateColorsConverter() {
  return make<CColorsConverter>();
}

}  // namespace quorix
