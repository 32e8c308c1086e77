/*
 * Draws real frames on the three kinds of surface: the shared dummy, an off-screen picture and the
 * view of a shown control. A test obtains a surface, makes its context current, draws through the
 * helpers and reads the result back with grabImage and PixelAt. The current context is
 * process-wide state, so makeCurrent has to come before the drawing it is meant for. Textures made
 * with the dummy's context are used in the others through sharing. The last tests cover the
 * accumulation buffer a surface hands out.
 */
#include "render/gl/platform/gl_surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/base/events.h"
#include "gl_test_support.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/platform/gl_tools.h"
#include "support/wait_for.h"

namespace quorix {
namespace {

using TBGR = std::array<int, 3>;
// Blue comes first, in the order PixelAt returns, so the 255 in the last place is red.
constexpr TBGR kRed = {0, 0, 255};

// A shown view whose own paint draws nothing, as the editor's is.
std::unique_ptr<QOpenGLWidget> ShownView(int width, int height) {
  // The widget gets its context while the event loop runs after show, hence the wait.
  // NewControlSurface raises on a widget without a context. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value.
  auto widget = std::make_unique<QOpenGLWidget>();
  widget->resize(width, height);
  widget->show();
  EXPECT_TRUE(testing::WaitFor([&] { return widget->context() != nullptr && widget->isValid(); }));
  return widget;
}

// A red texel made with the first context current.
IPtr<IRenderTarget> RedTexture() {
  // The texture belongs to the dummy's share group, which is what lets a picture and a view draw
  // it later.
  GetDummySurface()->getContext()->makeCurrent();
  const std::uint8_t bgra[4] = {0, 0, 255, 255};
  return NewRenderTarget(1, 1, GL_RGBA, false, bgra, GL_BGRA);
}

void DrawTexture(IRenderTarget& texture, TPoint size) {
  // The viewport has to match the target, or the quad would fill just a part of it and the corner
  // checks would fail.
  ResetViewport(size.X, size.Y);
  ClearFrame(0, 0, 0);
  TBindScope bound(texture);
  DrawScreenQuad(1);
}

class TSwapCounter : public Implements<TSafeInterfacedObject, ISurfaceSwapEvents> {
 public:
  void beforeSwap(IGLSurface*) override { ++before; }
  void afterSwap(IGLSurface*) override { ++after; }
  int before = 0;
  int after = 0;
};

TEST(GLSurfaces, TheFirstContextSharesWithQtsAndLoadsTheEntryPoints) {
  IPtr<IGLSurface> dummy = GetDummySurface();
  EXPECT_EQ(GetDummySurface(), dummy);
  const HGLRC rc = static_cast<CGLContext*>(dummy->getContext().get())->getRC();
  ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
  EXPECT_TRUE(QOpenGLContext::areSharing(rc, QOpenGLContext::globalShareContext()));
  EXPECT_TRUE(UsedRCs().find(rc).second);
  const TPixelFormat format = dummy->getFormat();
  EXPECT_EQ(format.cColorBits, 24);
  EXPECT_EQ(format.cDepthBits, 24);
  EXPECT_EQ(format.cAccumBits, 0);
}

TEST(GLSurfaces, ATextureOfTheFirstContextDrawsInAPictureAndInAShownView) {
  IPtr<IRenderTarget> texture = RedTexture();

  IPtr<IGLSurface> picture = NewPBufferSurface(8, 6);
  EXPECT_EQ(picture->getSize(), (TPoint{8, 6}));
  // A picture draws straight into its one buffer, while the view below reports a back buffer.
  EXPECT_FALSE(static_cast<CSurface*>(picture.get())->getFlags().contains(TSurfaceFlag::sfBackbuffer));
  picture->getContext()->makeCurrent();
  DrawTexture(*texture, picture->getSize());
  TDIBHolder image(picture->grabImage());
  EXPECT_EQ(PixelAt(*image, 0, 0), kRed);
  // Pixel (7, 5) is the last of an 8 x 6 picture, so the two corners together show that the quad
  // covers it all.
  EXPECT_EQ(PixelAt(*image, 7, 5), kRed);

  std::unique_ptr<QOpenGLWidget> widget = ShownView(40, 30);
  IPtr<IGLSurface> view = NewControlSurface(widget.get());
  const TSurfaceFlags flags = static_cast<CSurface*>(view.get())->getFlags();
  EXPECT_TRUE(flags.contains(TSurfaceFlag::sfBackbuffer));
  EXPECT_FALSE(flags.contains(TSurfaceFlag::sfAccum));  // Qt's contexts have no accumulation buffer
  // This size comes back from getSize as the viewport for DrawTexture.
  view->setSize({40, 30});
  view->getContext()->makeCurrent();
  DrawTexture(*texture, view->getSize());
  image = view->grabImage();
  EXPECT_EQ(PixelAt(*image, 0, 0), kRed);
  EXPECT_EQ(PixelAt(*image, 39, 29), kRed);

  // Presenting tells the targets before, repaints, and tells them after the frame has shown.
  IPtr<TSwapCounter> counter(make<TSwapCounter>());
  ConnectEvents(view.get(), counter.get());
  view->present();
  // Read without waiting, so the call before the swap must come from within present itself. The
  // one after it needs the event loop.
  EXPECT_EQ(counter->before, 1);
  EXPECT_TRUE(testing::WaitFor([&] { return counter->after == 1; }));
  // The view kept the picture through its own (empty) paint.
  image = view->grabImage();
  EXPECT_EQ(PixelAt(*image, 20, 15), kRed);
  // The counter is declared after the view and is released before it, so the connection ends
  // first.
  DisconnectEvents(view.get(), counter.get());
}

TEST(GLSurfaces, TheAuxiliaryContextIsCurrentWhileHeldThenTheViewsAgain) {
  std::unique_ptr<QOpenGLWidget> widget = ShownView(20, 20);
  IPtr<IGLSurface> view = NewControlSurface(widget.get());
  view->getContext()->makeCurrent();
  {
    // The auxiliary context stays current for as long as this reference lives. Leaving the block
    // releases it.
    IPtr<IInterface> aux = view->useAuxContext();
    ASSERT_TRUE(aux);
    EXPECT_NE(QOpenGLContext::currentContext(), widget->context());
    EXPECT_TRUE(QOpenGLContext::areSharing(QOpenGLContext::currentContext(), widget->context()));
  }
  EXPECT_EQ(QOpenGLContext::currentContext(), widget->context());
  // A QOpenGLWidget draws into a framebuffer object of its own, so getting the context back is not
  // enough: that framebuffer must be bound again too.
  EXPECT_EQ(CurrentFrameBuffer(), widget->defaultFramebufferObject());
  EXPECT_FALSE(NewPBufferSurface(2, 2)->useAuxContext());
}

TEST(GLSurfaces, SurfacesThatCannotBeHadRaise) {
  EXPECT_THROW(NewPBufferSurface(0, 0), EOpenGLError);
  EXPECT_THROW(NewPBufferSurface(20000, 20000), EOpenGLError);
  // EXPECT_THROW drops the exception, so the call is made once more to read the size in its
  // message.
  try {
    NewPBufferSurface(20000, 20000);
  } catch (const EOpenGLError& e) {
    EXPECT_NE(e.getMessage().find("20000 x 20000"), std::string::npos) << e.getMessage();
  }

  QOpenGLWidget hidden;  // never shown: no context yet
  EXPECT_THROW(NewControlSurface(&hidden), EOpenGLError);

  // Once Qt destroys the view's context, the surface raises instead of drawing nowhere.
  std::unique_ptr<QOpenGLWidget> widget = ShownView(20, 20);
  IPtr<IGLSurface> view = NewControlSurface(widget.get());
  // Taken after the view exists, so the one entry that goes missing is due to the widget's end.
  const std::size_t listed = UsedRCs()._rcs.size();
  widget.reset();
  EXPECT_EQ(UsedRCs()._rcs.size(), listed - 1);
  EXPECT_THROW(view->getContext()->makeCurrent(), EOpenGLError);
  EXPECT_THROW(view->present(), EOpenGLError);
}

TEST(GLSurfaces, AGrabbedImageOfAnOddWidthEqualsTheDrawnPattern) {
  // A row of 37 pixels takes 111 bytes, which is no multiple of 4. With rows padded to 112 bytes,
  // a grab that ignored the padding would shift each further row by one byte.
  IPtr<IGLSurface> picture = NewPBufferSurface(37, 5);
  picture->getContext()->makeCurrent();
  ClearFrame(0, 0, 0);
  // A column per x and a row per y: red = 5 x, green = 40 y, blue = x + y.
  TDIBHolder pattern(CreateDIB(37, 5, 3));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 37; ++x) {
      // Each row starts from scanLine, because padding may separate the rows. The largest values
      // are 40, 160 and 180, so no cast cuts anything off.
      std::uint8_t* p = pattern->scanLine(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(x + y);
      p[1] = static_cast<std::uint8_t>(40 * y);
      p[2] = static_cast<std::uint8_t>(5 * x);
    }
  }
  DrawDIBToFrame(*pattern, false);
  TDIBHolder image(picture->grabImage());
  // Fatal, since the loop below would read outside an image of another size.
  ASSERT_EQ(image->dibWidth, 37);
  ASSERT_EQ(image->dibHeight, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(PixelAt(*image, x, y), PixelAt(*pattern, x, y)) << x << ", " << y;
}

// The test framework builds a new fixture for each test, so the surface and its accumulation
// buffer start afresh and SetUp has just to make the context current.
class MemoryAccumulation : public ::testing::Test {
 protected:
  void SetUp() override { _surface->getContext()->makeCurrent(); }

