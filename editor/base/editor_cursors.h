// The pictures of the editors' 18 cursors, built into the program from resources/cursors.
#pragma once

#include <QCursor>
#include <cstdint>
#include <span>

#include "scene/materials/texture_resources.h"

namespace quorix {

// The embedded files (generated).
std::span<const TProgramPicture> EditorCursorPictures();

// The cursor of an offset (0..17) of the right- or left-handed set, with the picture's hot spot; a
// null cursor for an offset without a picture.
QCursor EditorCursorPicture(std::int32_t offset, bool leftHand);

}  // namespace quorix
