// Environment names as projects carry them: any name gives a path inside the environments folder,
// with no "." or ".." left in it, or none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config/paths.h"
#include "render/gl/draw/gl_environmentmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  EnvironmentsFolder = "/opt/quorix/environments/";
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> path = EnvironmentBasePath(name);
  if (!path) return 0;
  if (!path->starts_with(EnvironmentsFolder) || path->size() == EnvironmentsFolder.size()) std::abort();
  const std::string_view rest = std::string_view(*path).substr(EnvironmentsFolder.size());
  if (rest.find('\0') != std::string_view::npos || rest.find('\\') != std::string_view::npos) std::abort();
  std::string_view parts = rest;
  while (!parts.empty()) {
    const std::size_t cut = parts.find('/');
    const std::string_view part = parts.substr(0, cut);
    if (part.empty() || part == "." || part == "..") std::abort();
    parts = cut == std::string_view::npos ? std::string_view() : parts.substr(cut + 1);
  }
  return 0;
}
