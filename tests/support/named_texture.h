// A texture that is only a name: enough for code that orders or groups by texture.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "scene/materials/renderer_textures.h"

namespace quorix::testing {

class TNamedTexture final : public CTexture {
 public:
  explicit TNamedTexture(std::string name) : CTexture(std::move(name)) {}

  std::string getImageName(TNTextureImageKind) override { return {}; }
  std::unique_ptr<TStream> openImage(TNTextureImageKind) override { throw ENoTexture(); }
};

inline IPtr<ITexture> NamedTexture(std::string name) {
  return make<TNamedTexture>(std::move(name));
}

}  // namespace quorix::testing
