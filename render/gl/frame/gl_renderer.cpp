/*
 * Puts an internal frame renderer to work for pictures and for the editor's window. Each picture
 * gets its own off-screen surface and frame core, and a large one is drawn as coarse tiles whose
 * pixels are woven together; printing turns page sizes into pixels and takes the same path. The
 * window side keeps one surface and core for life: a request for a frame ends in restart, which
 * drops the running micro-thread, refills the core's lists, copies the settings and starts
 * another. Picking asks that same core for hits, maps them to entities or box faces, and moves the
 * core's 3-D cursor.
 */
#include "render/gl/frame/gl_renderer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/qt/graphics_dibs.h"
#include "core/runtime/generators.h"
#include "core/runtime/wait_ui_intf.h"
#include "core/view/cur3d.h"
#include "platform/gl/gl_platform.h"
#include "platform/qt/desktop.h"
#include "render/data/renderer_points.h"
#include "render/data/scan_helpers.h"
#include "render/gl/draw/gl_draw_overlays.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_hooks.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

// ---- Pictures -----------------------------------------------------------------------------------------

namespace {

// Rounds up for a >= 0 and b > 0. The sum is taken in 64 bits, so an a near the 32-bit limit does
// not overflow. For 5000 and 1920 it is 6919 / 1920 = 3.
std::int32_t CeilDiv(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((std::int64_t{a} + b - 1) / b);
}

// The picture's view with the zoom of d picture pixels per tile pixel, at the tile's size.
std::unique_ptr<TViewInfo> TileViewOf(const TViewInfo& picture, TPoint tile, std::int32_t d) {
  // A tile has 1/d of the pixels across the same extent, so each must stand for d times as much: a
  // zoom scale of 0.5 with d = 3 becomes 1.5.
  auto view = std::make_unique<TViewInfo>();
  view->assign(picture, true);
  view->setScaleFix(false);
  // Parallel views keep an explicit scale; perspective views take theirs from the shorter side.
  if (!picture.getPerspect()) view->setZoomScale(picture.getZoomScale() * d);
  view->setSize(tile);
  return view;
}

// The top left width x height of a 3-byte picture.
TDIBHolder Cropped(TDIBHolder dib, std::int32_t width, std::int32_t height) {
  // A picture that already has the size is handed back without a copy, which is the case when d
  // divides both sides evenly.
  if (dib->dibWidth == width && dib->dibHeight == height) return dib;
  TDIBHolder result = CreateDIB(width, height, 3);
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(result->scanLine(y), dib->scanLine(y), static_cast<std::size_t>(width) * 3);
  return result;
}

}  // namespace

// One divider serves both directions, so the worse one decides: 5000 x 3000 under a limit of 1920
// x 1080 needs 3 across and 3 down, giving d = 3. Limits below 1 count as 1, which rules out a
// division by zero, and a side of 0 still gives 1.
std::int32_t TileDivider(std::int32_t width, std::int32_t height, TPoint limit) {
  const std::int32_t lx = std::max(1, limit.X), ly = std::max(1, limit.Y);
  return std::max({1, CeilDiv(width, lx), CeilDiv(height, ly)});
}

TPoint CImageRenderer::tileLimit() const {
  // GL answers limits only for a current context, so the dummy surface's is borrowed for the
  // queries and the caller's put back straight after.
  const TGLCurrent saved = SaveCurrent();
  GetDummySurface()->getContext()->makeCurrent();
  GLint viewport[2] = {0, 0}, renderbuffer = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  RestoreCurrent(saved);
  // A tile has to fit the viewport as well as the renderbuffer, so the smaller of the two counts
  // in each direction.
  TPoint limit{std::min(viewport[0], renderbuffer), std::min(viewport[1], renderbuffer)};
  if (const QSize screen = platform::GetScreenSize(); !screen.isEmpty()) {
    limit = {std::min(limit.X, screen.width()), std::min(limit.Y, screen.height())};
  } else {
    limit = {std::min(limit.X, 4096), std::min(limit.Y, 4096)};
  }
  return {std::max(1, limit.X), std::max(1, limit.Y)};
}

