// The typed-number parser over any text, and the formatting of what it reads: neither may fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config/conversion_impl.h"
#include "core/config/format_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool created = (CreateDefaultFormatSettings(), true);
  (void)created;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long double metres = InputFormatSettings->parseValue(text, 0);
  InputFormatSettings->formatValue(1, metres);
  ReportFormatSettings->formatValue(2, metres);
  long double raw = 0;
  if (CConversionParser(nullptr).parse(text, raw)) {
    GetConversionManager()->getStyleList()->findByName("fractional")->formatValue(ffUpround, 4, raw);
  }
  return 0;
}
