// The window-system side of OpenGL on Qt 6: contexts, the places they draw, which context is
// current where, and the end of it all at shut-down. Every context is a QOpenGLContext made with a
// share context, so that one group of contexts shares its textures, buffers and lists.
//
// A drawable may stand for its window's buffers with a frame buffer object of its own: while a
// context draws there, "frame buffer 0" means that object and GL_BACK and GL_FRONT its colour
// attachment. CurrentFrameBuffer and CurrentColorBuffer give what they mean for the current context.
#pragma once

#include <QtGui/qopengl.h>

#include <functional>

#include "core/base/exceptions.h"

class QOpenGLContext;
class QSurface;
class QSurfaceFormat;

namespace quorix {

// A context, surface or frame buffer that could not be had: never a black picture passed as done.
class EOpenGLError : public Exception {
 public:
  using Exception::Exception;
};

using HGLRC = QOpenGLContext*;

// Where a context draws.
class TGLDrawable {
 public:
  TGLDrawable() = default;
  TGLDrawable(const TGLDrawable&) = delete;
  TGLDrawable& operator=(const TGLDrawable&) = delete;
  // Forgets the contexts last made current here.
  virtual ~TGLDrawable();

  virtual QSurface* surface() const = 0;
  // The frame buffer standing for the window's buffers here; 0 for the window's own.
  virtual GLuint frameBuffer() const = 0;
  // Makes rc current here with frameBuffer bound; false when that cannot be done.
  virtual bool bind(HGLRC rc) = 0;
};

// The calls a context makes of the window system. Qt's is the default; tests put in doubles that
// count or refuse.
class TGLPlatform {
 public:
  virtual ~TGLPlatform() = default;

  // A new context of that format sharing with share, or with Qt's global share context when share
  // is nullptr and there is one; nullptr when it cannot be made or does not share.
  virtual HGLRC createContext(const QSurfaceFormat& format, HGLRC share);
  // Whether rc shares the objects of first.
  virtual bool shareLists(HGLRC first, HGLRC rc);
  virtual bool makeCurrent(TGLDrawable& dc, HGLRC rc);
  // Releases rc if it is current and destroys it.
  virtual void deleteContext(HGLRC rc);
};

TGLPlatform& GLPlatform();
// Installs a platform (nullptr: Qt's again); the caller keeps it alive while installed.
void SetGLPlatform(TGLPlatform* platform);

// Makes rc current on dc through the platform and remembers where, for CurrentFrameBuffer.
bool GLMakeCurrent(TGLDrawable& dc, HGLRC rc);
// Destroys rc through the platform and forgets it.
void GLDeleteContext(HGLRC rc);

// Whether Qt has rc current on dc's surface right now.
bool IsCurrentOn(HGLRC rc, const TGLDrawable& dc);

// The frame buffer of the drawable the current context was last made current on; 0 when that
// drawable is a window, or for a context made current elsewhere.
GLuint CurrentFrameBuffer();
// The buffer to read or draw for GL_BACK or GL_FRONT: colour attachment 0 of a frame-buffer
// drawable, the buffer itself on a window. Other buffers pass unchanged.
GLenum CurrentColorBuffer(GLenum buffer);

// The context current when taken and its surface, put back by RestoreCurrent.
struct TGLCurrent {
  HGLRC context = nullptr;
  QSurface* surface = nullptr;
};
TGLCurrent SaveCurrent();
// Makes the pair current again (with its drawable's frame buffer bound), or releases the current
// context when there was none.
void RestoreCurrent(const TGLCurrent& current);

// Adds work for FinalizeOpenGL; it runs in the reverse order of adding.
void AddOpenGLFinalizer(std::function<void()> finalizer);
// Releases the process's shared contexts and surfaces. Call it at shut-down before the application
// object goes: contexts must not outlive it.
void FinalizeOpenGL();

}  // namespace quorix
