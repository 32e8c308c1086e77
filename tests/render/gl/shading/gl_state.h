// The GL state that a shading step must leave as it found it, for the tests of this area.
#pragma once

#include <QtGui/qopengl.h>

#include <array>

namespace quorix::testing {

struct TGLState {
  GLint program = 0, frameBuffer = 0, activeTexture = 0, matrixMode = 0;
  GLint projectionDepth = 0, modelviewDepth = 0, attribDepth = 0;
  std::array<GLint, 4> viewport{};

  static TGLState Take() {
    TGLState s;
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.frameBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    return s;
  }
  bool operator==(const TGLState&) const = default;
};

}  // namespace quorix::testing
