/*
 * Drives the per-pixel lighting against a real OpenGL context and checks what reaches the GPU:
 * uniform values, depth texels, the current program and finished pixels. The fixture makes a 32 by
 * 32 surface, the lighting and an empty display list. A test fills the list, opens a pass, which
 * renders the shadow and occlusion maps, and then brackets drawing with beginShading and
 * endShading before it closes the pass. Frame, light, pass, shading and draw are nested, so they
 * end in reverse order. Several tests compare the GL state before and after to show that a pass
 * leaves nothing behind, even when it is stopped or fails.
 */
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/config/paths.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/dib_files.h"
#include "platform/cg/cg.h"
#include "render/gl/draw/gl_draw_test_support.h"
#include "render/gl/draw/gl_environmentmap.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_perpixel.h"
#include "render/gl/shading/gl_state.h"
#include "scene/parts/parts.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TGLState;

// A part that is nothing but its box: the lighting only asks whether an entry is the light's body.
class TLightBody : public Streamable<TLightBody, TPart, "TTestLightingBody"> {
 public:
  // The boxes are empty because the tests compare the entry's object with the light's by identity
  // and do no culling or picking with it.
  TBox getTransformedBox(const TMatrix_4x4&) override { return {}; }
  TBox getBox() override { return {}; }
  TBox getUnrotatedBox(double, double, double, double, double, double) override { return {}; }
};

// The rectangle x0..x1 by y0..y1 at depth z, its normal towards -z (the eye and the lights),
// placed by its entry's matrix moved along z by placedZ.
TGeometryBuffer* AddRect(IDisplayList* list, float x0, float x1, float y0, float y1, float z,
                         TGeometryMaterialFlags flags = {},
                         TDisplayListRecFlags entryFlags = {dlfVisible, dlfCCW},
                         TvbFlags bufferFlags = {vbfFlat}, double placedZ = 0) {
  // The depth can come from two places: z goes into the vertices, placedZ into the entry's matrix.
  // A caller that uses placedZ therefore also checks that the entry's matrix is applied, both in
  // the shadow map and in the lit draw.
  TGeometryMaterial material;
  material.gmFlags = flags;
  float4x4 identity;
  MakeIdentityFloat4x4(identity);
  float4x4 placement = identity;
  TranslateFloat4x4(placement, 0, 0, placedZ);
  TGeometryBuffer* buffer =
      list->add(placement, identity, material, entryFlags, nullptr)->add(vbQuads, bufferFlags);
  // Vertices are added between lock and unlock. The corners run around the outline, as a quad
  // needs; swapping two neighbours would fold it into a bow tie.
  buffer->_vertices->lock(1);
  for (const half3& p : {half3{x0, y0, z}, half3{x1, y0, z}, half3{x1, y1, z}, half3{x0, y1, z}}) {
    TvbVertex v;
    v.vbPosition = p;
    v.vbNormal = {0, 0, -1};
    buffer->_vertices->add(v);
  }
  buffer->_vertices->unlock();
  return buffer;
}

// A light whose map looks along +z and sees x moved by z: shadows fall towards -x.
TLightRec Light(TLightKind kind) {
  TLightRec light;
  light.init(kind);
  light.lightColor = MakeSingleRGB(1, 0.5f, 0.25f);
  light.lightCamColor = MakeSingleRGB(0.25f, 0.25f, 0.25f);
  light.lightPosition = {{0, 0, -100, 1}};
  light.lightDirection = {{0, 0, 1, 0}};
  light.lightCamPosition = {{1, 2, 3, 1}};
  light.lightCamDirection = {{0, -1, 0, 0}};
  light.lightOuterAngle = 0.5f;
  light.lightInnerAngle = 0.6f;
  MakeIdentityMatrix(light.lightMatrix);
  // Elements count along rows, so index 2 is row 0, column 2: the share of z in x'. A body at z =
  // -0.5 lands 0.5 further left in the map and a floor at z = 0.5 lands 0.5 further right, which
  // separates a shadow from its caster in the picture.
  light.lightMatrix.element(2) = 1;  // x' = x + z
  light.lightOffsetMul = 0.1f;
  return light;
}

