/*
 * Checks the occlusion map from its buffers up to a full render, and the random numbers that
 * belong to the same module. A render works in passes over CBuffers: each pass binds its own
 * colour and depth pair on one shared frame buffer, and the last colour buffer is the map handed
 * to the caller. The tests look at the attachments of each pass, at the state and buffers a render
 * leaves, at sizes too small for a map, and at which bodies enter the depth pass. Programs are
 * cached beyond a single test, so the fixture releases them while its context still exists.
 */
#include "render/gl/shading/gl_ssao.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/gl/shading/gl_state.h"

namespace quorix {
namespace {

class OcclusionBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(32, 32);
    _surface->getContext()->makeCurrent();
  }
  void TearDown() override {
    // The programs belong to this test's context.
    ReleaseShaderCache();
    _surface = nullptr;
  }

  IPtr<IGLSurface> _surface;
};

GLint BoundFrameBuffer() {
  GLint frame = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frame);
  return frame;
}

TEST_F(OcclusionBuffers, EachPassRendersIntoItsOwnPairAndUnbindingDetachesBoth) {
  // Unequal sides, so that width and height swapped in a buffer would show.
  CBuffers buffers(40, 30);
  EXPECT_EQ(buffers.col_first->getWidth(), 40);
  EXPECT_EQ(buffers.depth_second->getHeight(), 30);
  const GLint outside = BoundFrameBuffer();
  // The pairs overlap on purpose: pass 1 keeps the first colour buffer but takes the second depth
  // buffer, which frees depth_first to be read. Pass 2 moves to the second colour buffer, so
  // col_first can be read in turn. A texture must not be sampled while it is being drawn into.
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
    // unbind() returns to the frame buffer that was bound before, which need not be 0.
    EXPECT_EQ(BoundFrameBuffer(), outside);
  }
  // Valid passes are 0 to 2; the next number is refused with an exception and leaves no GL error
  // behind.
  EXPECT_THROW(buffers.bind(3), ERangeError);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

using OcclusionMap = OcclusionBuffers;

TEST_F(OcclusionMap, EveryRenderMakesNewBuffersAndLeavesTheStateAsFound) {
  glViewport(0, 0, 32, 32);
  // The plain pointer reaches members of the concrete class, such as getBuffersMade(), while held
  // owns the object. It must not be deleted by hand or used after held is gone.
  CCachedAO* occlusion = make<CCachedAO>();
  const IPtr<ICachedAO> held(occlusion);
  const auto before = testing::TGLState::Take();
  for (int render = 1; render <= 2; ++render) {
    SCOPED_TRACE(render);
    const IPtr<IRenderTarget> map = occlusion->render(32, 32, nullptr, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map, occlusion->getBuffers()->col_second);
    EXPECT_EQ(map->getWidth(), 32);
    // The count follows the loop, 1 and then 2, although the size does not change: unlike the
    // shadow map, the buffers are not kept for a second render of equal size.
    EXPECT_EQ(occlusion->getBuffersMade(), render);
    EXPECT_EQ(testing::TGLState::Take(), before);
  }
  occlusion->release();
  EXPECT_EQ(occlusion->getBuffers(), nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OcclusionMap, AFrameUnderTwoPixelsGetsNoMapAndNoError) {
  // One short side is enough to refuse the map, so each side is tried alone as well as both
  // together. The count of 0 shows that the size is checked before any buffer is made.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    CCachedAO* occlusion = make<CCachedAO>();
    const IPtr<ICachedAO> held(occlusion);
    EXPECT_EQ(occlusion->render(width, height, nullptr, nullptr), nullptr);
    EXPECT_EQ(occlusion->getBuffersMade(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(OcclusionMap, TheDepthPassLeavesOutBodiesThatCastNoShadowButLights) {
  struct Case {
    TGeometryMaterialFlags flags;
    bool drawn;
  };
  // mfNoShadow alone keeps a body out, but mfLight overrides it, and transparency makes no
  // difference.
  for (const Case c : {Case{{}, true}, Case{{mfTransparent}, true}, Case{{mfNoShadow}, false},
                       Case{{mfNoShadow, mfLight}, true}}) {
    SCOPED_TRACE(c.flags.contains(mfNoShadow) * 2 + c.flags.contains(mfLight));
    glViewport(0, 0, 32, 32);
    const IPtr<IDisplayList> list = new_display_list();
    TGeometryMaterial material;
    material.gmFlags = c.flags;
    float4x4 identity;
    MakeIdentityFloat4x4(identity);
    // Hidden entries count as well.
    TGeometryBuffer* buffer =
        list->add(identity, identity, material, {dlfCCW}, nullptr)->add(vbQuads, {vbfFlat});
    // Vertices are added between lock() and unlock(). The corners run counterclockwise, in
    // agreement with the dlfCCW given to the list entry.
    buffer->_vertices->lock(1);
    for (const half3& p : {half3{-1, -1, 0}, half3{1, -1, 0}, half3{1, 1, 0}, half3{-1, 1, 0}}) {
      TvbVertex v;
      v.vbPosition = p;
      buffer->_vertices->add(v);
    }
    buffer->_vertices->unlock();
    CCachedAO* occlusion = make<CCachedAO>();
    const IPtr<ICachedAO> held(occlusion);
    ASSERT_NE(occlusion->render(32, 32, list.get(), nullptr), nullptr);
    std::vector<float> depth(32 * 32);
    // depth_first is the depth buffer of pass 0, so it still holds the scene's own depth after the
    // later passes have run.
    glBindTexture(GL_TEXTURE_2D, occlusion->getBuffers()->depth_first->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Index 16 * 32 + 16 is column 16 of row 16, in the middle of the quad. With identity matrices
    // z = 0 is stored as 0.5, while a body left out leaves the cleared depth of 1.
    EXPECT_NEAR(depth[16 * 32 + 16], c.drawn ? 0.5f : 1.0f, 1e-3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST(ShadingRandom, ASeedRepeatsTheNumbersWhichStayBelowOne) {
  SeedShadingRandom(7);
  std::array<float, 64> first{};
  for (float& value : first) value = ShadingRandom();
  // The generator keeps its state between calls, so the same seed must be set again before the
  // second run, and the numbers must be drawn in the same order.
  SeedShadingRandom(7);
  for (const float value : first) {
    EXPECT_EQ(ShadingRandom(), value);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1);
  }
  // A generator stuck on one value would pass the comparisons above; two different numbers rule
  // that out.
  EXPECT_NE(first[0], first[1]);
}

}  // namespace
}  // namespace quorix
