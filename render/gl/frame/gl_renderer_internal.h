// The core of every OpenGL renderer: one whole frame of a project drawn into a surface as passes
// of lights times antialiasing jitter, summed in the surface's accumulation buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/base/types.h"
#include "core/base/update.h"
#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"
#include "core/runtime/micro_threads.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "platform/gl/pixel_format.h"
#include "render/data/renderer_axes.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/renderer_handles.h"
#include "render/data/renderer_labels.h"
#include "render/data/renderer_lights.h"
#include "render/data/renderer_lines.h"
#include "render/data/renderer_points.h"
#include "render/data/renderer_settings.h"
#include "render/data/scan_kept.h"
#include "render/gl/draw/gl_draw_background.h"
#include "render/gl/draw/gl_draw_dimensions.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/gl_draw_labels.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/draw/renderer_mirrors.h"
#include "render/gl/frame/gl_draw_mirrors.h"
#include "render/gl/frame/gl_performance_counter.h"
#include "render/gl/platform/gl_hitbuffer.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_perpixel.h"
#include "scene/entities/figures_hooks.h"
#include "scene/lights/figures_lights.h"

namespace quorix {

enum TUpdateFlag : std::uint8_t {
  ufGeometry,  // the scene changed: a full rebuild
  ufPreview,   // a quick, reduced frame, while the view moves
  ufLazy,      // the first slice is not run at once and the scan may yield
};

using TUpdateFlags = TEnumSet<TUpdateFlag, std::uint8_t>;

#pragma pack(push, 1)

// Everything a frame does is decided by the renderer's copy of this record.
struct TRenderRec {
  TRenderSettingsRec rrSettings;
  TUpdateFlags rrUpdateFlags;

  friend constexpr bool operator==(const TRenderRec& a, const TRenderRec& b) {
    return a.rrSettings == b.rrSettings && a.rrUpdateFlags == b.rrUpdateFlags;
  }
};

#pragma pack(pop)

static_assert(sizeof(TUpdateFlags) == 1 && ufLazy < 8);
static_assert(sizeof(TRenderRec) == 6, "the record is packed: the settings' 5 bytes and the flags");

// The colours of the overlays.
struct TRenderColors {
  TSingleRGBA rcDimension;
  TSingleRGBA rcLabel;
  TSingleRGBA rcLabelSelected;
  TSingleRGBA rcSelectionBox;
  TSingleRGBA rcSelectionShadow;  // selection boxes' shadows in perspective views
  TSingleRGBA rcSelectionHandles;
  TSingleRGBA rcSnaps;  // snap planes, lines and boxes
  TSingleRGBA rcGrid;

  friend constexpr bool operator==(const TRenderColors&, const TRenderColors&) = default;
};

// What a new renderer starts with.
inline constexpr TRenderColors DefaultRenderColors{
    {0, 0, 0, 0.8f},          {0, 0, 0, 0.9f},    {0, 0.3f, 0.7f, 0.9f},    {0.1f, 0.1f, 1.0f, 0.3f},
    {0.1f, 0.1f, 1.0f, 0.1f}, {0, 0, 0.7f, 0.8f}, {0.6f, 0.2f, 0.3f, 0.9f}, {1.0f, 0.8f, 0.7f, 0.6f},
};

// ---- The renderer ----------------------------------------------------------------------------------

class TContainer;
class TEntity;

// The frame core under the window, picture and print renderers.
struct IInternalRenderer : virtual IInterface {
  static constexpr TGUID iid = "{DE62A323-C8A9-469D-A304-1A385152A131}"_guid;

