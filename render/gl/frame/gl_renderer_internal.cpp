/*
 * Renders one view of a container through OpenGL and answers mouse picks on the last scanned
 * frame. A call to render prepares the frame (lights, effects, display lists, mirrors, labels),
 * then draws one pass for each pairing of light and antialias jitter, adds the passes up in the
 * accumulation buffer and presents the sum. Work can be interrupted at yields, where a stop
 * travels as EStopMicroThread; scoped brackets therefore close what was opened on every way out.
 * The free functions near the top hold the decisions on pass counts, edges and yields, apart from
 * the renderer's state. Picking and redisplay reuse what the last frame left behind, and picks are
 * refused once the container's change count has moved on.
 */
#include "render/gl/frame/gl_renderer_internal.h"

#include <QtGui/qopengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <unordered_set>
#include <utility>

#include "core/base/rtl_math.h"
#include "core/runtime/generators.h"
#include "platform/gl/gl_platform.h"
#include "render/data/renderer_intf.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_labels.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/gl_draw_overlays.h"
#include "render/gl/platform/gl_tools.h"
#include "render/gl/platform/gl_tweaks.h"
#include "render/gl/shading/gl_perpixel.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

// At 2, previews go without reflections; at 0, the first pass of an interactive frame draws its
// mirrors without yielding. With 1 neither rule applies.
std::int32_t MirrorsMode = 2;
// At 0, previews keep their edges and the first pass draws them without yielding. At 1, previews
// of the white style lose their edges; at 2, previews of the other styles lose them too.
std::int32_t LinesMode = 0;
// When false, drawPasses calls SetupDefaultLights in place of the scanned light, in each pass.
bool CgLights = true;
// Drops the faint see-through edges inside mirrors, see DrawGeometryPass; edges outside mirrors
// are not affected.
bool NoSemitrasparenceOnReflections = false;

// The bound variables are globals, so a change acts on every renderer in the process. The key
// strings name the stored settings: keep their spelling as it is, or values saved under them are
// no longer found.
void RegisterInternalRendererSettings(IConfiguration* configuration) {
  Bind(configuration, MirrorsMode, "opengl", "mirrorsmode");
  Bind(configuration, LinesMode, "opengl", "linesmode");
  Bind(configuration, CgLights, "opengl", "cglights");
  Bind(configuration, NoSemitrasparenceOnReflections, "opengl", "noSemitrasparenceOnReflections");
}

// Details of 10 gives a factor of 1.0, or 0.3 while previewing.
double SceneLODFactor(const TRenderRec& rec) {
  const double factor = Details / 10.0;
  return rec.rrUpdateFlags.contains(ufPreview) ? factor * 0.3 : factor;
}

// Infinity and NaN both become 0. The finite test has to come first, because std::clamp hands a
// NaN back unchanged.
float ClampEffectStrength(float strength) {
  if (!std::isfinite(strength)) return 0;
  return std::clamp(strength, 0.0f, 1.0f);
}

// Without shadow maps the effect's own strength is ignored and 1 is used, so antialiasing, when
// switched on, runs its full 16 passes.
float FrameAntialiasStrength(const TRenderSettingsRec& settings, float strength) {
  return settings.rsFlags.contains(renderShadowMap) ? strength : 1.0f;
}

// With rounding to nearest, strength 0 gives -0.6, so -1 + 2 = 1 pass; 0.5 gives 6.9, so 7 + 2 =
// 9; 1 gives 14.4, so 14 + 2 = 16, the size of the jitter table.
std::int32_t AntialiasPasses(const TRenderSettingsRec& settings, float strength) {
  if (!settings.rsFlags.contains(renderAntialias)) return 1;
  // The jitter table has 16 entries: a strength beyond 1 would run past it, one below 0 would leave
  // no pass at all.
  return RoundToInt(15.0 * ClampEffectStrength(strength) - 0.6) + 2;
}

// Shadow-mapped frames draw each light in passes of its own and add them up. Other frames make do
// with one round, which uses the first light.
std::int32_t LightPasses(const TRenderSettingsRec& settings, std::int32_t lightCount) {
  return settings.rsFlags.contains(renderShadowMap) && settings.rsQuality != rqWireframe ? lightCount : 1;
}

// Jitter passes are averaged while lights are summed, so the count stops growing after the first
// light. With 4 jitter passes, light 0 gives 1, 2, 3, 4 and each pass of light 1 gives 4 again.
std::int32_t ShownPasses(std::int32_t AAPasses, std::int32_t lightIndex, std::int32_t aaPass) {
  return std::min(AAPasses, AAPasses * lightIndex + aaPass + 1);
}

// Must agree with the FireStep in drawGeometry: each pass draws opaque and transparent geometry,
// which makes the 2, and one step is allowed for each mirror. With 3 mirrors and 16 passes the
// total is 80.
std::int32_t ProgressTotal(std::int32_t mirrorCount, std::int32_t passCount) {
  return (mirrorCount + 2) * passCount;
}

namespace {

// Tells whether the node is of kind I, and fills the tuple only then, so that calls can be chained
// with || until one fits. A match counts even when the effect is switched off.
template <Interface I>
bool ReadEffect(ILightProxy* node, IEffect* effect, TEffectTuple& into) {
  if (!query<I>(node)) return false;
  into = {effect->getEffectiveUse(), ClampEffectStrength(effect->getEffectiveIntensity())};
  return true;
}

}  // namespace

// Nodes that are no effect are skipped, and kinds that do not occur keep the defaults of
// TFrameEffects. With two nodes of the same kind the later one in the list overwrites the earlier.
TFrameEffects ReadFrameEffects(IList<ILightProxy>* nodes) {
  TFrameEffects effects;
  for (const IPtr<ILightProxy>& node : *nodes) {
    const IPtr<IEffect> effect = query<IEffect>(node.get());
    if (!effect) continue;
    ILightProxy* const n = node.get();
    IEffect* const e = effect.get();
    // Reflections fill two tuples: environment maps share the switch and the clamped strength, and
    // add the node's environment.
    if (ReadEffect<IReflectionEffect>(n, e, effects.reflections)) {
      effects.environmentmaps = {effects.reflections.enabled, effects.reflections.strength,
                                 query<IReflectionEffect>(n)->getEnvironment()};
      continue;
    }
    // The chain is used for its short circuit alone: the first kind that fits stops it, and the
    // result is dropped.
    ReadEffect<IAAEffect>(n, e, effects.AA) || ReadEffect<IBloomEffect>(n, e, effects.bloom) ||
        ReadEffect<IGlowEffect>(n, e, effects.glow) ||
        ReadEffect<INormalMapsEffect>(n, e, effects.normalmaps) ||
        ReadEffect<IEmissiveEffect>(n, e, effects.emissive) || ReadEffect<ISSAOEffect>(n, e, effects.SSAO);
  }
  return effects;
}

// The effect's own switch counts last: wireframe frames, and previews under mirrorsMode 2, go
// without reflections whatever it says.
bool ReflectionsEnabled(const TRenderRec& rec, const TEffectTuple& reflections, std::int32_t mirrorsMode) {
  if (rec.rrSettings.rsQuality == rqWireframe) return false;
  if (rec.rrUpdateFlags.contains(ufPreview) && mirrorsMode == 2) return false;
  return reflections.enabled;
}

bool IsWhiteStyle(const TRenderSettingsRec& settings) {
  return settings.rsQuality == rqWhite && !settings.rsFlags.contains(renderShaded) &&
         !settings.rsFlags.contains(renderShadowMap);
}

// Full frames may have edges in any mode. In a preview the white style needs linesMode 0, while
// the others accept 0 and 1.
bool EdgesAllowed(const TRenderRec& rec, std::int32_t linesMode) {
  const bool white = IsWhiteStyle(rec.rrSettings);
  return !rec.rrUpdateFlags.contains(ufPreview) || (white && linesMode == 0) || (!white && linesMode != 2);
}

