// The program's own pictures, built into it: the images of the built-in textures.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorix {

struct TProgramPicture {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

// The pictures the build embedded (generated from resources/textures).
std::span<const TProgramPicture> ProgramPictures();

// The bytes of the picture of that name among pictures (ignoring ASCII case); empty when there is none.
std::span<const std::uint8_t> FindPicture(std::span<const TProgramPicture> pictures, std::string_view name);
// The same among ProgramPictures.
std::span<const std::uint8_t> FindProgramPicture(std::string_view name);

}  // namespace quorix
