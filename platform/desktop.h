// Metrics of the desktop the program shows its windows on, and the checks that go with them.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorix::platform {

// The effective dots per inch of the desktop: the X resource "Xft.dpi" of the display the program
// runs on (the desktop's scaling setting), 96 without a display or without that resource.
int GetDesktopScaleDpi();

// The dots per inch that an X resource database text sets with "Xft.dpi", rounded to the nearest
// integer; 96 when it sets none or no sensible value.
int DpiFromResources(std::string_view resources);

// A work area of the desktop in screen pixels: the right and bottom edges lie just outside it.
struct TWorkArea {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// Moves a window's left and top edges so that a window of that width and height keeps the margin to
// the area's edges; a window wider or taller than the area keeps its left or top edge at the
// margin. Returns whether either edge moved.
bool ClampToWorkArea(std::int32_t& left, std::int32_t& top, std::int32_t width, const TWorkArea& area,
                     std::int32_t margin, std::int32_t height);

// True when the name holds none of the characters a file name may not hold: a backslash, / : * ? " < > |
bool IsValidFileName(std::string_view name);

}  // namespace quorix::platform
