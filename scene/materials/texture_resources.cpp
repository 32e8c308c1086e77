/*
 * Looks up embedded pictures by name in a linear scan that ignores case. The first match wins, and
 * the span returned refers to the picture's bytes without copying them.
 */
#include "scene/materials/texture_resources.h"

#include "core/base/sys_utils.h"

namespace quorix {

std::span<const std::uint8_t> FindPicture(std::span<const TProgramPicture> pictures, std::string_view name) {
  for (const TProgramPicture& picture : pictures) {
    if (SameText(picture.name, name)) return picture.bytes;
  }
  return {};
}

std::span<const std::uint8_t> FindProgramPicture(std::string_view name) {
  return FindPicture(ProgramPictures(), name);
}

}  // namespace quorix
