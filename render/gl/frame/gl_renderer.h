// The OpenGL engine as the rest of the program sees it: the renderer of the editor's window, which
// draws each frame in 10 ms micro-thread slices on the GUI thread, picks entities, handles and
// positions and places the 3-D cursor; the picture renderer, which draws pictures of any size off
// screen (interleaved tiles when larger than a surface may be); the print renderer over it; and
// the engine's factory.
#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/types.h"
#include "core/raster/graphics_dibs.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/print_preview_intf.h"
#include "render/data/renderer_intf.h"
#include "render/data/renderer_settings.h"
#include "render/gl/frame/gl_renderer_internal.h"
#include "render/gl/platform/gl_surface.h"

class QObject;

namespace quorix {

class TContainer;

// A request the OpenGL renderers cannot carry out.
class ERenderError : public Exception {
 public:
  using Exception::Exception;
};

// How the renderers make their frame core; tests put a double in its place.
using TInternalRendererMaker = IPtr<IInternalRenderer> (*)(IGLSurface* surface, TContainer* container,
                                                           bool memDC);

// ---- Pictures -----------------------------------------------------------------------------------------

// The smallest divider d >= 1 whose tiles, ceil(width / d) x ceil(height / d), fit the limit.
std::int32_t TileDivider(std::int32_t width, std::int32_t height, TPoint limit);

class CImageRenderer : public Implements<TSafeInterfacedObject, IProgressEvents, IImageRenderer> {
 public:
  explicit CImageRenderer(TInternalRendererMaker maker = NewInternalRenderer) : _maker(maker) {}

  std::int32_t getMultiplier() override { return _multiplier; }
  void setMultiplier(std::int32_t multiplier) override { _multiplier = multiplier; }
  // A picture of exactly width x height. One larger than a surface may be is drawn as d x d
  // interleaved tiles of 1/d of its size, each shifted by (col, row) / d of a tile pixel; the
  // tiles keep the picture's scale and cover it, the surplus beyond its right and bottom edges
  // cut off. A negative size, or one whose pixels overflow, fails before anything is made; a
  // width or height of 0 gives an empty picture without drawing.
  TDIBHolder render(TContainer* container, TViewInfo* view, const TRenderSettingsRec& settings,
                    std::int32_t width, std::int32_t height, bool keepScale, std::int32_t resolution,
                    IYield* yield) override;

  // The frame's progress, passed on with the total times d^2 times the multiplier.
  void setTotal(IInterface* sender, std::int32_t total) override;
  void step(IInterface* sender) override;

  // The view of a picture of that size: a copy of view whose zoom follows the size (perspective
  // views, or without keepScale), or else keeps its scale on paper at drawRes pixels per inch.
  virtual std::unique_ptr<TViewInfo> makeTileView(const TViewInfo& view, TPoint size, std::int32_t drawRes,
                                                  bool keepScale) const;

 protected:
  // The largest tile: the screen where there is one, never above what the driver draws into;
  // without a screen those limits, held to 4096.
  virtual TPoint tileLimit() const;

 private:
  TInternalRendererMaker _maker;
  std::int32_t _divider = 1;
  std::int32_t _multiplier = 1;
};

// A printed view: the page picture is drawn at the print resolution by preparePage and painted
// scaled into the page's rectangle by renderPage.
class CPrintRenderer final : public Implements<CImageRenderer, IPrintPageRenderer> {
 public:
  // view stays the caller's and must outlive the renderer.
  CPrintRenderer(TContainer* container, const TRenderSettingsRec& settings, TViewInfo* view,
                 TInternalRendererMaker maker = NewInternalRenderer);

  // data is the job's wait window (IWaitUI), or nil. A failing picture keeps the previous one.
  void preparePage(IPrintPageInfo* page, IInterface* data) override;
  void renderPage(IPrintPageInfo* page, QPainter& painter, const TRect& target) override;

  const TDIB* getPagePicture() const noexcept { return _dib.get(); }

