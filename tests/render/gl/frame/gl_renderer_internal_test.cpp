/*
 * Checks the decisions a frame is drawn by and the GL calls that follow from them. The first tests
 * pass small settings records to functions that choose passes, edges, mirrors and yields, and
 * compare the plain results. The later ones make a GL context current and read light state,
 * matrices or pixels back, or hand a recording renderer and a counting yield to the drawing
 * functions and compare the order of calls. GL state and the variables bound to configuration keys
 * outlive a single test, so a test that changes them has to set up what it relies on and put back
 * what others read.
 */
#include "render/gl/frame/gl_renderer_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/runtime/micro_threads.h"
#include "render/gl/draw/draw_recording.h"
#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/platform/gl_surface.h"
#include "scene/lights/lights_fixture.h"
#include "stopping_yield.h"
#include "support/shared_render_settings.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// Builds settings from the two fields these rules are tested on; whatever else the record holds
// keeps its default.
TRenderSettingsRec Settings(TRenderQuality quality, TRenderFlags flags) {
  TRenderSettingsRec settings;
  settings.rsQuality = quality;
  settings.rsFlags = flags;
  return settings;
}

// Strength goes through FrameAntialiasStrength before AntialiasPasses, so the table covers both
// steps. With shadow maps 0.25 gives 5 passes and 0.5 gives 9; results stay within 1 to 16, and
// without antialiasing there is one pass whatever the strength.
TEST(PassTable, AntialiasStrengthGivesOneToSixteenPassesPerLight) {
  const TRenderSettingsRec shadows = Settings(rqTextures, {renderAntialias, renderShadowMap});
  const TRenderSettingsRec plain = Settings(rqTextures, {renderAntialias});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    TRenderSettingsRec settings;
    float strength;
    std::int32_t passes;
  } cases[] = {
      {shadows, 1, 16},
      {shadows, 0.25f, 5},
      {shadows, 0, 1},  // -0.6 rounds to -1
      {shadows, 0.5f, 9},
      {plain, 0, 16},  // without shadow maps the strength is the full one
      {plain, 0.25f, 16},
      {Settings(rqTextures, {renderShadowMap}), 1, 1},
      // Strengths from project data out of range or no number at all.
      {shadows, 5, 16},
      {shadows, -3, 1},
      {shadows, nan, 1},
      {shadows, inf, 1},
  };
  // The strength and the flag bits are printed on failure because several rows differ in only one
  // of them.
  for (const auto& c : cases) {
    EXPECT_EQ(AntialiasPasses(c.settings, FrameAntialiasStrength(c.settings, c.strength)), c.passes)
        << "strength " << c.strength << " flags " << c.settings.rsFlags.bits();
  }
}

// The second argument is the number of lights. Shadow maps give each light its own passes, so 3
// lights need 3; wireframe or missing shadow maps fold them into 1.
TEST(PassTable, LightsHaveTheirOwnPassesOnlyWithShadowMapsAndNotInWireframe) {
  EXPECT_EQ(LightPasses(Settings(rqTextures, {renderShadowMap}), 3), 3);
  EXPECT_EQ(LightPasses(Settings(rqWhite, {renderShadowMap}), 2), 2);
  EXPECT_EQ(LightPasses(Settings(rqWireframe, {renderShadowMap}), 3), 1);
  EXPECT_EQ(LightPasses(Settings(rqTextures, {renderShaded}), 3), 1);
}

// The arguments are the passes per light, the light's index and the pass's index within that
// light, both counted from zero. Light 0 at pass 0 has one pass on screen.
TEST(PassTable, TheScreenAveragesEachLightsPassesAndAddsTheLightsDone) {
  // Four antialiasing passes for each of two lights.
  const std::int32_t shown[] = {ShownPasses(4, 0, 0), ShownPasses(4, 0, 3), ShownPasses(4, 1, 0),
                                ShownPasses(4, 1, 3)};
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[1], 4);
  // The second light's first pass already counts as 4: the first light's four finished passes stay
  // in the picture, so the count doesn't fall back to 1 when a new light starts.
  EXPECT_EQ(shown[2], 4);
  EXPECT_EQ(shown[3], 4);
  // One step per geometry pass: the scene, each mirror and the transparent part.
  EXPECT_EQ(ProgressTotal(3, 8), 40);
  // Without mirrors the scene and the transparent part remain, so one pass gives (0 + 2) * 1 = 2
  // steps; the line above is (3 + 2) * 8 = 40.
  EXPECT_EQ(ProgressTotal(0, 1), 2);
}

