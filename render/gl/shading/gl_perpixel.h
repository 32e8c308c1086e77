// Per-pixel lighting with shadow maps: the frame draws the scene once per light and antialiasing
// pass through a shader program and adds the passes up. The lighting renders each pass's shadow
// map (and the sun's ambient-occlusion map), chooses and feeds the program, and adds glow and light
// bloom afterwards.
//
// Calling order of a frame: beginFrame; per light beginLight, then per antialiasing pass beginPass,
// createRenderer, preprocess; beginShading, opaque geometry, endShading; with reflections
// beginShading (mirror), each mirror image between beginReflection and endReflection, endShading;
// postprocess; beginShading, transparent geometry, endShading; endPass. endLight after the light's
// passes, endFrame after all lights. suspendShading and resumeShading bracket edge lines drawn
// inside a shading; the yield-frame calls bracket every switch of the micro-thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/renderer_geometry.h"
#include "render/data/renderer_lights.h"
#include "render/data/renderer_settings.h"
#include "render/gl/shading/gl_cg_shaders.h"

namespace quorix {

struct IGeometryRenderer;

// One lighting effect of the frame.
struct TEffectTuple {
  bool enabled = false;
  float strength = 0;
};

// The environment-map effect: also the name of its cube map.
struct TEffectTripple {
  bool enabled = false;
  float strength = 0;
  std::string environment;
};

struct IPerPixelLighting : virtual IYieldFrame {
  static constexpr TGUID iid = "{43657F5B-7E8D-4D47-B83C-A21E9DDFCA5D}"_guid;

  // The pass's shadow map and, for the global light with ambient occlusion on, its occlusion map.
  // A stop raised while drawing them is passed on with reraise, else swallowed (the map is then
  // missing for the pass).
  virtual void preprocess(const TEffectTuple& SSAO, const TEffectTuple& bloom, IDisplayList* lists,
                          bool reraise, IYield* shadowYield, IYield* AOYield) = 0;
  // Glow and light bloom over the pass; glow's strength is its alpha.
  virtual void postprocess(const TEffectTuple& bloom, const TEffectTuple& glow, IDisplayList* lists,
                           bool reraise, IYield* yield, const TViewInfo& view) = 0;
  virtual void beginShading(const TRenderSettingsRec& settings, const TEffectTuple& normalmaps,
                            const TEffectTripple& environmentmaps, const TEffectTuple& emissive,
                            const TEffectTuple& reflections, bool perspective, bool mirror) = 0;
  virtual void endShading() = 0;
  virtual void suspendShading() = 0;
  virtual void resumeShading() = 0;
  virtual void beginFrame(std::int32_t width, std::int32_t height) = 0;
  virtual void endFrame() = 0;
  virtual void beginLight() = 0;
  virtual void endLight() = 0;
  virtual void beginPass(const TLightRec& light, const TVector_4& eye, const TVector_4& jitter,
                         std::int32_t passCount, std::int32_t passIndex) = 0;
  virtual void endPass() = 0;
  virtual void beginReflection(const TMatrix_4x4& reflection, const TVector_4& clipPlane) = 0;
  virtual void endReflection() = 0;
  // A solid renderer whose drawing goes through this lighting.
  virtual IPtr<IGeometryRenderer> createRenderer(const TRenderSettingsRec& settings) = 0;
};

// What the program of a lit pass is chosen by, besides its light.
struct TShadingVariant {
  bool decals = false;
  bool normalmaps = false;
  bool environmentmaps = false;
  bool emissive = false;
  bool addEmissive = false;  // the pass belongs to the frame's first light
  bool perspective = false;
  bool mirror = false;
  bool occlusion = false;  // the pass has an occlusion map
};

// The pieces of the [opengl] "define" setting, split at ";", in order. Empty pieces are dropped;
// so is, with a line in the log the first time it is met, any piece that is not an identifier
// optionally followed by one space and a value of letters, digits and "_.+-": the pieces become
// lines of the program's text.
TDefineList SettingDefines(std::string_view setting);

// The defines of a lit pass's program, in order: the setting's, the surface's, the light's, then
// the pass's.
TDefineList ShadingDefines(std::string_view setting, const TShadingVariant& variant, const TLightRec& light);

// The side of a pass's shadow map: the [opengl] "shadowmapsize" setting within the driver's largest
// texture and render buffer. A setting of 0 or less asks for no limit of its own.
std::int32_t ShadowMapSize(std::int32_t setting, std::int32_t maxTextureSize,
                           std::int32_t maxRenderBufferSize);

}  // namespace quorix
