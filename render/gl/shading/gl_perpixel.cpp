/*
 * Lights the scene per pixel: it makes the maps a light needs, picks the shader variant for light
 * and effects, and feeds that program while the geometry is drawn. CCgLighting holds the state of
 * a pass, and CBouncingRenderer calls it back for each draw, entry, material and buffer. The steps
 * build on each other: beginPass stores the light, preprocess makes the shadow and occlusion maps
 * from it, beginShading chooses the program by the maps that exist, and postprocess adds the
 * screen effects. Work can be stopped or switched away from midway, so maps are dropped early and
 * the bound program is tracked apart from the chosen one.
 */
#include "render/gl/shading/gl_perpixel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "core/base/exception_log.h"
#include "core/geometry/papi_structure.h"
#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"
#include "scene/parts/parts.h"

namespace quorix {

// Wanted edge length of the shadow map in texels. Zero or less asks for no limit, which
// ShadowMapSize still caps.
std::int32_t ShadowMapSizeSetting = 1024;
// Extra defines divided by semicolons, split again each time shading begins, so a change picks
// another variant then.
std::string ShaderDefineSetting;

void RegisterPerPixelSettings(IConfiguration* configuration) {
  Bind(configuration, ShadowMapSizeSetting, "opengl", "shadowmapsize");
  Bind(configuration, ShaderDefineSetting, "opengl", "define");
}

TEffectTuple MakeEffectTuple(bool enabled, float strength) {
  return {enabled, strength};
}

TEffectTripple MakeEffectTripple(bool enabled, const std::string& environment, float strength) {
  // Without an environment name there is nothing to reflect, so the effect is off even when
  // enabled is true.
  return {enabled && !environment.empty(), strength, environment};
}

namespace {

// A colour counts as black within the noise of a light's intensity.
bool IsBlack(const TSingleRGB& colour) {
  // Decides which light terms are compiled in: a channel of 0.00005 counts as black, one of 0.001
  // does not.
  constexpr float tolerance = 1e-4f;
  return std::fabs(colour.r) <= tolerance && std::fabs(colour.g) <= tolerance &&
         std::fabs(colour.b) <= tolerance;
}

// A map of the program with its texel size. A target without pixels is no map: it is left out
// rather than divided by.
void SetTexelMap(IShader& shader, const std::string& name, ISizedBindableResource& target) {
  const std::int32_t width = target.getWidth();
  const std::int32_t height = target.getHeight();
  if (width <= 0 || height <= 0) return;
  shader.setSampler(name + ".sampler", target.getId());
  // The 1.0 keeps the division out of integers, which would give 0. A map of 1024 by 512 has the
  // texel size (0.0009765625, 0.001953125).
  shader.setParameter(name + ".texelSize", TCgParameter(TCgVector2d{1.0 / width, 1.0 / height}));
}

// A stop while a map or an effect is made ends it; the caller decides whether the frame goes on.
template <class Make>
void UnlessStopped(bool reraise, Make make) {
  try {
    make();
  } catch (const EStopMicroThread&) {
    // Other exceptions pass in either case. When the stop is swallowed, the caller goes on with
    // whatever make had not set.
    if (reraise) throw;
  }
}

// Every body that casts a shadow, hidden ones too, as depth seen from the light.
class CShadowCasters final : public Implements<TSafeInterfacedObject, IShadowDrawer> {
 public:
  CShadowCasters(IDisplayList* lists, IYield* yield) : _lists(lists), _yield(yield) {}

