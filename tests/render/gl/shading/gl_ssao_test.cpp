#include "render/gl/shading/gl_ssao.h"

#include <gtest/gtest.h>

#include "core/base/exceptions.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

class OcclusionBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(32, 32);
    _surface->getContext()->makeCurrent();
  }
  void TearDown() override { _surface = nullptr; }

  IPtr<IGLSurface> _surface;
};

GLint BoundFrameBuffer() {
  GLint frame = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frame);
  return frame;
}

TEST_F(OcclusionBuffers, EachPassRendersIntoItsOwnPairAndUnbindingDetachesBoth) {
  CBuffers buffers(40, 30);
  EXPECT_EQ(buffers.col_first->getWidth(), 40);
  EXPECT_EQ(buffers.depth_second->getHeight(), 30);
  const GLint outside = BoundFrameBuffer();
  const IPtr<IAttachable> colour[] = {buffers.col_first, buffers.col_first, buffers.col_second};
  const IPtr<IAttachable> depth[] = {buffers.depth_first, buffers.depth_second, buffers.depth_second};
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    buffers.bind(pass);
    EXPECT_EQ(buffers.buffer->getAttachment(TAttachment::fbaColor), colour[pass]);
    EXPECT_EQ(buffers.buffer->getAttachment(TAttachment::fbaDepth), depth[pass]);
    EXPECT_EQ(BoundFrameBuffer(), static_cast<GLint>(buffers.buffer.query<IBindableResource>()->getId()));
    buffers.unbind();
    EXPECT_EQ(buffers.buffer->getAttachment(TAttachment::fbaColor), nullptr);
    EXPECT_EQ(buffers.buffer->getAttachment(TAttachment::fbaDepth), nullptr);
    EXPECT_EQ(BoundFrameBuffer(), outside);
  }
  EXPECT_THROW(buffers.bind(3), ERangeError);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace quorix