std::unique_ptr<TViewInfo> CImageRenderer::makeTileView(const TViewInfo& view, TPoint size,
                                                        std::int32_t drawRes, bool keepScale) const {
  auto tile = std::make_unique<TViewInfo>();
  tile->assign(view, true);
  if (view.getPerspect() || !keepScale) {
    tile->setScaleFix(true);
  } else {
    tile->setScaleFix(false);
    tile->setDrawRes(drawRes);
  }
  tile->setSize(size);
  return tile;
}

TDIBHolder CImageRenderer::render(TContainer* container, TViewInfo* view, const TRenderSettingsRec& settings,
                                  std::int32_t width, std::int32_t height, bool keepScale,
                                  std::int32_t resolution, IYield* yield) {
  // The size is checked before the early return for 0, so a negative height fails even when the
  // width is 0.
  CheckDIBSize(width, height, 3);
  if (resolution == 0) resolution = 92;
  if (width == 0 || height == 0) return CreateDIB(width, height, 3);
  if (!container || !view) throw ERenderError("A picture needs a project and a view");

  // With d = 3, a picture of 5000 x 3000 gets tiles of 1667 x 1000, which together cover 5001 x
  // 3000. Rounding up can thus make the covered size larger than the picture by up to d - 1 pixels
  // each way, so it is checked again, in 64 bits, before it is allocated.
  const std::int32_t d = TileDivider(width, height, tileLimit());
  const TPoint tile{CeilDiv(width, d), CeilDiv(height, d)};
  CheckDIBSize(std::int64_t{tile.X} * d, std::int64_t{tile.Y} * d, 3);
  // Set before drawing starts, because setTotal reads it when the frame core reports its progress.
  _divider = d;
  const std::unique_ptr<TViewInfo> picture = makeTileView(*view, {width, height}, resolution, keepScale);
  TDIBHolder result = CreateDIB(tile.X * d, tile.Y * d, 3);

  const IPtr<IGLSurface> surface = NewPBufferSurface(tile.X, tile.Y);
  const IPtr<IInternalRenderer> internal = _maker(surface.get(), container, true);
  IProgressEvents* self = this;
  ConnectEvents(internal.get(), self, "InternalRenderer -> CImageRenderer");
  // Declared after surface and internal, so it is destroyed before them: the events are
  // disconnected while their source still exists, also when a tile throws.
  struct TDisconnect {
    IInterface* source;
    IInterface* target;
    ~TDisconnect() { DisconnectEvents(source, target); }
  } disconnect{internal.get(), self};

  TRenderRec rec{settings, {ufGeometry, ufLazy}};
  if (d == 1) {
    internal->render(*picture, rec, yield, 0, 0, 1, resolution);
    surface->readImage(*result);
    return result;
  }
  // The tiles cover tile x d pixels and the view is centred on them: each is shifted by half the
  // surplus to put the picture's own top left corner first. A tile pixel's centre stands for the
  // middle of d picture pixels; (d - 1) / 2 back puts it on the centre of the first of them.
  const std::unique_ptr<TViewInfo> tileView = TileViewOf(*picture, tile, d);
  const double centre = (d - 1) / 2.0;
  // For 5000 x 3000 with d = 3 the surplus is 1 x 0 and centre is 1, so shiftX = 0.5 - 1 = -0.5
  // and shiftY = 0 - 1 = -1. The three columns are then drawn at -0.5, 0.5 and 1.5 picture pixels.
  const double shiftX = (tile.X * d - width) / 2.0 - centre, shiftY = (tile.Y * d - height) / 2.0 - centre;
  TDIBHolder tilePicture = CreateDIB(tile.X, tile.Y, 3);
  for (std::int32_t row = 0; row < d; ++row) {
    for (std::int32_t col = 0; col < d; ++col) {
      internal->render(*tileView, rec, yield, col + shiftX, row + shiftY, d, 0);
      // The first tile asks for the geometry; the other d x d - 1 tiles show the same scene
      // through the same frame core and go without that request.
      rec.rrUpdateFlags = {};
      surface->readImage(*tilePicture);
      // Puts the tile's pixels d apart, starting at (col, row), so the tiles fill each other's
      // gaps. tilePicture can be reused for the next tile because its pixels have been spread out
      // by then.
      ScatterDIB(*result, *tilePicture, col, row);
    }
  }
  return Cropped(std::move(result), width, height);
}

