/*
 * Reads the desktop's dots per inch, moves windows into a work area and tests file names. The dots
 * per inch come from the X server's resource text, which DpiFromResources parses; each failure
 * along that path falls back to DefaultDpi. The result is kept for the life of the process, while
 * the other functions hold no state.
 */
#include "platform/desktop.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quorix::platform {

namespace {

constexpr int DefaultDpi = 96;

// The X library is loaded when it is there, so that the program runs on machines without it and
// nothing below the user interface links it.
int queryDisplayDpi() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return DefaultDpi;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return DefaultDpi;
  using OpenDisplay = void* (*)(const char*);
  using CloseDisplay = int (*)(void*);
  using ResourceManagerString = char* (*)(void*);
  const auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
  const auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
  const auto resources = reinterpret_cast<ResourceManagerString>(dlsym(x11, "XResourceManagerString"));
  int dpi = DefaultDpi;
  if (open && close && resources) {
    if (void* connection = open(nullptr)) {
      // The text belongs to the connection, so it is parsed before the connection is closed.
      if (const char* text = resources(connection)) dpi = DpiFromResources(text);
      close(connection);
    }
  }
  dlclose(x11);
  return dpi;
}

}  // namespace

int DpiFromResources(std::string_view resources) {
  constexpr std::string_view key = "Xft.dpi:";
  for (std::size_t start = 0; start < resources.size();) {
    std::size_t end = resources.find('\n', start);
    if (end == std::string_view::npos) end = resources.size();
    std::string_view line = resources.substr(start, end - start);
    // For a last line without a newline this lands beyond the text and ends the loop.
    start = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double value = 0;
    const auto [next, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // Written as a negated range test so that a parsed NaN, which fails both comparisons, also
    // gives the default.
    if (ec != std::errc() || !(value >= 24 && value <= 960)) return DefaultDpi;
    return static_cast<int>(std::nearbyint(value));
  }
  return DefaultDpi;
}

int GetDesktopScaleDpi() {
  // Queried on the first call only; a scaling change made while the program runs is not picked up.
  static const int dpi = queryDisplayDpi();
  return dpi;
}

bool ClampToWorkArea(std::int32_t& left, std::int32_t& top, std::int32_t width, const TWorkArea& area,
                     std::int32_t margin, std::int32_t height) {
  // The near edge is applied last, so it wins for a window larger than the area.
  const auto clamp = [margin](std::int32_t position, std::int32_t size, std::int32_t low, std::int32_t high) {
    // With low 0, high 1920 and margin 8, a window of 300 at 1800 moves to 1612; one of 2000 gets
    // -88 from the far edge, which the near edge raises to 8.
    return std::max(std::min(position, high - size - margin), low + margin);
  };
  const std::int32_t newLeft = clamp(left, width, area.Left, area.Right);
  const std::int32_t newTop = clamp(top, height, area.Top, area.Bottom);
  const bool changed = newLeft != left || newTop != top;
  left = newLeft;
  top = newTop;
  return changed;
}

bool IsValidFileName(std::string_view name) {
  return name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

}  // namespace quorix::platform
