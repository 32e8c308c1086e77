/*
 * Keeps the table of contexts that share objects and remembers which one was last made current.
 * Both constructors of CGLContext go through join, which lists the context and makes it current,
 * and each way out goes through leave, which undoes that. The table and the remembered handle are
 * process-wide and are changed here without locking.
 */
#include "render/gl/platform/gl_context.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <algorithm>

namespace quorix {

namespace {

HGLRC gCurrentRC = nullptr;

}  // namespace

std::pair<std::size_t, bool> TUsedRCs::find(HGLRC rc) const {
  // std::less gives pointers a total order, which the plain operator does not promise.
  const auto at = std::lower_bound(_rcs.begin(), _rcs.end(), rc, std::less<HGLRC>());
  return {static_cast<std::size_t>(at - _rcs.begin()), at != _rcs.end() && *at == rc};
}

void TUsedRCs::add(HGLRC rc, TGLPlatform& platform) {
  const auto [at, present] = find(rc);
  if (present) return;
  if (!_rcs.empty() && !platform.shareLists(_rcs.front(), rc))
    throw EOpenGLError("The new OpenGL context does not share the objects of the others");
  // Must be tested before the insertion below, while the table can still be empty.
  if (_rcs.empty()) ++_group;
  _rcs.insert(_rcs.begin() + static_cast<std::ptrdiff_t>(at), rc);
}

void TUsedRCs::remove(HGLRC rc) {
  const auto [at, present] = find(rc);
  if (present) _rcs.erase(_rcs.begin() + static_cast<std::ptrdiff_t>(at));
}

TUsedRCs& UsedRCs() {
  static TUsedRCs rcs;
  return rcs;
}

HGLRC RememberedCurrentContext() {
  return gCurrentRC;
}

CGLContext::CGLContext(TGLDrawable& dc, const QSurfaceFormat& format)
    : _dc(dc), _rc(GLPlatform().createContext(format, UsedRCs().shareContext())), _owned(true) {
  if (!_rc) throw EOpenGLError("The window system refuses an OpenGL context");
  try {
    join();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the listing and the owned context are
    // undone here.
    leave();
    throw;
  }
}

CGLContext::CGLContext(TGLDrawable& dc, HGLRC adopted) : _dc(dc), _rc(adopted), _owned(false) {
  if (!_rc) throw EOpenGLError("The view has no OpenGL context yet");
  // Qt destroys a widget's context when the widget goes or moves to another window.
  _destroying = QObject::connect(_rc, &QOpenGLContext::aboutToBeDestroyed, [this] { leave(); });
  try {
    join();
  } catch (...) {
    QObject::disconnect(_destroying);
    leave();
    throw;
  }
}

CGLContext::~CGLContext() {
  // The connected lambda holds this, so it must be cut before the object goes. For an owned
  // context the connection is empty and this does nothing.
  QObject::disconnect(_destroying);
  leave();
}

void CGLContext::join() {
  UsedRCs().add(_rc, GLPlatform());
  makeCurrent();
}

void CGLContext::leave() {
  if (!_rc) return;
  // Unlisted before deletion, so that shareContext cannot hand out a dead handle.
  UsedRCs().remove(_rc);
  if (gCurrentRC == _rc) gCurrentRC = nullptr;
  if (_owned) GLDeleteContext(_rc);
  // Makes a second call harmless: the signal may run leave first and the destructor again later.
  _rc = nullptr;
}

void CGLContext::makeCurrent() {
  if (!_rc) throw EOpenGLError("The OpenGL context of the view is gone");
  // Qt makes its own contexts current behind our back (a widget painting): ask it, not only the
  // remembered one.
  if (gCurrentRC == _rc && IsCurrentOn(_rc, _dc)) return;
  if (!GLMakeCurrent(_dc, _rc)) throw EOpenGLError("The OpenGL context cannot be made current");
  gCurrentRC = _rc;
}

IPtr<IGLContext> NewGLContext(TGLDrawable& dc, const QSurfaceFormat& format) {
  return make<CGLContext>(dc, format);
}

}  // namespace quorix