// Values inside the range must come back unchanged, which is why 0.3 is compared exactly.
// Not-a-number has to end as 0, although it compares false with both limits and would slip through
// a clamp made of plain comparisons.
TEST(PassTable, EffectStrengthsAreHeldToTheUnitRange) {
  EXPECT_EQ(ClampEffectStrength(0.3f), 0.3f);
  EXPECT_EQ(ClampEffectStrength(1.5f), 1.0f);
  EXPECT_EQ(ClampEffectStrength(-0.5f), 0.0f);
  EXPECT_EQ(ClampEffectStrength(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(ClampEffectStrength(-std::numeric_limits<float>::infinity()), 0.0f);
}

// An empty update set stands for a full interactive frame; tests pass ufPreview or ufLazy where
// the kind of update changes the rule.
TRenderRec Rec(TRenderQuality quality, TRenderFlags flags, TUpdateFlags update = {}) {
  return {Settings(quality, flags), update};
}

// EdgesWanted decides on separate edge lines and FixedFunctionQuality on how the surfaces are
// drawn. They have to agree for the white style: a preview that loses its edges would be a blank
// white shape, so it falls back to wireframe.
TEST(EdgeRules, PreviewFramesLoseEdgesByTheLinesMode) {
  const TRenderRec white = Rec(rqWhite, {}, {ufPreview});
  const TRenderRec lined = Rec(rqTextures, {renderLines}, {ufPreview});
  // White style: edges in a preview only with lines mode 0, else drawn as wireframe.
  EXPECT_TRUE(EdgesWanted(white, 0));
  EXPECT_EQ(FixedFunctionQuality(white, 0), rqWhite);
  EXPECT_FALSE(EdgesWanted(white, 1));
  EXPECT_EQ(FixedFunctionQuality(white, 1), rqWireframe);
  // Other styles lose them only with lines mode 2.
  EXPECT_TRUE(EdgesWanted(lined, 1));
  EXPECT_FALSE(EdgesWanted(lined, 2));
  // A textured preview is still readable without its edges, so it keeps its quality where the
  // white style changes to wireframe.
  EXPECT_EQ(FixedFunctionQuality(lined, 2), rqTextures);
  // Full frames always have their edges; wireframe and unlined styles never add any.
  EXPECT_TRUE(EdgesWanted(Rec(rqWhite, {}), 1));
  EXPECT_TRUE(EdgesWanted(Rec(rqTextures, {renderLines}), 2));
  EXPECT_FALSE(EdgesWanted(Rec(rqWireframe, {renderLines}), 0));
  EXPECT_FALSE(EdgesWanted(Rec(rqColors, {}), 0));
  // Shading takes a picture out of the white style, so the special preview rule above doesn't
  // apply to it.
  EXPECT_FALSE(IsWhiteStyle(Settings(rqWhite, {renderShaded})));
}

// The last argument is the mirrors mode. Mode 2 drops mirrors from previews only: the full frame
// in the first check keeps them with the same mode, and mode 0 keeps them in a preview too.
TEST(EdgeRules, MirrorsNeedTheEffectAndAreLeftOutOfWireframeAndPreviewsInMode2) {
  const TEffectTuple on{true, 0.5f};
  EXPECT_TRUE(ReflectionsEnabled(Rec(rqTextures, {}), on, 2));
  EXPECT_FALSE(ReflectionsEnabled(Rec(rqTextures, {}), {false, 0.5f}, 0));
  EXPECT_FALSE(ReflectionsEnabled(Rec(rqWireframe, {}), on, 0));
  EXPECT_FALSE(ReflectionsEnabled(Rec(rqTextures, {}, {ufPreview}), on, 2));
  EXPECT_TRUE(ReflectionsEnabled(Rec(rqTextures, {}, {ufPreview}), on, 0));
}

// IsFirstPass picks the pass that has to reach the screen at once, and PassYields turns that
// answer into the yields the drawing gets. A null yield means that part of the pass can't be
// interrupted.
TEST(PassYields, TheFirstInteractivePassDrawsWithoutYieldingByTheModes) {
  // Only the address of this yield matters here: the test compares pointers and doesn't draw, so
  // yield() isn't called.
  class TNoYield final : public Implements<TSafeInterfacedObject, IYield> {
   public:
    bool yield(IYieldFrame*) override { return false; }
  };
  const IPtr<IYield> yield = make<TNoYield>();
  IYield* const y = yield.get();
  const TRenderRec interactive = Rec(rqTextures, {});
  // Both indices must be zero: a later light or a later antialiasing pass already has something on
  // the screen and may be interrupted. A lazy update isn't a first pass either.
  EXPECT_TRUE(IsFirstPass(interactive, false, 0, 0));
  EXPECT_FALSE(IsFirstPass(interactive, false, 0, 1));
  EXPECT_FALSE(IsFirstPass(interactive, false, 1, 0));
  EXPECT_FALSE(IsFirstPass(interactive, true, 0, 0)) << "a picture finishes at once";
  EXPECT_FALSE(IsFirstPass(Rec(rqTextures, {}, {ufLazy}), false, 0, 0));

  const TPassYields first = PassYields(true, y, 0, 0);
  EXPECT_EQ(first.main, nullptr);
  EXPECT_EQ(first.lines, nullptr);
  EXPECT_EQ(first.reflections, nullptr);
  // Modes other than 0 give the lines and the reflections their yield back even in the first pass,
  // while the main geometry still draws without one.
  const TPassYields modes = PassYields(true, y, 1, 2);
  EXPECT_EQ(modes.main, nullptr);
  EXPECT_EQ(modes.lines, y);
  EXPECT_EQ(modes.reflections, y);
  // After the first pass the modes no longer matter: the same zeros that gave null above now give
  // the yield for all three parts.
  const TPassYields later = PassYields(false, y, 0, 0);
  EXPECT_EQ(later.main, y);
  EXPECT_EQ(later.lines, y);
  EXPECT_EQ(later.reflections, y);
}

class FrameEffects : public lights_test::LightsTest {};

// ReadFrameEffects collects the state of the light tree's effect nodes into one record. The
// antialiasing and reflection switches come from the window double, the others from the nodes, and
// the one reflection node fills both the reflections and the environment map tuples.
TEST_F(FrameEffects, EachEffectNodeFillsItsTupleAndReflectionsTheEnvironmentToo) {
  lights_test::TMainWindowDouble window;
  window.antialias = true;
  window.reflections = true;
  lightingPart();  // brings the coronas (bloom)
  node<IReflectionEffect>(ReflectionsEffectName)->setEnvironment("sky");
  node<ILight>(GlowEffectName)->setUse(true);
  node<ILight>(GlowEffectName)->setIntensity(0.3f);
  node<ILight>(SSAOEffectName)->setUse(true);
  const TFrameEffects effects = ReadFrameEffects(nodes().get());
  EXPECT_TRUE(effects.AA.enabled);
  // The test sets no strength for antialiasing, reflections or occlusion, so 0.25 here and 0.5
  // below are defaults; only the glow's 0.3 is set above.
  EXPECT_FLOAT_EQ(effects.AA.strength, 0.25f);
  EXPECT_TRUE(effects.reflections.enabled);
  EXPECT_FLOAT_EQ(effects.reflections.strength, 0.5f);
  EXPECT_TRUE(effects.environmentmaps.enabled);
  EXPECT_EQ(effects.environmentmaps.environment, "sky");
  EXPECT_TRUE(effects.glow.enabled);
  EXPECT_FLOAT_EQ(effects.glow.strength, 0.3f);
  EXPECT_TRUE(effects.bloom.enabled);
  EXPECT_TRUE(effects.normalmaps.enabled);
  EXPECT_TRUE(effects.SSAO.enabled);
  EXPECT_FLOAT_EQ(effects.SSAO.strength, 0.5f);
  EXPECT_FALSE(effects.emissive.enabled) << "nothing glows";

  // Switched off in the effects: the nodes say so.
  node<ILight>(SSAOEffectName)->setUse(false);
  // Changing the window is enough to switch antialiasing off, because the state is read again on
  // each call and not kept from the first one.
  window.antialias = false;
  const TFrameEffects off = ReadFrameEffects(nodes().get());
  EXPECT_FALSE(off.AA.enabled);
  EXPECT_FALSE(off.SSAO.enabled);
}

// GL writes four floats for colours and positions but one for the spot parameters. An array of
// four holds either, and the zero fill gives the unused places a defined value.
std::array<GLfloat, 4> Light0(GLenum name) {
  std::array<GLfloat, 4> values{};
  glGetLightfv(GL_LIGHT0, name, values.data());
  return values;
}

GLfloat Light0Value(GLenum name) {
  return Light0(name)[0];
}

// GL transforms a light's position by the modelview matrix current when it is set. The identity
// loaded first makes the position read back equal to the one passed in.
TEST(FixedFunctionLight, ASpotShinesInItsConeAndTheGlobalLightFromTheSun) {
  const IPtr<IGLSurface> surface = NewPBufferSurface(8, 8);
  surface->getContext()->makeCurrent();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  TLightRec spot;
  TMatrix_4x4 none{};
  spot.initSpot({0.5f, 0.25f, 1}, MakeVector(1, 2, 3), MakeDirection(0, -1, 0), none, nullptr, 60, 40);
  SetupFixedFunctionLight(spot);
  EXPECT_EQ(Light0(GL_AMBIENT), (std::array<GLfloat, 4>{0, 0, 0, 1}));
  EXPECT_EQ(Light0(GL_DIFFUSE), (std::array<GLfloat, 4>{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(Light0(GL_SPECULAR), (std::array<GLfloat, 4>{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(Light0(GL_POSITION), (std::array<GLfloat, 4>{1, 2, 3, 1}));
  // GL takes the angle from the axis to the edge of the cone, so the full 60 degrees become 30.
  EXPECT_EQ(Light0Value(GL_SPOT_CUTOFF), 30);
  EXPECT_EQ(Light0Value(GL_SPOT_EXPONENT), 6);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

  // A cone wider than the library takes lights the half space.
  spot.lightOuterAngleDeg = 300;
  // Half of 300 is 150, which GL rejects: it accepts 0 to 90, or exactly 180. The cutoff is
  // therefore held at 90, and the error check at the end of the test would show a rejected value.
  SetupFixedFunctionLight(spot);
  EXPECT_EQ(Light0Value(GL_SPOT_CUTOFF), 90);

  TLightRec global;
  global.init(lkGOD);
  global.lightColor = {0.5f, 0.5f, 0.5f};
  global.lightCamColor = {1, 0, 0};
  global.lightDirection = MakeDirection(0, 0, 1);
  // The global light's ambient part comes from the camera colour (1 becomes 0.9) and its diffuse
  // part from the light's own colour (0.5 becomes 0.65). It has no specular part. The fourth
  // position value 0 makes GL treat the first three as a direction, and a cutoff of 180 turns the
  // spot cone off.
  SetupFixedFunctionLight(global);
  EXPECT_EQ(Light0(GL_AMBIENT), (std::array<GLfloat, 4>{0.9f, 0, 0, 1}));
  EXPECT_EQ(Light0(GL_DIFFUSE), (std::array<GLfloat, 4>{0.65f, 0.65f, 0.65f, 1}));
  EXPECT_EQ(Light0(GL_SPECULAR), (std::array<GLfloat, 4>{0, 0, 0, 1}));
  EXPECT_EQ(Light0(GL_POSITION), (std::array<GLfloat, 4>{0, 0, 1, 0})) << "a directional light";
  EXPECT_EQ(Light0Value(GL_SPOT_CUTOFF), 180);

  // Other kinds leave the light as it was.
  TLightRec point;
  point.init(lkPoint);
  SetupFixedFunctionLight(point);
  // The ambient value is still the global light's, which shows that the point light wrote nothing
  // over it.
  EXPECT_EQ(Light0(GL_AMBIENT), (std::array<GLfloat, 4>{0.9f, 0, 0, 1}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The first file names one key only, so the other values checked after it are defaults. The second
// load goes into the same configuration and shows that keys present in a file replace what the
// variables held.
TEST(FrameSettings, TheKeysAreReadWithTheirDefaultsAndSetTheDetail) {
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterInternalRendererSettings(configuration.get());
  RegisterScanSettings(configuration.get());
  testing::TTempFolder temp;
  LoadConfigurationFromINI(configuration.get(), temp.write("quorix.ini", "[opengl]\nlinesmode=2\n"));
  EXPECT_EQ(MirrorsMode, 2);
  EXPECT_EQ(LinesMode, 2);
  EXPECT_TRUE(CgLights);
  EXPECT_FALSE(NoSemitrasparenceOnReflections);
  EXPECT_DOUBLE_EQ(SceneLODFactor(Rec(rqTextures, {})), 1.2);
  // The detail factor is a tenth of the details setting: 12 gives 1.2 and 20 gives 2.0. A preview
  // takes 0.3 of that, here 0.36.
  EXPECT_DOUBLE_EQ(SceneLODFactor(Rec(rqTextures, {}, {ufPreview})), 1.2 * 0.3);

  LoadConfigurationFromINI(configuration.get(),
                           temp.write("other.ini",
                                      "[opengl]\nmirrorsmode=0\nlinesmode=0\ncglights=0\n"
                                      "noSemitrasparenceOnReflections=1\n[display]\ndetails=20\n"));
  EXPECT_EQ(MirrorsMode, 0);
  EXPECT_FALSE(CgLights);
  EXPECT_TRUE(NoSemitrasparenceOnReflections);
  EXPECT_DOUBLE_EQ(SceneLODFactor(Rec(rqTextures, {})), 2.0);
  // These variables are global, so the values from the second file would otherwise reach later
  // tests in the same process. Details 12 brings back the factor of 1.2.
  MirrorsMode = 2;
  CgLights = true;
  NoSemitrasparenceOnReflections = false;
  Details = 12;
}

// Each renderer registers its own keys into one configuration, which is then written out and
// counted by section. A key added to or dropped from one of these sections changes its count here.
TEST(FrameSettings, TheKeysSharedWithTheOtherRendererReachTheOneVariableBoth) {
  // The OpenGL areas' bindings come first: a copy of a shared key there would win.
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterMaterialShadowSettings(configuration.get());
  RegisterDimensionRendererSettings(configuration.get());
  RegisterInternalRendererSettings(configuration.get());
  testing::RegisterSharedRenderSettings(configuration.get());
  const testing::TTempFolder folder;
  const IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  EXPECT_EQ(written->readSection("opengl").size(), 5u);
  EXPECT_EQ(written->readSection("display").size(), 9u);  // the shared 7 and the two dimension alphas
  EXPECT_EQ(written->readSection("edit").size(), 4u);
  EXPECT_EQ(written->readSection("print").size(), 1u);
  testing::ExpectSharedRenderSettingsRead(configuration.get());
}

// Compares the matrix GL holds with one worked out by hand. A shift in pixels becomes a shift in
// clip space, which is 2 wide: -0.125 of 400 pixels is -0.000625, and 0.4375 of 200 pixels is
// 0.004375.
TEST(FrameProjection, TheJitterAndTheTileShiftTheViewsProjectionInPixelsOverTheDivider) {
  const IPtr<IGLSurface> surface = NewPBufferSurface(8, 8);
  surface->getContext()->makeCurrent();
  TViewInfo view;
  view.setBox({-20000, 0, -20000, 20000, 30000, 20000});
  view.setSize({400, 200});
  view.update();
  // Jitter (0.5, -0.25) px, tile (1, 2) of a 4 x 4 interleave: (0.5 - 1) / 4 and (-0.25 + 2) / 4.
  FrameProjection(view, {0.5, -0.25}, 1, 2, 4);
  std::array<GLdouble, 16> values{};
  glGetDoublev(GL_PROJECTION_MATRIX, values.data());
  TMatrix_4x4 projection;
  for (int i = 0; i < 16; ++i) projection.element(i) = values[std::size_t(i)];
  TMatrix_4x4 expected = view.obsViewMtx;
  TranslateMatrix(expected, 2 * -0.125 / 400, 2 * 0.4375 / 200, 0);
  // GL returns its matrices column by column, so the one read back is transposed before it is
  // compared with the program's own layout.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(TransposeMatrix(projection).element(i), expected.element(i), 1e-9) << i;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  view.setSize({0, 200});
  // A view without width can't turn pixels into clip units and throws. The matrix mode must be
  // modelview even then, or the next matrix the caller loads would replace the projection.
  EXPECT_THROW(FrameProjection(view, {0, 0}, 0, 0, 1), EZeroDivide);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// Writes down the calls that matter to the mirror surface: switches, glass passes and draws.
class TSurfaceRecorder final : public Implements<TSafeInterfacedObject, IGeometryRenderer, IYieldFrame> {
 public:
  // The recorder is also the frame handed to the yield, which calls this before it switches away.
  // That puts yields and draws into one log, in the order they happen.
  void beforeSwitch() override { calls.push_back("yield"); }
  void afterSwitch() override {}
  void setInvertFaces(bool) override {}
  // at() throws for a buffer without a name, so drawing a buffer the test doesn't know fails
  // instead of passing unnoticed.
  void drawBuffer(const TGeometryBuffer& buffer) override { calls.push_back(names.at(&buffer)); }
  void beginReflectivityPass(float strength) override {
    // Two decimals are kept: 0.5 prints as "0.500000" and is cut to "0.50".
    calls.push_back("glass " + std::to_string(strength).substr(0, 4));
  }
  void beginDraw() override {}
  void beginEntry(TDisplayListRec&) override {}
  void applyMaterial(const TGeometryMaterial&) override {}
  void endMaterial() override {}
  void endEntry() override {}
  void endDraw() override {}
  void endReflectivityPass() override { calls.push_back("end glass"); }

  // Buffers are known by address and not owned here; the fixture's display list has to keep them
  // alive while the recorder is in use.
  std::map<const TGeometryBuffer*, std::string> names;
  std::vector<std::string> calls;
};

// Two entries, each with a square facing the eye below (a mirror) and one facing away.
struct MirrorSurface : ::testing::Test {
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      const IPtr<IGeometryBufferList> buffers = list->add(
          testing::Identity(), testing::Identity(), testing::MaterialWith({mfMirror}), {dlfVisible}, nullptr);
      testing::AddSquareAt(buffers.get(), 0);
      // The same square with its corners in the opposite order, so it faces away from the eye at z
      // = -5.
      testing::AddQuad(buffers.get(), {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    }
    // Both front squares lie in one plane, so they are gathered into a single mirror record; the
    // tests draw that record and expect one buffer from each entry.
    CollectMirrors(list.get(), mirrors.get(), MakeVector(0.5, 0.5, -5), true);
    // Named in the list's order, which the mirror record keeps.
    for (const char* name : {"a", "b"}) {
      IGeometryBufferList* buffers = list->getItem(name[0] - 'a')->dlBuffers.get();
      recorder->names[buffers->getItem(0)] = std::string(name) + " mirror";
      // The back faces get names too, so a wrongly drawn one appears in the log as "a back" and
      // the failure is easy to read.
      recorder->names[buffers->getItem(1)] = std::string(name) + " back";
    }
    // A fatal failure in SetUp keeps the test body from running, so getItem(0) in the tests can
    // rely on the record being there.
    ASSERT_EQ(mirrors->getCount(), 1);
  }

  IPtr<IDisplayList> list = new_display_list();
  IPtr<IMirrorList> mirrors = NewMirrorList();
  IPtr<TSurfaceRecorder> recorder = make<TSurfaceRecorder>();
};

// The log shows one yield before the surface and one before each buffer, hence three for two
// buffers. With a null yield there are none, and the final drawing is wrapped in a glass pass
// carrying the strength.
TEST_F(MirrorSurface, TheMirrorBuffersAreDrawnAfterAYieldEachAndAsGlassWhenFinal) {
  const IPtr<testing::TStoppingYield> yield = make<testing::TStoppingYield>();
  DrawMirrorSurface(recorder.get(), yield.get(), mirrors->getItem(0), false, 0.5f);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"yield", "yield", "a mirror", "yield", "b mirror"}));
  recorder->calls.clear();
  DrawMirrorSurface(recorder.get(), nullptr, mirrors->getItem(0), true, 0.5f);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"glass 0.50", "a mirror", "b mirror", "end glass"}));
}

// The second yield, the one before the first buffer, stops the drawing by an exception. The glass
// pass is already open by then, so it has to be closed on the way out or the renderer would stay
// in it.
TEST_F(MirrorSurface, AStopDuringTheGlassEndsItsPass) {
  const IPtr<testing::TStoppingYield> yield = make<testing::TStoppingYield>(2);
  EXPECT_THROW(DrawMirrorSurface(recorder.get(), yield.get(), mirrors->getItem(0), true, 1),
               EStopMicroThread);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"yield", "glass 1.00", "yield", "end glass"}));
}

// One square drawn in a pass; the surfaces go to a recorder, the lines to the real wireframe
// renderer, whose yields show how often lines were drawn.
struct GeometryPass : ::testing::Test {
  void SetUp() override {
    GetDummySurface()->getContext()->makeCurrent();
    const IPtr<IGeometryBufferList> buffers =
        list->add(testing::Identity(), testing::Identity(), TGeometryMaterial{}, {dlfVisible}, nullptr);
    recorder->names[testing::AddSquareAt(buffers.get(), 0)] = "square";
    // The pass holds plain pointers; the fixture's members own the objects. The main yield stays
    // unset, so the surfaces can't be interrupted unless a test sets it.
    pass.list = list.get();
    pass.renderer = recorder.get();
    pass.mask = drawOpaque;
  }
  // Drawing the edges may change polygon offset and depth testing, and both must be back in place
  // even after a stop. Each test has to enable depth testing itself, or the second check fails.
  void TearDown() override {
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
  }

  IPtr<IDisplayList> list = new_display_list();
  IPtr<TSurfaceRecorder> recorder = make<TSurfaceRecorder>();
  TGeometryPass pass;
};

// The yield count stands for the number of edge drawings. A transparent white picture has two, the
// visible edges and the see-through ones; the second is left out in a mirror when the flag asks
// for it, and a picture without transparency has just the first.
TEST_F(GeometryPass, EdgesComeFirstAndSeeThroughEdgesOnlyWhereWanted) {
  const TRenderRec white{Settings(rqWhite, {renderTransparent}), {}};
  const TRenderRec wire{Settings(rqWireframe, {renderTransparent}), {}};
  const TRenderRec opaque{Settings(rqColors, {renderLines}), {}};
  const struct {
    TRenderRec rec;
    bool inMirror, noSeeThroughInMirrors;
    int lines;
  } cases[] = {
      {white, false, false, 2},  {white, true, false, 2}, {white, true, true, 1},
      {opaque, false, false, 1}, {wire, false, false, 0},
  };
  for (const auto& c : cases) {
    glEnable(GL_DEPTH_TEST);
    recorder->calls.clear();
    const IPtr<testing::TStoppingYield> lines = make<testing::TStoppingYield>();
    pass.linesYield = lines.get();
    pass.inMirror = c.inMirror;
    pass.noSeeThroughInMirrors = c.noSeeThroughInMirrors;
    DrawGeometryPass(c.rec, pass);
    EXPECT_EQ(lines->calls, c.lines) << c.rec.rrSettings.rsQuality << c.inMirror << c.noSeeThroughInMirrors;
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"square"});
  }
}

// Without a main yield the stop is absorbed and the square is still drawn, so the first picture
// isn't empty. With one, the stop goes on to the caller. The empty log then also shows that the
// edges are drawn before the surfaces.
TEST_F(GeometryPass, AStopInTheEdgesCostsTheFirstPassOnlyItsLines) {
  const TRenderRec white{Settings(rqWhite, {renderTransparent}), {}};
  glEnable(GL_DEPTH_TEST);
  const IPtr<testing::TStoppingYield> lines = make<testing::TStoppingYield>(1);
  pass.linesYield = lines.get();
  DrawGeometryPass(white, pass);
  EXPECT_EQ(lines->calls, 1);  // no see-through edges after the stop
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"square"});

  recorder->calls.clear();
  const IPtr<testing::TStoppingYield> later = make<testing::TStoppingYield>(1);
  const IPtr<testing::TStoppingYield> main = make<testing::TStoppingYield>();
  pass.linesYield = later.get();
  pass.mainYield = main.get();
  EXPECT_THROW(DrawGeometryPass(white, pass), EStopMicroThread);
  EXPECT_TRUE(recorder->calls.empty());
}