void CImageRenderer::setTotal(IInterface*, std::int32_t total) {
  // Steps are passed on one for one and every tile brings its own, so the total has to cover all
  // tiles: 40 steps per frame with d = 3 and a multiplier of 1 announce 360.
  FireSetTotal(static_cast<IImageRenderer*>(this), total * _divider * _divider * _multiplier);
}

void CImageRenderer::step(IInterface*) {
  FireStep(static_cast<IImageRenderer*>(this));
}

// ---- Printing -------------------------------------------------------------------------------------------

CPrintRenderer::CPrintRenderer(TContainer* container, const TRenderSettingsRec& settings, TViewInfo* view,
                               TInternalRendererMaker maker)
    : Implements(maker),
      _container(container),
      _viewInfo(view),
      _settingsRec(settings),
      _resolution(EffectivePrintResolution()) {
  // The flag goes into the renderer's own copy of the settings, so the caller's record stays as it
  // was.
  _settingsRec.rsFlags.include(renderForPrint);
}

void CPrintRenderer::preparePage(IPrintPageInfo* page, IInterface* data) {
  const TRect used = page->getUsedArea();
  // Converts page units to picture pixels by way of inches, rounding down: 4800 units at 600 per
  // inch and a print resolution of 300 give 2400. The product is taken in 64 bits. A negative
  // extent counts as 0 and so leads to an empty picture, while a page without a resolution throws
  // instead of dividing by zero.
  const auto pixels = [this](std::int32_t extent, std::int32_t unitsPerInch) {
    if (unitsPerInch <= 0) throw ERenderError("The printed page has no resolution");
    return static_cast<std::int32_t>(std::int64_t{std::max(0, extent)} * _resolution / unitsPerInch);
  };
  const std::int32_t width = pixels(used.Right - used.Left, page->getResolutionX());
  const std::int32_t height = pixels(used.Bottom - used.Top, page->getResolutionY());
  const IPtr<IWaitUI> wait = query<IWaitUI>(data);
  const IPtr<IYield> yield = CreateWaitUIYield(wait.get(), 100);
  TDIBHolder picture =
      render(_container, _viewInfo, _settingsRec, width, height, true, _resolution, yield.get());
  _dib = std::move(picture);
}

void CPrintRenderer::renderPage(IPrintPageInfo*, QPainter& painter, const TRect& target) {
  painter.save();
  struct TRestore {
    QPainter& painter;
    // Runs when drawing throws too, so the clip set below never stays on the caller's painter.
    ~TRestore() { painter.restore(); }
  } restore{painter};
  painter.setClipRect(QRect(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top));
  DrawDIB(painter, target.Left, target.Top, TStretchMode::smHalftone, TRasterOperation::roSrcCopy, _dib.get(),
          target.Bottom - target.Top, target.Right - target.Left);
}

// ---- The window renderer --------------------------------------------------------------------------------

// The micro-thread's work; uncounted, so that a running frame does not keep the renderer alive.
class CControlRenderer::TBody final : public Implements<TSafeUncountedObject, IExecutable> {
 public:
  // Holds a plain reference and does not keep the owner alive, so the owner has to stop its
  // micro-thread before this object goes; its destructor does that first.
  explicit TBody(CControlRenderer& owner) : _owner(owner) {}
  void execute(IYield* yield) override { _owner.execute(yield); }

 private:
  CControlRenderer& _owner;
};

