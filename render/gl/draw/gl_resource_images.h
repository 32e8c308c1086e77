// The renderer's built-in images as the build embedded them (generated from resources/images).
#pragma once

#include <span>

#include "scene/materials/texture_resources.h"

namespace quorix {

std::span<const TProgramPicture> ResourceImages();

}  // namespace quorix
