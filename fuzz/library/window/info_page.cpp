// Library pages come from whoever built the library: any bytes go through the charset choice, and
// a link name taken from them through the local-file rule, which must never let a path out of the
// allowed folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/window/web_browser_ex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quorix::DecodePageText(bytes);
  // The first line is the link, the rest the page.
  const std::size_t end = bytes.find('\n');
  const std::string link = "/lib/page/" + std::string(bytes.substr(0, end));
  const std::vector<std::string> folders = {"/lib/", "/prog/"};
  if (quorix::IsAllowedPageFile(link, folders)) {
    const std::string normal = std::filesystem::path(link).lexically_normal().string();
    if (normal.rfind("/lib/", 0) != 0 && normal.rfind("/prog/", 0) != 0) std::abort();
  }
  return 0;
}
