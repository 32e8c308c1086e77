// Brackets of saved GL state that are undone when the scope ends, also when an exception passes.
#pragma once

#include <QtGui/qopengl.h>

namespace quorix {

class TGLAttribScope {
 public:
  explicit TGLAttribScope(GLbitfield mask) { glPushAttrib(mask); }
  ~TGLAttribScope() { glPopAttrib(); }
  TGLAttribScope(const TGLAttribScope&) = delete;
  TGLAttribScope& operator=(const TGLAttribScope&) = delete;
};

class TGLClientAttribScope {
 public:
  explicit TGLClientAttribScope(GLbitfield mask) { glPushClientAttrib(mask); }
  ~TGLClientAttribScope() { glPopClientAttrib(); }
  TGLClientAttribScope(const TGLClientAttribScope&) = delete;
  TGLClientAttribScope& operator=(const TGLClientAttribScope&) = delete;
};

// Pixel rows as bitmaps keep them: packed and unpacked at 4-byte alignment, nothing skipped.
class TDIBPixelStoreScope {
 public:
  TDIBPixelStoreScope() : _client(GL_CLIENT_PIXEL_STORE_BIT) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

 private:
  TGLClientAttribScope _client;
};

// A matrix stack pushed on entry and popped on exit, each in its own matrix mode.
class TGLMatrixScope {
 public:
  explicit TGLMatrixScope(GLenum mode) : _mode(mode) {
    glMatrixMode(_mode);
    glPushMatrix();
  }
  ~TGLMatrixScope() {
    glMatrixMode(_mode);
    glPopMatrix();
  }
  TGLMatrixScope(const TGLMatrixScope&) = delete;
  TGLMatrixScope& operator=(const TGLMatrixScope&) = delete;

 private:
  GLenum _mode;
};

}  // namespace quorix