 private:
  TContainer* _container;
  TViewInfo* _viewInfo;
  TRenderSettingsRec _settingsRec;
  std::int32_t _resolution;
  TDIBHolder _dib;
};

// ---- The window renderer --------------------------------------------------------------------------------

class CControlRenderer final : public Implements<TSafeInterfacedObject, IRenderSettingsListener,
                                                 ISurfaceSwapEvents, IControlRenderer> {
 public:
  // window must be shown (its GL context made); it stays the caller's.
  CControlRenderer(TContainer* container, QOpenGLWidget* window, IRenderSettings* settings,
                   TInternalRendererMaker maker = NewInternalRenderer);
  ~CControlRenderer() override;

  IPtr<IRenderSettings> getSettings() override { return _settings; }
  // Stops the frame and gives the view the size; the next frame waits for a request.
  void setSize(std::int32_t width, std::int32_t height) override;
  TBox getWorkingBox() override;
  IPtr<IDragObject> getDragObject() override { return _dragObject; }
  void setDragObject(IDragObject* dragObject) override { _dragObject = dragObject; }
  void setCursorAt(const TPoint& point) override;
  TCursor3D* getCursor() override { return _internal_renderer->getCursor(); }
  TFrameDoneEvent getOnDone() override { return _onDone; }
  void setOnDone(TFrameDoneEvent onDone) override { _onDone = std::move(onDone); }
  bool getNoLightWarning() override { return _noLightsWarning; }
  void setNoLightWarning(bool value) override { _noLightsWarning = value; }
  bool isBusy() override { return _working; }
  // redraw and idle are not used.
  void render(bool geometry, bool redraw, bool idle, bool preview, bool lazy) override;
  // The nearest entity under the point (with insideSelectionOnly, the nearest inside the
  // selection), else the working box's face there.
  TPickResult pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursor) override;
  TPickResult pickPosition(const TPoint& point, bool placeCursor) override;
  bool findHandle(const TPoint& point) override;
  // Both give the renderer's own list, refilled by each call.
  IPtr<IEntityList> correlatePoint(const TPoint& point) override;
  IPtr<IEntityList> correlateFrame(const TRect& frame) override;
  void activate() override;
  void deactivate() override;
  void showFrame(const TRect& frame) override;
  void hideFrame(const TRect& frame) override;
  // Shows the last picture again; when there is none, or a frame is drawn, starts a frame.
  void paint() override;
  void showShadows() override {}
  void stop() override;

  void renderSettingsChanged(IRenderSettings* settings) override;
  void beforeSwap(IGLSurface*) override {}
  // The swap showed the new picture without the rubber-band frame: it is drawn again.
  void afterSwap(IGLSurface* surface) override;

 protected:
  // IRenderStatistics is the frame core's.
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  class TBody;
  class TShortcutFilter;

  void takeSettings(IRenderSettings* settings);
  // Releasing the handle stops the frame, unless this runs on the frame's own fiber (a request
  // from its done event): that frame is ending anyway and its handle goes at the next release.
  void releaseThread();
  void restart();
  void collectDebugPoints();
  // The body of the render micro-thread.
  void execute(IYield* yield);
  // Ctrl+F8: every texture read again, the shader programs compiled anew, a new frame.
  void reloadResources();
  // The view of every frame: the current camera's.
  TViewInfo& viewInfo() const;
  // XOR drawing with the window's context, its state and the current context as they were.
  void drawSelectionFrame(const TRect& frame);
  // The cursor's plane through the screen point v, facing along the face's axis.
  void placeCursor(TFace face, const TVector_4& v);
  TEntity* entityOf(const THitRec& hit);

  IPtr<IMicroThread> _microthread;
  IPtr<IMicroThread> _ending;  // a frame that asked for the next one from its own fiber
  bool _working = false;
  std::unique_ptr<TShortcutFilter> _appevents;
  IPtr<IDragObject> _dragObject;
  TFrameDoneEvent _onDone;
  bool _noLightsWarning = false;
  TContainer* _container;
  IPtr<IRenderSettings> _settings;
  bool _preview = false;
  std::int32_t _guard = 0;
  TRect _selectionFrame;
  IPtr<IEntityList> _corelateList;
  TRenderRec _renderRec;
  IPtr<IGLSurface> _surface;
  IPtr<IInternalRenderer> _internal_renderer;
  QPointer<QOpenGLWidget> _window;
  std::unique_ptr<TBody> _body;
};

// ---- The factory ------------------------------------------------------------------------------------------

namespace opengl {

class CFactory final : public CRendererFactory {
 public:
  static const CFactory* classRef();

  // window must be a QOpenGLWidget.
  IPtr<IControlRenderer> createControlRenderer(TContainer* container, QWidget* window,
                                               IRenderSettings* settings) const override;
  IPtr<IPrintPageRenderer> createPrinterRenderer(TContainer* container, TViewInfo* view,
                                                 const TRenderSettingsRec& settings) const override;
  IPtr<IImageRenderer> createExportRenderer() const override;
  IPtr<IImageRenderer> createCatalogRenderer() const override;

 private:
  constexpr CFactory() = default;
};

}  // namespace opengl

CRendererFactoryClass GetOpenGLRendererFactory();

}  // namespace quorix
