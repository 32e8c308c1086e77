// The software renderers: the project becomes screen triangles and line strips (the scene scan),
// the triangles a picture (the scan converter), the lights shadows (the shadow process). Every pass
// is an idle task, so a newer request ends the running picture by removing its task; without idle
// the passes run inside the call. A picture goes: main scan -> (antialiased scan) -> presented ->
// (base pass -> light 1 -> light 2 -> ...) -> done.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "render/data/renderer_intf.h"
#include "render/data/renderer_lines.h"
#include "render/data/renderer_settings.h"
#include "render/software/scan_triangles.h"
#include "render/software/scene_scan.h"
#include "render/software/shadow_generation.h"

namespace quorix {

struct IConfiguration;
class TContainer;

// The renderers' settings of one section ("display", "print" or "export").
struct TRendererSettings {
  TColor lineColor = 0;
  double lineFilterStrength = 1.0;
  double lineFilterWidth = 16.0;
  std::int32_t gamma = 100;  // percent
  TShadowMapSettings exportShadowMap{2, 1};
  // "print"
  TColor printLineColor = 0;
  double printLineFilterStrength = 2.0;
  double printLineFilterWidth = 16.0;
  TShadowMapSettings printShadowMap{1, 1};
};

extern TRendererSettings RendererSettings;
void RegisterRendererSettings(IConfiguration* configuration);

// How the editor's window shows what its renderer draws. The editor owns the widget and fills the
// slot: it gets the window's whole picture and the rectangle of it that changed.
using TControlPaintSlot = std::function<void(QWidget* window, const QImage& picture, const TRect& changed)>;
void SetControlPaintSlot(TControlPaintSlot slot);

// How a renderer's warning reaches the user: the shell fills the slot with its warning box.
// Without one the text goes to the log.
using TRendererWarningSlot = std::function<void(const std::string& text)>;
void SetRendererWarningSlot(TRendererWarningSlot slot);

// Paints onto the bitmap: a 3-byte one through a 4-byte copy of it, as the toolkit draws thin lines
// into 32-bit pixels about half again as fast, and a wireframe is a line per triangle edge. The
// pixels come out the same as painted on the bitmap itself.
void PaintOnDIB(TDIB& dib, const std::function<void(QPainter& painter)>& paint);

// Shown once when the photorealistic mode is asked for in a project without a light.
extern const char* const NoLightWarningText;

class TRenderer : public TSafeInterfacedObject {
 public:
  TRenderer();
  ~TRenderer() override;
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // Rebuilds the render lists when forced or when the project changed since the last refresh.
  virtual void refresh(bool force, bool linesOnly);
  // The picture is finished.
  virtual void doDone() {}
  // Clears the surface and draws what lies under the scene.
  virtual void drawUnderlay(ISurface& surface);
  virtual void drawOverlay(ISurface& surface);
  // The back surface given becomes the one shown.
  virtual void present(ISurface& surface);
  // The wireframe picture.
  virtual void drawLines(bool linesOnly);
  // The view drawn: the project's current camera.
  virtual TViewInfo& getViewInfo();

  // Stops, then makes two surfaces of the size and gives the size to the view and the shadows.
  void setSize(std::int32_t width, std::int32_t height);
  void render(bool force, bool redraw, bool idle, bool linesOnly);
  bool isBusy() const;
  // Ends every pass.
  void stop();

  ISurface* getFrontSurface() const noexcept { return fFrontSurface.get(); }
  const TTriangleList& getTriangles() const noexcept { return fTriangles; }
  const TRenderSettingsRec& getSettingsRec() const noexcept { return _settingsRec; }
  const std::vector<THandleInfo>& getHandles() const noexcept { return fHandles; }

 protected:
  bool has(TRenderFlag flag) const { return _settingsRec.rsFlags.contains(flag); }
  TScanMode scanModeOfQuality() const;
  void scan(TScanProcess& process, bool overSample, bool shaded, bool transparent, bool drawLines);

  TContainer* _container = nullptr;
  TRenderSettingsRec _settingsRec;
  IPtr<ISurface> fBackSurface, fFrontSurface;
  TTriangleList fTriangles;
  TOwnerOrdinals _ordinals;
  TScanProcess fScanProcess;
  TPolyline fSelectionLines, fShadowLines;
  TPolylines fDimLines;
  TPolyline fLiteGridLines, fPreGridLines, fPostGridLines;
  std::vector<THandleInfo> fHandles;
  std::vector<float3> fPoints;
  bool _noLightWarning = false;
  bool fIdle = true;
  bool fNoSelection = false;
  TColor fLabelColor = 0;
  TColor fDimColorSLT = 0xFFB2B2, fDimColorLT = 0xB2B2B2, fDimColor = 0x676767;
  TColor fGridLiteColor = 0xDFDFFF, fGridColor = 0xCBCBFF, fGridBoldColor = 0x9898DD;
  TColor fSelectionColor = 0xFF6767, fShadowColor = 0xFFB2B2;
  TColor fSolidColor;
  double fSolidMul, fSolidExp;
  std::int32_t fGridWidth = 0, fSelectionWidth = 0, fSolidWidth = 0;
  IPtr<ITextLabels> fDimLabels, fEntLabels;
  TPolyline fNormalLines, fSelectedLines;
  bool _redraw = false;
  bool _has_triangles = false;
  TScanProcess fPrescanProcess;
  TGenerateProcess fShadowProcess;
  std::int32_t fLightIx = 0;
  bool fSomeLights = false;