  // Points that plug-ins place for debugging; callers refill the list before a frame.
  virtual IPtr<IList<TDebugPoint>> getDebugPoints() = 0;
  // The snap planes to draw; callers refill the list before a frame.
  virtual IPtr<IList<TSnapPlaneView>> getSnapPlanes() = 0;
  // The renderer's 3-D cursor; it lives as long as the renderer.
  virtual TCursor3D* getCursor() = 0;
  // The hits of the last frame's geometry inside rect (window pixels), in ascending depth; the
  // list is the renderer's own and is refilled by every pick. Names resolve through
  // pickedEntity.
  virtual IPtr<IList<THitRec>> pickRect(const TRect& rect) = 0;
  // The hits within 2 pixels of point.
  virtual IPtr<IList<THitRec>> pickAt(const TPoint& point) = 0;
  // The first selection handle of the last frame within 3 pixels of point (right and bottom edges
  // excluded).
  virtual std::optional<TMouseHandleRec> findHandle(const TPoint& point) = 0;
  // Draws a whole frame of the view; returns when it is done, or raises EStopMicroThread from
  // the yield. A call made while a frame is drawn (from code run during a yield) does nothing.
  // Pictures drawn in interleaved tiles pass the tile's offset and the divider (else 0, 0, 1) and
  // their resolution (0: the screen's).
  virtual void render(const TViewInfo& viewInfo, const TRenderRec& renderRec, IYield* yield, double offsetX,
                      double offsetY, double divider, std::int32_t resolution) = 0;
  // Shows the last frame's picture again with its overlays; false while a frame is drawn or
  // when there is none.
  virtual bool redisplay() = 0;
  // The entity a hit's name stands for; nullptr for name 0, and for every name once the project's
  // tree changed after the frame that gave it (its entities may be gone).
  virtual TEntity* pickedEntity(std::uint32_t name) = 0;
};

// What the last frame did.
struct TRenderStatistics {
  std::int32_t rsMirrors = 0;
  std::int32_t rsLights = 0;
  std::int32_t rsPasses = 0;
  std::int32_t rsAAPasses = 0;
  std::uint32_t rsFrames = 0;  // passes timed
  std::uint32_t rsTotalMs = 0;
  std::uint32_t rsSceneMs = 0;
  std::uint32_t rsFrameMs = 0;
  std::int32_t rsWidth = 0;
  std::int32_t rsHeight = 0;
  TPixelFormat rsFormat;
  TRenderRec rsRenderRec;
};

// Also the sender of the frame's render and progress events.
struct IRenderStatistics : virtual IInterface {
  static constexpr TGUID iid = "{86DA3DAC-FF49-45AA-80C2-1260C90FA52C}"_guid;
  virtual TRenderStatistics getStatistics() = 0;
};

// A renderer drawing container into surface; memDC for an off-screen picture, which shows no
// selection and takes no interaction.
IPtr<IInternalRenderer> NewInternalRenderer(IGLSurface* surface, TContainer* container, bool memDC);

// ---- Settings -------------------------------------------------------------------------------------

// [opengl] "mirrorsmode": 0 draws the mirrors of an interactive frame's first pass without yields,
// 2 leaves mirrors out of preview frames.
extern std::int32_t MirrorsMode;
// [opengl] "linesmode": which preview frames keep their edges; 0 also draws the edges of the first
// pass without yields.
extern std::int32_t LinesMode;
// [opengl] "cglights": off, fixed-function frames use the default lights instead of the scene's.
extern bool CgLights;
// [opengl] "noSemitrasparenceOnReflections" (spelled so in stored settings): no see-through edges
// inside reflections.
extern bool NoSemitrasparenceOnReflections;
void RegisterInternalRendererSettings(IConfiguration* configuration);

// The scan's level-of-detail factor: a tenth of "details", less in preview frames.
double SceneLODFactor(const TRenderRec& rec);

// ---- The pass table -------------------------------------------------------------------------------

// An effect strength from project data, held to 0 .. 1; a value that is no finite number is 0.
float ClampEffectStrength(float strength);
// The antialiasing strength a frame uses: without shadow maps always the full one.
float FrameAntialiasStrength(const TRenderSettingsRec& settings, float strength);
// Antialiasing passes per light: with antialiasing 2 plus the nearest integer (halves to even) to
// 15 times the clamped strength less 0.6, so 1 to 16; else 1.
std::int32_t AntialiasPasses(const TRenderSettingsRec& settings, float strength);
// One pass per light when shadow maps are drawn (never in wireframe), else 1.
std::int32_t LightPasses(const TRenderSettingsRec& settings, std::int32_t lightCount);
// The passes whose average the screen shows after pass aaPass of light lightIndex: each light's
// antialiasing passes averaged, the lights done added.
std::int32_t ShownPasses(std::int32_t AAPasses, std::int32_t lightIndex, std::int32_t aaPass);
// Progress steps of a frame: every pass draws the scene, each mirror and the transparent part.
std::int32_t ProgressTotal(std::int32_t mirrorCount, std::int32_t passCount);

// ---- Effects --------------------------------------------------------------------------------------

// The lighting effects of a frame.
struct TFrameEffects {
  TEffectTuple AA;
  TEffectTuple reflections;
  TEffectTuple bloom;
  TEffectTuple glow;
  TEffectTuple normalmaps;
  TEffectTuple emissive;
  TEffectTuple SSAO;
  TEffectTripple environmentmaps;  // filled by the reflections effect
};

// The effects of the flattened light tree, each off unless its node says otherwise; a later node
// of a kind overrides an earlier one. Strengths are held to 0 .. 1.
TFrameEffects ReadFrameEffects(IList<ILightProxy>* nodes);
// Mirrors are drawn when the reflections effect is on, never in wireframe, and with mirrorsMode 2
// not in preview frames.
bool ReflectionsEnabled(const TRenderRec& rec, const TEffectTuple& reflections, std::int32_t mirrorsMode);

// ---- Edge rules ----------------------------------------------------------------------------------

// White surfaces with black edges and no lighting.
bool IsWhiteStyle(const TRenderSettingsRec& settings);
// Whether a frame may draw edge lines; linesMode only matters in preview frames.
bool EdgesAllowed(const TRenderRec& rec, std::int32_t linesMode);
bool EdgesWanted(const TRenderRec& rec, std::int32_t linesMode);
// The fixed-function path draws a white-style frame without its edges as wireframe.
TRenderQuality FixedFunctionQuality(const TRenderRec& rec, std::int32_t linesMode);

// ---- Yields of a pass ----------------------------------------------------------------------------

// The first pass of an interactive frame that is not lazy draws without yielding, so its image
// comes after one slice; edges and mirrors yield there only when their modes are not 0.
struct TPassYields {
  IYield* main = nullptr;
  IYield* lines = nullptr;
  IYield* reflections = nullptr;
};

bool IsFirstPass(const TRenderRec& rec, bool finishAtOnce, std::int32_t lightIndex, std::int32_t aaPass);
TPassYields PassYields(bool firstPass, IYield* yield, std::int32_t linesMode, std::int32_t mirrorsMode);

// ---- Fixed-function light ------------------------------------------------------------------------

// GL light 0 from the record, in the current modelview: a spot with its cone, or the global record's
// sun as a directional light over the camera light's ambient; other kinds leave the light as it was.
// The light is enabled either way.
void SetupFixedFunctionLight(const TLightRec& light);

// ---- Geometry pass --------------------------------------------------------------------------------

// One drawing of the geometry list's entries that pass mask (the filter bits of DrawDisplayList).
struct TGeometryPass {
  IDisplayList* list = nullptr;
  IGeometryRenderer* renderer = nullptr;
  std::uint8_t mask = drawEverything;
  bool onlyVisible = true;
  bool inMirror = false;
  // The frame's own yield: nullptr in the first pass of an interactive frame, where a stop in the
  // edge lines only costs the lines.
  IYield* mainYield = nullptr;
  IYield* fillYield = nullptr;
  IYield* linesYield = nullptr;
  IPerPixelLighting* perPixel = nullptr;  // suspended around the lines; nullptr without shaders
  std::int32_t linesMode = 0;
  bool noSeeThroughInMirrors = false;  // no see-through edges inside reflections
};

// The surfaces, and when the frame wants edges the lines first with the surfaces pushed just
// behind them, then with renderTransparent the see-through edges over everything.
void DrawGeometryPass(const TRenderRec& rec, const TGeometryPass& pass);

// ---- Boxes, snaps and grid -------------------------------------------------------------------------

// The light passes after the first add light: what they draw over the scene is black.
TSingleRGBA OverlayColor(const TSingleRGBA& color, bool black);

// The selection's boxes and its overall box (filled unless in wireframe) and, in a perspective
// view, their shadows on the planes through the working box's minimum corner (model units).
void DrawSelectionBoxes(const TDisplayLists& lists, const TRenderSettingsRec& settings,
                        const TRenderColors& colors, bool perspective, const TBox& workingBox, bool black);
// The boxes of the snap candidates and the snap lines, clear in front of the geometry and faint
// behind it.
void DrawSnapBoxes(const TDisplayLists& lists, const TRenderColors& colors, bool black);

// ---- Mirrors --------------------------------------------------------------------------------------

// The frame's mirror surface, drawn with the renderer between its beginDraw and endDraw: the mirror
// buffers of the record's entries, with a yield (may be nullptr) first and before each entry. The
// final drawing is the glass over the reflection, at the reflections' strength.
void DrawMirrorSurface(IGeometryRenderer* renderer, IYield* yield, const TMirrorRec& mirror, bool final,
                       float reflectionStrength);

// ---- Projection -------------------------------------------------------------------------------------

// The projection of an antialiasing pass: the view's, shifted by the jitter (pixels) and, for a
// picture drawn in interleaved tiles, by the tile's offset, both over the divider. EZeroDivide for
// a view without width or height.
void FrameProjection(const TViewInfo& view, const float2& jitter, double offsetX, double offsetY,
                     double divider);

// ---- The frame renderer ------------------------------------------------------------------------------

// Makes the per-pixel lighting of a renderer: the shader system's (NewCgLighting) unless one is
// installed here; an empty maker restores that.
using TPerPixelLightingMaker = std::function<IPtr<IPerPixelLighting>()>;
void SetPerPixelLightingMaker(TPerPixelLightingMaker maker);

// Where a display-list entry can reach in normalised device coordinates of a projection.
struct TPickReach {
  bool anywhere = false;  // a corner at or behind the eye, or no bounds
  bool never = false;     // not drawn in the view
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
};

class CInternalRenderer final
    : public Implements<TSafeInterfacedObject, IInternalRenderer, IYieldFrame, IRenderStatistics> {
 public:
  CInternalRenderer(IGLSurface* surface, TContainer* container, bool memDC);
  ~CInternalRenderer() override;

  IPtr<IList<TDebugPoint>> getDebugPoints() override { return _points_debug; }
  IPtr<IList<TSnapPlaneView>> getSnapPlanes() override { return _snaps; }
  TCursor3D* getCursor() override { return &_cursor; }
  IPtr<IList<THitRec>> pickRect(const TRect& rect) override;
  IPtr<IList<THitRec>> pickAt(const TPoint& point) override;
  std::optional<TMouseHandleRec> findHandle(const TPoint& point) override;
  void render(const TViewInfo& viewInfo, const TRenderRec& renderRec, IYield* yield, double offsetX,
              double offsetY, double divider, std::int32_t resolution) override;
  bool redisplay() override;
  TEntity* pickedEntity(std::uint32_t name) override;

  // The helpers that keep GL state save it before a switch and put it back after, with the
  // context made current again first.
  void beforeSwitch() override;
  void afterSwitch() override;

  TRenderStatistics getStatistics() override;

  // The lists of the last scan, which picks read.
  const TDisplayLists& displayLists() const { return _displayLists; }

 private:
  struct TPassState;

  void drawPasses(IYield* wrappedYield, bool finishAtOnce);
  void prepareFrame(IYield* yield);
  void readEffects(IList<ILightProxy>* tops);
  void drawFrame(const TPassYields& yields, IYield* yield, std::int32_t lightIndex);
  void drawPerPixel(TPassState& state, IYield* yield, std::int32_t lightIndex);
  void drawFixedFunction(TPassState& state, std::int32_t lightIndex);
  void drawMirrorsOrPlain(TPassState& state, IPerPixelLighting* perPixel);
  void drawGeometry(TPassState& state, std::uint8_t mask, bool inMirror);
  void drawBackground(std::int32_t lightIndex);
  void drawGridLines(const TSingleRGBA& color, std::int32_t lightIndex);
  void drawOverlays(IYield* mainYield, std::int32_t lightIndex);
  void setProjection(const float2& jitter);
  void presentFrame();
  // The tree is what the last scan saw: its entities are still there.
  bool sameTree() const;
  TPoint viewSize() const { return _internalViewInfo.getSize(); }

  IPerPixelLighting* perPixelLighting();
  IMirrorDrawer* mirrorDrawer();
  IPerformanceCounter* performanceCounter();
  IBackgroundRenderer* backgroundRenderer();
  IDimensionRenderer* dimensionRenderer();
  ITextLabelRenderer* labelRenderer();

  std::int32_t _passCount = 0;
  std::int32_t _currentPass = 0;
  std::int32_t _AAPasses = 0;
  IPtr<IGLSurface> _surface;
  TContainer* _container;
  bool _memDC;
  TBinaryLock _reentrancyGuard;
  TRenderRec _renderRec;
  TRenderColors _renderColors = DefaultRenderColors;
  std::int32_t _resolution = 0;
  TCursor3D _cursor;
  double _offsetX = 0;
  double _offsetY = 0;
  double _divider = 1;
  TDisplayLists _displayLists;
  TKeptScan _keptScan;
  // The mirrors of the kept lists, and whether reflections were on when they were collected.
  bool _mirrorsKept = false;
  bool _mirrorsReflect = false;
  // Where each entry of the box list can reach, made by the first pick after a scan.
  std::vector<TPickReach> _pickReach;
  std::array<double, 16> _pickReachProjection{};
  bool _pickReachKept = false;
  IPtr<IList<TMouseHandleRec>> _handles;
  IPtr<ITextLabels> _textLabels;
  TPolylines _dimLines;
  IPtr<ITextLabels> _dimLabels;
  IPtr<IList<TLightRec>> _lights;
  IPtr<IMirrorList> _mirrors;
  IPtr<IList<TDebugPoint>> _points_radiosity;
  IPtr<IList<TDebugPoint>> _points_debug;
  IPtr<IList<TSnapPlaneView>> _snaps;
  IPtr<IList<TAxesRec>> _axes;
  TViewInfo _internalViewInfo;
  IPtr<IHitBuffer> _hitBuffer;
  TEffectTuple _AA;
  TEffectTuple _reflections;
  TEffectTuple _bloom;
  TEffectTuple _glow;
  TEffectTuple _normalmaps;
  TEffectTuple _emissive;
  TEffectTuple _SSAO;
  TEffectTripple _environmentmaps;
  bool _showSelection = true;
  IPtr<IDimensionRenderer> _dimension_renderer;
  IPtr<ITextLabelRenderer> _label_renderer;
  IPtr<IBackgroundRenderer> _background_renderer;
  IPtr<IPerPixelLighting> _perPixel_lighting;
  IPtr<IMirrorDrawer> _mirror_drawer;
  IPtr<IPerformanceCounter> _performance_counter;

  // The room faces the view sees into, for the grid.
  TFaces _visibleFaces;
  // The selection names of the last pick, good while the tree is the one the frame scanned.
  TPickNames _pickNames;
  std::uint64_t _scannedChanges = 0;
  bool _scanned = false;
};

}  // namespace quorix
