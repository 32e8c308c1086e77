// Bitmaps uploaded as mipmapped textures, limited to a largest side.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>

#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_bindable.h"

namespace quorix {

// By bytes per pixel: 1 luminance, 2 luminance and alpha, 4 RGBA, else RGB.
GLint TextureInternalFormat(std::int32_t bytesPerPixel);
// The pixel layout of bitmap data: 1 luminance, 2 luminance and alpha, 4 BGRA, else BGR.
GLenum TextureDataFormat(std::int32_t bytesPerPixel);
// dib's bytes per pixel; raises EInvalidGraphic unless 1 to 4.
std::int32_t RequireTextureDIB(const TDIB& dib);

IPtr<IRenderTarget> NewMipmappedTexture(const TDIB& dib);
// The bitmap as a mipmapped texture, each side cut to maxSize by scaling (not rounded to a power of
// two); nil for a nil bitmap.
IPtr<IRenderTarget> TextureFromDIB(const TDIB* dib, std::int32_t maxSize);

}  // namespace quorix
