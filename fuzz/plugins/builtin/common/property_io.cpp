// Property texts as stored in entities and projects: every reader takes any text without failing
// but through its error, and what it reads is written back as a text that reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/exceptions.h"
#include "plugins/builtin/common/papi_tools_dot_separator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CPropertyIO scope;
  std::int32_t integer = 0;
  if (CPropertyIO::tryStrToInt(text, integer)) {
    const std::string written = CPropertyIO::intToStr(integer);
    if (CPropertyIO::strToIntDef(written, 0) != integer) std::abort();
  }
  bool flag = false;
  if (CPropertyIO::tryStrToBool(text, flag)) {
    // False is written as the empty text, which property sets read as their default.
    const std::string written = CPropertyIO::boolToStr(flag);
    if (flag ? !CPropertyIO::strToBool(written) : !written.empty()) std::abort();
  }
  long double number = 0;
  if (CPropertyIO::tryStrToFloat(text, number)) {
    if (!std::isfinite(number)) std::abort();
    const std::string written = CPropertyIO::floatToStr(number);
    const long double back = CPropertyIO::strToFloatDef(written, 0);
    if (std::fabs(back - number) > std::fabs(number) * 1e-14L + 1e-16L) std::abort();
  }
  try {
    CPropertyIO::strToFloat(text);
  } catch (const EConvertError&) {
    // The one error a bad text may raise.
  }
  return 0;
}
