// The two kinds of place a context of the program draws: a hidden surface of its own, whose
// pictures go to a frame buffer object of the size asked for, and the editor's QOpenGLWidget,
// whose context and frame buffer are the widget's.
#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <memory>

#include "platform/gl/gl_platform.h"

class QOffscreenSurface;

namespace quorix {

class TOffscreenDrawable final : public TGLDrawable {
 public:
  // A 1 x 1 hidden surface of that format; raises EOpenGLError when the window system gives none.
  explicit TOffscreenDrawable(const QSurfaceFormat& format);
  ~TOffscreenDrawable() override;

  QSurface* surface() const override;
  GLuint frameBuffer() const override { return _frameBuffer; }
  bool bind(HGLRC rc) override;

  // Gives the drawable a frame buffer of width x height (colour RGBA8, depth 24 with stencil 8),
  // made in rc, which must be current here.
  // Raises EOpenGLError, saying the size, for a side below 1 or above GL_MAX_RENDERBUFFER_SIZE and
  // for a frame buffer the driver does not complete.
  void createFrameBuffer(HGLRC rc, int width, int height);
  // Deletes the frame buffer and its storage; rc, the context that made them, must be current here.
  void deleteFrameBuffer(HGLRC rc);

 private:
  std::unique_ptr<QOffscreenSurface> _surface;
  GLuint _frameBuffer = 0;
  GLuint _renderBuffers[2] = {0, 0};  // colour, depth with stencil
};

class TWidgetDrawable final : public TGLDrawable {
 public:
  explicit TWidgetDrawable(QOpenGLWidget* widget);

  QOpenGLWidget* widget() const { return _widget; }
  QSurface* surface() const override;
  GLuint frameBuffer() const override;
  // The widget's own make-current, which binds its frame buffer; false for any other context, a
  // widget gone or one without its context yet.
  bool bind(HGLRC rc) override;

 private:
  QPointer<QOpenGLWidget> _widget;
};

}  // namespace quorix
