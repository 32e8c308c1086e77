#include "render/gl/shading/gl_bloom.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/exceptions.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_state.h"
#include "support/log_capture.h"

namespace quorix {
namespace {

using testing::TGLState;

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
    _surface = nullptr;
  }

  static int Red(int x, int y) {
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel[0];
  }

  IPtr<IGLSurface> _surface;
};

TEST_F(Glow, WorksAtHalfSizeReusesItsTexturesAndLeavesTheBindingsAsFound) {
  open(801, 600);
  CGlow* glow = make<CGlow>();
  const IPtr<IGlow> held(glow);
  const auto before = TGLState::Take();
  glow->render(801, 600, 1);
  EXPECT_EQ(glow->getWidth(), 400);
  EXPECT_EQ(glow->getHeight(), 300);
  EXPECT_EQ(TGLState::Take(), before);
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
  glScissor(28, 28, 8, 8);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_EQ(Red(38, 31), 0);
  NewGlow()->render(64, 64, 1);
  EXPECT_GT(Red(38, 31), 10);
  EXPECT_EQ(Red(31, 31), 255);
  EXPECT_EQ(Red(2, 2), 0);
}

TEST_F(Glow, AFrameUnderTwoPixelsGetsNoGlowAndNoError) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    open(width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CGlow* glow = make<CGlow>();
    const IPtr<IGlow> held(glow);
    glow->render(width, height, 1);
    EXPECT_EQ(glow->getSourceCopy(), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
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
  for (int pass = 0; pass < 3; ++pass) RunScreenEffect([&] { glow->render(16, 16, 1); });
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_EQ(Red(8, 8), 255);
  const std::string text = log.text();
  const auto first = text.find("broken");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("broken", text.find("\n\n", first)), std::string::npos) << text;
  EXPECT_THROW(RunScreenEffect([] { throw ERangeError(); }), ERangeError);
}

}  // namespace
}  // namespace quorix
