// The record the room dialog edits: the room box, the box of the contents it should enclose, and,
// when opened on one wall, that wall's material and its mapping. Widget-free, so that the editor
// fills and reads it without the dialog.
#pragma once

#include <cstdint>
#include <string>

#include "core/geometry/dumb3d.h"

namespace quorix {

struct TRoomData {
  TBox rdSize;  // the room box, model units
  std::string rdMaterial;
  std::int32_t rdRotation = 0;  // quarter turns of the wall texture
  bool rdFlip = false;
  bool rdTransparent = false;
  bool rdMirror = false;
  TBox rdMinSize;  // the box of the contents the room should enclose
  bool rdUseFace = false;
  TFace rdFace = TFace::Left;
};

}  // namespace quorix