// The white style gets edges even without renderLines. Wireframe quality is left out, so
// DrawGeometryPass sends it down the plain path with a single drawing of the list.
bool EdgesWanted(const TRenderRec& rec, std::int32_t linesMode) {
  const TRenderSettingsRec& s = rec.rrSettings;
  return s.rsQuality != rqWireframe && (s.rsFlags.contains(renderLines) || IsWhiteStyle(s)) &&
         EdgesAllowed(rec, linesMode);
}

// A white preview whose edges are not allowed falls back to wireframe. EdgesWanted is false in
// that same case, so the list is then drawn once, with the wireframe settings.
TRenderQuality FixedFunctionQuality(const TRenderRec& rec, std::int32_t linesMode) {
  return IsWhiteStyle(rec.rrSettings) && !EdgesAllowed(rec, linesMode) ? rqWireframe
                                                                       : rec.rrSettings.rsQuality;
}

// True for the one pass that should reach the screen without being broken off: light 0, jitter 0,
// of an interactive frame that is not lazy.
bool IsFirstPass(const TRenderRec& rec, bool finishAtOnce, std::int32_t lightIndex, std::int32_t aaPass) {
  return !rec.rrUpdateFlags.contains(ufLazy) && !finishAtOnce && lightIndex == 0 && aaPass == 0;
}

// The order is main, lines, reflections. In the first pass main is null, so plain geometry cannot
// be stopped, while lines and reflections still yield unless their mode is 0. A null main yield is
// also the sign by which DrawLines and drawMirrorsOrPlain know that they may swallow a stop.
TPassYields PassYields(bool firstPass, IYield* yield, std::int32_t linesMode, std::int32_t mirrorsMode) {
  return {firstPass ? nullptr : yield, firstPass && linesMode == 0 ? nullptr : yield,
          firstPass && mirrorsMode == 0 ? nullptr : yield};
}

namespace {

std::array<GLfloat, 4> Colour(const TSingleRGB& c, float scale) {
  return {c.r * scale, c.g * scale, c.b * scale, 1};
}

std::array<GLfloat, 4> Singles(const TVector_4& v, double w) {
  return {GLfloat(v.x), GLfloat(v.y), GLfloat(v.z), GLfloat(w)};
}

}  // namespace

// Loads the light into GL_LIGHT0. GL transforms the position and the spot direction by the
// modelview matrix current at the call, so the matrix must be set before. Ambient light of the
// model is turned off, leaving GL_LIGHT0 as the source of ambient light here.
void SetupFixedFunctionLight(const TLightRec& light) {
  constexpr std::array<GLfloat, 4> black{0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black.data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  switch (light.lightKind) {
    case lkSpot:
    case lkSpotShadow:
    case lkRadiosity: {
      glLightfv(GL_LIGHT0, GL_AMBIENT, black.data());
      // The array is a temporary that lives to the end of the full expression; GL copies the
      // values during the call, so the pointer does not dangle.
      glLightfv(GL_LIGHT0, GL_DIFFUSE, Colour(light.lightColor, 1).data());
      glLightfv(GL_LIGHT0, GL_SPECULAR, Colour(light.lightColor, 1).data());
      glLightfv(GL_LIGHT0, GL_POSITION, Singles(light.lightPosition, light.lightPosition.w).data());
      glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, Singles(light.lightDirection, 0).data());
      // The library takes cut-offs of 0 to 90 degrees only; a wider cone from the project's data
      // lights the half space.
      const float cutoff = light.lightOuterAngleDeg / 2;
      // The outer angle spans the whole cone while GL wants half of it: 60 degrees becomes 30. An
      // angle of 200 gives 100, out of range, and becomes 90; a NaN fails both comparisons and
      // becomes 90 as well.
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, cutoff >= 0 && cutoff <= 90 ? cutoff : 90);
      glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 6.0f);
      break;
    }
    case lkGOD: {
      glLightfv(GL_LIGHT0, GL_AMBIENT, Colour(light.lightCamColor, 0.9f).data());
      glLightfv(GL_LIGHT0, GL_DIFFUSE, Colour(light.lightColor, 1.3f).data());
      glLightfv(GL_LIGHT0, GL_SPECULAR, black.data());
      // With w at 0 GL takes the vector as the direction towards a light infinitely far away, so
      // this kind shines in parallel rays.
      glLightfv(GL_LIGHT0, GL_POSITION, Singles(light.lightDirection, 0).data());
      // 180 is GL's special value for a light without a cone. It also undoes the cut-off that a
      // spot may have left in GL_LIGHT0.
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
      break;
    }
    // Other kinds set no parameters, so GL_LIGHT0 is enabled with the values it already had.
    default:
      break;
  }
  glEnable(GL_LIGHT0);
}

namespace {

// Lines drawn with the shading suspended. False when a stop came that the pass may swallow.
bool DrawLines(const TGeometryPass& pass, IGeometryRenderer* lines) {
  // Scoped, so that shading resumes also when a stop or another exception leaves the function.
  // Without per-pixel lighting the pointer is null and both ends do nothing.
  struct TSuspended {
    IPerPixelLighting* perPixel;
    explicit TSuspended(IPerPixelLighting* p) : perPixel(p) {
      if (perPixel) perPixel->suspendShading();
    }
    ~TSuspended() {
      if (perPixel) perPixel->resumeShading();
    }
  } suspended(pass.perPixel);
  try {
    DrawDisplayList(pass.list, lines, pass.linesYield, pass.onlyVisible, pass.mask);
  } catch (const EStopMicroThread&) {
    // With a main yield the stop is meant for the whole frame and goes on. Without one this is the
    // first pass, which gives up its remaining lines and carries on with the fill.
    if (pass.mainYield) throw;
    return false;
  }
  return true;
}

void DrawOffsetFill(const TGeometryPass& pass) {
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Depth is reversed, larger being nearer, so the negative offset moves the fills away from the
  // eye. The edges, already drawn at their true depth, then win against the surfaces they border.
  glPolygonOffset(-0.5f, -1.0f);
  // Both settings are undone on a stop too; otherwise whatever is drawn next would be shifted in
  // depth.
  struct TOffsetOff {
    ~TOffsetOff() {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
    }
  } offsetOff;
  DrawDisplayList(pass.list, pass.renderer, pass.fillYield, pass.onlyVisible, pass.mask);
}

}  // namespace

// Draws the edges first, then the filled surfaces pushed back behind them, then for transparent
// frames the edges once more without depth test. When no edges are wanted the list is drawn once
// with the pass's own renderer.
void DrawGeometryPass(const TRenderRec& rec, const TGeometryPass& pass) {
  if (!EdgesWanted(rec, pass.linesMode)) {
    DrawDisplayList(pass.list, pass.renderer, pass.fillYield, pass.onlyVisible, pass.mask);
    return;
  }
  const TRenderFlags flags = rec.rrSettings.rsFlags;
  const bool altEdges = !flags.contains(renderShaded) && !flags.contains(renderShadowMap);
  // False means that the lines were cut short in the first pass. The fill still follows, but the
  // see-through lines below are left out.
  const bool linesDone = DrawLines(pass, MakeWireframeRenderer(altEdges, 0.6f).get());
  DrawOffsetFill(pass);
  if (!linesDone || !flags.contains(renderTransparent) || (pass.inMirror && pass.noSeeThroughInMirrors))
    return;
  // Without the depth test the edges behind surfaces show as well, at 0.2 in place of the 0.6 used
  // above. GL writes no depth either while the test is off, so the fills' depths stay intact for
  // later drawing.
  glDisable(GL_DEPTH_TEST);
  struct TDepthOn {
    ~TDepthOn() { glEnable(GL_DEPTH_TEST); }
  } depthOn;
  DrawLines(pass, MakeWireframeRenderer(altEdges, 0.2f).get());
}

