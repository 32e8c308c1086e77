/*
 * Renders shadow maps through CCachedShadow with small drawers and checks what the drawer sees,
 * what the cache keeps and what is left behind. Each test passes render() a map size, a drawer, an
 * offset and a light; the drawer runs inside that call, while the map's frame buffer and matrices
 * are in place. The results are then read from the cache's depth texture, frame buffer and texture
 * matrix. State snapshots taken before and after show that render() puts the context back, also
 * when it ends in an exception.
 */
#include "render/gl/shading/gl_shadowmap.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/runtime/micro_threads.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/gl_tools.h"
#include "render/gl/shading/gl_state.h"

namespace quorix {
namespace {

// Runs its body when asked to draw.
class TDrawer final : public Implements<TSafeInterfacedObject, IShadowDrawer> {
 public:
  // The body runs during render(), so what it captures by reference must outlive that call.
  explicit TDrawer(std::function<void()> body) : _body(std::move(body)) {}
  void drawShadowCasters() override { _body(); }

 private:
  std::function<void()> _body;
};

using testing::TGLState;

// A light whose projection scales by s.
TLightRec Scaled(double s, float offsetMul) {
  // The light matrix becomes diag(s, s, s, 1), simple enough to work out the expected projections
  // by hand. offsetMul is the factor render() applies to the offset it is given.
  TLightRec light;
  light.init(lkSpotShadow);
  MakeIdentityMatrix(light.lightMatrix);
  ScaleMatrix(light.lightMatrix, s, s, s);
  light.lightOffsetMul = offsetMul;
  return light;
}

GLuint FrameName(const IPtr<IFrameBuffer>& frame) {
  // The frame buffer's GL name is reached through its IBindableResource interface, which is
  // queried for here.
  return frame.query<IBindableResource>()->getId();
}

class ShadowMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(128, 128);
    _surface->getContext()->makeCurrent();
    // An unusual viewport, unlike the surface's 128 x 128 or any map size used here, so a render()
    // that failed to restore it could not go unnoticed.
    glViewport(3, 4, 50, 60);
  }
  void TearDown() override { _surface = nullptr; }

  IPtr<IGLSurface> _surface;
  IPtr<CCachedShadow> _shadow{make<CCachedShadow>()};
  IPtr<IShadowDrawer> _nothing{make<TDrawer>([] {})};
};