// Hears every key press of the application; the key goes on to its receiver.
class CControlRenderer::TShortcutFilter final : public QObject {
 public:
  explicit TShortcutFilter(CControlRenderer& owner) : _owner(owner) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // The address alone does not identify an event, since a later one can be created in the same
    // place; the timestamp tells them apart. The pointer is only compared, never followed, once
    // the event is over.
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A key a widget leaves unaccepted is offered to its parents as the same event: once is enough.
    if (key == _last && key->timestamp() == _lastTime) return false;
    _last = key;
    _lastTime = key->timestamp();
    if (key->key() == Qt::Key_F8 && (key->modifiers() & Qt::ControlModifier) && !key->isAutoRepeat()) {
      // Qt does not support exceptions that leave an event handler, so a failing reload is
      // reported here and the key still travels on.
      try {
        _owner.reloadResources();
      } catch (...) {
        HandleApplicationException(std::current_exception());
      }
    }
    return false;
  }

 private:
  CControlRenderer& _owner;
  const QKeyEvent* _last = nullptr;
  std::uint64_t _lastTime = 0;
};

CControlRenderer::CControlRenderer(TContainer* container, QOpenGLWidget* window, IRenderSettings* settings,
                                   TInternalRendererMaker maker)
    : _container(container), _window(window), _body(std::make_unique<TBody>(*this)) {
  takeSettings(settings);
  _corelateList = CreateEntityList();
  _appevents = std::make_unique<TShortcutFilter>(*this);
  _surface = NewControlSurface(window);
  // The surface has to exist first, as the frame core is made on it. Events are connected last,
  // when both ends are in place.
  _internal_renderer = maker(_surface.get(), container, false);
  IControlRenderer* self = this;
  ConnectEvents(_surface.get(), self, "surface -> CControlRenderer");
  ConnectEvents(_internal_renderer.get(), self, "InternalRenderer -> CControlRenderer");
}

CControlRenderer::~CControlRenderer() {
  // A frame stopped now tells nobody: its listener may be what is going away.
  _onDone = nullptr;
  // The frame has to stop while the core, the surface and the body it runs through still exist.
  // After that each source is disconnected before it is released, and the core goes before the
  // surface it was made on.
  releaseThread();
  IControlRenderer* self = this;
  if (_internal_renderer) DisconnectEvents(_internal_renderer.get(), self);
  if (_surface) DisconnectEvents(_surface.get(), self);
  _internal_renderer = nullptr;
  _surface = nullptr;
  _appevents.reset();
  _corelateList = nullptr;
  if (_settings) DisconnectEvents(_settings.get(), self);
  _settings = nullptr;
}

// Queries for statistics are answered with the frame core's own interface. The reference taken by
// QueryInterface passes to the caller through obj; without obj the call only asks whether the
// interface is there, so the reference is given back at once.
bool CControlRenderer::getInterface(const TGUID& iid, void** obj) {
  if (iid == IRenderStatistics::iid) {
    void* face = nullptr;
    if (!_internal_renderer || _internal_renderer->QueryInterface(iid, &face) != S_OK) return false;
    if (obj) {
      *obj = face;
    } else {
      static_cast<IRenderStatistics*>(face)->_Release();
    }
    return true;
  }
  return Implements::getInterface(iid, obj);
}

void CControlRenderer::takeSettings(IRenderSettings* settings) {
  IControlRenderer* self = this;
  if (_settings) DisconnectEvents(_settings.get(), self);
  _settings = settings;
  if (_settings) ConnectEvents(_settings.get(), self, "renderSettings -> CControlRenderer");
}

// Looked up anew on each call, so a change of the current camera counts from the next use. It
// throws when there is no camera, and so do the methods that call it outside a try block.
TViewInfo& CControlRenderer::viewInfo() const {
  INCameras* cameras = _container->getCameras();
  const IPtr<INViewEx> view = cameras ? QueryViewEx(cameras->getCurrent().get()) : nullptr;
  TViewInfo* info = view ? view->getViewInfo() : nullptr;
  if (!info) throw ERenderError("The project has no current camera");
  return *info;
}