TRenderSettingsRec Settings(TRenderQuality quality = rqColors) {
  TRenderSettingsRec settings;
  settings.rsQuality = quality;
  settings.rsFlags = {renderShaded, renderShadowMap};
  return settings;
}

// The value of a uniform of the current program, nothing when the program does not read it.
std::vector<float> Uniform(const char* name, std::size_t count) {
  // An empty result differs from any expected list with values in it, so a uniform that the
  // program lacks fails the comparison instead of passing as zero. Callers that need one value use
  // at(0), which throws on the empty list.
  auto* gl = QOpenGLContext::currentContext()->extraFunctions();
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const GLint location = gl->glGetUniformLocation(static_cast<GLuint>(program), name);
  if (program == 0 || location < 0) return {};
  // glGetUniformfv writes as many floats as the uniform has, whatever count says. Sixteen holds
  // the largest one read here, a 4 by 4 matrix; the surplus is cut off afterwards.
  std::vector<float> values(16);
  gl->glGetUniformfv(static_cast<GLuint>(program), location, values.data());
  values.resize(count);
  return values;
}

GLint CurrentProgram() {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  return program;
}

// Stops the micro-thread at its first yield.
class TStoppingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  // The exception leaves the map half rendered, which is the case where bindings could leak and an
  // unfinished map could be handed out.
  bool yield(IYieldFrame*) override { throw EStopMicroThread(); }
};

// Switches to other work at every yield, seeing what the frames leave bound meanwhile.
class TSwitchingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  explicit TSwitchingYield(IYieldFrame& lighting) : _lighting(lighting) {}
  bool yield(IYieldFrame* frame) override {
    // The lighting lets go first and takes hold last, with the inner frame nested between. The
    // program is read while both have let go, so a count above zero means that other work would
    // have run with this lighting's program bound.
    _lighting.beforeSwitch();
    if (frame) frame->beforeSwitch();
    if (CurrentProgram() != 0) ++boundDuringSwitch;
    ++switches;
    if (frame) frame->afterSwitch();
    _lighting.afterSwitch();
    return true;
  }
  int switches = 0;
  int boundDuringSwitch = 0;

 private:
  IYieldFrame& _lighting;
};

class Lighting : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context has to be current before the first GL call and before the lighting is made. The
    // map size is a process-wide setting, so it is saved here and put back in TearDown; 64 keeps
    // the texel arithmetic of the tests simple.
    _surface = NewPBufferSurface(32, 32);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, 32, 32);
    _savedMapSize = ShadowMapSizeSetting;
    ShadowMapSizeSetting = 64;
    _lighting = make<CCgLighting>();
    _held = _lighting;
    _list = new_display_list();
  }
  void TearDown() override {
    // The lighting and the list go while the context still exists, since they may hold GL objects,
    // and the surface goes last. The raw _lighting pointer is not reset, so it must not be used
    // after _held is cleared.
    _held = nullptr;
    _list = nullptr;
    ShadowMapSizeSetting = _savedMapSize;
    // The programs and textures belong to this test's context.
    ReleaseShaderCache();
    ReleaseResourceTextures();
    _surface = nullptr;
  }

  // A frame and the light's pass index of count, made ready to shade.
  void beginPass(const TLightRec& light, std::int32_t index = 0, const TEffectTuple& bloom = {},
                 const TEffectTuple& occlusion = {}) {
    // The eye sits at z = -100, on the side the rectangles' normals face. The {0.5, 0.25} is this
    // pass's jitter and 4 the number of passes that share the light. Take care with the effects:
    // this helper takes bloom before occlusion, while preprocess takes occlusion before bloom.
    _lighting->beginFrame(32, 32);
    _lighting->beginLight();
    _lighting->beginPass(light, {{0, 0, -100, 1}}, {{0.5, 0.25, 0, 0}}, 4, index);
    _lighting->preprocess(occlusion, bloom, _list.get(), false, nullptr, nullptr);
  }
  void endPass() {
    _lighting->endPass();
    _lighting->endLight();
    _lighting->endFrame();
  }
  CBouncingRenderer& bouncing(const IPtr<IGeometryRenderer>& renderer) {
    // Needs a renderer that is a CBouncingRenderer, as those from createRenderer are here. The
    // lighting's hooks take that class and not the interface.
    return *dynamic_cast<CBouncingRenderer*>(renderer.get());
  }

  IPtr<IGLSurface> _surface;
  std::int32_t _savedMapSize = 0;
  CCgLighting* _lighting = nullptr;
  IPtr<IPerPixelLighting> _held;
  IPtr<IDisplayList> _list;
};

