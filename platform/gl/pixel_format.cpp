/*
 * Builds the surface format that contexts ask for and translates a format Qt reports into the
 * fixed-size record. The two directions are independent: the record describes what it is given,
 * not what was requested.
 */
#include "platform/gl/pixel_format.h"

#include <QCoreApplication>
#include <QSurfaceFormat>
#include <algorithm>

namespace quorix {

namespace {

std::uint8_t Bits(int bits) {
  // Qt reports -1 for a size that is not set; it becomes 0 here instead of wrapping to 255.
  return static_cast<std::uint8_t>(std::clamp(bits, 0, 255));
}

}  // namespace

QSurfaceFormat RequestedSurfaceFormat(bool doubleBuffer) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(8);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setSwapBehavior(doubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
  return format;
}

TPixelFormat DescribePixelFormat(const QSurfaceFormat& format) {
  TPixelFormat pfd;
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  // Qt's default swap behaviour, neither single nor double, counts as double-buffered.
  if (format.swapBehavior() != QSurfaceFormat::SingleBuffer) pfd.dwFlags |= PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cRedBits = Bits(format.redBufferSize());
  pfd.cGreenBits = Bits(format.greenBufferSize());
  pfd.cBlueBits = Bits(format.blueBufferSize());
  pfd.cAlphaBits = Bits(format.alphaBufferSize());
  // With 8 bits a channel this gives 24, and the shifts below become blue 0, green 8, red 16 and
  // alpha 24.
  pfd.cColorBits = Bits(pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits);
  pfd.cBlueShift = 0;
  pfd.cGreenShift = pfd.cBlueBits;
  pfd.cRedShift = Bits(pfd.cBlueBits + pfd.cGreenBits);
  pfd.cAlphaShift = pfd.cAlphaBits > 0 ? pfd.cColorBits : 0;
  pfd.cDepthBits = Bits(format.depthBufferSize());
  pfd.cStencilBits = Bits(format.stencilBufferSize());
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

void PrepareOpenGL() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat::setDefaultFormat(RequestedSurfaceFormat());
}

}  // namespace quorix
