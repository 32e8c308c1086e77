/*
 * Resamples a bitmap through GLU into a new one with the same bytes per pixel.
 */
#include "render/gl/platform/gl_scaledib.h"

#include <GL/glu.h>

#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_mipmaps.h"
#include "render/gl/platform/gl_scopes.h"

namespace quorix {

TDIBHolder ScaleDIB(const TDIB& dib, std::int32_t width, std::int32_t height) {
  const GLenum format = TextureDataFormat(RequireTextureDIB(dib));
  TDIBHolder scaled(CreateDIB(width, height, dib.dibByteCount));
  // GLU follows the current pixel store modes for both bitmaps. With 4-byte alignment, a row of
  // five 3-byte pixels takes 16 bytes, not 15.
  TDIBPixelStoreScope store;
  const GLint error = gluScaleImage(format, dib.dibWidth, dib.dibHeight, GL_UNSIGNED_BYTE, dib.dibData, width,
                                    height, GL_UNSIGNED_BYTE, scaled->dibData);
  if (error != 0) {
    throw EOpenGLError(std::string("A bitmap cannot be scaled: ") +
                       reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(error))));
  }
  return scaled;
}

}  // namespace quorix
