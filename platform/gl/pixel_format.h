// The pixel format of a GL surface in the 40-byte record the renderer keeps and reports, and the
// format every context of the program asks for. Qt cannot ask for an accumulation buffer, so no
// format here ever has one.
#pragma once

#include <cstdint>

class QSurfaceFormat;

namespace quorix {

struct TPixelFormat {
  std::uint16_t nSize = 40;
  std::uint16_t nVersion = 1;
  std::uint32_t dwFlags = 0;
  std::uint8_t iPixelType = 0;
  std::uint8_t cColorBits = 0;  // red, green and blue, without alpha
  std::uint8_t cRedBits = 0;
  std::uint8_t cRedShift = 0;
  std::uint8_t cGreenBits = 0;
  std::uint8_t cGreenShift = 0;
  std::uint8_t cBlueBits = 0;
  std::uint8_t cBlueShift = 0;
  std::uint8_t cAlphaBits = 0;
  std::uint8_t cAlphaShift = 0;
  std::uint8_t cAccumBits = 0;
  std::uint8_t cAccumRedBits = 0;
  std::uint8_t cAccumGreenBits = 0;
  std::uint8_t cAccumBlueBits = 0;
  std::uint8_t cAccumAlphaBits = 0;
  std::uint8_t cDepthBits = 0;
  std::uint8_t cStencilBits = 0;
  std::uint8_t cAuxBuffers = 0;
  std::uint8_t iLayerType = 0;
  std::uint8_t bReserved = 0;
  std::uint32_t dwLayerMask = 0;
  std::uint32_t dwVisibleMask = 0;
  std::uint32_t dwDamageMask = 0;

  friend bool operator==(const TPixelFormat&, const TPixelFormat&) = default;
};
static_assert(sizeof(TPixelFormat) == 40);

inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0;
inline constexpr std::uint8_t PFD_MAIN_PLANE = 0;

// The format contexts and surfaces ask for: OpenGL compatibility profile, 8 bits for each of red,
// green, blue and alpha, depth 24, stencil 8, double-buffered or not.
QSurfaceFormat RequestedSurfaceFormat(bool doubleBuffer = true);

// The record for a format a context or surface really has (colour channels laid out as BGRA).
TPixelFormat DescribePixelFormat(const QSurfaceFormat& format);

// Lets every context of the process share with Qt's own (Qt::AA_ShareOpenGLContexts) and makes
// the requested format the default. Call it before the application object is made: Qt reads both
// when that object starts.
void PrepareOpenGL();

}  // namespace quorix
