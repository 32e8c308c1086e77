#include "scene/materials/texture_resources.h"

#include "core/base/sys_utils.h"

namespace quorix {

std::span<const std::uint8_t> FindProgramPicture(std::string_view name) {
  for (const TProgramPicture& picture : ProgramPictures()) {
    if (SameText(picture.name, name)) return picture.bytes;
  }
  return {};
}

}  // namespace quorix
