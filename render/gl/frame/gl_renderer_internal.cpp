#include "render/gl/frame/gl_renderer_internal.h"

#include <QtGui/qopengl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/base/rtl_math.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

std::int32_t MirrorsMode = 2;
std::int32_t LinesMode = 0;
bool CgLights = true;
bool NoSemitrasparenceOnReflections = false;
std::int32_t Details = 12;

void RegisterInternalRendererSettings(IConfiguration* configuration) {
  configuration->bind(&MirrorsMode, "opengl", "mirrorsmode", TVariableKind::varInteger);
  configuration->bind(&LinesMode, "opengl", "linesmode", TVariableKind::varInteger);
  configuration->bind(&CgLights, "opengl", "cglights", TVariableKind::varBoolean);
  configuration->bind(&NoSemitrasparenceOnReflections, "opengl", "noSemitrasparenceOnReflections",
                      TVariableKind::varBoolean);
  configuration->bind(&Details, "display", "details", TVariableKind::varInteger);
}

double SceneLODFactor(const TRenderRec& rec) {
  const double factor = Details / 10.0;
  return rec.rrUpdateFlags.contains(ufPreview) ? factor * 0.3 : factor;
}

float ClampEffectStrength(float strength) {
  if (!std::isfinite(strength)) return 0;
  return std::clamp(strength, 0.0f, 1.0f);
}

float FrameAntialiasStrength(const TRenderSettingsRec& settings, float strength) {
  return settings.rsFlags.contains(renderShadowMap) ? strength : 1.0f;
}

std::int32_t AntialiasPasses(const TRenderSettingsRec& settings, float strength) {
  if (!settings.rsFlags.contains(renderAntialias)) return 1;
  // The jitter table has 16 entries: a strength beyond 1 would run past it, one below 0 would leave
  // no pass at all.
  return RoundToInt(15.0 * ClampEffectStrength(strength) - 0.6) + 2;
}

std::int32_t LightPasses(const TRenderSettingsRec& settings, std::int32_t lightCount) {
  return settings.rsFlags.contains(renderShadowMap) && settings.rsQuality != rqWireframe ? lightCount : 1;
}

std::int32_t ShownPasses(std::int32_t AAPasses, std::int32_t lightIndex, std::int32_t aaPass) {
  return std::min(AAPasses, AAPasses * lightIndex + aaPass + 1);
}

std::int32_t ProgressTotal(std::int32_t mirrorCount, std::int32_t passCount) {
  return (mirrorCount + 2) * passCount;
}

namespace {

template <Interface I>
bool ReadEffect(ILightProxy* node, IEffect* effect, TEffectTuple& into) {
  if (!query<I>(node)) return false;
  into = {effect->getEffectiveUse(), ClampEffectStrength(effect->getEffectiveIntensity())};
  return true;
}

}  // namespace

TFrameEffects ReadFrameEffects(IList<ILightProxy>* nodes) {
  TFrameEffects effects;
  for (const IPtr<ILightProxy>& node : *nodes) {
    const IPtr<IEffect> effect = query<IEffect>(node.get());
    if (!effect) continue;
    ILightProxy* const n = node.get();
    IEffect* const e = effect.get();
    if (ReadEffect<IReflectionEffect>(n, e, effects.reflections)) {
      effects.environmentmaps = {effects.reflections.enabled, effects.reflections.strength,
                                 query<IReflectionEffect>(n)->getEnvironment()};
      continue;
    }
    ReadEffect<IAAEffect>(n, e, effects.AA) || ReadEffect<IBloomEffect>(n, e, effects.bloom) ||
        ReadEffect<IGlowEffect>(n, e, effects.glow) ||
        ReadEffect<INormalMapsEffect>(n, e, effects.normalmaps) ||
        ReadEffect<IEmissiveEffect>(n, e, effects.emissive) || ReadEffect<ISSAOEffect>(n, e, effects.SSAO);
  }
  return effects;
}

bool ReflectionsEnabled(const TRenderRec& rec, const TEffectTuple& reflections, std::int32_t mirrorsMode) {
  if (rec.rrSettings.rsQuality == rqWireframe) return false;
  if (rec.rrUpdateFlags.contains(ufPreview) && mirrorsMode == 2) return false;
  return reflections.enabled;
}

bool IsWhiteStyle(const TRenderSettingsRec& settings) {
  return settings.rsQuality == rqWhite && !settings.rsFlags.contains(renderShaded) &&
         !settings.rsFlags.contains(renderShadowMap);
}

bool EdgesAllowed(const TRenderRec& rec, std::int32_t linesMode) {
  const bool white = IsWhiteStyle(rec.rrSettings);
  return !rec.rrUpdateFlags.contains(ufPreview) || (white && linesMode == 0) || (!white && linesMode != 2);
}

bool EdgesWanted(const TRenderRec& rec, std::int32_t linesMode) {
  const TRenderSettingsRec& s = rec.rrSettings;
  return s.rsQuality != rqWireframe && (s.rsFlags.contains(renderLines) || IsWhiteStyle(s)) &&
         EdgesAllowed(rec, linesMode);
}