  TBGR pixel() {
    TDIBHolder image(_surface->grabImage());
    // One inner pixel stands for the frame, as ClearFrame gives the whole of it one colour.
    return PixelAt(*image, 2, 1);
  }

  IPtr<IGLSurface> _surface = NewPBufferSurface(4, 3);
};

TEST_F(MemoryAccumulation, TwoSamplesAverageExactly) {
  IPtr<IAccumBuffer> accum = _surface->getAccumBuffer();
  accum->begin(2);
  ClearFrame(1, 0, 0);
  accum->accumulate();
  ClearFrame(0, 0, 1);
  accum->accumulate();
  // This green is not accumulated. It must be gone after finish, which shows that the average
  // replaces the frame.
  ClearFrame(0, 1, 0);
  EXPECT_TRUE(accum->finish(1, 2));
  // Red and blue are each 255 in one sample and 0 in the other: 255 / 2 = 127.5 comes out as 127.
  EXPECT_EQ(pixel(), (TBGR{127, 0, 127}));
}

TEST_F(MemoryAccumulation, WithoutSamplesOrCountNothingIsWritten) {
  IPtr<IAccumBuffer> accum = _surface->getAccumBuffer();
  accum->begin(3);
  ClearFrame(0, 1, 0);
  // No accumulate came after begin, so finish reports false and the green frame stays.
  EXPECT_FALSE(accum->finish(1, 1));
  EXPECT_EQ(pixel(), (TBGR{0, 255, 0}));

  // begin(0) counts the samples but reads and writes nothing.
  accum->begin(0);
  accum->accumulate();
  ClearFrame(0, 0, 1);
  EXPECT_TRUE(accum->finish(1, 1));
  // In blue, green, red order this is the blue of the last clear: finish returned true but left
  // the frame alone.
  EXPECT_EQ(pixel(), (TBGR{255, 0, 0}));
}

TEST_F(MemoryAccumulation, ANewSizeDropsTheBufferTheSameSizeKeepsIt) {
  IPtr<IAccumBuffer> accum = _surface->getAccumBuffer();
  _surface->setSize({4, 3});
  EXPECT_EQ(_surface->getAccumBuffer(), accum);
  _surface->setSize({2, 2});
  // The old buffer is still held here, so a new one cannot land on its address and pass for it.
  EXPECT_NE(_surface->getAccumBuffer(), accum);
}

}  // namespace
}  // namespace quorix