// Passes of later lights are added to the first one's picture, so a coloured overlay would
// brighten with each light. Black at the same alpha adds no colour, yet still covers the lit
// surface beneath as it did in the first pass.
TSingleRGBA OverlayColor(const TSingleRGBA& color, bool black) {
  return black ? MakeSingleRGBA(0, 0, 0, color.a) : color;
}

// Draws the boxes in the selection colour, and in perspective views a second time as shadows
// placed by the low sides of the working box. The shadow maker is wrapped in a lambda so that both
// rounds share one drawing routine.
void DrawSelectionBoxes(const TDisplayLists& lists, const TRenderSettingsRec& settings,
                        const TRenderColors& colors, bool perspective, const TBox& workingBox, bool black) {
  const bool several = lists[dlSelectionBoxes]->getCount() > 0;
  const bool fill = settings.rsQuality != rqWireframe;
  const auto draw = [&](const TSingleRGBA& color, const auto& make) {
    if (several)
      DrawDisplayList(lists[dlSelectionBoxes].get(), make(color, 1, false).get(), nullptr, true,
                      drawEverything);
    // When dlSelectionBoxes has entries, those are drawn first with width 1 and no fill, and this
    // box gets width 2 to stand out. Otherwise it has width 1. Wireframe frames leave it unfilled.
    DrawDisplayList(lists[dlSelectionBox].get(), make(color, several ? 2 : 1, fill).get(), nullptr, true,
                    drawEverything);
  };
  draw(OverlayColor(colors.rcSelectionBox, black), MakeBoxRenderer);
  if (!perspective) return;
  draw(OverlayColor(colors.rcSelectionShadow, black), [&](const TSingleRGBA& color, std::int32_t width,
                                                          bool filled) {
    return MakeShadowBoxRenderer(color, width, filled, workingBox.xMin, workingBox.yMin, workingBox.zMin);
  });
}

void DrawSnapBoxes(const TDisplayLists& lists, const TRenderColors& colors, bool black) {
  // An empty dlSnapBoxes ends the method, so the entries of dlSnaps are not drawn either.
  if (lists[dlSnapBoxes]->getCount() == 0) return;
  const TSingleRGBA color = OverlayColor(colors.rcSnaps, black);
  DrawDisplayList(lists[dlSnapBoxes].get(), MakeBoxRenderer(color, 3, false).get(), nullptr, true,
                  drawEverything);
  DrawDisplayList(lists[dlSnaps].get(), MakeSnapsRenderer(color, true, 1).get(), nullptr, true,
                  drawEverything);
  // The second drawing of the snaps uses a fifth of the alpha: 0.5 becomes 0.1.
  TSingleRGBA behind = color;
  behind.a *= 0.2f;
  DrawDisplayList(lists[dlSnaps].get(), MakeSnapsRenderer(behind, false, 1).get(), nullptr, true,
                  drawEverything);
}

// Draws one mirror's own entries, yielding before each of them. With final set, the drawing is
// bracketed as a reflectivity pass of the given strength.
void DrawMirrorSurface(IGeometryRenderer* renderer, IYield* yield, const TMirrorRec& mirror, bool final,
                       float reflectionStrength) {
  // This yield comes before the pass is begun, so a stop here leaves nothing open on the renderer.
  if (yield) yield->yield(renderer);
  if (final) renderer->beginReflectivityPass(reflectionStrength);
  // The glass pass ends also when a yield stops the frame: the renderer outlives it.
  struct TEndPass {
    IGeometryRenderer* renderer;
    bool final;
    ~TEndPass() {
      if (final) renderer->endReflectivityPass();
    }
  } endPass{renderer, final};
  for (const TDisplayListRec& entry : *mirror.mirrorDisplayRec) {
    if (yield) yield->yield(renderer);
    DrawDisplayListEntry(entry, renderer, 2);
  }
}

// The offsets move the picture in the same units as the jitter, x subtracted and y added, and the
// divider scales both sums: jitter 0.5, offset 2 and divider 2 give an x shift of -0.75. The
// divider must not be 0.
void FrameProjection(const TViewInfo& view, const float2& jitter, double offsetX, double offsetY,
                     double divider) {
  const TPoint size = view.getSize();
  glMatrixMode(GL_PROJECTION);
  // The frame draws in the modelview, also after a failure here.
  struct TBackToModelview {
    ~TBackToModelview() { glMatrixMode(GL_MODELVIEW); }
  } back;
  glLoadIdentity();
  JitteredProjection(view.obsViewMtx, size.X, size.Y, (jitter.x - offsetX) / divider,
                     (jitter.y + offsetY) / divider);
}

// ---- The frame renderer ------------------------------------------------------------------------------

namespace {

// A function-local static is built at its first use, so a maker can be set even during the
// start-up of other globals.
TPerPixelLightingMaker& PerPixelLightingMaker() {
  static TPerPixelLightingMaker maker;
  return maker;
}

// Ends the work at the first yield after the project's tree changed under it: the scan and the
// display lists hold entities that may be gone. The test comes after the switch, once every frame
// told around it has put its state back.
class CTreeGuardYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  // The change count is taken here, so the guard must be made before the scan starts. render does
  // so, and changes during the scan are then noticed as well.
  CTreeGuardYield(IYield* yield, const TEntityOwner& project)
      : _yield(yield), _project(project), _changes(project.getChangeCount()) {}

  bool yield(IYieldFrame* frame) override {
    const bool switched = _yield->yield(frame);
    if (_project.getChangeCount() != _changes) throw EStopMicroThread();
    return switched;
  }

 private:
  IPtr<IYield> _yield;
  // Held by reference: the container has to outlive the yield.
  const TEntityOwner& _project;
  std::uint64_t _changes;
};

// The matching end runs on every exit of the bracket. While another exception is on its way out,
// a failure of the end itself gives way to it.
template <typename End>
struct TFinally {
  End end;
  // Exceptions already under way when the bracket opens are counted, so a bracket used inside a
  // destructor during unwinding still tells its own failure from theirs.
  int unwinding = std::uncaught_exceptions();
  // Destructors are noexcept by default; without noexcept(false) an exception from the end would
  // terminate the program.
  ~TFinally() noexcept(false) {
    if (std::uncaught_exceptions() == unwinding) {
      end();
      return;
    }
    // Letting a second exception out during unwinding would call std::terminate, so it is dropped
    // here.
    try {
      end();
    } catch (...) {
    }
  }
};
// Lets TFinally be written with a bare lambda, whose type cannot be spelled out.
template <typename End>
TFinally(End) -> TFinally<End>;

constexpr TSingleRGBA HiddenColor{0, 0, 0, 0.2f};
constexpr TSingleRGBA HiddenSelectionColor{0, 0, 1, 0.2f};

}  // namespace

// Reaches only renderers that have not created their lighting yet, since perPixelLighting keeps
// the first one it gets. An empty maker brings back NewCgLighting.
void SetPerPixelLightingMaker(TPerPixelLightingMaker maker) {
  PerPixelLightingMaker() = std::move(maker);
}

// What the passes of one drawFrame share.
struct CInternalRenderer::TPassState {
  TPassYields yields;
  IPtr<IGeometryRenderer> renderer;
  // Borrowed from the renderer, which owns it. Null means that the pass runs on the fixed-function
  // path.
  IPerPixelLighting* perPixel = nullptr;
};