  void drawShadowCasters() override {
    if (!_lists) return;
    // The map keeps the nearest depth whatever depth rule the frame draws with.
    const TGLAttribScope attributes(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    const IPtr<IGeometryRenderer> renderer(make<CShadowMapRenderer>());
    // Transparent and mirror bodies are named as well; a depth map knows no partial cover, so they
    // shade like opaque ones. A stop raised during the walk leaves through here, and the scope
    // above restores the GL state.
    DrawDisplayList(_lists, renderer.get(), _yield, false, drawOpaque | drawTransparent | drawMirrors);
  }

 private:
  // Plain pointers: whoever calls preprocess must keep the list and the yield alive while the map
  // is drawn.
  IDisplayList* _lists;
  IYield* _yield;
};

// The light's own body glows: compressed towards 3, and dimmer when bloom adds its light.
float BodyChannel(float c) {
  // Maps 0 to 0 and 1 to about 1.9; large values come close to 3, so a strong light does not run
  // out of range.
  return 3 * (1 - std::exp(-c));
}

}  // namespace

// Splits at semicolons and drops empty pieces: "A;;B 2;" gives "A" and "B 2". Blanks are not
// trimmed, so in "A; B" the second piece starts with a space and is refused.
TDefineList SettingDefines(std::string_view setting) {
  TDefineList defines;
  while (!setting.empty()) {
    const std::size_t end = setting.find(';');
    const std::string_view piece = setting.substr(0, end);
    setting = end == std::string_view::npos ? std::string_view() : setting.substr(end + 1);
    if (piece.empty()) continue;
    // Checked here because the cache raises on a bad define, and one typing error in the settings
    // would then cost the whole shading.
    if (IsValidDefine(piece)) {
      defines.emplace_back(piece);
      continue;
    }
    // Asked for on every pass: one line in the log is enough.
    static std::set<std::string, std::less<>> logged;
    if (logged.emplace(piece).second)
      LogException(std::make_exception_ptr(ECgError("The shader define \"" + std::string(piece) +
                                                    "\" of the settings is ignored")),
                   nullptr);
  }
  return defines;
}

// Builds the list in a fixed order, settings first, because the cache treats another order as
// another program. With no setting, decals and a shadowed spot light, the result is "def_decals",
// "def_spot".
TDefineList ShadingDefines(std::string_view setting, const TShadingVariant& variant, const TLightRec& light) {
  TDefineList defines = SettingDefines(setting);
  if (variant.decals) defines.emplace_back("def_decals");
  if (variant.normalmaps) defines.emplace_back("def_normalmaps");
  if (variant.environmentmaps) defines.emplace_back("def_environmentmaps");
  if (variant.emissive) defines.emplace_back("def_emissive");
  if (variant.addEmissive) defines.emplace_back("def_add_emissive");
  if (variant.perspective) defines.emplace_back("def_perspective");
  if (light.lightKind == lkSpotShadow) {
    defines.emplace_back("def_spot");
  } else if (light.lightKind == lkGOD) {
    defines.emplace_back("def_god");
    // A black term is left out of the program altogether: a light with a black lightColor and a
    // lit lightCamColor gets "def_god" and "def_cam".
    if (!IsBlack(light.lightColor)) defines.emplace_back("def_sun");
    if (!IsBlack(light.lightCamColor)) defines.emplace_back("def_cam");
  }
  if (variant.mirror) defines.emplace_back("def_mirror");
  if (variant.occlusion) defines.emplace_back("def_ssao");
  if (light.lightGobo) defines.emplace_back("def_gobo");
  return defines;
}

std::int32_t ShadowMapSize(std::int32_t setting, std::int32_t maxTextureSize,
                           std::int32_t maxRenderBufferSize) {
  // "No limit" would take the driver's largest texture: 16384 squared on some drivers, about a
  // gigabyte of depth for every map. 4096 is as sharp as a map needs to be.
  constexpr std::int32_t unlimited = 4096;
  const std::int32_t driver = std::min(maxTextureSize, maxRenderBufferSize);
  // With driver limits of 16384 and 8192, a setting of 1024 stays 1024, 0 becomes 4096 and 16384
  // becomes 8192. The cap of 4096 does not apply to a size that was set explicitly.
  return std::min(setting > 0 ? setting : unlimited, driver);
}

// ---- CBouncingRenderer ----------------------------------------------------------------------

void CBouncingRenderer::beginDraw() {
  CSolidRenderer::beginDraw();
  try {
    // Binds the program. If that raises, the base's beginDraw has already run and must be closed
    // here, since the caller will not call endDraw for a draw that did not begin.
    _bounce->drawBegun(*this);
  } catch (...) {
    CSolidRenderer::endDraw();
    throw;
  }
  // The program lights and textures; the fixed pipeline only rasterises.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
}

void CBouncingRenderer::beginEntry(TDisplayListRec& entry) {
  CSolidRenderer::beginEntry(entry);
  _bounce->entryBegun(*this, entry);
}

void CBouncingRenderer::applyMaterial(const TGeometryMaterial& material) {
  CSolidRenderer::applyMaterial(material);
  _bounce->materialApplied(*this, material);
}

void CBouncingRenderer::draw(const TGeometryBuffer& buffer) {
  // Must come before the drawing: it sends the material values and textures that this buffer is
  // drawn with.
  _bounce->beforeBuffer(*this, buffer);
  CFaceRenderer::draw(buffer);
}

void CBouncingRenderer::endDraw() {
  // The reverse of beginDraw: the program is let go before the base ends its own draw.
  _bounce->drawEnded(*this);
  CSolidRenderer::endDraw();
}

// ---- CShadowMapRenderer ----------------------------------------------------------------------

void CShadowMapRenderer::beginDraw() {
  CFaceRenderer::beginDraw();
  try {
    SetPlainFaceState();
    glDisable(GL_COLOR_MATERIAL);
    // Only depth is wanted from this pass, so no colour is written.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -4);
    _shaders = MakePlainShaderCombo("shadowmap_vertex", "shadowmap_fragment");
    _shaders->bind();
  } catch (...) {
    // No unbind is needed: either the combo was not made, or its failed bind has already undone
    // itself.
    _shaders = nullptr;
    CFaceRenderer::endDraw();
    throw;
  }
}

void CShadowMapRenderer::endDraw() {
  if (_shaders) _shaders->unbind();
  _shaders = nullptr;
  CFaceRenderer::endDraw();
}

void CShadowMapRenderer::beforeSwitch() {
  CFaceRenderer::beforeSwitch();
  // The combo is kept, just unbound, so that other work during the switch does not draw with it
  // and afterSwitch can bind the same one again.
  if (_shaders) _shaders->unbind();
}

void CShadowMapRenderer::afterSwitch() {
  if (_shaders) _shaders->bind();
  CFaceRenderer::afterSwitch();
}

// ---- CCgLighting: frames and passes ------------------------------------------------------------

void CCgLighting::dropMaps() {
  // Releases the maps alone. Their makers, _cachedShadow and _cachedAO, stay and serve the next
  // pass.
  _shadowMap = nullptr;
  _AOMap = nullptr;
}

void CCgLighting::beginFrame(std::int32_t width, std::int32_t height) {
  dropMaps();
  _width = width;
  _height = height;
  _needsEmissive = true;
}

// Stores what the later steps of the pass read. It must come before preprocess, as it drops the
// maps and sets the light and jitter they are made from.
void CCgLighting::beginPass(const TLightRec& light, const TVector_4& eye, const TVector_4& jitter,
                            std::int32_t passCount, std::int32_t passIndex) {
  _lightSet = true;
  _lightRec = light;
  _eyePos = eye;
  _offset = jitter;
  _AACount = passCount;
  _AAPass = passIndex;
  dropMaps();
  MakeIdentityMatrix(_reflectionMatrix);
  _clipPlane = {};
}

void CCgLighting::endPass() {
  dropMaps();
  _lightSet = false;
}

void CCgLighting::preprocess(const TEffectTuple& SSAO, const TEffectTuple& bloom, IDisplayList* lists,
                             bool reraise, IYield* shadowYield, IYield* AOYield) {
  _SSAOEffect = SSAO;
  _bloomEffect = bloom;
  _fullLights = !bloom.enabled;
  // Dropped first, so that a map whose making is stopped stays null and beginShading takes the
  // variant without it.
  dropMaps();
  if (CastsShadow(_lightRec)) {
    // Made when a light first casts a shadow and then kept, so lights without shadows do not cost
    // it.
    if (!_cachedShadow) _cachedShadow = NewCachedShadow();
    GLint maxTexture = 0, maxRenderBuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &maxRenderBuffer);
    const std::int32_t size = ShadowMapSize(ShadowMapSizeSetting, maxTexture, maxRenderBuffer);
    const IPtr<IShadowDrawer> drawer(make<CShadowCasters>(lists, shadowYield));
    UnlessStopped(reraise, [&] {
      _shadowMap = _cachedShadow->render(size, drawer.get(), _offset, _lightRec);
      try {
        // A chance for other work between the two maps. A stop here gives up the finished shadow
        // map too, so with reraise off the pass goes on without a shadow.
        if (shadowYield) shadowYield->yield(nullptr);
      } catch (const EStopMicroThread&) {
        _shadowMap = nullptr;
        throw;
      }
    });
  }
  // Occlusion is made for this kind of light alone; with others _AOMap stays null and "def_ssao"
  // is left out.
  if (SSAO.enabled && _lightRec.lightKind == lkGOD) {
    if (!_cachedAO) _cachedAO = NewCachedAO();
    UnlessStopped(reraise, [&] { _AOMap = _cachedAO->render(_width, _height, lists, AOYield); });
  }
}

void CCgLighting::postprocess(const TEffectTuple& bloom, const TEffectTuple& glow, IDisplayList* lists,
                              bool reraise, IYield* yield, const TViewInfo& view) {
  // A program that does not compile leaves only its own effect out of the frame.
  if (glow.enabled) {
    if (!_glowPainter) _glowPainter = NewGlow();
    RunScreenEffect([&] { _glowPainter->render(_width, _height, glow.strength); });
  }
  if (bloom.enabled && _lightRec.lightKind == lkSpotShadow) {
    if (!_bloomPainter) _bloomPainter = NewBloom();
    RunScreenEffect([&] {
      // Placed inside RunScreenEffect, so a stop is settled here first and reaches the outer call
      // just when reraise is set.
      UnlessStopped(reraise, [&] {
        _bloomPainter->render(_width, _height, bloom.strength, view, _lightRec, lists, yield);
      });
    });
  }
}

// ---- CCgLighting: shading ---------------------------------------------------------------------

void CCgLighting::beginShading(const TRenderSettingsRec& settings, const TEffectTuple& normalmaps,
                               const TEffectTripple& environmentmaps, const TEffectTuple& emissive,
                               const TEffectTuple& reflections, bool perspective, bool mirror) {
  // Kept because beforeBuffer reads them long after this call, and they must match the variant
  // chosen here.
  _normalmapsEffect = normalmaps;
  _reflectionsEffect = reflections;
  _environmentmapsEffect = environmentmaps;
  _decals = settings.rsQuality == rqTextures;

  TShadingVariant variant;
  variant.decals = _decals;
  variant.normalmaps = normalmaps.enabled;
  variant.environmentmaps = environmentmaps.enabled;
  variant.emissive = emissive.enabled;
  variant.addEmissive = _needsEmissive;
  variant.perspective = perspective;
  variant.mirror = mirror;
  // Follows the map and not the setting: an occlusion map that was stopped or not wanted must not
  // be sampled.
  variant.occlusion = _AOMap != nullptr;
  _shaders = MakeShaderCombo("common_vertex", "common_fragment",
                             ShadingDefines(ShaderDefineSetting, variant, _lightRec));
  const IPtr<IVertexShader> vertex = _shaders->getVertexShader();
  const IPtr<IFragmentShader> fragment = _shaders->getFragmentShader();
  for (std::size_t i = 0; i < _materialValues.size(); ++i)
    _materialValues[i].slot = fragment->getParameterSlot(kMaterialValueNames[i]);

  if (_decals) fragment->setSampler("material.decal", 0);
  if (normalmaps.enabled) fragment->setSampler("material.normalmap", 0);
  if (environmentmaps.enabled) fragment->setSampler("material.environmentmap", 0);

  // The shadow map comes with a texture matrix of its own; without one the light's matrix takes
  // its place.
  vertex->setParameter("transform.textureMatrix",
                       TCgParameter(_shadowMap ? _cachedShadow->getTextureMatrix() : _lightRec.lightMatrix));
  fragment->setParameter("eyePosition", TCgParameter(_eyePos));
  fragment->setParameter(
      "screen_size", TCgParameter(TCgVector2d{static_cast<double>(_width), static_cast<double>(_height)}));
  fragment->setParameter("emissive", TCgParameter(emissive.strength));

  resetReflection();
  // Needed without a mirror too: this is where light.position and light.direction are sent. The
  // reset just before makes the matrix the identity, so they go out unchanged.
  sendReflection();

  fragment->setParameter("light.color", TCgParameter(_lightRec.lightColor));
  fragment->setParameter("light.outerAngle", TCgParameter(_lightRec.lightOuterAngle));
  fragment->setParameter("light.innerAngle", TCgParameter(_lightRec.lightInnerAngle));
  if (_lightRec.lightKind == lkGOD) {
    fragment->setParameter("camLight.position", TCgParameter(_lightRec.lightCamPosition));
    fragment->setParameter("camLight.direction", TCgParameter(_lightRec.lightCamDirection));
    fragment->setParameter("camLight.color", TCgParameter(_lightRec.lightCamColor));
  }
  if (_lightRec.lightGobo)
    if (const auto gobo = GetDecalTexture(_lightRec.lightGobo.get()))
      SetTexelMap(*fragment, "light.gobo", *gobo);
  // SetTexelMap names both the sampler and the texel size, so the program must declare the two for
  // every map sent this way.
  if (_shadowMap) SetTexelMap(*fragment, "light.shadow", *_shadowMap);
  if (_AOMap) {
    fragment->setParameter("light.occlusionscale", TCgParameter(_SSAOEffect.strength));
    fragment->setSampler("light.occlusion.sampler", _AOMap->getId());
  }
  const float u = ShadingRandom();
  const float v = ShadingRandom();
  fragment->setParameter("noise.offset", TCgParameter(TCgVector2f{u, v}));
  // Grows with the pass: 0.005 for pass 0, 0.015 for pass 1 and 0.035 for pass 3.
  fragment->setParameter("noise.scale", TCgParameter((_AAPass + 1) * 0.01 - 0.005));
  SetTexelMap(*fragment, "noise.map", *GetResourceTexture(ResourceNoise));
}

void CCgLighting::resetReflection() {
  MakeIdentityMatrix(_reflectionMatrix);
  _clipPlane = {};
}

void CCgLighting::sendReflection() {
  // Before the first beginShading there is no program to tell; the matrix and plane are already
  // stored.
  if (!_shaders) return;
  const IPtr<IVertexShader> vertex = _shaders->getVertexShader();
  const IPtr<IFragmentShader> fragment = _shaders->getFragmentShader();
  vertex->setParameter("transform.reflectionMatrix", TCgParameter(_reflectionMatrix));
  fragment->setParameter("clipPlane", TCgParameter(_clipPlane));
  // The light goes through the mirror with the scene. A reflection that negates z takes a light at
  // (1, 2, 3) to (1, 2, -3).
  fragment->setParameter("light.position",
                         TCgParameter(TransformVector(_reflectionMatrix, _lightRec.lightPosition)));
  fragment->setParameter("light.direction",
                         TCgParameter(TransformVector(_reflectionMatrix, _lightRec.lightDirection)));
  // When not bound, the values stay marked as changed and go out with a later update.
  if (_shaders->isBound()) _shaders->update();
}

void CCgLighting::beginReflection(const TMatrix_4x4& reflection, const TVector_4& clipPlane) {
  _reflectionMatrix = reflection;
  _clipPlane = clipPlane;
  // Also changes how entryBegun colours the light's own body.
  _reflectionOn = true;
  sendReflection();
}

void CCgLighting::endReflection() {
  _reflectionOn = false;
  resetReflection();
  sendReflection();
}

IPtr<IGeometryRenderer> CCgLighting::createRenderer(const TRenderSettingsRec& settings) {
  // The renderer reports every step back to this object. Until beginShading has chosen a program,
  // the entry and buffer callbacks return without sending anything.
  return make<CBouncingRenderer>(settings, this);
}

// ---- CCgLighting: binding ---------------------------------------------------------------------

void CCgLighting::bindProgram() {
  if (!_shaders || _bound) return;
  _shaders->bind();
  // Remembers what was really bound, since beginShading may replace _shaders in the meantime and
  // unbindProgram must still release the old combo. Set after the bind, so a failed one leaves it
  // empty.
  _bound = _shaders;
}

void CCgLighting::unbindProgram() {
  if (!_bound) return;
  // Taken out before the unbind; a leftover _bound would make the next bindProgram return without
  // binding.
  const IPtr<IShaderCombo> bound = std::move(_bound);
  bound->unbind();
}

void CCgLighting::drawBegun(CBouncingRenderer&) {
  if (!_suspended) bindProgram();
  // Set even when suspended, so that resumeShading knows a draw is under way and binds the program
  // then.
  _state = lsActive;
}

void CCgLighting::drawEnded(CBouncingRenderer&) {
  _state = lsInactive;
  if (!_suspended) unbindProgram();
}

void CCgLighting::suspendShading() {
  // A flag and not a count: after two suspends, the first resume already turns shading on again.
  _suspended = true;
  if (_state == lsActive) unbindProgram();
}

void CCgLighting::resumeShading() {
  _suspended = false;
  if (_state == lsActive) bindProgram();
}

void CCgLighting::beforeSwitch() {
  // Noted for afterSwitch. While switched away the state reads inactive, so a suspend or resume in
  // that time changes just the flag and does not touch the program.
  _lastState = _state;
  if (_state == lsActive) {
    _state = lsInactive;
    if (!_suspended) unbindProgram();
  }
}

void CCgLighting::afterSwitch() {
  if (_lastState == lsActive) {
    if (!_suspended) bindProgram();
    _state = lsActive;
  }
  // Cleared, so that an afterSwitch without a new beforeSwitch does nothing.
  _lastState = lsInactive;
}

// ---- CCgLighting: what the renderer draws -----------------------------------------------------

void CCgLighting::materialApplied(CBouncingRenderer&, const TGeometryMaterial& material) {
  // Sends nothing yet: beforeBuffer reads this copy, so several materials applied in a row cost no
  // uploads.
  _material = material;
}

void CCgLighting::entryBegun(CBouncingRenderer&, const TDisplayListRec& entry) {
  if (!_shaders) return;
  // Bodies other than the light's own get black, which also takes the glow of the entry before
  // away.
  TSingleRGB body{0, 0, 0};
  if (_lightRec.lightObj && entry.dlObj == static_cast<TEntity*>(_lightRec.lightObj)) {
    const TSingleRGB& c = _lightRec.lightColor;
    if (_reflectionOn) {
      // In a mirror the colour is just raised by 1.3 and not compressed, so a channel of 2 becomes
      // 2.6.
      body = {c.r * 1.3f, c.g * 1.3f, c.b * 1.3f};
    } else {
      // With a bloom strength of 0.5 the scale is 0.65: a channel of 2 is taken as 1.3 and ends
      // near 2.18, against 2.59 at full light.
      const float scale = _fullLights ? 1 : 1 - _bloomEffect.strength * 0.7f;
      body = {BodyChannel(c.r * scale), BodyChannel(c.g * scale), BodyChannel(c.b * scale)};
    }
  }
  const IPtr<IFragmentShader> fragment = _shaders->getFragmentShader();
  fragment->setParameter("material.light", TCgParameter(body));
  fragment->update();
}

void CCgLighting::beforeBuffer(CBouncingRenderer& renderer, const TGeometryBuffer& buffer) {
  if (!_shaders) return;
  const IPtr<IFragmentShader> fragment = _shaders->getFragmentShader();
  IMaterialShadow& shadow = renderer.getMaterialShadow();
  // In the order of kMaterialValueNames.
  _materialValues[0].value = TCgParameter(shadow.getExponent());
  _materialValues[1].value = TCgParameter(shadow.getColor(mcSpecular));
  _materialValues[2].value = TCgParameter(shadow.getColor(mcDiffuse));
  _materialValues[3].value = TCgParameter(shadow.getColor(mcEmission));
  _materialValues[4].value = TCgParameter(shadow.getColor(mcAmbient));
  _materialValues[5].value = TCgParameter(_material.gmMaterialInfo.miProportion);
  // One call with slots instead of a name search per value. Values equal to those of the last
  // buffer are not sent again.
  fragment->setParameters(_materialValues);

  ITexture* texture = _material.gmTexture.get();
  if (_decals) {
    const auto decal = GetDecalTexture(texture);
    // Set even without a decal, so that the texture of the last buffer does not stay on this one.
    fragment->setSampler("material.decal", decal ? decal->getId() : 0);
  }
  if (_normalmapsEffect.enabled) {
    const auto normalmap = GetNormalMapTexture(texture);
    // Without a normal map the strength and both scales are zero, so nothing of the last buffer's
    // relief is left. The texture's scales are read once a map was found.
    const float k = normalmap ? _normalmapsEffect.strength : 0;
    const float u = normalmap ? texture->getUNormalScale() : 0;
    const float v = normalmap ? texture->getVNormalScale() : 0;
    fragment->setSampler("material.normalmap", normalmap ? normalmap->getId() : 0);
    // The v direction is turned round: scales of 2 and 2 at strength 0.5 give (1, -1).
    fragment->setParameter("material.normalmapscale", TCgParameter(TCgVector2f{u * k, -v * k}));
  }
  if (_environmentmapsEffect.enabled) {
    const auto cube = GetMaterialEnvironmentMap(texture, _environmentmapsEffect.environment);
    // Needs a mirror material, a cube map and a buffer that is not flat. If one is missing, the
    // cube may still be set as sampler, but its scale of 0 takes the reflection out.
    const bool reflects = _material.gmFlags.contains(mfMirror) && cube && !buffer._flags.contains(vbfFlat);
    fragment->setSampler("material.environmentmap", cube ? cube->getId() : 0);
    fragment->setParameter("material.environmentmapscale",
                           TCgParameter(reflects ? ApplyStrength(_material.gmMaterialInfo.miReflectivity,
                                                                 _environmentmapsEffect.strength)
                                                 : 0.0));
  }
  // Comes last, so that the values and samplers of this buffer are out before the renderer draws
  // it.
  fragment->update();
}

IPtr<IPerPixelLighting> NewCgLighting() {
  return make<CCgLighting>();
}

}  // namespace quorix
