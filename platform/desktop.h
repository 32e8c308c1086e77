// Metrics of the desktop the program shows its windows on.
#pragma once

#include <string_view>

namespace quorix::platform {

// The effective dots per inch of the desktop: the X resource "Xft.dpi" of the display the program
// runs on (the desktop's scaling setting), 96 without a display or without that resource.
int GetDesktopScaleDpi();

// The dots per inch that an X resource database text sets with "Xft.dpi", rounded to the nearest
// integer; 96 when it sets none or no sensible value.
int DpiFromResources(std::string_view resources);

}  // namespace quorix::platform