void CControlRenderer::setSize(std::int32_t width, std::int32_t height) {
  // A running frame draws from this same view by reference, so it has to stop before the size
  // changes under it.
  stop();
  viewInfo().setSize({width, height});
}

TBox CControlRenderer::getWorkingBox() {
  return _container->getWorkingBox();
}

void CControlRenderer::setCursorAt(const TPoint& point) {
  getCursor()->set_position(viewInfo(), point.X, point.Y);
}

void CControlRenderer::render(bool geometry, bool, bool, bool preview, bool lazy) {
  _preview = preview;
  // The flags replace those of the last request and are not merged with them. They stay in
  // _renderRec, so a later restart from paint or reloadResources repeats them.
  _renderRec.rrUpdateFlags = {};
  if (geometry) _renderRec.rrUpdateFlags.include(ufGeometry);
  if (preview) _renderRec.rrUpdateFlags.include(ufPreview);
  if (lazy) _renderRec.rrUpdateFlags.include(ufLazy);
  restart();
}

void CControlRenderer::collectDebugPoints() {
  const IPtr<IList<TDebugPoint>> points = _internal_renderer->getDebugPoints();
  // The list belongs to the frame core and lasts from frame to frame; without clearing, each
  // restart would add the same points again.
  points->clear();
  const TBox box = _container->getWorkingBox();
  for (const IPtr<IDebugPointsHook>& hook : CPlugins<IDebugPointsHook>::plugins()) {
    try {
      const IPtr<IDebugPointsEnumerator> enumerator = hook->getDebugPoints();
      double x = 0, y = 0, z = 0;
      while (enumerator && enumerator->next(x, y, z)) {
        TDebugPoint point;
        // Hooks count from the box's minimum corner, in units of 10000 box units: x = 1.5 with
        // xMin = 20000 becomes (15000 + 20000) * 0.0001 = 3.5.
        point.init(MakeVector((x * 10000 + box.xMin) * 0.0001, (y * 10000 + box.yMin) * 0.0001,
                              (z * 10000 + box.zMin) * 0.0001),
                   {1, 0, 0, 1});
        points->add(point);
      }
    } catch (...) {
      // A failing hook loses the rest of its points, never the frame.
      LogException(std::current_exception(), nullptr);
    }
  }
}

void CControlRenderer::releaseThread() {
  const IPtr<IMicroThreadEx> running = query<IMicroThreadEx>(_microthread.get());
  if (running && running->getFiber() == CurrentFiber()) {
    _ending = std::move(_microthread);
    return;
  }
  _ending = nullptr;
  _microthread = nullptr;
}

void CControlRenderer::stop() {
  releaseThread();
}

void CControlRenderer::restart() {
  // The old frame goes first, since the lists refilled below are the ones its core holds.
  releaseThread();
  collectDebugPoints();
  const IPtr<IList<TSnapPlaneView>> snaps = _internal_renderer->getSnapPlanes();
  snaps->clear();
  for (const TSnapPlaneView& plane : GetSnapPlanes()) snaps->add(plane);
  _renderRec.rrSettings = _settings->getSettings();
  // Added to the copy made for this frame, so the shared settings do not carry the flag.
  _renderRec.rrSettings.rsFlags.include(renderControls);
  // A lazy request only creates the thread without asking it to run now, so the caller gets
  // control back before any drawing.
  const bool runNow = !_renderRec.rrUpdateFlags.contains(ufLazy);
  _microthread = CreateMicroThread(_body.get(), "CControlRenderer", 10, runNow);
}