CInternalRenderer::CInternalRenderer(IGLSurface* surface, TContainer* container, bool memDC)
    : _surface(surface),
      _container(container),
      _memDC(memDC),
      _handles(NewMouseHandleList()),
      _textLabels(new_text_label_list()),
      _dimLabels(new_text_label_list()),
      _lights(NewLightList()),
      _mirrors(NewMirrorList()),
      _points_radiosity(NewDebugPointList()),
      _points_debug(NewDebugPointList()),
      _snaps(make<CList<TSnapPlaneView>>()),
      _axes(NewAxesList()),
      _showSelection(!memDC) {
  create_display_lists(_displayLists);
}

CInternalRenderer::~CInternalRenderer() {
  _hitBuffer = nullptr;
  release_display_lists(_displayLists);
}

// Created on first demand, so frames without shadow maps do not pay for it. The methods below work
// the same way, while beforeSwitch and afterSwitch test the fields directly and so create nothing.
IPerPixelLighting* CInternalRenderer::perPixelLighting() {
  if (!_perPixel_lighting) {
    const TPerPixelLightingMaker& maker = PerPixelLightingMaker();
    _perPixel_lighting = maker ? maker() : NewCgLighting();
  }
  return _perPixel_lighting.get();
}

IMirrorDrawer* CInternalRenderer::mirrorDrawer() {
  if (!_mirror_drawer) _mirror_drawer = NewMirrorDrawer();
  return _mirror_drawer.get();
}

IPerformanceCounter* CInternalRenderer::performanceCounter() {
  if (!_performance_counter) _performance_counter = make<CPerformanceCounter>();
  return _performance_counter.get();
}

// The background texture is asked for once, when the renderer is created; later frames keep that
// one.
IBackgroundRenderer* CInternalRenderer::backgroundRenderer() {
  if (!_background_renderer) _background_renderer = NewBackgroundRenderer(GetBackgroundTexture());
  return _background_renderer.get();
}

IDimensionRenderer* CInternalRenderer::dimensionRenderer() {
  if (!_dimension_renderer) _dimension_renderer = NewDimensionRenderer();
  return _dimension_renderer.get();
}

ITextLabelRenderer* CInternalRenderer::labelRenderer() {
  if (!_label_renderer) _label_renderer = NewTextLabelRenderer();
  return _label_renderer.get();
}

// Tells whether the display lists still match the container. It is false before the first scan,
// during a scan, after one that failed and after any change counted since; picks depend on it
// because list entries point to entities.
bool CInternalRenderer::sameTree() const {
  return _scanned && _container->getChangeCount() == _scannedChanges;
}

// ---- render ------------------------------------------------------------------------------------------

void CInternalRenderer::render(const TViewInfo& viewInfo, const TRenderRec& renderRec, IYield* yield,
                               double offsetX, double offsetY, double divider, std::int32_t resolution) {
  // Yields let other code run in the middle of a frame, and that code may ask for another. The
  // inner call then returns at once, without any events.
  TBinaryLock::TGuard guard(_reentrancyGuard);
  if (!guard) return;
  // The cast picks one of the interface bases, so all events name the same sender.
  IInterface* const sender = static_cast<IRenderStatistics*>(this);
  // Off-screen drawing, or drawing without a yield, presents the finished sum once; otherwise each
  // pass is shown as it is added.
  const bool finishAtOnce = _memDC || !yield;
  _offsetX = offsetX;
  _offsetY = offsetY;
  _divider = divider;
  // A copy, because prepareFrame rewrites the reflections flag in it. It also stays behind for
  // redisplay and getStatistics.
  _renderRec = renderRec;
  _resolution = resolution;
  _internalViewInfo.assign(viewInfo, true);
  _internalViewInfo.update();
  const TPoint size = viewSize();
  // A view without pixels (a minimised window) has nothing to draw and no projection.
  if (size.X <= 0 || size.Y <= 0) {
    // Listeners still get the complete sequence of events, so nobody is left waiting for the end
    // of a frame.
    FireFrameStarted(sender);
    FireFrameUpdated(sender);
    FireFrameFinished(sender);
    return;
  }
  _surface->setSize(size);

  IPtr<IYield> guardedYield = yield ? make<CTreeGuardYield>(yield, *_container) : nullptr;
  IPtr<IYield> wrappedYield;
  FireFrameStarted(sender);
  performanceCounter()->beginScene();
  {
    // Runs after success and after a stop alike. The wrapper is released before the guard it was
    // built on, and the scene timing closes before listeners hear that the frame is finished. A
    // stop then goes on to the caller.
    TFinally finish{[&] {
      wrappedYield = nullptr;
      guardedYield = nullptr;
      performanceCounter()->endScene();
      FireFrameUpdated(sender);
      FireFrameFinished(sender);
    }};
    // An interactive frame scans without interruption, so that its first picture comes out whole.
    // Lazy and finish-at-once frames may be stopped during the scan already.
    prepareFrame(finishAtOnce || renderRec.rrUpdateFlags.contains(ufLazy) ? guardedYield.get() : nullptr);
    // Made after the scan, from here on every switch has to save and restore GL state through
    // beforeSwitch and afterSwitch.
    wrappedYield = CreateYieldWrapper(guardedYield.get(), this);
    drawPasses(wrappedYield.get(), finishAtOnce);
  }
}

void CInternalRenderer::drawPasses(IYield* wrappedYield, bool finishAtOnce) {
  IInterface* const sender = static_cast<IRenderStatistics*>(this);
  const TRenderSettingsRec& settings = _renderRec.rrSettings;
  const TPoint size = viewSize();
  // The context is made current after prepareFrame, as a yield there may have let other code bind
  // another one.
  _surface->getContext()->makeCurrent();
  ResetViewport(size.X, size.Y);

  // Needs the strength from readEffects and the lights from prepareFrame. With strength 1 and 3
  // shadowed lights this makes 16 * 3 = 48 passes.
  _AAPasses = AntialiasPasses(settings, _AA.strength);
  const std::int32_t lightPasses = LightPasses(settings, _lights->getCount());
  _passCount = _AAPasses * lightPasses;
  FireSetTotal(sender, ProgressTotal(_mirrors->getCount(), _passCount));

  const IPtr<IAccumBuffer> accumulation = _surface->getAccumBuffer();
  accumulation->begin(_passCount);
  std::int32_t shown = 1;
  _currentPass = 0;
  const bool shaded = settings.rsQuality != rqWireframe && settings.rsFlags.contains(renderShadowMap);
  IPerPixelLighting* const perPixel = shaded ? perPixelLighting() : nullptr;
  if (perPixel) perPixel->beginFrame(size.X, size.Y);
  // The brackets for frame, light and pass nest, so a stop in the middle of a pass closes them in
  // the order pass, light, frame.
  TFinally endFrame{[&] {
    if (perPixel) perPixel->endFrame();
  }};
  for (std::int32_t lightIndex = 0; lightIndex < lightPasses; ++lightIndex) {
    if (perPixel) perPixel->beginLight();
    TFinally endLight{[&] {
      if (perPixel) perPixel->endLight();
    }};
    for (std::int32_t aaPass = 0; aaPass < _AAPasses; ++aaPass) {
      // Without any light, frames that still make a pass use a default TLightRec.
      const TLightRec light = lightIndex < _lights->getCount() ? _lights->getItem(lightIndex) : TLightRec{};
      if (!CgLights)
        SetupDefaultLights();
      else if (!settings.rsFlags.contains(renderShadowMap) && settings.rsQuality != rqWireframe)
        SetupFixedFunctionLight(light);
      SetTextureDefaults();
      glViewport(0, 0, size.X, size.Y);

      // Each light runs through the same jitter sequence, so the lights' pictures line up when
      // they are summed.
      const float2 jitter = JitterOffset(aaPass, 1.3);
      setProjection(jitter);
      if (perPixel) {
        const float3 eye = _internalViewInfo.getLocation();
        perPixel->beginPass(light, MakeDirection(eye.x, eye.y, eye.z),
                            TVector_4{jitter.x, jitter.y, (jitter.x + jitter.y) / 2, 0}, _AAPasses, aaPass);
      }
      {
        TFinally endPass{[&] {
          if (perPixel) perPixel->endPass();
        }};
        performanceCounter()->beginFrame();
        const bool firstPass = IsFirstPass(_renderRec, finishAtOnce, lightIndex, aaPass);
        drawFrame(PassYields(firstPass, wrappedYield, LinesMode, MirrorsMode), wrappedYield, lightIndex);
        performanceCounter()->endFrame();
        FireFrameUpdated(sender);
      }

      accumulation->accumulate();
      // The second argument of finish follows the averaged passes, which keeps the brightness of
      // the intermediate pictures steady while the jitter passes come in.
      shown = ShownPasses(_AAPasses, lightIndex, aaPass);
      // Shown before the yield below, so a frame stopped there leaves its latest state on the
      // screen.
      if (!finishAtOnce && accumulation->finish(1, shown)) presentFrame();
      // Nothing is drawn at this point, so there is no frame object whose state would need saving.
      // Frames of a single pass skip this and end straight away.
      if (_passCount > 1 && wrappedYield) wrappedYield->yield(nullptr);
      ++_currentPass;
    }
  }
  if (finishAtOnce && accumulation->finish(1, shown)) presentFrame();
}

