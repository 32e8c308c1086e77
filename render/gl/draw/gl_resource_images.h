// The renderer's built-in images as the build embedded them (generated from resources/images).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorix {

struct TResourceImage {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

std::span<const TResourceImage> ResourceImages();

// The bytes of the image of that name; empty when there is none.
std::span<const std::uint8_t> FindResourceImage(std::string_view name);

}  // namespace quorix