void CControlRenderer::execute(IYield* yield) {
  _working = true;
  try {
    struct TFinally {
      CControlRenderer& owner;
      // Runs on success, failure and stop alike, so the done event also follows a frame that was
      // broken off. _working is cleared first, so a listener asking isBusy gets false. Nothing may
      // escape from here: an exception leaving a destructor ends the program.
      ~TFinally() {
        owner._working = false;
        try {
          if (owner._onDone) owner._onDone(&owner);
        } catch (...) {
          HandleApplicationException(std::current_exception());
        }
      }
    } finally{*this};
    ++_guard;
    // Declared after finally and so destroyed before it: the count is already back down when the
    // done event fires.
    struct TGuard {
      std::int32_t& guard;
      ~TGuard() { --guard; }
    } guard{_guard};
    // The window is drawn as a single tile: no shift and a divider of 1.
    _internal_renderer->render(viewInfo(), _renderRec, yield, 0, 0, 1, 0);
  } catch (const EStopMicroThread&) {
    // A stop is no error of the frame. It is neither logged nor taken as a reason to switch shadow
    // maps off, and goes on to whoever runs the micro-thread.
    throw;
  } catch (...) {
    // The frame simply ends; a shadow-map frame switches the shadow maps off for the next ones.
    LogException(std::current_exception(), nullptr);
    if (_renderRec.rrSettings.rsFlags.contains(renderShadowMap)) _settings->clearShadowMap();
  }
}

void CControlRenderer::activate() {
  if (_microthread) _microthread->suspend();
}

void CControlRenderer::deactivate() {
  if (_microthread) _microthread->resume();
}

// XOR drawing undoes itself: the same rectangle drawn a second time brings back the pixels below.
// Showing and hiding therefore share this method, and hideFrame must be given the very rectangle
// that was shown. _window turns null when the widget is destroyed, and then nothing is drawn.
void CControlRenderer::drawSelectionFrame(const TRect& frame) {
  if (!_window) return;
  const TGLCurrent saved = SaveCurrent();
  struct TRestore {
    const TGLCurrent& saved;
    ~TRestore() { RestoreCurrent(saved); }
  } restore{saved};
  _surface->getContext()->makeCurrent();
  {
    // The inner block ends this scope while the window's context is still current, so the viewport
    // is restored in the right context before restore switches back.
    const TGLAttribScope viewport(GL_VIEWPORT_BIT);
    const TPoint size = _surface->getSize();
    glViewport(0, 0, size.X, size.Y);
    DrawXorFrame(frame);
  }
  // Shown with the next paint of the window, which keeps what was drawn into it.
  _window->update();
}

void CControlRenderer::showFrame(const TRect& frame) {
  drawSelectionFrame(frame);
  _selectionFrame = frame;
}

void CControlRenderer::hideFrame(const TRect& frame) {
  drawSelectionFrame(frame);
  _selectionFrame = TRect{};
}

void CControlRenderer::afterSwap(IGLSurface*) {
  // An empty rectangle means that no frame is shown, which is the state hideFrame leaves.
  if (_selectionFrame.Right > _selectionFrame.Left && _selectionFrame.Bottom > _selectionFrame.Top)
    drawSelectionFrame(_selectionFrame);
}

void CControlRenderer::paint() {
  if (!_internal_renderer->redisplay()) restart();
}

void CControlRenderer::renderSettingsChanged(IRenderSettings*) {
  // Keeps the preview mode of the last request and asks for the geometry again. As the request is
  // lazy, several changes in a row each replace the waiting frame.
  render(true, false, false, _preview, true);
}

void CControlRenderer::reloadResources() {
  GetTextureCache()->refreshAll();
  GetShaderCache()->flush();
  restart();
}

// ---- Picking --------------------------------------------------------------------------------------------

TEntity* CControlRenderer::entityOf(const THitRec& hit) {
  return _internal_renderer->pickedEntity(hit.hrName);
}