void CInternalRenderer::setProjection(const float2& jitter) {
  FrameProjection(_internalViewInfo, jitter, _offsetX, _offsetY, _divider);
}

// ---- prepareFrame ------------------------------------------------------------------------------------

void CInternalRenderer::prepareFrame(IYield* yield) {
  const TViewInfo& view = _internalViewInfo;
  const TRenderSettingsRec& settings = _renderRec.rrSettings;
  const TBox workingBox = _container->getWorkingBox();
  // Faces and wall flags come from the view and must be up to date before the scan, which is given
  // the faces as wallEdges.
  _visibleFaces = VisibleBoxFaces(workingBox, view);
  FlagWallViewEntities(workingBox, *_container, view);

  _points_radiosity->clear();
  _lights->clear();
  _showSelection = !_memDC;
  // The scan's own lists stay while nothing they show changed; the selection and snap boxes are
  // made again every frame.
  for (const TDisplayListKind kind : {dlSelectionBoxes, dlSelectionBox, dlSnapBoxes})
    _displayLists[kind]->clear();
  // Names handed out by earlier picks lose their meaning here. With _scanned false as well, picks
  // made while the scan yields are refused.
  _pickNames.clear();
  _scanned = false;

  const IPtr<IList<ILightProxy>> tops = GetLightTree(_container);
  ScanLights(tops.get(), _lights.get(), _container, view,
             {GetTweak(tweakPSM) != 0, GetTweak(tweakVSSM) != 0});
  // Must come before the scan options, which ask whether reflections are on.
  readEffects(tops.get());

  TScanGeometryOptions options;
  options.details = settings.rsDetails;
  options.wallEdges = _visibleFaces;
  options.lodFactor = static_cast<float>(SceneLODFactor(_renderRec));
  options.computeLOD = true;
  // Reflections and shadows can involve entities outside the view, so the scan may not leave those
  // out.
  options.scanAll = _reflections.enabled || settings.rsFlags.contains(renderShadowMap);
  options.showSelection = _showSelection;
  options.yieldSource = yield;
  const IPtr<INHook_show_details> showDetails = CPlugins<INHook_show_details>::getPlugin();
  const IPtr<INHook_custom_matrix> customMatrix = CPlugins<INHook_custom_matrix>::getPlugin();
  options.showDetails = showDetails.get();
  options.customMatrix = customMatrix.get();
  // Recorded before the scan: a change made while it yields then shows as a difference, and
  // sameTree turns false.
  _scannedChanges = _container->getChangeCount();
  // Cleared before the scan and set again after the mirrors are collected. If anything throws in
  // between, the next frame collects them anew instead of relying on a half-finished state.
  const bool mirrorsKept = std::exchange(_mirrorsKept, false);
  bool rescanned = true;
  try {
    rescanned = _keptScan.scan(_displayLists, *_container, view, options);
  } catch (...) {
    // Mirrors collected from the previous lists must not outlive a scan that broke off while
    // refilling them.
    _mirrors->clear();
    throw;
  }
  _scanned = true;
  // The stored pick reaches belong to the entries of the old lists.
  if (rescanned) _pickReachKept = false;

  // These lists were emptied above, so they are filled again even when the scan kept its own.
  BuildSelectionBoxes(_container->getSelection(), _container->getCheckedSelectionBox(), _displayLists);
  BuildSnapBoxes(_container, _displayLists);
  // Kept lists seen from the same eye keep their mirrors.
  if (rescanned || !mirrorsKept || _reflections.enabled != _mirrorsReflect) {
    const float3 eye = view.getLocation();
    CollectMirrors(_displayLists[dlGeometry].get(), _mirrors.get(), MakeVector(eye.x, eye.y, eye.z),
                   _reflections.enabled);
    _mirrorsReflect = _reflections.enabled;
  }
  _mirrorsKept = true;
  // The flag follows the effect whatever the caller passed in, and drawMirrorsOrPlain goes by the
  // flag.
  if (_reflections.enabled)
    _renderRec.rrSettings.rsFlags.include(renderReflections);
  else
    _renderRec.rrSettings.rsFlags.exclude(renderReflections);

  _textLabels->clear();
  if (settings.rsFlags.contains(renderLabels)) scanEntityLabels(*_container, view, *_textLabels);
  scanDimensionLabels(dynamic_cast<CDimensions*>(_container->getNdimensions()), view,
                      settings.rsFlags.contains(renderDimensions), _dimLines, *_dimLabels);
  BuildSelectionHandles(*_container, _internalViewInfo, _handles.get());
  BuildSelectionAxes(*_container, _renderRec.rrSettings.rsAxes, _axes.get());
}

// Copies the effects of the flattened light tree into the fields, then adapts two of them to the
// frame: antialias strength and whether mirrors are drawn.
void CInternalRenderer::readEffects(IList<ILightProxy>* tops) {
  const TFrameEffects effects = ReadFrameEffects(FlattenLightTree(tops).get());
  _AA = effects.AA;
  _reflections = effects.reflections;
  _bloom = effects.bloom;
  _glow = effects.glow;
  _normalmaps = effects.normalmaps;
  _emissive = effects.emissive;
  _SSAO = effects.SSAO;
  _environmentmaps = effects.environmentmaps;
  _AA.strength = FrameAntialiasStrength(_renderRec.rrSettings, _AA.strength);
  // Environment maps took their switch from the reflection node before this line, so they stay on
  // in a preview that draws no mirrors.
  _reflections.enabled = ReflectionsEnabled(_renderRec, _reflections, MirrorsMode);
}

// ---- drawFrame ---------------------------------------------------------------------------------------

