/*
 * Runs two screen effects, the glow over a whole frame and the bloom around a light's body, on
 * small off-screen pictures and reads single pixels back. A test opens a picture, clears or marks
 * it, renders the effect, then checks brightness, OpenGL errors and that the bindings are as
 * before. The shader cache is shared by the process while its programs belong to the current
 * context, so it is emptied before that context goes.
 */
#include "render/gl/shading/gl_bloom.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/exceptions.h"
#include "core/stream/class_io.h"
#include "render/data/renderer_display_lists.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_state.h"
#include "scene/parts/parts.h"
#include "support/log_capture.h"

namespace quorix {
namespace {

using testing::TGLState;

// The surface is opened by the tests and not in SetUp, since sizes differ and some tests open
// several. Opening again drops the former surface, so such loops call ReleaseShaderCache first.
class Glow : public ::testing::Test {
 protected:
  void open(std::int32_t width, std::int32_t height) {
    _surface = NewPBufferSurface(width, height);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    // The programs belong to this test's context.
    ReleaseShaderCache();
    // Released after the programs, which need their context to be deleted.
    _surface = nullptr;
  }

  // Reads the frame of the current context. Here y counts from the bottom, unlike in PixelAt.
  static int Red(int x, int y) {
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel[0];
  }

  IPtr<IGLSurface> _surface;
};

TEST_F(Glow, WorksAtHalfSizeReusesItsTexturesAndLeavesTheBindingsAsFound) {
  open(801, 600);
  // The plain pointer reaches the getters of CGlow, while held owns the object and frees it at the
  // end.
  CGlow* glow = make<CGlow>();
  const IPtr<IGlow> held(glow);
  const auto before = TGLState::Take();
  glow->render(801, 600, 1);
  // Half of 801 is rounded down to 400.
  EXPECT_EQ(glow->getWidth(), 400);
  EXPECT_EQ(glow->getHeight(), 300);
  EXPECT_EQ(TGLState::Take(), before);
  // Holding the textures keeps their addresses taken, so equal pointers after the second render
  // mean reuse and not a new texture at an old address.
  const auto copy = glow->getSourceCopy();
  const auto targets = glow->getTargets();
  glow->render(801, 600, 1);
  EXPECT_EQ(glow->getSourceCopy().get(), copy.get());
  EXPECT_EQ(glow->getTargets()[0].get(), targets[0].get());
  EXPECT_EQ(glow->getTargets()[1].get(), targets[1].get());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Glow, AddsLightAroundABrightSpotOnly) {
  open(64, 64);
  glEnable(GL_SCISSOR_TEST);
  // The scissor limits the clear to pixels 28 to 35 in both directions, which makes a white spot
  // in a black frame.
  glScissor(28, 28, 8, 8);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Three pixels right of the spot's edge at 35. It is black before the glow, so the brightness
  // found there afterwards is the glow's.
  ASSERT_EQ(Red(38, 31), 0);
  NewGlow()->render(64, 64, 1);
  EXPECT_GT(Red(38, 31), 10);
  // Light added to full white stays at 255. The corner pixel (2, 2) lies 26 pixels from the spot,
  // out of the glow's reach.
  EXPECT_EQ(Red(31, 31), 255);
  EXPECT_EQ(Red(2, 2), 0);
}

TEST_F(Glow, AFrameUnderTwoPixelsGetsNoGlowAndNoError) {
  // Half of 1 is 0, so in each of these sizes at least one side has no half-size texture to work
  // in.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    open(width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CGlow* glow = make<CGlow>();
    const IPtr<IGlow> held(glow);
    glow->render(width, height, 1);
    // No source copy shows that the render stopped before it made its textures.
    EXPECT_EQ(glow->getSourceCopy(), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The next round replaces the surface, so the programs go while their context is still there.
    ReleaseShaderCache();
  }
}

TEST_F(Glow, AProgramThatDoesNotCompileLeavesTheEffectOutAndIsLoggedOnce) {
  testing::TLogCapture log;
  // The install folder's programs, with a glow that does not compile.
  const auto folder = log.path().parent_path() / "shaders";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "glow.glsl")
      << "#ifdef ENTRY_glow_vertex\nvoid glow_vertex() { gl_Position = gl_Vertex; }\n"
         "#endif\n#ifdef ENTRY_glow_preprocess_fragment\n"
         "void glow_preprocess_fragment() { gl_FragColor = broken; }\n#endif\n";
  open(16, 16);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  CGlow* glow = make<CGlow>();
  const IPtr<IGlow> held(glow);
  const auto before = TGLState::Take();
  // RunScreenEffect takes the compile error, so the loop goes on. Three passes show that the later
  // ones add no further log entry.
  for (int pass = 0; pass < 3; ++pass) RunScreenEffect([&] { glow->render(16, 16, 1); });
  EXPECT_EQ(TGLState::Take(), before);
  // The frame is still the white it was cleared to.
  EXPECT_EQ(Red(8, 8), 255);
  const std::string text = log.text();
  const auto first = text.find("broken");
  ASSERT_NE(first, std::string::npos) << text;
  // One entry may hold the word several times, so the search for a second entry starts at the
  // blank line that ends the first. If there is no blank line, the search starts at npos and finds
  // nothing.
  EXPECT_EQ(text.find("broken", text.find("\n\n", first)), std::string::npos) << text;
  // Just shader failures are absorbed; an error of another kind passes through to the caller.
  EXPECT_THROW(RunScreenEffect([] { throw ERangeError(); }), ERangeError);
}

using Bloom = Glow;

// A part that is nothing but its box: the bloom only asks whether an entry is the light's body.
class TBodyPart : public Streamable<TBodyPart, TPart, "TTestBloomBody"> {
 public:
  TBox getTransformedBox(const TMatrix_4x4&) override { return {}; }
  TBox getBox() override { return {}; }
  TBox getUnrotatedBox(double, double, double, double, double, double) override { return {}; }
};

// The square -0.5..0.5 at depth z of the identity view, facing the eye.
void AddSquare(IDisplayList* list, TEntity* entity, float transparency, float z) {
  TGeometryMaterial material;
  material.gmMaterialInfo.miTransparency = transparency;
  // Transparency needs the flag as well as the amount. An opaque square gets neither.
  if (transparency > 0) material.gmFlags = {mfTransparent};
  float4x4 identity;
  MakeIdentityFloat4x4(identity);
  const IPtr<IGeometryBufferList> buffers =
      list->add(identity, identity, material, {dlfVisible, dlfCCW}, entity);
  TGeometryBuffer* buffer = buffers->add(vbQuads, {vbfFlat});
  buffer->_vertices->lock(1);
  // The corners run counter-clockwise as seen with y up, which agrees with dlfCCW, and the four of
  // them make one quad.
  for (const half3& p :
       {half3{-0.5f, -0.5f, z}, half3{0.5f, -0.5f, z}, half3{0.5f, 0.5f, z}, half3{-0.5f, 0.5f, z}}) {
    TvbVertex v;
    v.vbPosition = p;
    buffer->_vertices->add(v);
  }
  buffer->_vertices->unlock();
}

// The body may be null, for a light that has none. A fourth position component of 0 puts the light
// where the identity view has nothing to divide by.
TLightRec LightAt(TPart* body, const TVector_4& position) {
  TLightRec light;
  light.init(lkSpotShadow);
  light.lightObj = body;
  light.lightColor = MakeSingleRGB(1, 1, 1);
  light.lightPosition = position;
  return light;
}

TEST_F(Bloom, WorksAtHalfSizeAndTheRadialPassTakesTheLongerSideAsOne) {
  // The longer side counts as 1 and the shorter as its share of it: 300 / 400 = 0.75.
  EXPECT_EQ(SourcePixelSize(300, 300), (TCgVector2d{1, 1}));
  EXPECT_EQ(SourcePixelSize(400, 300), (TCgVector2d{1, 0.75}));
  EXPECT_EQ(SourcePixelSize(300, 400), (TCgVector2d{0.75, 1}));
  open(801, 600);
  CBloom* bloom = make<CBloom>();
  const IPtr<ICachedBloom> held(bloom);
  TViewInfo view;
  const auto before = TGLState::Take();
  // A light without a body and a missing display list are both accepted.
  bloom->render(801, 600, 1, view, LightAt(nullptr, {{0, 0, 0, 1}}), nullptr, nullptr);
  EXPECT_EQ(bloom->getWidth(), 400);
  EXPECT_EQ(bloom->getHeight(), 300);
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Bloom, ALightInTheEyePlaneHasNoPlaceOnScreenAndAFrameUnderTwoPixelsNoBloom) {
  TViewInfo view;
  MakeIdentityMatrix(view.obsViewMtx);
  // With w = 0 there is no division by w, hence no point on screen.
  EXPECT_FALSE(RadialParameters(view, LightAt(nullptr, {{0.5, 0.5, 0, 0}})).onScreen);
  const TRadialParameters radial = RadialParameters(view, LightAt(nullptr, {{0.5, -1, 0, 1}}));
  EXPECT_TRUE(radial.onScreen);
  // Device coordinates -1..1 become 0..1: (0.5 + 1) / 2 = 0.75 across and (-1 + 1) / 2 = 0 up.
  EXPECT_FLOAT_EQ(radial.u, 0.75f);
  EXPECT_FLOAT_EQ(radial.t, 0);
  // In 16 x 16 there is room for a bloom but the light has no place on screen; the other two sizes
  // are too small as well.
  for (const auto& [width, height] : {std::pair{16, 16}, std::pair{1, 1}, std::pair{1, 9}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    open(width, height);
    CBloom* bloom = make<CBloom>();
    const IPtr<ICachedBloom> held(bloom);
    const auto before = TGLState::Take();
    EXPECT_NO_THROW(
        bloom->render(width, height, 1, view, LightAt(nullptr, {{0.5, 0.5, 0, 0}}), nullptr, nullptr));
    EXPECT_EQ(TGLState::Take(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ReleaseShaderCache();
  }
}

TEST_F(Bloom, BrightensAroundTheLightsBodyAndIsCoveredOnlyByOpacity) {
  const TStreamablePtr<TBodyPart> body = MakeOwned<TBodyPart>();
  const TStreamablePtr<TBodyPart> other = MakeOwned<TBodyPart>();
  TViewInfo view;
  MakeIdentityMatrix(view.obsViewMtx);
  const TLightRec light = LightAt(body.get(), {{0, 0, 0, 1}});
  // Each call starts from a new black frame with identity matrices, so the returned values can be
  // compared with one another. The red is read before the programs and, later, the surface are
  // given up.
  const auto glowAt = [&](const std::function<void(IDisplayList*)>& scene, int x, int y) {
    open(64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const IPtr<IDisplayList> list = new_display_list();
    scene(list.get());
    // The scene is handed to the bloom but not drawn into the frame, so the red found there is the
    // bloom's own.
    NewBloom()->render(64, 64, 1, view, light, list.get(), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const int red = Red(x, y);
    ReleaseShaderCache();
    return red;
  };
  const int lit = glowAt([&](IDisplayList* list) { AddSquare(list, body.get(), 0, 0); }, 32, 32);
  EXPECT_GT(lit, 60);
  // The square spans pixels 16 to 48 of 64. Pixel 52 lies outside it and is lit just by the spread
  // of the light.
  EXPECT_GT(glowAt([&](IDisplayList* list) { AddSquare(list, body.get(), 0, 0); }, 52, 32), 0);
  // The square belongs to another part than the light's body, so there is nothing to bloom.
  EXPECT_EQ(glowAt([&](IDisplayList* list) { AddSquare(list, other.get(), 0, 0); }, 32, 32), 0);
  // A half-transparent body in front of the light lets part of it through.
  const int covered = glowAt(
      [&](IDisplayList* list) {
        AddSquare(list, body.get(), 0, 0);
        AddSquare(list, other.get(), 0.5f, -0.5f);
      },
      32, 32);
  EXPECT_GT(covered, 0);
  // An opaque cover would give 0 and a missing one the full value, so the result must lie strictly
  // between.
  EXPECT_LT(covered, lit);
}

}  // namespace
}  // namespace quorix