void CControlRenderer::placeCursor(TFace face, const TVector_4& v) {
  try {
    const TViewInfo& view = viewInfo();
    const TVector_4 p = view.reverseMap(v);
    const auto toScreen = [&view](const TVector_4& point) {
      return TransformVector(view.scaleMtx, Dehomogenize(TransformVector(view.obsViewMtx, point)));
    };
    // The point and its three neighbours one unit along each axis are projected, and the
    // differences are the axes as they appear on the screen at that place. Projecting whole points
    // takes perspective into account, which turning bare directions would not.
    const TVector_4 s0 = toScreen(p);
    const TVector_4 sx = SubtractVectors(toScreen(AddVectors(p, MakeDirection(1, 0, 0))), s0);
    const TVector_4 sy = SubtractVectors(toScreen(AddVectors(p, MakeDirection(0, 1, 0))), s0);
    const TVector_4 sz = SubtractVectors(toScreen(AddVectors(p, MakeDirection(0, 0, 1))), s0);
    // Faces t and t + 3 share an axis, and the normal is the cross product of the other two axes.
    // Face 4 has axis 4 % 3 = 1, so the normal comes from sz and sx.
    const std::int32_t t = static_cast<std::int32_t>(face);
    TVector_4 normal;
    if (t == 1 || t == 4) {
      normal = CrossProduct(sz, sx);
    } else if (t == 2 || t == 5) {
      normal = CrossProduct(sy, sx);
    } else {
      normal = CrossProduct(sz, sy);
    }
    normal = NormalizeVector(normal);
    TCursor3D& cursor = *getCursor();
    // The cursor is written only after all that can throw has been computed, so a failure leaves
    // its old plane whole.
    cursor.a = v;
    cursor.n = normal;
    cursor.axis = static_cast<TAxis>(t % 3);
  } catch (...) {
    // The cursor keeps its plane.
  }
}

TPickResult CControlRenderer::pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursorToo) {
  TPickResult result;
  result.face = static_cast<std::uint8_t>(viewInfo().getFace());
  std::uint32_t depth = 0;
  try {
    const IPtr<IList<THitRec>> hits = _internal_renderer->pickAt(point);
    // There is no early exit: the last hit that passes the tests wins, and its depth with it. The
    // result is the nearest entity only because the list ends with the nearest hit.
    for (const THitRec& hit : hits) {
      TEntity* entity = entityOf(hit);
      if (!entity) continue;
      if (insideSelectionOnly && !entity->getInsideSelection()) continue;
      result.entity = entity;
      depth = hit.hrZ;
    }
  } catch (...) {
    // A failed pick reports nothing found and does not fall back to the box, unlike a pick that
    // merely met no entity.
    return {};
  }
  // Here found can come back true with no entity set, so callers have to test the entity
  // separately.
  if (!result.entity) return pickPosition(point, placeCursorToo);
  result.found = true;
  if (placeCursorToo) {
    // Brings the 32-bit depth to 0..1 and then to the view's range of 0 to 2 * ZSize: a depth of
    // about 3221225471 gives 0.75 and so 1.5 * ZSize.
    const double d = depth / 4294967295.0;
    placeCursor(static_cast<TFace>(result.face),
                MakeVector(point.X, point.Y, 2 * d * viewInfo().scale->ZSize));
  }
  return result;
}

TPickResult CControlRenderer::pickPosition(const TPoint& point, bool placeCursorToo) {
  TPickResult result;
  const TViewInfo& view = viewInfo();
  result.face = static_cast<std::uint8_t>(view.getFace());
  TPickedFace picked;
  if (!PickBoxFace(_container->getWorkingBox(), point, view, picked)) return result;
  result.found = true;
  result.face = static_cast<std::uint8_t>(picked.face);
  if (placeCursorToo) {
    TCursor3D& cursor = *getCursor();
    // The cursor first takes the face's plane, because calc_position works on the cursor's current
    // plane; placeCursor then sets the final one through the point found.
    cursor.a = picked.point;
    cursor.n = picked.normal;
    TVector_4 v;
    try {
      v = cursor.calc_position(point.X, point.Y);
    } catch (...) {
      return result;  // the plane is seen edge-on: the cursor keeps it
    }
    placeCursor(picked.face, v);
  }
  return result;
}