void CInternalRenderer::drawFrame(const TPassYields& yields, IYield* yield, std::int32_t lightIndex) {
  glDisable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);
  // Reversed depth: larger is nearer.
  glDepthFunc(GL_GREATER);
  // With depth reversed 0 is the farthest value, so any fragment nearer than that passes
  // GL_GREATER. Clearing to GL's usual 1 would hide everything.
  glClearDepth(0);
  // Entry matrices may scale; GL then has to bring the normals back to unit length, or the
  // lighting would change with the scale.
  glEnable(GL_NORMALIZE);
  glFrontFace(GL_CW);
  // The later lights' passes add their light to the first's.
  if (lightIndex == 0)
    glClearColor(0.5f, 0.5f, 0.5f, 1);
  else
    glClearColor(0, 0, 0, 1);
  glClearStencil(0);
  // Restricts both the clear and later writes to the lowest stencil bit.
  glStencilMask(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);

  const TRenderSettingsRec& settings = _renderRec.rrSettings;
  TPassState state{yields, nullptr, nullptr};
  if (settings.rsQuality != rqWireframe && settings.rsFlags.contains(renderShadowMap) &&
      lightIndex < _lights->getCount()) {
    state.perPixel = perPixelLighting();
    drawPerPixel(state, yield, lightIndex);
  } else {
    drawFixedFunction(state, lightIndex);
  }
  // The surface renderer is released before the overlays, which bring renderers of their own.
  state.renderer = nullptr;
  drawOverlays(yields.main, lightIndex);
}

// The order matters: opaque geometry, mirrors and post-processing, then background and grid, then
// transparent geometry. Blending mixes with what is already there, so transparent surfaces drawn
// earlier would miss the background and the grid behind them.
void CInternalRenderer::drawPerPixel(TPassState& state, IYield* yield, std::int32_t lightIndex) {
  IPerPixelLighting* const perPixel = state.perPixel;
  const TRenderSettingsRec& settings = _renderRec.rrSettings;
  IDisplayList* const geometry = _displayLists[dlGeometry].get();
  IYield* const mainYield = state.yields.main;
  const bool perspective = _internalViewInfo.getPerspect();
  // Wraps one drawing in beginShading and endShading. The bracket closes the shading when a yield
  // stops the drawing, before the enclosing pass is ended.
  const auto shading = [&](bool mirror, const auto& draw) {
    perPixel->beginShading(settings, _normalmaps, _environmentmaps, _emissive, _reflections, perspective,
                           mirror);
    TFinally end{[&] { perPixel->endShading(); }};
    draw();
  };

  state.renderer = perPixel->createRenderer(settings);
  perPixel->preprocess(_SSAO, _bloom, geometry, mainYield != nullptr, mainYield, mainYield);
  shading(false, [&] { drawGeometry(state, drawOpaque | drawNoShadow, false); });
  drawMirrorsOrPlain(state, perPixel);
  // Works on a picture that holds opaque geometry and mirrors so far. It gets the unfiltered
  // yield, so unlike the main drawing it may be interrupted in the first pass too.
  perPixel->postprocess(_bloom, _glow, geometry, mainYield != nullptr, yield, _internalViewInfo);
  drawBackground(lightIndex);
  const TSingleRGBA grid = _renderColors.rcGrid;
  // The grid is slightly darker and denser than its set colour: a channel of 0.5 becomes 0.45 and
  // an alpha of 0.5 becomes 0.55.
  drawGridLines(MakeSingleRGBA(grid.r * 0.9f, grid.g * 0.9f, grid.b * 0.9f, grid.a * 1.1f), lightIndex);
  shading(false, [&] { drawGeometry(state, drawTransparent | drawNoShadow, false); });
}

// Follows the same order as drawPerPixel, without shading brackets and post-processing. The
// quality is replaced in a local copy, so the shared record keeps what the caller chose.
void CInternalRenderer::drawFixedFunction(TPassState& state, std::int32_t lightIndex) {
  const TRenderFlags flags = _renderRec.rrSettings.rsFlags;
  TRenderSettingsRec settings = _renderRec.rrSettings;
  settings.rsQuality = FixedFunctionQuality(_renderRec, LinesMode);
  const bool altEdges = settings.rsQuality == rqWireframe ||
                        (!flags.contains(renderShaded) && !flags.contains(renderShadowMap));
  state.renderer = MakeSurfaceRenderer(settings, altEdges, 0.6f);
  drawGeometry(state, drawOpaque | drawNoShadow, false);
  drawMirrorsOrPlain(state, nullptr);
  drawBackground(lightIndex);
  const TSingleRGBA grid = _renderColors.rcGrid;
  drawGridLines(MakeSingleRGBA(grid.r * 0.9f, grid.g * 0.9f, grid.b * 0.9f, grid.a * 1.1f), lightIndex);
  drawGeometry(state, drawTransparent | drawNoShadow, false);
}

// Does nothing unless prepareFrame set the reflections flag. The two lambdas are called back by
// the mirror drawer: scene draws the reflected world, surface the mirror's own entries.
void CInternalRenderer::drawMirrorsOrPlain(TPassState& state, IPerPixelLighting* perPixel) {
  if (!_renderRec.rrSettings.rsFlags.contains(renderReflections)) return;
  const TRenderSettingsRec& settings = _renderRec.rrSettings;
  const bool perspective = _internalViewInfo.getPerspect();
  const auto beginShading = [&](bool mirror) {
    if (perPixel)
      perPixel->beginShading(settings, _normalmaps, _environmentmaps, _emissive, _reflections, perspective,
                             mirror);
  };
  const auto endShading = [&] {
    if (perPixel) perPixel->endShading();
  };
  IGeometryRenderer* const renderer = state.renderer.get();
  const auto scene = [&](const TMatrix_4x4& reflection, const TVector_4& clipPlane) {
    // The reflection bracket sits inside the mirror shading opened below, so a stop closes the
    // reflection first and the shading after it.
    if (perPixel) perPixel->beginReflection(reflection, clipPlane);
    TFinally end{[&] {
      if (perPixel) perPixel->endReflection();
    }};
    drawGeometry(state, drawEverything, true);
  };
  const auto surface = [&](IYield* yield, const TMirrorRec& mirror, bool final) {
    DrawMirrorSurface(renderer, yield, mirror, final, _reflections.strength);
  };
  try {
    beginShading(true);
    TFinally end{endShading};
    mirrorDrawer()->drawMirrors(_mirrors.get(), renderer, state.yields.reflections, scene, surface);
  } catch (const EStopMicroThread&) {
    // The first pass of an interactive frame still ends with a whole picture: the mirrors plain.
    if (state.yields.main) throw;
    beginShading(false);
    TFinally end{endShading};
    drawGeometry(state, drawMirrors, false);
  }
}

// Gathers the frame's state into one TGeometryPass. Each completed call reports one progress step,
// which ProgressTotal counts on; a stopped call reports none.
void CInternalRenderer::drawGeometry(TPassState& state, std::uint8_t mask, bool inMirror) {
  TGeometryPass pass;
  pass.list = _displayLists[dlGeometry].get();
  pass.renderer = state.renderer.get();
  pass.mask = mask;
  // Reflections show what lies out of the view as well, which the scan then keeps.
  pass.onlyVisible = !inMirror;
  pass.inMirror = inMirror;
  pass.mainYield = state.yields.main;
  // Fills seen in a mirror use the reflections yield, so in the first pass they can be stopped
  // although the main fills cannot.
  pass.fillYield = inMirror ? state.yields.reflections : state.yields.main;
  pass.linesYield = state.yields.lines;
  pass.perPixel = state.perPixel;
  pass.linesMode = LinesMode;
  pass.noSeeThroughInMirrors = NoSemitrasparenceOnReflections;
  DrawGeometryPass(_renderRec, pass);
  FireStep(static_cast<IRenderStatistics*>(this));
}

void CInternalRenderer::drawBackground(std::int32_t lightIndex) {
  // Passes of later lights are added on top, so a second background would brighten the picture.
  if (lightIndex != 0) return;
  const TRenderFlags flags = _renderRec.rrSettings.rsFlags;
  std::uint32_t background = flags.contains(renderBackground) ? bgPicture | bgHatch | bgGradient : 0;
  // Added independently of renderBackground: a plan view with controls gets this bit even when the
  // other background parts are off.
  if (flags.contains(renderControls) && _internalViewInfo.getOrientation() == voPlan) background |= 8;
  const TPoint size = _surface->getSize();
  backgroundRenderer()->draw(size.X, size.Y, background, _resolution);
}

