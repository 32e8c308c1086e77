// Bitmaps and image files for the tests of material and environment textures.
#pragma once

#include <QtGui/qopengl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_surface.h"
#include "scene/materials/renderer_textures.h"

namespace quorix::testing {

// A bitmap whose pixel (x, y), counted from the top, gets the bytes pixel gives.
inline TDIBHolder MakeBitmap(
    std::int32_t width, std::int32_t height, std::int32_t bytes,
    const std::function<std::vector<std::uint8_t>(std::int32_t, std::int32_t)>& pixel) {
  TDIBHolder dib(CreateDIB(width, height, bytes));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::vector<std::uint8_t> value = pixel(x, y);
      std::copy(value.begin(), value.end(), dib->scanLine(y) + static_cast<std::ptrdiff_t>(x) * bytes);
    }
  return dib;
}

// Blue, green and red of pixel (x, y), counted from the top.
inline std::array<int, 3> PixelAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = dib.scanLine(y) + static_cast<std::ptrdiff_t>(x) * dib.dibByteCount;
  return {p[0], p[1], p[2]};
}

inline TDIBHolder FlatBitmap(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> value) {
  const auto bytes = static_cast<std::int32_t>(value.size());
  return MakeBitmap(width, height, bytes, [&](std::int32_t, std::int32_t) { return value; });
}

inline GLint TexLevelParameter(GLenum target, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(target, 0, name, &value);
  return value;
}

// Level 0 of a bound texture target as tight rows in format, bottom row first as uploaded, at the
// size the driver holds.
inline std::vector<std::uint8_t> ReadTexels(GLenum target, GLenum format, std::int32_t bytes) {
  const GLint width = TexLevelParameter(target, GL_TEXTURE_WIDTH);
  const GLint height = TexLevelParameter(target, GL_TEXTURE_HEIGHT);
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                   static_cast<std::size_t>(bytes));
  TGLClientAttribScope client(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

// A texture whose two images are bitmaps held in memory; counts how often an image is read.
class TBitmapTexture final : public CTexture {
 public:
  TBitmapTexture(TDIBHolder decal, TDIBHolder normalMap)
      : CTexture("bitmaps"), _decal(std::move(decal)), _normalMap(std::move(normalMap)) {}

  std::string getImageName(TNTextureImageKind kind) override {
    return kind == textureDiffuseMap ? "decal" : "normal map";
  }
  std::unique_ptr<TStream> openImage(TNTextureImageKind kind) override {
    ++reads;
    const TDIBHolder& dib = kind == textureDiffuseMap ? _decal : _normalMap;
    if (!dib) throw ENoTexture();
    auto stream = std::make_unique<TMemoryStream>();
    SaveDIBToStream(*stream, TDIBFileKind::dfkPNG, *dib);
    stream->seek(0, TSeekOrigin::soBeginning);
    return stream;
  }

  int reads = 0;

 private:
  TDIBHolder _decal;
  TDIBHolder _normalMap;
};

// What the surface shows once every call has run; no GL error may be pending.
inline TDIBHolder FinishedPicture(IGLSurface& surface) {
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return surface.grabImage();
}

}  // namespace quorix::testing