TEST_F(ShadowMaps, TheDrawerSeesTheLightsMatrixOnAViewportOfTheMapsSize) {
  EXPECT_EQ(_shadow->getTextureMatrix(), TMatrix_4x4{});
  const TGLState before = TGLState::Take();
  std::array<GLdouble, 16> projection{}, modelview{};
  std::array<GLint, 4> viewport{};
  GLint frameBuffer = 0;
  // The values are captured inside the drawer because render() restores matrices, viewport and
  // frame buffer before it returns; afterwards there would be nothing left to see.
  IPtr<IShadowDrawer> drawer(make<TDrawer>([&] {
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frameBuffer);
  }));
  // The light scales by 2, after an offset of (1, 2, 3) scaled by 0.5.
  IPtr<IRenderTarget> depth = _shadow->render(64, drawer.get(), TVector_4{{1, 2, 3, 0}}, Scaled(2, 0.5f));
  ASSERT_TRUE(depth);
  EXPECT_EQ(depth->getWidth(), 64);
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 64, 64}));
  EXPECT_EQ(frameBuffer, static_cast<GLint>(FrameName(_shadow->getFrame())));
  // Column-major: the light doubles the offset's translation (0.5, 1, 1.5) to (1, 2, 3).
  EXPECT_EQ(projection, (std::array<GLdouble, 16>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
  EXPECT_EQ(modelview, (std::array<GLdouble, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // Bias after the light: half of each row plus half of the last.
  const TMatrix_4x4 expected{{{{1, 0, 0, 1}, {0, 1, 0, 1.5}, {0, 0, 1, 2}, {0, 0, 0, 1}}}};
  // For the first row, the projection's (2, 0, 0, 1) halves to (1, 0, 0, 0.5), and half of the
  // last row adds 0.5 to the final entry, giving (1, 0, 0, 1). This takes clip coordinates from
  // -1..1 to the 0..1 of a texture lookup.
  EXPECT_EQ(_shadow->getTextureMatrix(), expected);
  // Afterwards the depth texture is off the frame buffer, the colour buffer on it, and the rest as before.
  EXPECT_FALSE(_shadow->getFrame()->getAttachment(TAttachment::fbaDepth));
  EXPECT_EQ(_shadow->getFrame()->getAttachment(TAttachment::fbaColor),
            IPtr<IAttachable>(_shadow->getColor()));
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShadowMaps, TheSameSizeKeepsTheGLObjectsAndAnotherMakesThemAnew) {
  IPtr<IRenderTarget> depth = _shadow->render(32, _nothing.get(), TVector_4{}, Scaled(1, 1));
  // The names are compared as well as the wrappers, since a wrapper could stay the same while the
  // GL object inside it was replaced.
  const IPtr<IFrameBuffer> frame = _shadow->getFrame();
  const IPtr<IRenderBuffer> color = _shadow->getColor();
  const std::array<GLuint, 3> names{depth->getId(), FrameName(frame), color->getId()};
  EXPECT_EQ(_shadow->render(32, _nothing.get(), TVector_4{}, Scaled(1, 1)), depth);
  EXPECT_EQ((std::array<GLuint, 3>{_shadow->getDepth()->getId(), FrameName(_shadow->getFrame()),
                                   _shadow->getColor()->getId()}),
            names);
  // The old objects are still held here, so new names cannot repeat them.
  IPtr<IRenderTarget> larger = _shadow->render(64, _nothing.get(), TVector_4{}, Scaled(1, 1));
  EXPECT_EQ(larger->getWidth(), 64);
  EXPECT_NE(larger->getId(), names[0]);
  EXPECT_NE(FrameName(_shadow->getFrame()), names[1]);
  EXPECT_NE(_shadow->getColor()->getId(), names[2]);
  // release() empties the cache, while the references held in this test keep their own objects
  // alive.
  _shadow->release();
  EXPECT_FALSE(_shadow->getDepth());
  EXPECT_FALSE(_shadow->getFrame());
  EXPECT_FALSE(_shadow->getColor());
}

TEST_F(ShadowMaps, TheDrawersDepthReachesTheTexture) {
  IPtr<IShadowDrawer> drawer(make<TDrawer>([] {
    // OpenGL writes depth only while the depth test is enabled, and GL_ALWAYS lets the quad
    // through whatever the map held before.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glBegin(GL_QUADS);
    glVertex3d(-1, -1, 0.5);
    glVertex3d(1, -1, 0.5);
    glVertex3d(1, 1, 0.5);
    glVertex3d(-1, 1, 0.5);
    glEnd();
    glDisable(GL_DEPTH_TEST);
  }));
  IPtr<IRenderTarget> depth = _shadow->render(16, drawer.get(), TVector_4{}, Scaled(1, 1));
  std::array<float, 16 * 16> texels{};
  TBindScope bound(*depth);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
  // With a light matrix of identity the quad's z = 0.5 becomes 0.5 * 0.5 + 0.5 = 0.75 in the depth
  // range. The first and last texels are opposite corners, so the quad filled the whole map.
  EXPECT_NEAR(texels[0], 0.75f, 1e-3f);
  EXPECT_NEAR(texels[16 * 16 - 1], 0.75f, 1e-3f);
}

TEST_F(ShadowMaps, AStopInTheDrawerOrAnIncompleteFrameBufferLeavesTheStateAsBefore) {
  const TGLState before = TGLState::Take();
  IPtr<IShadowDrawer> stopping(make<TDrawer>([] {
    // The drawer leaves another matrix mode behind before it throws, so render() must restore that
    // too, besides its own changes. The stop itself has to reach the caller, as it is how a micro
    // thread ends.
    glMatrixMode(GL_TEXTURE);
    throw EStopMicroThread();
  }));
  EXPECT_THROW(_shadow->render(32, stopping.get(), TVector_4{}, Scaled(1, 1)), EStopMicroThread);
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_FALSE(_shadow->getFrame()->getAttachment(TAttachment::fbaDepth));

  // A map of no pixels cannot be drawn into.
  EXPECT_THROW(_shadow->render(0, _nothing.get(), TVector_4{}, Scaled(1, 1)), EFrameBuffer);
  EXPECT_EQ(TGLState::Take(), before);
  EXPECT_FALSE(_shadow->getFrame()->getAttachment(TAttachment::fbaDepth));
  glGetError();  // what the driver said of the empty attachments
}

}  // namespace
}  // namespace quorix