void CInternalRenderer::drawGridLines(const TSingleRGBA& color, std::int32_t lightIndex) {
  if (!_renderRec.rrSettings.rsFlags.contains(renderGrid)) return;
  // Collects the faces whose walls carry a texture, for DrawGrid to treat apart. Without a room
  // the set stays empty.
  TFaces textured;
  if (TRoom* room = _container->getRoom()) {
    for (std::uint8_t wall = wallN; wall <= wallCeil; ++wall)
      if (room->getTexture(static_cast<TNWall>(wall))) textured.include(WallFace(static_cast<TNWall>(wall)));
  }
  DrawGrid(_container->getWorkingBox(), _visibleFaces, textured, OverlayColor(color, lightIndex > 0));
}

// Hidden entities need their flag, while the hidden part of the selection is drawn regardless.
// What follows the test of _showSelection is left out for off-screen pictures.
void CInternalRenderer::drawOverlays(IYield* mainYield, std::int32_t lightIndex) {
  if (_renderRec.rrSettings.rsFlags.contains(renderHidden))
    DrawDisplayList(_displayLists[dlHidden].get(), MakeHiddenRenderer(HiddenColor).get(), mainYield, true,
                    drawEverything);
  DrawDisplayList(_displayLists[dlHiddenSelection].get(), MakeHiddenRenderer(HiddenSelectionColor).get(),
                  mainYield, true, drawEverything);
  if (!_showSelection) return;
  const bool black = lightIndex > 0;
  DrawSelectionBoxes(_displayLists, _renderRec.rrSettings, _renderColors, _internalViewInfo.getPerspect(),
                     _container->getWorkingBox(), black);
  DrawAxes(_axes.get());
  DrawSnapPlanes(_snaps.get(), _renderColors.rcSnaps);
  DrawSnapBoxes(_displayLists, _renderColors, black);
}

// ---- presentFrame ------------------------------------------------------------------------------------

void CInternalRenderer::presentFrame() {
  const TPoint size = viewSize();
  glViewport(0, 0, size.X, size.Y);
  // No jitter here, so what is drawn stays in place from one presented pass to the next.
  setProjection({0, 0});
  const TPoint surface = _surface->getSize();
  BeginOrtho2D(surface.X, surface.Y);
  {
    TFinally end{[] { EndOrtho2D(); }};
    dimensionRenderer()->draw(_dimLabels.get(), _dimLines, DimensionFontName, DimensionFontSize, _resolution,
                              _renderColors.rcDimension);
    if (_renderRec.rrSettings.rsFlags.contains(renderLabels))
      labelRenderer()->draw(_textLabels.get(), LabelFontName, LabelFontSize, _resolution,
                            _renderColors.rcLabel, _renderColors.rcLabelSelected);
    if (_showSelection)
      DrawMouseHandles(_handles.get(), 3, _renderColors.rcSelectionHandles, _cursor.get_rotate());
  }
  DrawDebugPoints(_points_radiosity.get(), 2);
  DrawDebugPoints(_points_debug.get(), 3);
  _surface->present();
}

// Shows the last accumulated picture again with fresh labels and handles, without scanning or
// drawing the scene. False means that nothing was shown: a frame is under way, the view is empty
// or the buffer has no picture to give.
bool CInternalRenderer::redisplay() {
  if (_reentrancyGuard.locked()) return false;
  const TPoint size = viewSize();
  if (size.X <= 0 || size.Y <= 0) return false;
  _surface->getContext()->makeCurrent();
  if (!_surface->getAccumBuffer()->present()) return false;
  presentFrame();
  return true;
}

// ---- Switches and statistics ------------------------------------------------------------------------

void CInternalRenderer::beforeSwitch() {
  if (_performance_counter) _performance_counter->beforeSwitch();
  if (_perPixel_lighting) _perPixel_lighting->beforeSwitch();
  if (_mirror_drawer) _mirror_drawer->beforeSwitch();
}

void CInternalRenderer::afterSwitch() {
  // Other code may have bound its own context in the meantime, and the restoring calls below need
  // this one. They run in the reverse order of beforeSwitch.
  _surface->getContext()->makeCurrent();
  if (_mirror_drawer) _mirror_drawer->afterSwitch();
  if (_perPixel_lighting) _perPixel_lighting->afterSwitch();
  if (_performance_counter) _performance_counter->afterSwitch();
}

// Reports the last frame: pass counts, lights and mirrors stay as render left them, and
// rsRenderRec carries the reflections flag as adapted by prepareFrame.
TRenderStatistics CInternalRenderer::getStatistics() {
  TRenderStatistics s;
  s.rsMirrors = _mirrors->getCount();
  s.rsLights = _lights->getCount();
  s.rsPasses = _passCount;
  s.rsAAPasses = _AAPasses;
  IPerformanceCounter* const counter = performanceCounter();
  s.rsFrames = counter->getFrames();
  s.rsTotalMs = counter->getTotalMs();
  s.rsSceneMs = counter->getSceneMs();
  s.rsFrameMs = counter->getFrameMs();
  const TPoint size = viewSize();
  s.rsWidth = size.X;
  s.rsHeight = size.Y;
  s.rsFormat = _surface->getFormat();
  s.rsRenderRec = _renderRec;
  return s;
}

// ---- Picking -----------------------------------------------------------------------------------------

namespace {

// The entry's reach under the projection (as GL keeps it, by columns). Every point of a box with
// all corners in front of the eye projects into the range of the corners' projections, being a
// mean of them weighted by its depth; a box reaching the eye's plane can reach anywhere.
TPickReach ReachOf(const TDisplayListRec& entry, const std::array<double, 16>& projection) {
  TPickReach reach;
  // Invisible entries are never candidates, and entries without bounds cannot be ruled out, so
  // they are drawn in every pick.
  reach.never = !entry.dlFlags.contains(dlfVisible);
  reach.anywhere = !entry.dlBounds;
  if (reach.never || reach.anywhere) return reach;
  // The projection times the entry's matrix, whose rows are the rows GL multiplies by.
  std::array<std::array<double, 4>, 4> m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k)
        m[r][c] += projection[static_cast<std::size_t>(k * 4 + r)] * entry.dlMatrix.rows[k][c];
  const TBox& b = *entry.dlBounds;
  // Starting from an inverted range lets the first corner set both ends.
  reach.x0 = reach.y0 = reach.z0 = std::numeric_limits<double>::infinity();
  reach.x1 = reach.y1 = reach.z1 = -std::numeric_limits<double>::infinity();
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the number choose a side on each axis: corner 5, binary 101, takes xMax,
    // yMin and zMax.
    const double v[3] = {corner & 1 ? b.xMax : b.xMin, corner & 2 ? b.yMax : b.yMin,
                         corner & 4 ? b.zMax : b.zMin};
    std::array<double, 4> clip{};
    for (int r = 0; r < 4; ++r) clip[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
    // Written as a negation so that a NaN also lands here. Dividing by a w near or below 0 would
    // give a range that does not hold the box.
    if (!(clip[3] > 1e-9)) {
      reach.anywhere = true;
      return reach;
    }
    const double x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
    reach.x0 = std::min(reach.x0, x);
    reach.x1 = std::max(reach.x1, x);
    reach.y0 = std::min(reach.y0, y);
    reach.y1 = std::max(reach.y1, y);
    reach.z0 = std::min(reach.z0, z);
    reach.z1 = std::max(reach.z1, z);
  }
  return reach;
}

