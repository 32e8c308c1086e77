/*
 * Looks up an embedded PNG by a name built from hand and offset, and makes a cursor of it.
 */
#include "editor/base/editor_cursors.h"

#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <string>

namespace quorix {

QCursor EditorCursorPicture(std::int32_t offset, bool leftHand) {
  char name[32];
  // Offset 3 of the left set gives "cursor_left_03".
  std::snprintf(name, sizeof name, "cursor_%s_%02d", leftHand ? "left" : "right", static_cast<int>(offset));
  const std::span<const std::uint8_t> bytes = FindPicture(EditorCursorPictures(), name);
  QImage image;
  if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"))
    return QCursor();
  // The picture carries its hot spot as the text "x y".
  const QStringList spot = image.text("hotspot").split(' ');
  // Without exactly two parts the hot spot is the top left corner; a part that is no number also
  // counts as 0.
  const int x = spot.size() == 2 ? spot[0].toInt() : 0;
  const int y = spot.size() == 2 ? spot[1].toInt() : 0;
  return QCursor(QPixmap::fromImage(image), x, y);
}

}  // namespace quorix