TEST_F(Lighting, APassSendsTheLightTheShadowMapTheNoiseAndTheReflection) {
  AddRect(_list.get(), -1, 1, -1, 1, 0.5f);
  const TLightRec light = Light(lkSpotShadow);
  // Taken before the pass opens, so that the comparison at the end covers the map rendering as
  // well as the shading.
  const auto before = TGLState::Take();
  beginPass(light, 2);
  ASSERT_NE(_lighting->getShadowMap(), nullptr);
  // Draws the two numbers that beginShading is about to draw, then seeds again so that it gets the
  // same ones. This has to follow beginPass: seeding earlier would let any draw made during the
  // preparation shift the sequence and the expected offset.
  SeedShadingRandom(11);
  const float u = ShadingRandom(), v = ShadingRandom();
  SeedShadingRandom(11);
  _lighting->beginShading(Settings(), {}, {}, {true, 0.75f}, {}, true, false);
  const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings());
  renderer->beginDraw();
  ASSERT_NE(CurrentProgram(), 0);
  const TMatrix_4x4 texture = _lighting->getCachedShadow()->getTextureMatrix();
  const std::vector<float> matrix = Uniform("transform.textureMatrix", 16);
  ASSERT_EQ(matrix.size(), 16u);
  // OpenGL returns a matrix column by column, while element counts along rows. The shear at
  // element(2), row 0 and column 2, is therefore expected at matrix[8]; comparing index by index
  // would check the transpose.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_FLOAT_EQ(matrix[static_cast<std::size_t>(column * 4 + row)],
                      static_cast<float>(texture.element(row * 4 + column)));
  EXPECT_EQ(Uniform("light.color", 3), (std::vector<float>{1, 0.5f, 0.25f}));
  EXPECT_EQ(Uniform("light.outerAngle", 1), std::vector<float>{0.5f});
  EXPECT_EQ(Uniform("light.innerAngle", 1), std::vector<float>{0.6f});
  EXPECT_EQ(Uniform("light.position", 4), (std::vector<float>{0, 0, -100, 1}));
  EXPECT_EQ(Uniform("light.direction", 4), (std::vector<float>{0, 0, 1, 0}));
  // One texel of the 64 wide map that SetUp asked for, so this also shows that the size setting
  // reached the shadow map.
  EXPECT_EQ(Uniform("light.shadow.texelSize", 2), (std::vector<float>{1 / 64.0f, 1 / 64.0f}));
  EXPECT_EQ(Uniform("eyePosition", 4), (std::vector<float>{0, 0, -100, 1}));
  EXPECT_EQ(Uniform("emissive", 1), std::vector<float>{0.75f});
  EXPECT_EQ(Uniform("noise.offset", 2), (std::vector<float>{u, v}));
  EXPECT_FLOAT_EQ(Uniform("noise.scale", 1).at(0), 0.025f);
  const auto noise = GetResourceTexture(ResourceNoise);
  EXPECT_EQ(Uniform("noise.map.texelSize", 2),
            (std::vector<float>{1.0f / static_cast<float>(noise->getWidth()),
                                1.0f / static_cast<float>(noise->getHeight())}));

  // A mirror image takes the light through its reflection, and is sent at once.
  TMatrix_4x4 mirror;
  MakeIdentityMatrix(mirror);
  ScaleMatrix(mirror, 1, 1, -1);
  // Scaling z by -1 turns the position (0, 0, -100, 1) into (0, 0, 100, 1) and the direction (0,
  // 0, 1, 0) into (0, 0, -1, 0); w is untouched. Element 10 is the z entry on the diagonal, at the
  // same index in row and column order, and returns to 1 when the reflection ends.
  _lighting->beginReflection(mirror, {{0, 0, 1, 0.25}});
  EXPECT_EQ(Uniform("light.position", 4), (std::vector<float>{0, 0, 100, 1}));
  EXPECT_EQ(Uniform("light.direction", 4), (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ(Uniform("transform.reflectionMatrix", 16).at(10), -1);
  _lighting->endReflection();
  EXPECT_EQ(Uniform("light.position", 4), (std::vector<float>{0, 0, -100, 1}));
  EXPECT_EQ(Uniform("transform.reflectionMatrix", 16).at(10), 1);
  renderer->endDraw();
  EXPECT_EQ(CurrentProgram(), 0);
  _lighting->endShading();
  EXPECT_EQ(_lighting->getShaders(), nullptr);
  endPass();
  EXPECT_EQ(_lighting->getShadowMap(), nullptr);
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Lighting, TheSunSendsItsCameraLightAndTheOcclusionMap) {
  AddRect(_list.get(), -1, 1, -1, 1, 0.5f);
  // The fourth argument is the occlusion with strength 0.4, which comes back unchanged as
  // light.occlusionscale. The list has to be filled before this call, because the maps are
  // rendered inside it.
  beginPass(Light(lkGOD), 0, {}, {true, 0.4f});
  ASSERT_NE(_lighting->getAOMap(), nullptr);
  _lighting->beginShading(Settings(), {}, {}, {}, {}, true, false);
  const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings());
  renderer->beginDraw();
  EXPECT_EQ(Uniform("camLight.color", 3), (std::vector<float>{0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(Uniform("camLight.position", 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(Uniform("light.occlusionscale", 1), std::vector<float>{0.4f});
  renderer->endDraw();
  _lighting->endShading();
  endPass();
  // Occlusion is for the sun only.
  beginPass(Light(lkSpotShadow), 0, {}, {true, 0.4f});
  EXPECT_EQ(_lighting->getAOMap(), nullptr);
  endPass();
}

TEST_F(Lighting, TheLightsOwnBodyGlowsDimmerWithBloomAndBrighterInAMirror) {
  const TStreamablePtr<TLightBody> body = MakeOwned<TLightBody>();
  const TStreamablePtr<TLightBody> other = MakeOwned<TLightBody>();
  TLightRec light = Light(lkSpot);
  light.lightObj = body.get();
  // A saturating curve that stays below 3. For the light's (1, 0.5, 0.25) it gives about (1.90,
  // 1.18, 0.66), so the channels move closer together than the 4:2:1 of the light itself.
  const auto glow = [](float c) { return 3 * (1 - std::exp(-c)); };
  const struct {
    const char* what;
    TEffectTuple bloom;
    bool mirror;
    TPart* entity;
    // Bloom at strength 0.5 scales the colour by 0.65 before the curve: 1 becomes glow(0.65),
    // about 1.43. The mirror case skips the curve and expects twice the scaled colour, 2 * 0.65 =
    // 1.3, which keeps the 4:2:1 ratio. The other body has the same class as the light's, so its
    // zeros show that the object is compared and not its type.
    std::vector<float> expected;
  } cases[] = {
      {"without bloom", {}, false, body.get(), {glow(1), glow(0.5f), glow(0.25f)}},
      {"with bloom", {true, 0.5f}, false, body.get(), {glow(0.65f), glow(0.325f), glow(0.1625f)}},
      {"in a mirror", {true, 0.5f}, true, body.get(), {1.3f, 0.65f, 0.325f}},
      {"another body", {}, false, other.get(), {0, 0, 0}},
      {"a wall", {}, false, nullptr, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    beginPass(light, 0, c.bloom);
    _lighting->beginShading(Settings(), {}, {}, {}, {}, true, c.mirror);
    const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings());
    renderer->beginDraw();
    // The reflection is begun before the entry, so that it is in force when the glow is sent. The
    // matrix is just one at hand; the expected values do not depend on it.
    if (c.mirror) _lighting->beginReflection(light.lightMatrix, {{0, 0, 1, 0}});
    TDisplayListRec entry;
    entry.dlObj = c.entity;
    _lighting->entryBegun(bouncing(renderer), entry);
    const std::vector<float> sent = Uniform("material.light", 3);
    ASSERT_EQ(sent.size(), 3u);
    // The curve goes through exp, so the values are compared with a tolerance, unlike the uniforms
    // that are passed on unchanged.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(sent[i], c.expected[i], 1e-5) << i;
    if (c.mirror) _lighting->endReflection();
    renderer->endDraw();
    _lighting->endShading();
    endPass();
  }
}

TEST_F(Lighting, BuffersGetTheirMaterialNormalMapAndEnvironmentOnlyWhenTheyReflect) {
  testing::TTempFolder folder;
  const std::string saved = EnvironmentsFolder;
  // The path ends in a slash because face names are appended to it directly, as in "sky" +
  // ".posx". The setting is global and is put back at the end of the test.
  EnvironmentsFolder = folder.file("Environments/");
  std::filesystem::create_directories(EnvironmentsFolder);
  for (const char* suffix : {".posx", ".negx", ".negy", ".posy", ".posz", ".negz"})
    SaveDIBToFile(EnvironmentsFolder + "sky" + suffix, TDIBFileKind::dfkBMP,
                  *testing::FlatBitmap(4, 4, {9, 9, 9}));
  // With a trailing slash, parent_path removes just the slash and names the Environments folder
  // itself, not the folder above it.
  StoredFolderChanged(std::filesystem::path(EnvironmentsFolder).parent_path().string());
  const IPtr<testing::TBitmapTexture> mapped(make<testing::TBitmapTexture>(
      testing::FlatBitmap(4, 4, {10, 20, 30}), testing::FlatBitmap(4, 4, {127, 127, 255})));
  const IPtr<testing::TBitmapTexture> plain(
      make<testing::TBitmapTexture>(testing::FlatBitmap(4, 4, {10, 20, 30}), nullptr));
  // Each case after the first changes one condition of the first. The environment needs a mirror
  // material, a cube map that exists and a buffer that is not flat, but no normal map. The normal
  // map scale is the strength 0.5 with y negated, or zero without a normal map.
  const struct {
    const char* what;
    ITexture* texture;
    TGeometryMaterialFlags flags;
    const char* environment;
    TvbFlags bufferFlags;
    std::vector<float> normalmapscale;
    float environmentmapscale;
  } cases[] = {
      {"a mirror with a normal map", mapped.get(), {mfMirror}, "sky", {}, {0.5f, -0.5f}, 0.1f},
      {"no normal map", plain.get(), {mfMirror}, "sky", {}, {0, 0}, 0.1f},
      {"no mirror", mapped.get(), {}, "sky", {}, {0.5f, -0.5f}, 0},
      {"no cube map", mapped.get(), {mfMirror}, "nowhere", {}, {0.5f, -0.5f}, 0},
      {"a flat buffer", mapped.get(), {mfMirror}, "sky", {vbfFlat}, {0.5f, -0.5f}, 0},
  };
  beginPass(Light(lkSpot));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    _lighting->beginShading(Settings(rqTextures), {true, 0.5f}, MakeEffectTripple(true, c.environment, 0.5f),
                            {}, {}, true, false);
    const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings(rqTextures));
    renderer->beginDraw();
    TGeometryMaterial material;
    material.gmTexture = c.texture;
    material.gmFlags = c.flags;
    material.gmMaterialInfo.miReflectivity = 0.1f;
    material.gmMaterialInfo.miProportion = 0.3f;
    material.gmMaterialInfo.miExponent = 8;
    // The material is recorded here and sent by beforeBuffer, so the order matters. The diffuse
    // colour is read back from the renderer's record, because it is the renderer that decides it
    // from the material and the settings.
    renderer->applyMaterial(material);
    TGeometryBuffer buffer;
    buffer._flags = c.bufferFlags;
    _lighting->beforeBuffer(bouncing(renderer), buffer);
    const TSingleRGBA diffuse = bouncing(renderer).getMaterialShadow().getColor(mcDiffuse);
    EXPECT_EQ(Uniform("material.diffuse", 4),
              (std::vector<float>{diffuse.r, diffuse.g, diffuse.b, diffuse.a}));
    EXPECT_EQ(Uniform("material.exponent", 1), std::vector<float>{8});
    EXPECT_EQ(Uniform("material.proportion", 1), std::vector<float>{0.3f});
    EXPECT_EQ(Uniform("material.normalmapscale", 2), c.normalmapscale);
    // Of the table's environmentmapscale just the sign counts: above zero means that the
    // reflectivity 0.1 is expected after ApplyStrength with the environment's strength 0.5, not
    // 0.1 itself.
    EXPECT_FLOAT_EQ(Uniform("material.environmentmapscale", 1).at(0),
                    static_cast<float>(c.environmentmapscale > 0 ? ApplyStrength(0.1, 0.5) : 0));
    // The same material on the next buffer sends nothing.
    const std::uint64_t sends = cg::cgGetCounters().uniformSends;
    _lighting->beforeBuffer(bouncing(renderer), buffer);
    EXPECT_EQ(cg::cgGetCounters().uniformSends, sends);
    renderer->endDraw();
    _lighting->endShading();
  }
  endPass();
  ReleaseEnvironmentMap();
  EnvironmentsFolder = saved;
}

TEST_F(Lighting, TheProgramIsCurrentExactlyWhileDrawingAndNotSuspended) {
  beginPass(Light(lkSpot));
  _lighting->beginShading(Settings(), {}, {}, {}, {}, true, false);
  const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings());
  CBouncingRenderer& r = bouncing(renderer);
  // A fixed seed makes the 600 steps the same on each run, so a failing step number can be
  // replayed. The three flags are a small model of the lighting, and calls come in orders that
  // ordinary drawing would not produce, such as an end without a begin.
  std::mt19937 random(5);
  bool active = false, last = false, suspended = false;
  for (int step = 0; step < 600; ++step) {
    const auto op = random() % 6;
    switch (op) {
      case 0:
        _lighting->drawBegun(r);
        active = true;
        break;
      case 1:
        _lighting->drawEnded(r);
        active = false;
        break;
      case 2:
        _lighting->suspendShading();
        suspended = true;
        break;
      case 3:
        _lighting->resumeShading();
        suspended = false;
        break;
      case 4:
        _lighting->beforeSwitch();
        // A switch remembers whether drawing was active, and a second beforeSwitch overwrites
        // that. After drawBegun, beforeSwitch, beforeSwitch, afterSwitch the model has last =
        // false from the second call, so drawing stays inactive.
        last = active;
        active = false;
        break;
      default:
        _lighting->afterSwitch();
        // Drawing that began during the switch stays active even if nothing was active before it,
        // hence the "or" and not a plain restore.
        active = active || last;
        last = false;
        break;
    }
    ASSERT_EQ(_lighting->getState() == lsActive, active) << step;
    // Suspending unbinds the program but leaves the state active, so the two are checked
    // separately: after drawBegun and suspendShading the state is lsActive while program 0 is
    // bound.
    ASSERT_EQ(CurrentProgram() != 0, active && !suspended) << step << " after operation " << op;
  }
  // The loop can stop in any state, so both calls bring the lighting to a known end before the
  // shading is closed.
  _lighting->resumeShading();
  _lighting->drawEnded(r);
  EXPECT_EQ(CurrentProgram(), 0);
  _lighting->endShading();
  endPass();
}

TEST_F(Lighting, TheShadowMapHoldsEveryCasterButThoseThatCastNoneAndIsReusedOverPasses) {
  // Hidden, transparent and mirror bodies cast all the same; mfNoShadow alone takes a body out of
  // the map. The list is cleared for each case, so that the depth read belongs to this one body.
  const struct {
    const char* what;
    TGeometryMaterialFlags flags;
    TDisplayListRecFlags entryFlags;
    TvbFlags bufferFlags;
    bool casts;
  } cases[] = {
      {"an opaque body", {}, {dlfVisible, dlfCCW}, {}, true},
      {"a hidden body", {}, {dlfCCW}, {}, true},
      {"a transparent body", {mfTransparent}, {dlfVisible, dlfCCW}, {}, true},
      {"a mirror buffer", {}, {dlfVisible, dlfCCW}, {vbfMirror}, true},
      {"a body without shadow", {mfNoShadow}, {dlfVisible, dlfCCW}, {}, false},
      {"a light without shadow", {mfNoShadow, mfLight}, {dlfVisible, dlfCCW}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    _list->clear();
    AddRect(_list.get(), -1, 1, -1, 1, 0.5f, c.flags, c.entryFlags, c.bufferFlags);
    if (c.bufferFlags.contains(vbfMirror)) _list->getItem(0)->dlMirrors = {true};
    beginPass(Light(lkSpotShadow));
    ASSERT_NE(_lighting->getShadowMap(), nullptr);
    EXPECT_EQ(_lighting->getShadowMap()->getWidth(), 64);
    // glGetTexImage writes the whole level, so the buffer needs room for 64 * 64 floats.
    std::vector<float> depth(64 * 64);
    glBindTexture(GL_TEXTURE_2D, _lighting->getShadowMap()->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // x' = x + z puts the body's centre at 0.5 across.
    EXPECT_NEAR(depth[32 * 64 + 48], c.casts ? 0.75f : 1.0f, 1e-3);
    endPass();
  }

  // Every pass renders the map again, moved by its jitter, into the same texture.
  const IPtr<ICachedShadow> cache = _lighting->getCachedShadow();
  // Holding the first target keeps it alive, so an equal pointer later means the same target and
  // not a new one at a reused address.
  IPtr<IRenderTarget> first;
  TMatrix_4x4 firstMatrix{};
  for (int light = 0; light < 2; ++light)
    for (int pass = 0; pass < 2; ++pass) {
      _lighting->beginFrame(32, 32);
      _lighting->beginPass(Light(lkSpotShadow), {{0, 0, -100, 1}}, {{pass * 1.0, 0, 0, 0}}, 2, pass);
      _lighting->preprocess({}, {}, _list.get(), false, nullptr, nullptr);
      if (!first) {
        first = _lighting->getShadowMap();
        firstMatrix = cache->getTextureMatrix();
      }
      EXPECT_EQ(_lighting->getShadowMap(), first);
      // Element 3 is the x translation, where the jitter of 0 or 1 shows up. Pass 0 has no jitter
      // and must match the first matrix for the second light too; pass 1 must differ.
      EXPECT_EQ(cache->getTextureMatrix().element(3) == firstMatrix.element(3), pass == 0);
      endPass();
    }
  EXPECT_EQ(_lighting->getCachedShadow(), cache);
  // A spot without shadow has no map.
  beginPass(Light(lkSpot));
  EXPECT_EQ(_lighting->getShadowMap(), nullptr);
  endPass();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Lighting, AStopWhileAMapIsMadeLeavesItOutUnlessAskedToPassItOn) {
  AddRect(_list.get(), -1, 1, -1, 1, 0.5f);
  const IPtr<IYield> stop(make<TStoppingYield>());
  const auto before = TGLState::Take();
  // The sun is used because it has both a shadow map and an occlusion map, so one can be stopped
  // while the other finishes. Without reraise the stopped map is null and the other is present.
  // The second call in the same pass swaps the roles, which shows that preprocess replaces both
  // results and keeps no stale map.
  for (const bool reraise : {false, true}) {
    SCOPED_TRACE(reraise);
    _lighting->beginFrame(32, 32);
    _lighting->beginPass(Light(lkGOD), {{0, 0, -100, 1}}, {}, 1, 0);
    const auto preprocess = [&](IYield* shadowYield, IYield* AOYield) {
      _lighting->preprocess({true, 1}, {}, _list.get(), reraise, shadowYield, AOYield);
    };
    if (reraise) {
      EXPECT_THROW(preprocess(stop.get(), nullptr), EStopMicroThread);
      EXPECT_THROW(preprocess(nullptr, stop.get()), EStopMicroThread);
    } else {
      preprocess(stop.get(), nullptr);
      EXPECT_EQ(_lighting->getShadowMap(), nullptr);
      EXPECT_NE(_lighting->getAOMap(), nullptr);
      preprocess(nullptr, stop.get());
      EXPECT_NE(_lighting->getShadowMap(), nullptr);
      EXPECT_EQ(_lighting->getAOMap(), nullptr);
    }
    // Checked inside the pass, right after the interruptions, so a binding left over by the
    // unwinding cannot be hidden by the cleanup in endPass.
    EXPECT_EQ(TGLState::Take(), before);
    endPass();
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Lighting, ABrokenGlowIsLoggedOnceAndTheFrameGoesOnButABrokenLitProgramPasses) {
  testing::TLogCapture log;
  const auto folder = log.path().parent_path() / "shaders";
  std::filesystem::create_directories(folder);
  // The only program text: a glow that does not compile, and no lit program at all. Its error is
  // its own, so that no other test has logged it already.
  std::ofstream(folder / "glow.glsl")
      << "#ifdef ENTRY_glow_vertex\nvoid glow_vertex() { gl_Position = gl_Vertex; }\n"
         "#endif\n#ifdef ENTRY_glow_preprocess_fragment\n"
         "void glow_preprocess_fragment() { gl_FragColor = unlit; }\n#endif\n";
  // Drops the programs loaded so far, so that the passes below read the folder just written. The
  // temporary stream has closed the file by now, at the end of its statement.
  ReleaseShaderCache();
  const auto before = TGLState::Take();
  TViewInfo view;
  for (int pass = 0; pass < 3; ++pass) {
    beginPass(Light(lkSpot), pass);
    // A broken glow costs just the glow, so postprocess returns normally on all three passes. A
    // missing lit program leaves nothing to shade with, so beginShading throws each time. The pass
    // is still closed after that, without endShading, and the GL state must come back as it was.
    EXPECT_NO_THROW(_lighting->postprocess({}, {true, 1}, _list.get(), false, nullptr, view));
    EXPECT_THROW(_lighting->beginShading(Settings(), {}, {}, {}, {}, true, false), ECgError);
    endPass();
  }
  EXPECT_EQ(TGLState::Take(), before);
  const std::string text = log.text();
  const auto first = text.find("unlit");
  ASSERT_NE(first, std::string::npos) << text;
  // The search resumes at the blank line that ends the first log entry, because one compiler
  // message may name the identifier several times. A hit after that would be a second entry. If no
  // blank line follows, find starts at npos and finds nothing.
  EXPECT_EQ(text.find("unlit", text.find("\n\n", first)), std::string::npos) << text;
}

TEST_F(Lighting, AShadowFallsOnTheFloorAndTheGLStateIsAsFoundAfterALitPass) {
  // The floor, placed at its depth by its entry's matrix, and a body in front of it whose shadow
  // falls towards -x (pixels 6 to 9).
  AddRect(_list.get(), -1, 1, -1, 1, 0, {}, {dlfVisible, dlfCCW}, {vbfFlat}, 0.5);
  AddRect(_list.get(), 0.2f, 0.6f, -0.5f, 0.5f, -0.5f);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Depth testing is switched on before the state is taken, so the lit pass has to hand back these
  // settings as well and not merely the defaults.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const auto before = TGLState::Take();
  beginPass(Light(lkSpotShadow));
  _lighting->beginShading(Settings(), {}, {}, {}, {}, true, false);
  const IPtr<IGeometryRenderer> renderer = _lighting->createRenderer(Settings());
  const IPtr<TSwitchingYield> yield(make<TSwitchingYield>(*_lighting));
  DrawDisplayList(_list.get(), renderer.get(), yield.get(), true, drawOpaque);
  _lighting->endShading();
  endPass();
  // One switch for each of the two entries, with no program bound during either. The picture is
  // checked after these interruptions, so it also shows that drawing resumes correctly.
  EXPECT_EQ(yield->switches, 2);
  EXPECT_EQ(yield->boundDuringSwitch, 0);
  EXPECT_EQ(TGLState::Take(), before);
  const TDIBHolder picture = testing::FinishedPicture(*_surface);
  // Rows are counted from the other end in the bitmap, hence 31 - y, and index 2 is red in its
  // blue, green, red order.
  const auto red = [&](int x, int y) { return testing::PixelAt(*picture, x, 31 - y)[2]; };
  EXPECT_GT(red(14, 16), 100);
  // The centre of pixel 7 is x = 7.5 / 16 - 1, about -0.53. On the floor at z = 0.5 that is x' =
  // -0.03, inside the body's range of -0.3 to 0.1, so it is shadowed. Pixel 14 has x' of about
  // 0.41, outside that range, and is lit.
  EXPECT_LT(red(7, 16), red(14, 16) / 3);
}

}  // namespace
}  // namespace quorix