 private:
  void secondPass();
  void firstPassDone();
  void startLights();
  // Sets the shadow process up for the next light from fLightIx on; false when none is left.
  bool nextLight();
  void lightDone();
  void generateShadows(bool reset);
};

// The renderer of the editor's window. Its window is a picture of its own, the front surface with
// any focus frame over it, which the paint slot shows in the widget.
class TControlRenderer final : public Implements<TRenderer, IControlRenderer, IRenderSettingsListener> {
 public:
  static constexpr const char* SettingsLinkName = "renderSettings -> TControlRenderer";

  TControlRenderer(QWidget* window, TContainer* container, IRenderSettings* settings);
  ~TControlRenderer() override;

  void refresh(bool force, bool linesOnly) override;
  void doDone() override;
  void present(ISurface& surface) override;

  // IControlRenderer
  IPtr<IRenderSettings> getSettings() override { return _settings; }
  void setSize(std::int32_t width, std::int32_t height) override;
  TBox getWorkingBox() override;
  IPtr<IDragObject> getDragObject() override { return _dragObject; }
  void setDragObject(IDragObject* dragObject) override { _dragObject = dragObject; }
  void setCursorAt(const TPoint& point) override;
  TCursor3D* getCursor() override { return &_cursor; }
  TFrameDoneEvent getOnDone() override { return _onDone; }
  void setOnDone(TFrameDoneEvent onDone) override { _onDone = std::move(onDone); }
  bool getNoLightWarning() override { return _noLightWarning; }
  void setNoLightWarning(bool value) override { _noLightWarning = value; }
  bool isBusy() override { return TRenderer::isBusy(); }
  // The fifth argument is the caller's; this renderer has no use for it.
  void render(bool force, bool redraw, bool idle, bool linesOnly, bool) override;
  TPickResult pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursor) override;
  TPickResult pickPosition(const TPoint& point, bool placeCursor) override;
  bool findHandle(const TPoint& point) override;
  IPtr<IEntityList> correlatePoint(const TPoint& point) override;
  IPtr<IEntityList> correlateFrame(const TRect& frame) override;
  void activate() override {}
  void deactivate() override {}
  // A dotted frame inverted into the window: showing it again erases it.
  void showFrame(const TRect& frame) override;
  void hideFrame(const TRect& frame) override;
  void paint() override;
  void showShadows() override;
  void stop() override { TRenderer::stop(); }

  // IRenderSettingsListener
  void renderSettingsChanged(IRenderSettings* settings) override;

  // What the window shows.
  const QImage& getWindowPicture() const noexcept { return _window; }

 private:
  // Picks and correlations need the triangles of the project as it is now.
  void ensureTriangles();
  // The cursor on the plane through point with normal (window space) under the window point.
  void placeCursorOnPlane(const TPoint& at, const float3& point, const float3& normal, TFace face);
  void collect(const TTriangleList& hits);
  void invertFrame(const TRect& frame);
  void show(const TRect& changed);

  QWidget* _windowWidget;
  QImage _window;
  IPtr<IRenderSettings> _settings;
  IPtr<IEntityList> _corelate_list;
  TCursor3D _cursor;
  TFrameDoneEvent _onDone;
  IPtr<IDragObject> _dragObject;
};

// The renderers of pictures of a requested size, with their own view.
class TBaseImageRenderer : public TRenderer {
 public:
  TBaseImageRenderer();

  TViewInfo& getViewInfo() override { return _viewInfo; }

 protected:
  // Renders the whole picture into the front surface; with a yield the passes run as idle tasks
  // stepped here, else inside the call.
  void renderImage(TContainer* container, const TViewInfo& view, IYield* yield, std::int32_t resolution,
                   bool useResolution, std::int32_t height, std::int32_t width,
                   const TRenderSettingsRec& settings);

  TViewInfo _viewInfo;
  std::int32_t _multiplier = 0;
};

class TCatalogRenderer : public Implements<TBaseImageRenderer, IImageRenderer> {
 public:
  std::int32_t getMultiplier() override { return _multiplier; }
  void setMultiplier(std::int32_t multiplier) override { _multiplier = multiplier; }
  TDIBHolder render(TContainer* container, TViewInfo* view, const TRenderSettingsRec& settings,
                    std::int32_t width, std::int32_t height, bool keepScale, std::int32_t resolution,
                    IYield* yield) override;
};

// Exported pictures take their shadow map from the "export" settings.
class TExportRenderer : public TCatalogRenderer {
 public:
  TExportRenderer();
};

// A printed view: the page bitmap is made at the print resolution, without antialiasing; a
// wireframe page gets its lines as vectors over it.
class TPrinterRenderer final : public Implements<TBaseImageRenderer, IPrintPageRenderer> {
 public:
  TPrinterRenderer(TContainer* container, const TViewInfo& view, const TRenderSettingsRec& settings);

  void drawUnderlay(ISurface& surface) override;
  void drawOverlay(ISurface&) override {}
  void drawLines(bool linesOnly) override;

  // data is the job's wait window (IWaitUI), or nil.
  void preparePage(IPrintPageInfo* page, IInterface* data) override;
  void renderPage(IPrintPageInfo* page, QPainter& painter, const TRect& target) override;

 private:
  std::int32_t fResolution;
};

// The software engine's factory.
namespace software {

class CFactory final : public CRendererFactory {
 public:
  static const CFactory* classRef();

  IPtr<IControlRenderer> createControlRenderer(TContainer* container, QWidget* window,
                                               IRenderSettings* settings) const override;
  IPtr<IPrintPageRenderer> createPrinterRenderer(TContainer* container, TViewInfo* view,
                                                 const TRenderSettingsRec& settings) const override;
  IPtr<IImageRenderer> createExportRenderer() const override;
  IPtr<IImageRenderer> createCatalogRenderer() const override;

 private:
  constexpr CFactory() = default;
};

}  // namespace software

CRendererFactoryClass GetSoftwareRendererFactory();

}  // namespace quorix
