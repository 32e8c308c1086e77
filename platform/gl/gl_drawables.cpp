/*
 * Makes a context current on a hidden surface or on a widget, with the right frame buffer bound.
 * The hidden drawable starts without a frame buffer of its own; createFrameBuffer adds one, which
 * later bind calls select, until deleteFrameBuffer removes it. The widget drawable owns nothing
 * and asks its widget each time, since the widget may be destroyed first.
 */
#include "platform/gl/gl_drawables.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <string>

namespace quorix {

namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

TOffscreenDrawable::TOffscreenDrawable(const QSurfaceFormat& format)
    : _surface(std::make_unique<QOffscreenSurface>()) {
  _surface->setFormat(format);
  _surface->create();
  // create reports no result itself, so failure shows only here.
  if (!_surface->isValid()) throw EOpenGLError("The window system gives no hidden OpenGL surface");
}

// Defined here, where QOffscreenSurface is a complete type, as unique_ptr needs. It frees no
// OpenGL names, so deleteFrameBuffer has to run earlier, while the context is current.
TOffscreenDrawable::~TOffscreenDrawable() = default;

QSurface* TOffscreenDrawable::surface() const {
  return _surface.get();
}

bool TOffscreenDrawable::bind(HGLRC rc) {
  if (!rc->makeCurrent(_surface.get())) return false;
  // Making the context current does not select this drawable's frame buffer, so it is bound
  // explicitly.
  if (_frameBuffer != 0) rc->functions()->glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
  return true;
}

void TOffscreenDrawable::createFrameBuffer(HGLRC rc, int width, int height) {
  QOpenGLFunctions* gl = rc->functions();
  GLint largest = 0;
  gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // Checked before any name is generated, so this throw leaves nothing to release.
  if (width < 1 || height < 1 || width > largest || height > largest) {
    throw EOpenGLError("No OpenGL picture of " + SizeText(width, height) + " pixels can be made (at most " +
                       SizeText(largest, largest) + ")");
  }
  GLuint* names = _renderBuffers;
  gl->glGenFramebuffers(1, &_frameBuffer);
  gl->glGenRenderbuffers(2, names);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
  gl->glBindRenderbuffer(GL_RENDERBUFFER, names[0]);
  gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, names[0]);
  // One packed buffer serves as both the depth and the stencil attachment.
  gl->glBindRenderbuffer(GL_RENDERBUFFER, names[1]);
  gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, names[1]);
  gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, names[1]);
  gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // Releases the names before the throw and sets them back to 0, leaving the drawable as if no
    // frame buffer had been asked for.
    deleteFrameBuffer(rc);
    throw EOpenGLError("The OpenGL picture of " + SizeText(width, height) +
                       " pixels cannot be made (status " + std::to_string(status) + ")");
  }
  // A context's first viewport takes the size of the surface it was first made current on, not
  // that of this frame buffer.
  gl->glViewport(0, 0, width, height);
}

void TOffscreenDrawable::deleteFrameBuffer(HGLRC rc) {
  if (_frameBuffer == 0) return;
  QOpenGLFunctions* gl = rc->functions();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl->glDeleteFramebuffers(1, &_frameBuffer);
  gl->glDeleteRenderbuffers(2, _renderBuffers);
  // Zero makes a second delete do nothing and stops bind from selecting the deleted frame buffer.
  _frameBuffer = 0;
  _renderBuffers[0] = _renderBuffers[1] = 0;
}

TWidgetDrawable::TWidgetDrawable(QOpenGLWidget* widget) : _widget(widget) {}

QSurface* TWidgetDrawable::surface() const {
  // The QPointer turns null when the widget is destroyed, and the context is null until the widget
  // has set it up.
  QOpenGLContext* rc = _widget ? _widget->context() : nullptr;
  return rc ? rc->surface() : nullptr;
}

GLuint TWidgetDrawable::frameBuffer() const {
  return _widget ? _widget->defaultFramebufferObject() : 0;
}

bool TWidgetDrawable::bind(HGLRC rc) {
  if (!_widget || !rc || _widget->context() != rc) return false;
  _widget->makeCurrent();
  // The widget's makeCurrent returns nothing, so success is read from the context that is now
  // current.
  return QOpenGLContext::currentContext() == rc;
}

}  // namespace quorix
