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

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/config/config_intf.h"
#include "core/geometry/dumb3d.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/renderer_geometry.h"
#include "render/data/renderer_lights.h"
#include "render/data/renderer_settings.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/shading/gl_bloom.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/gl/shading/gl_shadowmap.h"
#include "render/gl/shading/gl_ssao.h"

namespace quorix {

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

TEffectTuple MakeEffectTuple(bool enabled, float strength);
// Enabled only when switched on with a cube map named.
TEffectTripple MakeEffectTripple(bool enabled, const std::string& environment, float strength);

// [opengl] "shadowmapsize" (the side of a shadow map, 0 or less for the driver's limit) and
// "define" (extra program defines separated by ";").
extern std::int32_t ShadowMapSizeSetting;
extern std::string ShaderDefineSetting;
void RegisterPerPixelSettings(IConfiguration* configuration);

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

class CBouncingRenderer;

// What a bouncing renderer tells its lighting while it draws.
struct IRendererBounce : virtual IInterface {
  static constexpr TGUID iid = "{32ADD411-1633-4D01-8691-BA0B5739E388}"_guid;
  // Before every buffer, with the renderer's GL material state already set.
  virtual void beforeBuffer(CBouncingRenderer& renderer, const TGeometryBuffer& buffer) = 0;
  virtual void materialApplied(CBouncingRenderer& renderer, const TGeometryMaterial& material) = 0;
  virtual void entryBegun(CBouncingRenderer& renderer, const TDisplayListRec& entry) = 0;
  virtual void drawBegun(CBouncingRenderer& renderer) = 0;
  virtual void drawEnded(CBouncingRenderer& renderer) = 0;
};

// The solid renderer of the lit passes: it draws with every vertex array the programs read and
// tells its lighting of each step, so that the program is bound and fed around the drawing.
class CBouncingRenderer final : public CSolidRenderer {
 public:
  CBouncingRenderer(const TRenderSettingsRec& settings, IRendererBounce* bounce)
      : CSolidRenderer(settings, {usePositions, useNormals, useTextures, useTangents}), _bounce(bounce) {
    _colorAlpha = false;  // the programs make the fragments' alpha
  }

  void beginDraw() override;
  void beginEntry(TDisplayListRec& entry) override;
  void applyMaterial(const TGeometryMaterial& material) override;
  void endDraw() override;

  IMaterialShadow& getMaterialShadow() { return shadow(); }

 protected:
  void draw(const TGeometryBuffer& buffer) override;

 private:
  IPtr<IRendererBounce> _bounce;
};

// Depth only, through the shadow-map programs, for filling a shadow map.
class CShadowMapRenderer final : public CFaceRenderer {
 public:
  CShadowMapRenderer() : CFaceRenderer({usePositions}) {}

  void beginDraw() override;
  void endDraw() override;
  void beforeSwitch() override;
  void afterSwitch() override;

 private:
  IPtr<IShaderCombo> _shaders;
};

enum TLightingState : std::uint8_t { lsInactive, lsActive };

class CCgLighting final
    : public Implements<TSafeInterfacedObject, IPerPixelLighting, IYieldFrame, IRendererBounce> {
 public:
  // IPerPixelLighting
  void beforeSwitch() override;
  void afterSwitch() override;
  void preprocess(const TEffectTuple& SSAO, const TEffectTuple& bloom, IDisplayList* lists, bool reraise,
                  IYield* shadowYield, IYield* AOYield) override;
  void postprocess(const TEffectTuple& bloom, const TEffectTuple& glow, IDisplayList* lists, bool reraise,
                   IYield* yield, const TViewInfo& view) override;
  void beginShading(const TRenderSettingsRec& settings, const TEffectTuple& normalmaps,
                    const TEffectTripple& environmentmaps, const TEffectTuple& emissive,
                    const TEffectTuple& reflections, bool perspective, bool mirror) override;
  void endShading() override { _shaders = nullptr; }
  void suspendShading() override;
  void resumeShading() override;
  void beginFrame(std::int32_t width, std::int32_t height) override;
  void endFrame() override { dropMaps(); }
  void beginLight() override {}
  void endLight() override { _needsEmissive = false; }
  void beginPass(const TLightRec& light, const TVector_4& eye, const TVector_4& jitter,
                 std::int32_t passCount, std::int32_t passIndex) override;
  void endPass() override;
  void beginReflection(const TMatrix_4x4& reflection, const TVector_4& clipPlane) override;
  void endReflection() override;
  IPtr<IGeometryRenderer> createRenderer(const TRenderSettingsRec& settings) override;

  // IRendererBounce
  void beforeBuffer(CBouncingRenderer& renderer, const TGeometryBuffer& buffer) override;
  void materialApplied(CBouncingRenderer& renderer, const TGeometryMaterial& material) override;
  void entryBegun(CBouncingRenderer& renderer, const TDisplayListRec& entry) override;
  void drawBegun(CBouncingRenderer& renderer) override;
  void drawEnded(CBouncingRenderer& renderer) override;

  // The program of the current shading, and the maps and effect objects of the current pass and
  // frame, nil when there are none.
  const IPtr<IShaderCombo>& getShaders() const { return _shaders; }
  const IPtr<IRenderTarget>& getShadowMap() const { return _shadowMap; }
  const IPtr<IRenderTarget>& getAOMap() const { return _AOMap; }
  const IPtr<ICachedShadow>& getCachedShadow() const { return _cachedShadow; }
  const IPtr<ICachedAO>& getCachedAO() const { return _cachedAO; }
  TLightingState getState() const { return _state; }
  bool isSuspended() const { return _suspended; }

 private:
  void dropMaps();
  void resetReflection();
  void sendReflection();
  void bindProgram();
  void unbindProgram();

  // The material's values of every buffer, found by name once per shading.
  static constexpr std::array<const char*, 6> kMaterialValueNames = {
      "material.exponent", "material.specular", "material.diffuse",
      "material.emission", "material.ambient",  "material.proportion"};
  std::array<TParameterValue, kMaterialValueNames.size()> _materialValues{};

  IPtr<IShaderCombo> _shaders;
  TLightingState _state = lsInactive;
  TLightingState _lastState = lsInactive;
  bool _suspended = false;
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  TMatrix_4x4 _reflectionMatrix{};
  TVector_4 _clipPlane{};
  bool _reflectionOn = false;
  bool _lightSet = false;
  TLightRec _lightRec;
  TVector_4 _eyePos{};
  TVector_4 _offset{};
  std::int32_t _AACount = 0;
  std::int32_t _AAPass = 0;
  bool _fullLights = false;
  IPtr<ICachedShadow> _cachedShadow;
  IPtr<ICachedAO> _cachedAO;
  IPtr<ICachedBloom> _bloomPainter;
  IPtr<IGlow> _glowPainter;
  IPtr<IRenderTarget> _shadowMap;
  IPtr<IRenderTarget> _AOMap;
  bool _decals = false;
  TEffectTuple _normalmapsEffect;
  TEffectTuple _reflectionsEffect;
  TEffectTuple _SSAOEffect;
  TEffectTuple _bloomEffect;
  TEffectTripple _environmentmapsEffect;
  bool _needsEmissive = false;
  TGeometryMaterial _material;
  // The program bound by this lighting, unbound again whatever _shaders becomes meanwhile.
  IPtr<IShaderCombo> _bound;
};

// Empty, inactive and not suspended.
IPtr<IPerPixelLighting> NewCgLighting();

}  // namespace quorix
