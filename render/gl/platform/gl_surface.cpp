/*
 * Implements the surfaces frames are drawn to and read from. CSurface pairs a drawable with a
 * context, either its own or one adopted from a widget, and keeps the size that the accumulation
 * buffer and grabbed images follow. Off-screen surfaces add a frame buffer, while the widget
 * surface adds an auxiliary context and reports each presented frame to its event targets. The
 * factories request the hidden surface first, so the entry points are loaded before another
 * surface is built.
 */
#include "render/gl/platform/gl_surface.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

#include "core/base/events.h"
#include "render/gl/platform/gl_tools.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

namespace {

IPtr<IGLSurface> gDummySurface;

HGLRC ContextOf(const IPtr<IGLContext>& context) {
  return static_cast<CGLContext*>(context.get())->getRC();
}

HGLRC WidgetContext(QOpenGLWidget* widget) {
  return widget ? widget->context() : nullptr;
}

}  // namespace

// The current context is recorded before the switch, because the destructor can only go back to
// what was saved here.
CAuxRC::CAuxRC(TGLDrawable& dc, HGLRC rc) : _saved(SaveCurrent()) {
  if (!GLMakeCurrent(dc, rc)) throw EOpenGLError("The auxiliary OpenGL context cannot be made current");
}

CAuxRC::~CAuxRC() {
  RestoreCurrent(_saved);
}

CSurface::CSurface(std::unique_ptr<TGLDrawable> dc, TSurfaceFlags flags, std::optional<HGLRC> adopted)
    : _flags(flags), _drawable(std::move(dc)) {
  if (adopted) {
    _context = make<CGLContext>(*_drawable, *adopted);
  } else {
    _context =
        make<CGLContext>(*_drawable, RequestedSurfaceFormat(flags.contains(TSurfaceFlag::sfBackbuffer)));
  }
  // The format is read back from the context, since a driver may grant something other than what
  // was requested; the accumulation flag then depends on the real bit count.
  _format = DescribePixelFormat(ContextOf(_context)->format());
  if (_format.cAccumBits < 64) _flags.exclude(TSurfaceFlag::sfAccum);
}

IPtr<IAccumBuffer> CSurface::getAccumBuffer() {
  if (!_accumBuffer)
    _accumBuffer = NewAccumBuffer(_size.X, _size.Y, _flags.contains(TSurfaceFlag::sfBackbuffer));
  return _accumBuffer;
}

void CSurface::setSize(TPoint size) {
  if (size == _size) return;
  _size = size;
  // The old buffer has the old dimensions; getAccumBuffer makes a new one at the next request.
  _accumBuffer = nullptr;
}

TDIBHolder CSurface::grabImage() {
  TDIBHolder dib(CreateDIB(_size.X, _size.Y, 3));
  readImage(*dib);
  return dib;
}

void CSurface::readImage(TDIB& dib) {
  _context->makeCurrent();
  // The bitmap may be larger than the frame, so it is zeroed first rather than left with its
  // earlier contents around the picture.
  FillDIB(dib, 0);
  ReadFrameIntoDIB(dib, _flags.contains(TSurfaceFlag::sfBackbuffer));
}

COffscreenSurface::COffscreenSurface(std::int32_t width, std::int32_t height, TSurfaceFlags flags)
    : CSurface(std::make_unique<TOffscreenDrawable>(
                   RequestedSurfaceFormat(flags.contains(TSurfaceFlag::sfBackbuffer))),
               flags) {
  // The base constructor has already made the context that the frame buffer is created for. The
  // size is recorded only once that creation has succeeded.
  offscreen().createFrameBuffer(ContextOf(getContext()), width, height);
  setSize({width, height});
}

COffscreenSurface::~COffscreenSurface() {
  // The frame buffer's storage is shared by the group: it goes with its own context current.
  HGLRC rc = ContextOf(getContext());
  // This runs before the base class lets go of the drawable and the context, so both can still be
  // used here.
  if (rc && GLMakeCurrent(drawable(), rc)) offscreen().deleteFrameBuffer(rc);
}

TOffscreenDrawable& COffscreenSurface::offscreen() const {
  return static_cast<TOffscreenDrawable&>(drawable());
}

CDummySurface::CDummySurface(std::int32_t width, std::int32_t height)
    : COffscreenSurface(width, height, {TSurfaceFlag::sfBackbuffer}) {}

CPBufferSurface::CPBufferSurface(std::int32_t width, std::int32_t height)
    : COffscreenSurface(width, height, {}) {}

CControlSurface::CControlSurface(QOpenGLWidget* widget)
    : CSurface(std::make_unique<TWidgetDrawable>(widget), {TSurfaceFlag::sfBackbuffer, TSurfaceFlag::sfAccum},
               WidgetContext(widget)),
      _widget(widget) {
  // The renderer draws into the widget's frame buffer outside its paint; it must keep the picture.
  widget->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  const QSurfaceFormat format = RequestedSurfaceFormat(false);
  _auxDC = std::make_unique<TOffscreenDrawable>(format);
  _auxRC = GLPlatform().createContext(format, UsedRCs().shareContext());
  if (!_auxRC) throw EOpenGLError("The window system refuses the view's auxiliary OpenGL context");
  try {
    // A constructor that throws never reaches its own destructor, so the auxiliary context must be
    // deleted by hand here.
    getContext()->makeCurrent();
  } catch (...) {
    GLDeleteContext(_auxRC);
    throw;
  }
  _frameSwapped = QObject::connect(widget, &QOpenGLWidget::frameSwapped, [this] { swapped(); });
}

CControlSurface::~CControlSurface() {
  // The connected lambda holds a bare this, so the connection has to go before the object does.
  QObject::disconnect(_frameSwapped);
  if (_auxRC) GLDeleteContext(_auxRC);
}

void CControlSurface::present() {
  if (!_widget || !ContextOf(getContext())) throw EOpenGLError("The OpenGL view is gone");
  for (const IPtr<ISurfaceSwapEvents>& target : EventTargets<ISurfaceSwapEvents>(this))
    target->beforeSwap(this);
  // The flag is set before the repaint is requested. update only schedules the paint, so afterSwap
  // is sent later, from the frameSwapped signal.
  _swapPending = true;
  _widget->update();
}

void CControlSurface::swapped() {
  // The widget also swaps for repaints nobody presented, and those are ignored. Several presents
  // before one swap give a single afterSwap.
  if (!_swapPending) return;
  _swapPending = false;
  for (const IPtr<ISurfaceSwapEvents>& target : EventTargets<ISurfaceSwapEvents>(this))
    target->afterSwap(this);
}

IPtr<IInterface> CControlSurface::useAuxContext() {
  return IPtr<IAuxRC>(make<CAuxRC>(*_auxDC, _auxRC));
}

IPtr<IGLSurface> GetDummySurface() {
  if (!gDummySurface) {
    IPtr<IGLSurface> surface(make<CDummySurface>(1, 1));
    // The new surface's context is current here, as loading the entry points needs. The global is
    // set only afterwards, so a load that throws leaves it null and the next call starts again.
    LoadOpenGLExtensions();
    gDummySurface = surface;
    AddOpenGLFinalizer([] { gDummySurface = nullptr; });
  }
  return gDummySurface;
}

IPtr<IGLSurface> NewControlSurface(QOpenGLWidget* widget) {
  GetDummySurface();
  return make<CControlSurface>(widget);
}

IPtr<IGLSurface> NewPBufferSurface(std::int32_t width, std::int32_t height) {
  GetDummySurface();
  return make<CPBufferSurface>(width, height);
}

}  // namespace quorix