// Boxes of one size in the frame's lists, drawn over white in a 64 x 64 picture.
struct OverlayBoxes : ::testing::Test {
  void SetUp() override {
    surface = NewPBufferSurface(64, 64);
    surface->getContext()->makeCurrent();
    glViewport(0, 0, 64, 64);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The lists have to exist before addBox indexes them by kind.
    create_display_lists(lists);
  }
  void TearDown() override {
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // From -0.5 to 0.5 in view units, as the box lists hold them: in model units, scaled.
  void addBox(TDisplayListKind kind) {
    // The scale takes 5000 model units to 0.5. Over a view from -1 to 1 and 64 pixels wide, the
    // box covers pixels 16 to 48, so (32, 32) lies inside it and (16, 32) on its left edge.
    float4x4 matrix = testing::Identity();
    ScaleFloat4x4Uniform(matrix, 0.0001);
    add_box_geometry(
        lists[kind]->add(matrix, testing::Identity(), TGeometryMaterial{}, {dlfVisible}, nullptr).get(),
        TBox{-5000, -5000, -5000, 5000, 5000, 5000});
  }

  static std::array<int, 3> pixel(GLint x, GLint y) {
    std::array<GLubyte, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
  }

  IPtr<IGLSurface> surface;
  TDisplayLists lists;
};

// Black at an opacity of 0.03 leaves 255 * 0.97, about 247, of the white. A second layer of faces
// would bring it down to about 240, outside the tolerance of 1.
TEST_F(OverlayBoxes, TheSelectionBoxIsFilledUnlessInWireframeAndBlackInLaterLights) {
  addBox(dlSelectionBox);
  const struct {
    TRenderQuality quality;
    bool black;
    std::array<int, 3> centre;
  } cases[] = {
      {rqColors, false, {248, 248, 255}},  // faces at a tenth of the colour's 0.3 over white
      {rqColors, true, {247, 247, 247}},
      {rqWireframe, false, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    // The faces are blended over what is already there, so each case needs a fresh white picture.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSelectionBoxes(lists, Settings(c.quality, {}), DefaultRenderColors, false, TBox{}, c.black);
    const std::array<int, 3> centre = pixel(32, 32);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], c.centre[i], 1) << c.quality << c.black << i;
  }
}

// The first drawing must leave the edge pixel white although the snap list isn't empty. That is
// also why the picture needs no clearing before the second drawing.
TEST_F(OverlayBoxes, SnapLinesShowOnlyWithSnapBoxes) {
  addBox(dlSnaps);
  DrawSnapBoxes(lists, DefaultRenderColors, false);
  EXPECT_EQ(pixel(16, 32), (std::array<int, 3>{255, 255, 255}));
  addBox(dlSnapBoxes);
  DrawSnapBoxes(lists, DefaultRenderColors, false);
  const std::array<int, 3> edge = pixel(16, 32);
  EXPECT_GT(edge[0], edge[2] + 50) << "the snap colour is red above all";
}

}  // namespace
}  // namespace quorix
