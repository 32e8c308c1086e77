/*
 * Routes making, binding and destroying contexts through a replaceable platform object, and keeps
 * a process-wide table pairing a context with the drawable it was last bound to. GLMakeCurrent
 * fills the table; GLDeleteContext and a drawable's destructor take entries out.
 * CurrentFrameBuffer and RestoreCurrent read it, and use an entry only when its surface matches
 * the one they are working with. The table, the installed platform and the finalizer list are
 * shared without a lock, so calls must not overlap between threads.
 */
#include "platform/gl/gl_platform.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace quorix {

namespace {

TGLPlatform& QtPlatform() {
  static TGLPlatform platform;
  return platform;
}

TGLPlatform* gPlatform = nullptr;

// Each context with the drawable it was last made current on.
std::vector<std::pair<HGLRC, TGLDrawable*>>& Drawables() {
  static std::vector<std::pair<HGLRC, TGLDrawable*>> drawables;
  return drawables;
}

TGLDrawable* DrawableOf(HGLRC rc) {
  for (const auto& [context, dc] : Drawables())
    if (context == rc) return dc;
  return nullptr;
}

void Remember(HGLRC rc, TGLDrawable* dc) {
  auto& drawables = Drawables();
  // Updating in place keeps at most one entry for a context, which lets DrawableOf stop at the
  // first match.
  for (auto& entry : drawables) {
    if (entry.first == rc) {
      entry.second = dc;
      return;
    }
  }
  drawables.emplace_back(rc, dc);
}

void Forget(HGLRC rc) {
  std::erase_if(Drawables(), [rc](const auto& entry) { return entry.first == rc; });
}

std::vector<std::function<void()>>& Finalizers() {
  static std::vector<std::function<void()>> finalizers;
  return finalizers;
}

}  // namespace

TGLDrawable::~TGLDrawable() {
  // Contexts may outlive the drawable; leaving their entries would make DrawableOf return a
  // dangling pointer.
  std::erase_if(Drawables(), [this](const auto& entry) { return entry.second == this; });
}

HGLRC TGLPlatform::createContext(const QSurfaceFormat& format, HGLRC share) {
  auto rc = std::make_unique<QOpenGLContext>();
  rc->setFormat(format);
  QOpenGLContext* group = share ? share : QOpenGLContext::globalShareContext();
  rc->setShareContext(group);
  if (!rc->create()) return nullptr;
  // Creation can succeed without sharing, so that is checked separately; the unique_ptr destroys
  // the rejected context.
  if (group && !QOpenGLContext::areSharing(rc.get(), group)) return nullptr;
  return rc.release();
}

bool TGLPlatform::shareLists(HGLRC first, HGLRC rc) {
  return QOpenGLContext::areSharing(first, rc);
}

bool TGLPlatform::makeCurrent(TGLDrawable& dc, HGLRC rc) {
  return dc.bind(rc);
}

void TGLPlatform::deleteContext(HGLRC rc) {
  if (QOpenGLContext::currentContext() == rc) rc->doneCurrent();
  delete rc;
}

TGLPlatform& GLPlatform() {
  return gPlatform ? *gPlatform : QtPlatform();
}

void SetGLPlatform(TGLPlatform* platform) {
  gPlatform = platform;
}

bool GLMakeCurrent(TGLDrawable& dc, HGLRC rc) {
  if (!GLPlatform().makeCurrent(dc, rc)) return false;
  // Recorded only after a successful bind, so a failure leaves the earlier entry in place.
  Remember(rc, &dc);
  return true;
}

void GLDeleteContext(HGLRC rc) {
  // The entry must go, since a later context could get the same address and inherit this one's
  // drawable.
  Forget(rc);
  GLPlatform().deleteContext(rc);
}

bool IsCurrentOn(HGLRC rc, const TGLDrawable& dc) {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  return current && current == rc && current->surface() == dc.surface();
}

GLuint CurrentFrameBuffer() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current) return 0;
  TGLDrawable* dc = DrawableOf(current);
  // The surfaces differ when the context was since made current directly through Qt; the
  // remembered frame buffer does not apply then.
  return dc && dc->surface() == current->surface() ? dc->frameBuffer() : 0;
}

GLenum CurrentColorBuffer(GLenum buffer) {
  if ((buffer == GL_BACK || buffer == GL_FRONT) && CurrentFrameBuffer() != 0) return GL_COLOR_ATTACHMENT0;
  return buffer;
}

TGLCurrent SaveCurrent() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  return {current, current ? current->surface() : nullptr};
}

void RestoreCurrent(const TGLCurrent& saved) {
  if (!saved.context) {
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    return;
  }
  TGLDrawable* dc = DrawableOf(saved.context);
  if (dc && dc->surface() == saved.surface) {
    GLMakeCurrent(*dc, saved.context);
  } else if (saved.surface) {
    saved.context->makeCurrent(saved.surface);
  }
}

void AddOpenGLFinalizer(std::function<void()> finalizer) {
  Finalizers().push_back(std::move(finalizer));
}

void FinalizeOpenGL() {
  auto& finalizers = Finalizers();
  while (!finalizers.empty()) {
    // Taken off the list before it runs, so a finalizer can add another, which then runs next.
    std::function<void()> finalizer = std::move(finalizers.back());
    finalizers.pop_back();
    finalizer();
  }
}

}  // namespace quorix
