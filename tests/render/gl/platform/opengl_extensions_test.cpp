/*
 * Loads the table of OpenGL function pointers with the driver's resolver, with one that finds
 * nothing and with no context at all, and checks the pointers and limits that result. Both are
 * process-wide, so the fixture loads them again after each test.
 */
#include "render/gl/platform/opengl_extensions.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

class OpenGLExtensions : public testing::Test {
 protected:
  void SetUp() override { GetDummySurface()->getContext()->makeCurrent(); }
  // Whatever a test did, the entry points are the driver's again afterwards.
  void TearDown() override {
    // Loading needs a current context, and one of the tests leaves none, so this comes first.
    GetDummySurface()->getContext()->makeCurrent();
    LoadOpenGLExtensions();
  }
};

TEST_F(OpenGLExtensions, EveryEntryPointLoadsAndTheLimitsAreTheDriversOwn) {
  LoadOpenGLExtensions();
  // Fatal, because the loop over the entries would pass unnoticed on an empty table.
  ASSERT_EQ(GLEntryPoints().size(), 36u);
  for (const TGLEntryPoint& entry : GLEntryPoints()) EXPECT_NE(*entry.address, nullptr) << entry.name;

  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  EXPECT_EQ(GLMaxTextureSize, size);
  GLfloat anisotropy = 0;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  EXPECT_EQ(GLMaxAnisotropy, anisotropy);
  EXPECT_GE(GLMaxAnisotropy, 1.0f);

  // The pointers are the working functions, not just something non-nil.
  GLuint buffer = 0;
  glGenBuffersARB(1, &buffer);
  EXPECT_NE(buffer, 0u);
  glDeleteBuffersARB(1, &buffer);
  GLuint frameBuffer = 0;
  glGenFramebuffersEXT(1, &frameBuffer);
  // A generated name becomes a framebuffer object at its first bind. Without this,
  // glIsFramebufferEXT would return false.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
  EXPECT_TRUE(glIsFramebufferEXT(frameBuffer));
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, CurrentFrameBuffer());
  glDeleteFramebuffersEXT(1, &frameBuffer);
}

TEST_F(OpenGLExtensions, AResolverThatFindsNothingLeavesEveryPointerNil) {
  LoadOpenGLExtensions([](const char*) -> TGLProcAddress { return nullptr; });
  for (const TGLEntryPoint& entry : GLEntryPoints()) EXPECT_EQ(*entry.address, nullptr) << entry.name;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  // The limit is still right with a resolver that finds nothing, so it does not depend on the
  // loaded pointers.
  EXPECT_EQ(GLMaxTextureSize, size);
}

TEST_F(OpenGLExtensions, WithoutACurrentContextLoadingRaises) {
  QOpenGLContext::currentContext()->doneCurrent();
  EXPECT_THROW(LoadOpenGLExtensions(), EOpenGLError);
}

}  // namespace
}  // namespace quorix
