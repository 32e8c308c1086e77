/*
 * Finds a built-in image's bytes by exact name; an unknown name gives an empty span.
 */
#include "render/gl/draw/gl_resource_images.h"

namespace quorix {

std::span<const std::uint8_t> FindResourceImage(std::string_view name) {
  for (const TResourceImage& image : ResourceImages())
    if (image.name == name) return image.bytes;
  return {};
}

}  // namespace quorix
