// The colours of the desktop's elements (window background, highlight, button face, ...), taken
// by index. They start as the Windows default scheme, so stored colour indexes resolve to the
// colours they were saved with; the application shell may set them from the desktop's palette at
// start-up.
#pragma once

#include <cstdint>

namespace quorix::platform {

// Indexes of the system colours, in the order and with the numbers the stored colour values use.
enum TSystemColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};

// The colour of one element as 0x00BBGGRR; 0 for an index the table does not have.
std::uint32_t GetSysColor(int index) noexcept;
// Replaces the colour of one element (main thread); an index outside the table is ignored.
void SetSysColor(int index, std::uint32_t rgb) noexcept;

}  // namespace quorix::platform
