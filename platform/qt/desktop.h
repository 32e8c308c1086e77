// The desktop through Qt Gui: the state of the keyboard, the screen's size, the shell's file
// operations (renaming, the trash) and a drawn outline.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>

class QPainter;

namespace quorix::platform {

// The key numbers the program asks about: letters and digits are their upper-case character codes
// ("C" is 67), function key Fn is VK_F1 + n - 1.
inline constexpr std::int32_t VK_BACK = 8;
inline constexpr std::int32_t VK_TAB = 9;
inline constexpr std::int32_t VK_RETURN = 13;
inline constexpr std::int32_t VK_SHIFT = 16;
inline constexpr std::int32_t VK_CONTROL = 17;
inline constexpr std::int32_t VK_MENU = 18;  // Alt
inline constexpr std::int32_t VK_ESCAPE = 27;
inline constexpr std::int32_t VK_SPACE = 32;
inline constexpr std::int32_t VK_PRIOR = 33;
inline constexpr std::int32_t VK_NEXT = 34;
inline constexpr std::int32_t VK_END = 35;
inline constexpr std::int32_t VK_HOME = 36;
inline constexpr std::int32_t VK_LEFT = 37;
inline constexpr std::int32_t VK_UP = 38;
inline constexpr std::int32_t VK_RIGHT = 39;
inline constexpr std::int32_t VK_DOWN = 40;
inline constexpr std::int32_t VK_INSERT = 45;
inline constexpr std::int32_t VK_DELETE = 46;
inline constexpr std::int32_t VK_F1 = 112;
inline constexpr std::int32_t VK_LSHIFT = 160;
inline constexpr std::int32_t VK_RSHIFT = 161;
inline constexpr std::int32_t VK_LCONTROL = 162;
inline constexpr std::int32_t VK_RCONTROL = 163;
inline constexpr std::int32_t VK_LMENU = 164;
inline constexpr std::int32_t VK_RMENU = 165;

// The key number of a Qt key code (Qt::Key); 0 for a key without one.
std::int32_t VirtualKeyFromQtKey(int key);

// Whether the key is down now. Shift, Ctrl and Alt are asked of the window system; other keys are
// followed by watching the program's key events from the first call on, and count as released when
// the program loses the keyboard (a key let go in another program is never seen).
bool IsKeyDown(std::int32_t virtualKey);

// The primary screen's size in device pixels; (0, 0) without a screen.
QSize GetScreenSize();

// Renames a file or folder; never replaces an existing one. True on success.
bool ShellRenameFile(const std::string& oldPath, const std::string& newPath);

// Moves the file or folder to the desktop's trash. False, with the file left where it was, when it
// does not exist or no trash takes it: nothing is ever deleted for good.
bool ShellDeleteFile(const std::string& path);

// Draws the outline of the rectangle grown by one pixel and then by the extents on each side, with
// a one-pixel solid pen of the colour and no fill; the painter's pen and brush are kept.
void DrawSolidRect(QPainter& painter, const QRect& rect, const QMargins& extents, const QColor& colour);

}  // namespace quorix::platform