bool CControlRenderer::findHandle(const TPoint& point) {
  const std::optional<TMouseHandleRec> handle = _internal_renderer->findHandle(point);
  // Without a handle under the point the cursor is left untouched.
  if (!handle) return false;
  TCursor3D& cursor = *getCursor();
  cursor.a = handle->handle_A;
  cursor.n = handle->handle_N;
  cursor.axis = static_cast<TAxis>(static_cast<std::int32_t>(viewInfo().getFace()) % 3);
  cursor.set_modifiers(handle->handle_modifiers);
  return true;
}

IPtr<IEntityList> CControlRenderer::correlatePoint(const TPoint& point) {
  _corelateList->clear();
  const IPtr<IList<THitRec>> hits = _internal_renderer->pickAt(point);
  for (const THitRec& hit : hits) {
    if (TEntity* entity = entityOf(hit)) {
      // Removing before adding moves an entity that is hit again to the end, so each appears once,
      // at the place of its last hit: hits A, B, A give B, A.
      _corelateList->remove(entity);
      _corelateList->add(entity);
    }
  }
  return _corelateList;
}

// Finds the entities that lie wholly inside the frame as far as the window shows them: first all
// that are hit within it, then minus those also hit in the area around it. A frame whose right or
// bottom edge does not lie beyond its left or top one gives an empty list.
IPtr<IEntityList> CControlRenderer::correlateFrame(const TRect& frame) {
  _corelateList->clear();
  const auto empty = [](const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; };
  if (empty(frame)) return _corelateList;
  for (const THitRec& hit : _internal_renderer->pickRect(frame)) {
    TEntity* entity = entityOf(hit);
    if (entity && _corelateList->indexOf(entity) < 0) _corelateList->add(entity);
  }
  const TPoint size = viewInfo().getSize();
  // The bands cover the rest of the window without overlapping. For a frame from (100, 100) to
  // (300, 200) in 800 x 600 the right one is 300..800 over the full height, so an entity reaching
  // x = 320 is hit there and dropped.
  const TRect bands[] = {{0, 0, frame.Left, size.Y},
                         {frame.Right, 0, size.X, size.Y},
                         {frame.Left, 0, frame.Right, frame.Top},
                         {frame.Left, frame.Bottom, frame.Right, size.Y}};
  for (const TRect& band : bands) {
    // A band without pixels holds nothing (and is no pick rectangle).
    if (empty(band) || _corelateList->getCount() == 0) continue;
    for (const THitRec& hit : _internal_renderer->pickRect(band)) {
      if (TEntity* entity = entityOf(hit)) _corelateList->remove(entity);
    }
  }
  return _corelateList;
}

// ---- The factory ------------------------------------------------------------------------------------------

namespace opengl {

const CFactory* CFactory::classRef() {
  // One stateless object serves all callers; it is made on the first call and nobody has to free
  // it.
  static const CFactory factory;
  return &factory;
}

IPtr<IControlRenderer> CFactory::createControlRenderer(TContainer* container, QWidget* window,
                                                       IRenderSettings* settings) const {
  // The cast gives null for a null window as well as for any other kind of widget, so both end in
  // the error.
  auto* view = qobject_cast<QOpenGLWidget*>(window);
  if (!view) throw ERenderError("The OpenGL renderer draws only into an OpenGL view");
  return IPtr<IControlRenderer>(make<CControlRenderer>(container, view, settings));
}

IPtr<IPrintPageRenderer> CFactory::createPrinterRenderer(TContainer* container, TViewInfo* view,
                                                         const TRenderSettingsRec& settings) const {
  return IPtr<IPrintPageRenderer>(make<CPrintRenderer>(container, settings, view));
}

// Export and catalog pictures use the same class, but each call makes a new renderer, so
// multiplier and tile divider are not shared between jobs.
IPtr<IImageRenderer> CFactory::createExportRenderer() const {
  return IPtr<IImageRenderer>(make<CImageRenderer>());
}

IPtr<IImageRenderer> CFactory::createCatalogRenderer() const {
  return IPtr<IImageRenderer>(make<CImageRenderer>());
}

}  // namespace opengl

CRendererFactoryClass GetOpenGLRendererFactory() {
  return opengl::CFactory::classRef();
}

}  // namespace quorix