TRenderQuality FixedFunctionQuality(const TRenderRec& rec, std::int32_t linesMode) {
  return IsWhiteStyle(rec.rrSettings) && !EdgesAllowed(rec, linesMode) ? rqWireframe
                                                                       : rec.rrSettings.rsQuality;
}

bool IsFirstPass(const TRenderRec& rec, bool finishAtOnce, std::int32_t lightIndex, std::int32_t aaPass) {
  return !rec.rrUpdateFlags.contains(ufLazy) && !finishAtOnce && lightIndex == 0 && aaPass == 0;
}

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
      glLightfv(GL_LIGHT0, GL_DIFFUSE, Colour(light.lightColor, 1).data());
      glLightfv(GL_LIGHT0, GL_SPECULAR, Colour(light.lightColor, 1).data());
      glLightfv(GL_LIGHT0, GL_POSITION, Singles(light.lightPosition, light.lightPosition.w).data());
      glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, Singles(light.lightDirection, 0).data());
      // The library takes cut-offs of 0 to 90 degrees only; a wider cone from the project's data
      // lights the half space.
      const float cutoff = light.lightOuterAngleDeg / 2;
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, cutoff >= 0 && cutoff <= 90 ? cutoff : 90);
      glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 6.0f);
      break;
    }
    case lkGOD: {
      glLightfv(GL_LIGHT0, GL_AMBIENT, Colour(light.lightCamColor, 0.9f).data());
      glLightfv(GL_LIGHT0, GL_DIFFUSE, Colour(light.lightColor, 1.3f).data());
      glLightfv(GL_LIGHT0, GL_SPECULAR, black.data());
      glLightfv(GL_LIGHT0, GL_POSITION, Singles(light.lightDirection, 0).data());
      glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
      break;
    }
    default:
      break;
  }
  glEnable(GL_LIGHT0);
}

namespace {

// Lines drawn with the shading suspended. False when a stop came that the pass may swallow.
bool DrawLines(const TGeometryPass& pass, IGeometryRenderer* lines) {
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
    if (pass.mainYield) throw;
    return false;
  }
  return true;
}

void DrawOffsetFill(const TGeometryPass& pass) {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-0.5f, -1.0f);
  struct TOffsetOff {
    ~TOffsetOff() {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
    }
  } offsetOff;
  DrawDisplayList(pass.list, pass.renderer, pass.fillYield, pass.onlyVisible, pass.mask);
}

}  // namespace

void DrawGeometryPass(const TRenderRec& rec, const TGeometryPass& pass) {
  if (!EdgesWanted(rec, pass.linesMode)) {
    DrawDisplayList(pass.list, pass.renderer, pass.fillYield, pass.onlyVisible, pass.mask);
    return;
  }
  const TRenderFlags flags = rec.rrSettings.rsFlags;
  const bool altEdges = !flags.contains(renderShaded) && !flags.contains(renderShadowMap);
  const bool linesDone = DrawLines(pass, MakeWireframeRenderer(altEdges, 0.6f).get());
  DrawOffsetFill(pass);
  if (!linesDone || !flags.contains(renderTransparent) || (pass.inMirror && pass.noSeeThroughInMirrors))
    return;
  glDisable(GL_DEPTH_TEST);
  struct TDepthOn {
    ~TDepthOn() { glEnable(GL_DEPTH_TEST); }
  } depthOn;
  DrawLines(pass, MakeWireframeRenderer(altEdges, 0.2f).get());
}

TSingleRGBA OverlayColor(const TSingleRGBA& color, bool black) {
  return black ? MakeSingleRGBA(0, 0, 0, color.a) : color;
}

void DrawSelectionBoxes(const TDisplayLists& lists, const TRenderSettingsRec& settings,
                        const TRenderColors& colors, bool perspective, const TBox& workingBox, bool black) {
  const bool several = lists[dlSelectionBoxes]->getCount() > 0;
  const bool fill = settings.rsQuality != rqWireframe;
  const auto draw = [&](const TSingleRGBA& color, const auto& make) {
    if (several)
      DrawDisplayList(lists[dlSelectionBoxes].get(), make(color, 1, false).get(), nullptr, true,
                      drawEverything);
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
  if (lists[dlSnapBoxes]->getCount() == 0) return;
  const TSingleRGBA color = OverlayColor(colors.rcSnaps, black);
  DrawDisplayList(lists[dlSnapBoxes].get(), MakeBoxRenderer(color, 3, false).get(), nullptr, true,
                  drawEverything);
  DrawDisplayList(lists[dlSnaps].get(), MakeSnapsRenderer(color, true, 1).get(), nullptr, true,
                  drawEverything);
  TSingleRGBA behind = color;
  behind.a *= 0.2f;
  DrawDisplayList(lists[dlSnaps].get(), MakeSnapsRenderer(behind, false, 1).get(), nullptr, true,
                  drawEverything);
}

void DrawMirrorSurface(IGeometryRenderer* renderer, IYield* yield, const TMirrorRec& mirror, bool final,
                       float reflectionStrength) {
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

}  // namespace quorix
