// Draws one quad over the whole view with the current state and reads back its colour: what a
// test of a shader program sees of it.
#pragma once

#include <QtGui/qopengl.h>

#include <array>

namespace quorix::testing {

// Red, green, blue and alpha (0..255) of pixel (1, 1) after clearing to black and drawing.
inline std::array<int, 4> DrawFullQuad() {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  std::array<GLubyte, 4> pixel{};
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace quorix::testing
