/*
 * Checks counted binding, attachments and the completeness check of framebuffers. The fixture
 * tests draw against a 16 by 8 pbuffer, the picture, whose context is made current first. Bindings
 * and pixels are read back from GL, so the objects' own bookkeeping is compared with what the
 * driver holds. Once the last bind is undone, drawing has to land in the picture again.
 */
#include "render/gl/platform/gl_fbo.h"

#include <gtest/gtest.h>

#include <vector>

#include "gl_test_support.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

GLint Binding(GLenum name) {
  // GL leaves the value untouched when a query fails, and -1 matches no object name.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

class TCountingBindable : public CBindable {
 public:
  // The counter belongs to the test, so it can still be read after the object is gone.
  explicit TCountingBindable(int& unbinds) : _unbinds(unbinds) {}

 protected:
  void doBind() override {}
  void doUnbind() override { ++_unbinds; }

 private:
  int& _unbinds;
};

TEST(Bindable, OnlyTheLastUnbindUnbindsAndGoingUnbindsOnceAtMost) {
  int unbinds = 0;
  IPtr<IBindable> twice(make<TCountingBindable>(unbinds));
  twice->bind();
  twice->bind();
  // The count goes from 2 to 1, so the object stays bound and doUnbind is not called.
  twice->unbind();
  EXPECT_TRUE(twice->isBound());
  EXPECT_EQ(unbinds, 0);
  twice->bind();
  twice = nullptr;  // bound twice as it goes: one unbind, which does not reach 0
  EXPECT_EQ(unbinds, 0);

  IPtr<IBindable> once(make<TCountingBindable>(unbinds));
  once->bind();
  // Here the one unbind takes the count from 1 to 0. That doUnbind is counted shows that it runs
  // while the derived part still exists, since a base destructor would no longer reach this
  // override.
  once = nullptr;
  EXPECT_EQ(unbinds, 1);
}

class FrameBuffers : public testing::Test {
 protected:
  void SetUp() override { _picture->getContext()->makeCurrent(); }

  IPtr<IGLSurface> _picture = NewPBufferSurface(16, 8);
};

TEST_F(FrameBuffers, BindingCountsAndTheLastUnbindReturnsToThePicture) {
  const GLuint picture = CurrentFrameBuffer();
  // The picture is itself drawn through a framebuffer object with a nonzero name, so unbinding
  // must restore that name; binding 0 would send later drawing elsewhere.
  ASSERT_NE(picture, 0u);
  IPtr<IFrameBuffer> fbo = NewFrameBuffer();
  const GLuint id = query<IBindableResource>(fbo.get())->getId();
  fbo->bind();
  fbo->bind();
  fbo->unbind();
  EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(id));
  fbo->unbind();
  EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(picture));

  IPtr<IRenderTarget> texture = NewRenderTarget(4, 4, GL_RGBA, false, nullptr, GL_BGRA);
  texture->bind();
  texture->bind();
  texture->unbind();
  EXPECT_EQ(Binding(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->getId()));
  texture->unbind();
  // Unlike a framebuffer, a texture has nothing to return to, and its last unbind leaves 0 bound.
  EXPECT_EQ(Binding(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(FrameBuffers, AnEffectDrawsIntoItsTextureAndAfterwardsDrawingLandsInThePicture) {
  IPtr<IRenderTarget> texture = NewRenderTarget(16, 8, GL_RGBA, false, nullptr, GL_BGRA);
  IPtr<IFrameBuffer> fbo = NewFrameBuffer();
  fbo->setAttachment(TAttachment::fbaColor, texture);
  fbo->setAttachment(TAttachment::fbaDepth, NewRenderBuffer(16, 8, GL_DEPTH_COMPONENT24));
  EXPECT_NO_THROW(fbo->check());
  // The check must not leave its own binding behind, or the counts below would start from 1 and
  // the unbind would not return to the picture.
  EXPECT_FALSE(fbo->isBound());

  fbo->bind();
  ClearFrame(0, 1, 0);
  fbo->unbind();
  // The framebuffer is unbound by now, so red must reach the picture and leave the green texture
  // alone.
  ClearFrame(1, 0, 0);

  TDIBHolder image(_picture->grabImage());
  // Pixels come back blue first, so red reads as 0, 0, 255.
  EXPECT_EQ(PixelAt(*image, 3, 3), (std::array<int, 3>{0, 0, 255}));
  std::vector<std::uint8_t> texels(16 * 8 * 4);
  texture->bind();
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  texture->unbind();
  // In BGRA order byte 1 of the first texel is green and byte 2 is red.
  EXPECT_EQ(texels[1], 255);
  EXPECT_EQ(texels[2], 0);
}

TEST_F(FrameBuffers, AttachingTheHeldOneAgainDoesNothingAndGoingDetachesBoth) {
  IPtr<IRenderTarget> texture = NewRenderTarget(4, 4, GL_RGBA, false, nullptr, GL_BGRA);
  // A plain pointer that stays valid because texture holds its reference to the end of the test,
  // past the framebuffers.
  auto* attachable = dynamic_cast<CRenderTarget*>(texture.get());
  {
    IPtr<IFrameBuffer> fbo = NewFrameBuffer();
    fbo->setAttachment(TAttachment::fbaColor, texture);
    // If the same attachment were counted again, the single detach at the end would leave the
    // count at 1.
    fbo->setAttachment(TAttachment::fbaColor, texture);
    EXPECT_EQ(attachable->getAttachCount(), 1);
    EXPECT_EQ(fbo->getAttachment(TAttachment::fbaColor), IPtr<IAttachable>(texture));
    EXPECT_FALSE(fbo->getAttachment(TAttachment::fbaDepth));
    // The count is kept per framebuffer, so a second one holding the same texture raises it to 2.
    IPtr<IFrameBuffer> second = NewFrameBuffer();
    second->setAttachment(TAttachment::fbaColor, texture);
    EXPECT_EQ(attachable->getAttachCount(), 2);
  }
  // Both framebuffers went with the scope and each gave up its attachment, 2 down to 0.
  EXPECT_EQ(attachable->getAttachCount(), 0);
}

TEST_F(FrameBuffers, AnIncompleteFrameBufferRaisesAndIsLeftUnbound) {
  IPtr<IFrameBuffer> fbo = NewFrameBuffer();
  // Caught by hand because the message is compared as well as the type.
  try {
    fbo->check();
    ADD_FAILURE() << "an empty frame buffer passed the check";
  } catch (const EFrameBuffer& e) {
    EXPECT_EQ(e.getMessage(), "Framebuffer incomplete, missing attachment");
  }
  // The unbind has to happen on the throwing path too.
  EXPECT_FALSE(fbo->isBound());
  EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(CurrentFrameBuffer()));
}

// The text depends on the code alone, so no context is made current. A code without a text of its
// own becomes "Error" and its hex digits, as 0x8CD8 does although its neighbours have messages.
TEST(FrameBufferStatus, EachStatusHasItsMessage) {
  const struct {
    GLenum status;
    const char* text;
  } cases[] = {
      {0x8CD6, "Framebuffer incomplete attachment"},
      {0x8CD7, "Framebuffer incomplete, missing attachment"},
      {0x8CD8, "Error 8CD8"},
      {0x8CD9, "Framebuffer incomplete, attached images must have same dimensions"},
      {0x8CDA, "Framebuffer incomplete, attached images must have same format"},
      {0x8CDB, "Framebuffer incomplete, missing draw buffer"},
      {0x8CDC, "Framebuffer incomplete, missing read buffer"},
      {0x8CDD, "Unsupported framebuffer format"},
      {0x1234, "Error 1234"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameBufferStatusText(c.status), c.text);
}

}  // namespace
}  // namespace quorix
