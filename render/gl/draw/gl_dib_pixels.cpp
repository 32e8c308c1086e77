/*
 * Rewrites bitmaps between pixel layouts by widening each source pixel to four channels and
 * storing the first three, or all four, in a new bitmap of the same size.
 */
#include "render/gl/draw/gl_dib_pixels.h"

#include "render/gl/platform/gl_mipmaps.h"

namespace quorix {

TPixelBGRA ReadPixelBGRA(const std::uint8_t* pixel, std::int32_t bytesPerPixel) noexcept {
  switch (bytesPerPixel) {
    case 1:
      return {pixel[0], pixel[0], pixel[0], 255};
    case 2:
      return {pixel[0], pixel[0], pixel[0], pixel[1]};
    case 3:
      return {pixel[0], pixel[1], pixel[2], 255};
    default:
      return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }
}

TDIBHolder ConvertDIBToColor(const TDIB& src, std::int32_t bytesPerPixel) {
  // The result steps the input pointer, so a source that is refused raises before the copy is
  // allocated.
  const std::int32_t from = RequireTextureDIB(src);
  if (bytesPerPixel != 3 && bytesPerPixel != 4)
    throw EInvalidGraphic("Bitmaps are converted to 3 or 4 bytes per pixel only");
  TDIBHolder dst(CreateDIB(src.dibWidth, src.dibHeight, bytesPerPixel));
  for (std::int32_t y = 0; y < src.dibHeight; ++y) {
    // Each row starts from scanLine, so rows may differ in length: 5 pixels step 10 bytes at 2 per
    // pixel, 20 at 4.
    const std::uint8_t* in = src.scanLine(y);
    std::uint8_t* out = dst->scanLine(y);
    for (std::int32_t x = 0; x < src.dibWidth; ++x, in += from, out += bytesPerPixel) {
      const TPixelBGRA p = ReadPixelBGRA(in, from);
      out[0] = p.b;
      out[1] = p.g;
      out[2] = p.r;
      if (bytesPerPixel == 4) out[3] = p.a;
    }
  }
  return dst;
}

}  // namespace quorix