// Whether [a0, a1] meets [b0, b1], the ends moved out by far more than the driver's rounding in
// single precision (a twenty-thousandth of the view at the least), so that it can never make a
// hit of an entry left out.
bool Meets(double a0, double a1, double b0, double b1) {
  // For a range of 0.2 to 0.3 the slack is 1e-4 * 1.5 = 0.00015, so a region starting at 0.3001
  // still counts as met.
  const double slack = 1e-4 * (1 + std::abs(a0) + std::abs(a1));
  return a0 <= b1 + slack && a1 >= b0 - slack;
}

}  // namespace

// Picks in two rounds of GL selection: bounding boxes narrow the choice, then the true geometry of
// those entities decides. The returned list belongs to the hit buffer and is emptied by the next
// pick, so callers should read it before picking again.
IPtr<IList<THitRec>> CInternalRenderer::pickRect(const TRect& rect) {
  if (!_hitBuffer) _hitBuffer = NewHitBuffer();
  const IPtr<IList<THitRec>> hits = _hitBuffer->getHits();
  hits->clear();
  const TPoint size = viewSize();
  // The display lists name entities that a change of the tree may have freed.
  if (GetTweak(tweakSelectionMode) == 0 || !sameTree() || size.X <= 0 || size.Y <= 0) return hits;

  // A frame suspended on the surface's own context keeps its state: picks use the auxiliary
  // context where there is one, and put back what they change.
  const IPtr<IInterface> aux = _surface->useAuxContext();
  if (!aux) _surface->getContext()->makeCurrent();
  glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
  PushMatrices();
  // The attributes are popped last because they include the matrix mode, which handling the
  // matrices may change.
  TFinally restore{[] {
    PopMatrices();
    glPopAttrib();
  }};
  glViewport(0, 0, size.X, size.Y);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  JitteredProjection(_internalViewInfo.obsViewMtx, size.X, size.Y, _offsetX / _divider, _offsetY / _divider);
  std::array<double, 16> projection{};
  // Read back from GL before the pick matrix is multiplied in. The reaches thus refer to the whole
  // view and serve any rectangle until the projection or the scan changes.
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  IDisplayList& boxes = *_displayLists[dlBoundingBoxes];
  if (!_pickReachKept || projection != _pickReachProjection ||
      _pickReach.size() != static_cast<std::size_t>(boxes.getCount())) {
    _pickReach.clear();
    _pickReach.reserve(static_cast<std::size_t>(boxes.getCount()));
    // Asking ahead for the part of the record read: the records lie apart, and a frame has
    // drawn other lists since they were filed.
    constexpr std::int32_t ahead = 6;
    // Covers the fields ReachOf reads, which lie before dlTxtMatrix. Moving one of them behind it
    // would cost speed but not change a result.
    constexpr std::size_t read = offsetof(TDisplayListRec, dlTxtMatrix);
    for (std::int32_t i = 0, count = boxes.getCount(); i < count; ++i) {
      if (i + ahead < count) {
        const auto* bytes = reinterpret_cast<const char*>(boxes.getItem(i + ahead));
        for (std::size_t line = 0; line < read; line += 64) __builtin_prefetch(bytes + line);
      }
      _pickReach.push_back(ReachOf(*boxes.getItem(i), projection));
    }
    _pickReachProjection = projection;
    _pickReachKept = true;
  }
  // The pick matrix has to be multiplied in ahead of the projection, so the projection is built a
  // second time on top of it.
  glLoadIdentity();
  PickMatrix(rect);
  JitteredProjection(_internalViewInfo.obsViewMtx, size.X, size.Y, _offsetX / _divider, _offsetY / _divider);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const IPtr<IGeometryRenderer> picking = MakePickingRenderer(_pickNames);

  // The pick region in normalised device coordinates, as PickMatrix places it (about a centre
  // in whole pixels); the whole view for an empty one.
  double x0 = -1, x1 = 1, y0 = -1, y1 = 1;
  if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
    // Whole-number division: for Left 10 and Right 13 the centre is 11 and the half width 1.5, so
    // the region runs from 9.5 to 12.5.
    const double x = (rect.Left + rect.Right) / 2;
    const double y = size.Y - (rect.Top + rect.Bottom) / 2;
    const double halfWidth = (rect.Right - rect.Left) / 2.0;
    const double halfHeight = (rect.Bottom - rect.Top) / 2.0;
    // In a view 100 wide, Left 10 and Right 14 give -0.8 to -0.72. Heights are flipped because
    // windows count down from the top: with Top 20 and Bottom 24 in a height of 100 the range is
    // 0.52 to 0.6.
    x0 = 2 * (x - halfWidth) / size.X - 1;
    x1 = 2 * (x + halfWidth) / size.X - 1;
    y0 = 2 * (y - halfHeight) / size.Y - 1;
    y1 = 2 * (y + halfHeight) / size.Y - 1;
  }

  // Boxes first; then the real geometry of the entities whose boxes were hit. Of the boxes, only
  // those that reach the pick region are drawn: the others would leave no hit.
  _hitBuffer->beginSelect();
  try {
    picking->beginDraw();
    TFinally endDraw{[&] { picking->endDraw(); }};
    for (std::size_t i = 0; i < _pickReach.size(); ++i) {
      const TPickReach& reach = _pickReach[i];
      if (reach.never) continue;
      if (reach.anywhere || (Meets(reach.x0, reach.x1, x0, x1) && Meets(reach.y0, reach.y1, y0, y1) &&
                             Meets(reach.z0, reach.z1, -1, 1)))
        DrawDisplayListEntry(*boxes.getItem(static_cast<std::int32_t>(i)), picking.get(), 3);
    }
  } catch (...) {
    _hitBuffer->endSelect();
    throw;
  }
  _hitBuffer->endSelect();
  if (hits->getCount() == 0) return hits;
  std::unordered_set<std::uint32_t> candidates;
  // The names are copied out first, since the second round reports into the same list. The set
  // also removes the duplicates of entities with several boxes.
  for (const THitRec& hit : *hits) candidates.insert(hit.hrName);

  _hitBuffer->beginSelect();
  try {
    picking->beginDraw();
    TFinally endDraw{[&] { picking->endDraw(); }};
    for (TDisplayListRec* entry : *_displayLists[dlGeometry])
      if (candidates.contains(_pickNames.nameOf(entry->dlObj)))
        DrawDisplayListEntry(*entry, picking.get(), 3);
  } catch (...) {
    _hitBuffer->endSelect();
    throw;
  }
  _hitBuffer->endSelect();
  return hits;
}

// A point picks a region of 4 by 4 pixels around it: 50 becomes 48 to 52.
IPtr<IList<THitRec>> CInternalRenderer::pickAt(const TPoint& point) {
  return pickRect({point.X - 2, point.Y - 2, point.X + 2, point.Y + 2});
}

std::optional<TMouseHandleRec> CInternalRenderer::findHandle(const TPoint& point) {
  for (const TMouseHandleRec& handle : *_handles) {
    const TPoint& p = handle.handle_position;
    // The square is half open: a handle at 100 answers to 97 up to and including 102. Where
    // handles overlap, the first in the list wins.
    if (point.X >= p.X - 3 && point.X < p.X + 3 && point.Y >= p.Y - 3 && point.Y < p.Y + 3) return handle;
  }
  return std::nullopt;
}

// A name is good until the next frame clears _pickNames. After a change of the container the
// entity may be gone, so null is returned without looking it up.
TEntity* CInternalRenderer::pickedEntity(std::uint32_t name) {
  return sameTree() ? _pickNames.entityOf(name) : nullptr;
}

IPtr<IInternalRenderer> NewInternalRenderer(IGLSurface* surface, TContainer* container, bool memDC) {
  return make<CInternalRenderer>(surface, container, memDC);
}

}  // namespace quorix
