// The pictures the shell's dialogs carry (generated from resources/splash): "splash", the about
// window's artwork, and "quorix", the program's icon.
#pragma once

#include <span>

#include "scene/materials/texture_resources.h"

namespace quorix {

std::span<const TProgramPicture> DialogPictures();

}  // namespace quorix
