/*
 * Exercises the OpenGL platform layer against real contexts: the pixel format record, drawables
 * with and without a frame buffer, saving and restoring the current context, and finalizers. The
 * Drawables fixture creates a context and makes it current on an offscreen drawable before each
 * test. Frame buffer calls need that current context, so the teardown makes it current again
 * before it deletes anything.
 */
#include "platform/gl/gl_platform.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <memory>
#include <vector>

#include "platform/gl/gl_drawables.h"
#include "platform/gl/pixel_format.h"

namespace quorix {
namespace {

TEST(PixelFormat, TheRecordDescribesTheFormatAContextReallyHas) {
  const TPixelFormat requested = DescribePixelFormat(RequestedSurfaceFormat(true));
  // The record has the 40 bytes of the Win32 PIXELFORMATDESCRIPTOR, whose layout it follows.
  EXPECT_EQ(requested.nSize, 40);
  EXPECT_EQ(requested.dwFlags, PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  // Colour bits count red, green and blue only; the 8 alpha bits are listed apart, at shift 24
  // above red at 16 and green at 8.
  EXPECT_EQ(requested.cColorBits, 24);
  EXPECT_EQ(requested.cRedShift, 16);
  EXPECT_EQ(requested.cGreenShift, 8);
  EXPECT_EQ(requested.cAlphaBits, 8);
  EXPECT_EQ(requested.cAlphaShift, 24);
  EXPECT_EQ(requested.cDepthBits, 24);
  EXPECT_EQ(requested.cStencilBits, 8);
  EXPECT_EQ(requested.cAccumBits, 0);
  EXPECT_EQ(DescribePixelFormat(RequestedSurfaceFormat(false)).dwFlags, PFD_SUPPORT_OPENGL);

  // What start-up asked of Qt holds for the contexts Qt makes.
  const QSurfaceFormat format = QOpenGLContext::globalShareContext()->format();
  EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile);
  const TPixelFormat real = DescribePixelFormat(format);
  // A driver may grant more depth or stencil than was asked for, so these are lower bounds.
  EXPECT_GE(real.cDepthBits, 24);
  EXPECT_GE(real.cStencilBits, 8);
  EXPECT_EQ(real.cColorBits, 24);
}

class Drawables : public testing::Test {
 protected:
  void SetUp() override {
    _rc = GLPlatform().createContext(RequestedSurfaceFormat(), nullptr);
    ASSERT_NE(_rc, nullptr);
    ASSERT_TRUE(GLMakeCurrent(_dc, _rc));
  }
  // A test may have left another context or none current, and the frame buffer can only be deleted
  // in its own. The check for null covers a setup that failed to create the context.
  void TearDown() override {
    if (_rc) {
      GLMakeCurrent(_dc, _rc);
      _dc.deleteFrameBuffer(_rc);
      GLDeleteContext(_rc);
    }
  }

  TOffscreenDrawable _dc{RequestedSurfaceFormat()};
  HGLRC _rc = nullptr;
};

TEST_F(Drawables, ANewContextSharesWithQtsAndIsCurrentOnItsDrawable) {
  EXPECT_TRUE(QOpenGLContext::areSharing(_rc, QOpenGLContext::globalShareContext()));
  EXPECT_TRUE(IsCurrentOn(_rc, _dc));
  EXPECT_EQ(CurrentFrameBuffer(), 0u);
  EXPECT_EQ(CurrentColorBuffer(GL_BACK), static_cast<GLenum>(GL_BACK));
}

TEST_F(Drawables, AFrameBufferStandsForTheWindowsBuffers) {
  _dc.createFrameBuffer(_rc, 13, 7);
  const GLuint frameBuffer = _dc.frameBuffer();
  ASSERT_NE(frameBuffer, 0u);
  EXPECT_EQ(CurrentFrameBuffer(), frameBuffer);
  // A frame buffer object has no front or back buffer, so both names stand for its first colour
  // attachment. Names that are already attachments pass through unchanged.
  EXPECT_EQ(CurrentColorBuffer(GL_BACK), static_cast<GLenum>(GL_COLOR_ATTACHMENT0));
  EXPECT_EQ(CurrentColorBuffer(GL_FRONT), static_cast<GLenum>(GL_COLOR_ATTACHMENT0));
  EXPECT_EQ(CurrentColorBuffer(GL_COLOR_ATTACHMENT1), static_cast<GLenum>(GL_COLOR_ATTACHMENT1));

  // Made current again elsewhere and back, the drawable binds its frame buffer.
  _rc->functions()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // With binding 0 set and the context released, the frame buffer can only be bound again by
  // GLMakeCurrent itself.
  _rc->doneCurrent();
  ASSERT_TRUE(GLMakeCurrent(_dc, _rc));
  GLint bound = 0;
  _rc->functions()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), frameBuffer);
  GLint viewport[4] = {};
  _rc->functions()->glGetIntegerv(GL_VIEWPORT, viewport);
  // The viewport has taken the size of the frame buffer, 13 by 7.
  EXPECT_EQ(viewport[2], 13);
  EXPECT_EQ(viewport[3], 7);
}

TEST_F(Drawables, SizesOutsideWhatTheDriverAllowsRaiseAndMakeNothing) {
  GLint largest = 0;
  _rc->functions()->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // The sizes are empty, without height, negative, and one past the driver's own limit. After each
  // refusal the drawable must still have no frame buffer.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {5, 0}, {-1, 5}, {largest + 1, 4}}) {
    EXPECT_THROW(_dc.createFrameBuffer(_rc, w, h), EOpenGLError) << w << " x " << h;
    EXPECT_EQ(_dc.frameBuffer(), 0u);
  }
}

TEST(SavedCurrent, RestoringPutsBackTheContextOrNone) {
  TOffscreenDrawable dc(RequestedSurfaceFormat());
  HGLRC rc = GLPlatform().createContext(RequestedSurfaceFormat(), nullptr);
  ASSERT_TRUE(GLMakeCurrent(dc, rc));
  const TGLCurrent saved = SaveCurrent();
  rc->doneCurrent();
  RestoreCurrent(saved);
  EXPECT_TRUE(IsCurrentOn(rc, dc));
  // A default TGLCurrent stands for "no context", so restoring it releases the one that is
  // current.
  RestoreCurrent(TGLCurrent{});
  EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
  GLDeleteContext(rc);
}

TEST(Finalizers, RunOnceInTheReverseOrderOfAdding) {
  std::vector<int> order;
  AddOpenGLFinalizer([&] { order.push_back(1); });
  AddOpenGLFinalizer([&] { order.push_back(2); });
  FinalizeOpenGL();
  // The first call has used up the list, so the second adds nothing and the order stays 2, 1. The
  // finalizers hold references to the local vector and must not outlive the test.
  FinalizeOpenGL();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace quorix
