/*
 * Unpacks a TColor, red in the lowest byte: 0x0000FF gives red.
 */
#include "editor/lights/qt_colors.h"

namespace quorix {

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace quorix
