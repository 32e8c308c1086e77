/*
 * Uploads bitmaps as mipmapped textures. The bytes per pixel are checked first, then choose both
 * the internal format and the data layout from one switch, and the pixels go to NewRenderTarget. A
 * bitmap over the size limit passes through ScaleDIB, which uses the same check and switch.
 */
#include "render/gl/platform/gl_mipmaps.h"

#include <algorithm>

#include "render/gl/platform/gl_scaledib.h"

namespace quorix {

namespace {

struct TTextureFormats {
  GLint internal;
  GLenum data;
};

TTextureFormats TextureFormats(std::int32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1:
      return {GL_LUMINANCE, GL_LUMINANCE};
    case 2:
      return {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA};
    case 4:
      return {GL_RGBA, GL_BGRA};
    // Every count not listed ends here; once RequireTextureDIB has passed, that can only be 3.
    default:
      return {GL_RGB, GL_BGR};
  }
}

}  // namespace

GLint TextureInternalFormat(std::int32_t bytesPerPixel) {
  return TextureFormats(bytesPerPixel).internal;
}

GLenum TextureDataFormat(std::int32_t bytesPerPixel) {
  return TextureFormats(bytesPerPixel).data;
}

std::int32_t RequireTextureDIB(const TDIB& dib) {
  if (dib.dibByteCount < 1 || dib.dibByteCount > 4)
    throw EInvalidGraphic("A texture is made of a bitmap of 1 to 4 bytes per pixel only");
  return dib.dibByteCount;
}

IPtr<IRenderTarget> NewMipmappedTexture(const TDIB& dib) {
  const std::int32_t bytes = RequireTextureDIB(dib);
  return NewRenderTarget(dib.dibWidth, dib.dibHeight, TextureInternalFormat(bytes), true, dib.dibData,
                         TextureDataFormat(bytes));
}

IPtr<IRenderTarget> TextureFromDIB(const TDIB* dib, std::int32_t maxSize) {
  if (!dib) return nullptr;
  // Each side is cut by itself, so proportions may change: 4000 x 1000 with a maxSize of 2048
  // becomes 2048 x 1000.
  const std::int32_t w = std::min(dib->dibWidth, maxSize);
  const std::int32_t h = std::min(dib->dibHeight, maxSize);
  if (w == dib->dibWidth && h == dib->dibHeight) return NewMipmappedTexture(*dib);
  const TDIBHolder scaled(ScaleDIB(*dib, w, h));
  return NewMipmappedTexture(*scaled);
}

}  // namespace quorix
