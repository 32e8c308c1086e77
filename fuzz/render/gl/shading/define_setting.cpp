// The "define" setting as a user may write it: whatever the text, every define kept from it is one
// that cannot change the program text beyond its own "#define" line, and is one of its pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/gl/shading/gl_perpixel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  const std::string setting(reinterpret_cast<const char*>(data), size);
  const std::string pieces = ";" + setting + ";";
  for (const std::string& define : SettingDefines(setting)) {
    if (define.empty() || !IsValidDefine(define)) std::abort();
    if (define.find_first_of(";\r\n") != std::string::npos) std::abort();
    if (pieces.find(";" + define + ";") == std::string::npos) std::abort();
  }
  return 0;
}
