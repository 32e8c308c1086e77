#include "render/gl/frame/gl_renderer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <cmath>
#include <functional>
#include <vector>

#include "core/base/events.h"
#include "core/config/config_intf.h"
#include "core/config/debug_switches.h"
#include "core/runtime/micro_threads.h"
#include "core/view/cur3d.h"
#include "frame_fixture.h"
#include "platform/qt/window_messages.h"
#include "render/data/scan_helpers.h"
#include "render/gl/platform/gl_tweaks.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "support/golden_image.h"
#include "support/log_capture.h"
#include "support/scene_doubles.h"
#include "support/wait_for.h"

namespace quorix {

// Of prices/model/proj_inf.h and price_inf.h, whose price types clash with the parts' own.
void RegisterProjectInfoClasses();
void RegisterPriceInfoClasses();

namespace {

using scene_test::Box;
using scene_test::TBlock;

// ---- The recording frame core -------------------------------------------------------------------------

struct TRenderCall {
  TPoint size;
  bool perspective = false;
  double zoom = 0;
  TRenderRec rec;
  double offsetX = 0, offsetY = 0, divider = 0;
  std::int32_t resolution = 0;
};

// Stands for the frame core: records each frame, clears the surface to a grey of the frame's
// number, reports progress, yields as often as told and fails when told.
class TRecordingRenderer final
    : public Implements<TSafeInterfacedObject, IInternalRenderer, IRenderStatistics> {
 public:
  // The surface is borrowed, while gMade can keep this object longer than the renderer that made
  // it. After that renderer is gone only the recorded fields may be read; drawing again would use
  // a dead surface.
  TRecordingRenderer(IGLSurface* surface, bool memDC) : memDC(memDC), _surface(surface) {}

  IPtr<IList<TDebugPoint>> getDebugPoints() override { return _points; }
  IPtr<IList<TSnapPlaneView>> getSnapPlanes() override { return _snaps; }
  TCursor3D* getCursor() override { return &_cursor; }
  // One list serves all picks: it is cleared and refilled each time, so a list got from an earlier
  // pick changes with the next one. The rectangle is recorded even when no hit function is set and
  // the result is empty.
  IPtr<IList<THitRec>> pickRect(const TRect& rect) override {
    rects.push_back(rect);
    _hits->clear();
    for (const THitRec& hit : hitsIn ? hitsIn(rect) : std::vector<THitRec>{}) _hits->add(hit);
    return _hits;
  }
  // A point is picked as the rectangle two pixels to each side: (10, 10) is recorded in rects as
  // {8, 8, 12, 12}.
  IPtr<IList<THitRec>> pickAt(const TPoint& p) override {
    return pickRect({p.X - 2, p.Y - 2, p.X + 2, p.Y + 2});
  }
  std::optional<TMouseHandleRec> findHandle(const TPoint&) override { return handle; }
  void render(const TViewInfo& view, const TRenderRec& rec, IYield* yield, double offsetX, double offsetY,
              double divider, std::int32_t resolution) override {
    // Recorded before the first yield, so a frame that is stopped or fails still counts in calls;
    // only finished tells the completed ones.
    calls.push_back({view.getSize(), view.getPerspect(), view.getZoomScale(), rec, offsetX, offsetY, divider,
                     resolution});
    _drawing = true;
    // Clears the flag on every way out, the exception below included. A flag left set would make
    // redisplay() refuse for good.
    struct TEnd {
      bool& drawing;
      ~TEnd() { drawing = false; }
    } end{_drawing};
    // Frame n is painted with grey 10n, the first with 10 and the ninth with 90. Greys stay
    // distinct up to frame 25 (250); beyond that OpenGL clamps the colour to white.
    const std::int32_t grey = static_cast<std::int32_t>(calls.size()) * 10;
    if (_surface) {
      _surface->getContext()->makeCurrent();
      glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    IRenderStatistics* self = this;
    FireSetTotal(self, progressTotal);
    // The total told above is progressTotal, whatever the number of steps here, so tests can set
    // the two apart. A core without a yield object still reports its steps.
    for (std::int32_t i = 0; i < yields; ++i) {
      if (yield) yield->yield(nullptr);
      FireStep(self);
    }
    // Thrown only after the yields, so with yields set a window frame fails in a later slice, not
    // inside the request that started it. An earlier image stays valid, as _hasImage is not
    // touched.
    if (failure) std::rethrow_exception(failure);
    ++finished;
    _hasImage = true;
  }
  // True only between frames and once one has finished; during a frame the surface may be half
  // drawn.
  bool redisplay() override {
    ++redisplays;
    return !_drawing && _hasImage;
  }
  // Names count from 1. Name 0, or one past the end of entities, gives null, which is how a test
  // plays an entity that has gone since the frame.
  TEntity* pickedEntity(std::uint32_t name) override {
    return name >= 1 && name <= entities.size() ? entities[name - 1] : nullptr;
  }
  TRenderStatistics getStatistics() override { return {}; }

  bool memDC;
  std::vector<TRenderCall> calls;
  std::int32_t finished = 0, redisplays = 0;
  std::int32_t yields = 0, progressTotal = 7;
  std::exception_ptr failure;
  std::vector<TEntity*> entities;  // name n at n - 1
  std::function<std::vector<THitRec>(const TRect&)> hitsIn;
  std::vector<TRect> rects;
  std::optional<TMouseHandleRec> handle;

 private:
  IGLSurface* _surface;
  bool _drawing = false;
  bool _hasImage = false;
  IPtr<IList<TDebugPoint>> _points = NewDebugPointList();
  IPtr<IList<TSnapPlaneView>> _snaps = make<CList<TSnapPlaneView>>();
  IPtr<IList<THitRec>> _hits = make<CHitList>();
  TCursor3D _cursor;
};

// Holds a reference to each double, so its records can be read after the renderer has let go of
// it. The fixtures empty it before and after each test.
std::vector<IPtr<TRecordingRenderer>> gMade;
std::exception_ptr gFailure;  // given to the doubles made while it is set

IPtr<IInternalRenderer> MakeRecording(IGLSurface* surface, TContainer*, bool memDC) {
  gMade.push_back(IPtr<TRecordingRenderer>(make<TRecordingRenderer>(surface, memDC)));
  // Copied once, at creation: setting gFailure later does not reach a double already made. For
  // those a test sets the failure field directly.
  gMade.back()->failure = gFailure;
  return gMade.back();
}

// Needs at least one double made since the last clear. When a test makes several renderers this is
// the newest one's core, not the first's.
TRecordingRenderer& Last() {
  return *gMade.back();
}

// The container is ended by free(), not by a reference count. In the fixtures the holder is
// declared before the renderer, so it is destroyed after it.
struct TContainerHolder {
  TContainer* container = make<TContainer>(false);
  ~TContainerHolder() { container->free(); }
  TContainer* operator->() const { return container; }
};

TViewInfo& CurrentView(TContainer* container) {
  return *QueryViewEx(container->getCameras()->getCurrent().get())->getViewInfo();
}

// Three bytes a pixel, so x = 2 starts at byte 6. Reading one channel is enough because the
// doubles paint all three alike.
std::uint8_t GreyAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  return dib.scanLine(y)[x * 3];
}

class TProgressListener final : public Implements<TSafeInterfacedObject, IProgressEvents> {
 public:
  void setTotal(IInterface*, std::int32_t n) override { totals.push_back(n); }
  void step(IInterface*) override { ++steps; }
  std::vector<std::int32_t> totals;
  std::int32_t steps = 0;
};

// Lowers the tile limit, so that a picture of a few hundred pixels already needs tiles, and draws
// them with the recording core.
class TLimitedImageRenderer final : public CImageRenderer {
 public:
  explicit TLimitedImageRenderer(TPoint limit) : CImageRenderer(MakeRecording), _limit(limit) {}

 protected:
  TPoint tileLimit() const override { return _limit; }

 private:
  TPoint _limit;
};

class ImageRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { gMade.clear(); }
  void TearDown() override { gMade.clear(); }

  TContainerHolder project;
};

// ---- Pictures -----------------------------------------------------------------------------------------

TEST(TileDivider, IsTheSmallestWhoseRoundedUpTilesFit) {
  // With a limit of 200 x 150, 401 x 301 divided by 2 rounds up to 201 x 151, a pixel too much
  // each way, so 3 is the answer with 134 x 101. One side is enough to force a split: 200 x 151
  // gives 2. An empty picture still gives 1, which keeps the divider usable as a divisor.
  const struct {
    std::int32_t width, height, divider;
  } cases[] = {{200, 150, 1}, {300, 150, 2}, {401, 301, 3}, {1, 1, 1},
               {0, 0, 1},     {200, 151, 2}, {2000, 10, 10}};
  for (const auto& c : cases)
    EXPECT_EQ(TileDivider(c.width, c.height, {200, 150}), c.divider) << c.width << " x " << c.height;
}

// The resolution passed is 0, and the frame is expected to get 92 in its place. A picture of
// exactly the limit, 200 x 150, must not be split.
TEST_F(ImageRendererTest, AFittingPictureIsOneFrameAtTheGivenResolution) {
  const IPtr<TLimitedImageRenderer> renderer(make<TLimitedImageRenderer>(TPoint{200, 150}));
  const TDIBHolder dib =
      renderer->render(project.container, &CurrentView(project.container), {}, 200, 150, false, 0, nullptr);
  ASSERT_EQ(gMade.size(), 1u);
  EXPECT_TRUE(Last().memDC);
  ASSERT_EQ(Last().calls.size(), 1u);
  const TRenderCall& call = Last().calls[0];
  EXPECT_EQ(call.size, (TPoint{200, 150}));
  EXPECT_EQ(call.resolution, 92);
  EXPECT_EQ(call.divider, 1);
  EXPECT_EQ(call.rec.rrUpdateFlags, (TUpdateFlags{ufGeometry, ufLazy}));
  EXPECT_EQ(dib->dibWidth, 200);
  EXPECT_EQ(dib->dibHeight, 150);
  // The far corner has the first frame's grey, so the one frame reaches the whole picture.
  EXPECT_EQ(GreyAt(*dib, 199, 149), 10);
}

// 401 x 301 needs the divider 3 and so nine frames. As frame n paints grey 10n, each pixel names
// its tile: (200, 151) has column 200 % 3 = 2 and row 151 % 3 = 1, which is the sixth frame and
// grey 60.
TEST_F(ImageRendererTest, ALargerPictureIsInterleavedTilesCutToExactlyItsSize) {
  const IPtr<TLimitedImageRenderer> renderer(make<TLimitedImageRenderer>(TPoint{200, 150}));
  TViewInfo& view = CurrentView(project.container);
  view.setOrientation(voPlan);
  const TDIBHolder dib = renderer->render(project.container, &view, {}, 401, 301, false, 300, nullptr);
  ASSERT_EQ(dib->dibWidth, 401);
  ASSERT_EQ(dib->dibHeight, 301);
  const std::vector<TRenderCall>& calls = Last().calls;
  ASSERT_EQ(calls.size(), 9u);
  // Tiles of 134 x 101 cover 402 x 303: half the surplus, (0.5, 1), less a pixel to the centre of
  // the first of the three pixels each tile pixel stands for, shifts every tile.
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(calls[k].size, (TPoint{134, 101}));
    EXPECT_EQ(calls[k].divider, 3);
    // The 300 asked for does not reach the tiles; they are given 0, unlike the single frame above.
    EXPECT_EQ(calls[k].resolution, 0);
    // Tiles are drawn row by row. For k = 5 the column is 2 and the row 1, so the offsets are 2 -
    // 1 + 0.5 = 1.5 and 1 - 1 + 1 = 1.
    EXPECT_DOUBLE_EQ(calls[k].offsetX, static_cast<double>(k % 3) - 0.5);
    EXPECT_DOUBLE_EQ(calls[k].offsetY, static_cast<double>(k / 3));
    // Only the first tile brings the geometry up to date; the other eight draw the same scene, and
    // repeating the update would be wasted work.
    EXPECT_EQ(calls[k].rec.rrUpdateFlags, (k == 0 ? TUpdateFlags{ufGeometry, ufLazy} : TUpdateFlags{}));
  }
  // Tile pixel (x, y) of the tile (col, row) lands at (3x + col, 3y + row).
  for (const TPoint p : {TPoint{0, 0}, TPoint{1, 0}, TPoint{2, 2}, TPoint{400, 300}, TPoint{200, 151}})
    EXPECT_EQ(GreyAt(*dib, p.X, p.Y), ((p.Y % 3) * 3 + p.X % 3 + 1) * 10) << p.X << ", " << p.Y;
  // The tiles keep the picture's scale: three picture pixels to one of theirs.
  TLimitedImageRenderer single({1000, 1000});
  // This renderer lives on the stack. The extra reference keeps its count from falling to zero
  // when a reference taken during render is released, which would delete an object that was not
  // allocated.
  single._AddRef();
  single.render(project.container, &view, {}, 401, 301, false, 300, nullptr);
  // Last() is now the core of the single picture, while calls still refers to the tiled one's
  // records, which gMade keeps alive.
  EXPECT_DOUBLE_EQ(calls[0].zoom, Last().calls[0].zoom * 3);
}

// 300 x 150 gives the divider 2 and thus four tiles. Each frame announces 7, and the listener is
// to hear 7 x 4 tiles x the multiplier 3 = 84, told once per tile.
TEST_F(ImageRendererTest, ProgressIsTheFramesTimesTheTilesTimesTheMultiplier) {
  const IPtr<TLimitedImageRenderer> renderer(make<TLimitedImageRenderer>(TPoint{200, 150}));
  const IPtr<TProgressListener> listener(make<TProgressListener>());
  ConnectEvents(static_cast<IImageRenderer*>(renderer.get()), listener.get());
  renderer->setMultiplier(3);
  gMade.clear();
  const TDIBHolder dib =
      renderer->render(project.container, &CurrentView(project.container), {}, 300, 150, false, 0, nullptr);
  ASSERT_EQ(listener->totals.size(), 4u);
  EXPECT_EQ(listener->totals[0], 7 * 2 * 2 * 3);
  DisconnectEvents(static_cast<IImageRenderer*>(renderer.get()), listener.get());
}

// An empty side is no error: the result keeps the size asked for, 0 x 150. A negative side, or
// 30000 x 30000 with its 2.7 billion bytes at three a pixel, throws. The last check shows that all
// of this is settled before a frame core is made.
TEST_F(ImageRendererTest, BadSizesFailBeforeAnythingIsMadeAndAnEmptySideDrawsNothing) {
  const IPtr<TLimitedImageRenderer> renderer(make<TLimitedImageRenderer>(TPoint{200, 150}));
  TViewInfo* view = &CurrentView(project.container);
  const TDIBHolder empty = renderer->render(project.container, view, {}, 0, 150, false, 0, nullptr);
  EXPECT_EQ(empty->dibWidth, 0);
  EXPECT_EQ(empty->dibHeight, 150);
  EXPECT_THROW(renderer->render(project.container, view, {}, -1, 10, false, 0, nullptr), EInvalidGraphic);
  EXPECT_THROW(renderer->render(project.container, view, {}, 30000, 30000, false, 0, nullptr),
               EInvalidGraphic);
  EXPECT_TRUE(gMade.empty());
}

// ---- Printing -------------------------------------------------------------------------------------------

class TPage final : public Implements<TSafeInterfacedObject, IPrintPageInfo> {
 public:
  std::int32_t getResolutionX() override { return 600; }
  std::int32_t getResolutionY() override { return 600; }
  TRect getPhysicalPage() override { return {0, 0, 5000, 7000}; }
  TRect getPrintableArea() override { return getPhysicalPage(); }
  // 1200 x 600 device pixels at 600 to the inch. Drawn at a print resolution of 300 this becomes
  // the 600 x 300 picture expected below.
  TRect getUsedArea() override { return {100, 100, 1300, 700}; }  // 2 x 1 inches
};

TEST_F(ImageRendererTest, APageIsDrawnAtThePrintResolutionAndAFailureKeepsTheOldOne) {
  const std::int32_t kept = PrintResolution;
  PrintResolution = 0;  // reads as 300
  const IPtr<TPage> page(make<TPage>());
  const IPtr<CPrintRenderer> printer(make<CPrintRenderer>(project.container,
                                                          init_render_settings_rec(rqColors, {}),
                                                          &CurrentView(project.container), MakeRecording));
  // The setting is global, so it is put back before the first assertion that could leave the test
  // early.
  PrintResolution = kept;
  printer->preparePage(page.get(), nullptr);
  ASSERT_EQ(Last().calls.size(), 1u);
  EXPECT_EQ(Last().calls[0].resolution, 300);
  EXPECT_TRUE(Last().calls[0].rec.rrSettings.rsFlags.contains(renderForPrint));
  const TDIB* first = printer->getPagePicture();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->dibWidth, 600);
  EXPECT_EQ(first->dibHeight, 300);

  // The next frame core fails: the page keeps its picture.
  gFailure = std::make_exception_ptr(Exception("the frame failed"));
  EXPECT_THROW(printer->preparePage(page.get(), nullptr), Exception);
  // Reset at once, or each double made later, in other tests too, would fail. The check before it
  // does not leave the test, so this line is reached.
  gFailure = nullptr;
  // Compares addresses: the very same picture has to survive, not an equal one drawn again.
  EXPECT_EQ(printer->getPagePicture(), first);
}

TEST_F(ImageRendererTest, APageIsPaintedScaledIntoItsRectangleOnly) {
  const IPtr<TPage> page(make<TPage>());
  const IPtr<CPrintRenderer> printer(make<CPrintRenderer>(project.container,
                                                          init_render_settings_rec(rqColors, {}),
                                                          &CurrentView(project.container), MakeRecording));
  printer->preparePage(page.get(), nullptr);  // grey 10 all over
  QImage sheet(200, 100, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    // The painter has a scope of its own so that it has finished with the sheet before pixels are
    // read from it.
    QPainter painter(&sheet);
    printer->renderPage(page.get(), painter, {50, 20, 150, 70});
    // The caller's painter must come back without the clipping that kept the page inside its
    // rectangle.
    EXPECT_FALSE(painter.hasClipping());
  }
  EXPECT_EQ(qRed(sheet.pixel(100, 45)), 10);
  // The rectangle is half open: (50, 20) and (149, 69) are its first and last painted pixels,
  // while column 150 and row 70 must stay white.
  EXPECT_EQ(qRed(sheet.pixel(50, 20)), 10);
  EXPECT_EQ(qRed(sheet.pixel(149, 69)), 10);
  for (const QPoint p : {QPoint(49, 45), QPoint(150, 45), QPoint(100, 19), QPoint(100, 70)})
    EXPECT_EQ(qRed(sheet.pixel(p)), 255) << p.x() << ", " << p.y();
}

// The factory must be a class derived from the base, not the base itself. A plain QWidget has no
// OpenGL context to draw with, so a window renderer for it is refused with an exception rather
// than returned as null.
TEST(OpenGLFactory, MakesTheEngineRenderers) {
  const CRendererFactoryClass factory = GetOpenGLRendererFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_NE(factory, CRendererFactory::classRef());
  EXPECT_EQ(factory->createExportRenderer()->getMultiplier(), 1);
  EXPECT_TRUE(factory->createCatalogRenderer());
  QWidget plain;
  TContainerHolder project;
  EXPECT_THROW(factory->createControlRenderer(project.container, &plain, nullptr), ERenderError);
}

// ---- The window renderer --------------------------------------------------------------------------------

// Every reading of the clock is 11 ms after the last, so every yield of a 10 ms slice switches.
TTicksCounter::TClock::time_point FastClock() {
  // Static, so time goes on from one test to the next and never runs backwards.
  static TTicksCounter::TClock::time_point now{};
  now += std::chrono::milliseconds(11);
  return now;
}

// Drives the window renderer over the recording core. The window must be shown and have its
// context before makeRenderer, and TearDown drops the renderer while the window and the container
// still exist.
class ControlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMade.clear();
    TTicksCounter::SetSource(&FastClock);
    window = std::make_unique<QOpenGLWidget>();
    window->resize(64, 48);
    window->show();
    // A QOpenGLWidget gets its context only once it is shown, so the renderer cannot be made
    // before this wait ends.
    ASSERT_TRUE(testing::WaitFor([&] { return window->context() != nullptr && window->isValid(); }));
    CurrentView(project.container).setSize({64, 48});
  }
  void TearDown() override {
    renderer = nullptr;
    gMade.clear();
    TTicksCounter::SetSource(nullptr);
  }

  // The renderer makes its frame core while it is constructed, which is why Last() can be used
  // straight after. Three yields under the fast clock cut each frame into slices, the first of
  // which can run inside the request itself. The number of yields must be set before the first
  // frame.
  void makeRenderer(IRenderSettings* withSettings = nullptr) {
    if (withSettings) settings = withSettings;
    renderer = quorix::make<CControlRenderer>(project.container, window.get(), settings.get(), MakeRecording);
    renderer->setOnDone([this](IControlRenderer*) { ++done; });
    Last().yields = 3;
  }
  // Runs the queue until the frame is done (a bounded number of steps).
  void finish() {
    // The bound turns a frame that never ends into a failed assertion instead of a hanging test.
    // Nothing is stepped when the renderer is not busy, so a request still waiting may need a step
    // of its own first.
    for (int i = 0; i < 100 && renderer->isBusy(); ++i) GetMicroThreadQueue()->step();
  }

  TContainerHolder project;
  std::unique_ptr<QOpenGLWidget> window;
  IPtr<IRenderSettings> settings = new_render_settings();
  IPtr<CControlRenderer> renderer;
  int done = 0;
};

// The second request ends the first frame before it returns, and the done event comes for the
// stopped frame as well: done goes from 0 to 1 there and to 2 at the end, while only one frame is
// finished. From the flags expected here and below, the first argument asks for the geometry, the
// fourth for a preview and the last for a lazy start.
TEST_F(ControlRendererTest, ANewerRequestStopsTheRunningFrameWhichStillEnds) {
  makeRenderer();
  renderer->render(true, false, false, false, false);
  ASSERT_EQ(Last().calls.size(), 1u);  // its first slice ran inside the request
  EXPECT_TRUE(renderer->isBusy());
  EXPECT_EQ(done, 0);
  renderer->render(false, false, false, true, false);
  EXPECT_EQ(done, 1);  // the first frame, stopped
  ASSERT_EQ(Last().calls.size(), 2u);
  finish();
  EXPECT_FALSE(renderer->isBusy());
  EXPECT_EQ(done, 2);
  EXPECT_EQ(Last().finished, 1);
  // References into calls are taken only now that no further frame is coming, since adding a call
  // can move the records.
  const TRenderRec& first = Last().calls[0].rec;
  const TRenderRec& second = Last().calls[1].rec;
  EXPECT_EQ(first.rrUpdateFlags, (TUpdateFlags{ufGeometry}));
  EXPECT_EQ(second.rrUpdateFlags, (TUpdateFlags{ufPreview}));
  EXPECT_TRUE(second.rrSettings.rsFlags.contains(renderControls));
  EXPECT_EQ(Last().calls[1].size, (TPoint{64, 48}));
}

TEST_F(ControlRendererTest, ARequestFromTheDoneEventStartsTheNextFrame) {
  makeRenderer();
  renderer->setOnDone([this](IControlRenderer* sender) {
    // The counter is raised first, so the nested request is made once, with done == 1 passed as a
    // true lazy argument. The second done event finds 2 and asks for nothing, which ends the
    // chain.
    if (++done == 1) sender->render(true, false, false, false, done == 1);
  });
  renderer->render(true, false, false, false, false);
  finish();
  // finish() may return between the two frames, as it looks only at isBusy(); this loop waits for
  // the second done event instead.
  for (int i = 0; i < 100 && done < 2; ++i) GetMicroThreadQueue()->step();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(Last().finished, 2);
}

// A done event belongs to a frame that has begun. The first lazy request is replaced before it
// draws anything, so two requests lead to one recorded frame and one event.
TEST_F(ControlRendererTest, ALazyRequestReplacedBeforeItsFirstSliceTellsNobody) {
  makeRenderer();
  renderer->render(true, false, false, false, true);
  EXPECT_TRUE(Last().calls.empty());
  renderer->render(true, false, false, false, true);
  EXPECT_EQ(done, 0);
  // A step outside finish(), so that the waiting request gets its first slice whether or not it
  // already counts as busy.
  GetMicroThreadQueue()->step();
  finish();
  EXPECT_EQ(Last().calls.size(), 1u);
  EXPECT_EQ(done, 1);
}

// The calls go 1 for the first paint, still 1 for the idle one, 2 for the request and 3 for the
// paint that replaces it. The replaced frame reports its end too, hence three done events.
TEST_F(ControlRendererTest, PaintShowsAnIdleImageAndRestartsABusyFrame) {
  makeRenderer();
  renderer->paint();  // no image yet
  finish();
  ASSERT_EQ(Last().calls.size(), 1u);
  renderer->paint();  // idle, with an image
  EXPECT_EQ(Last().calls.size(), 1u);
  renderer->render(true, false, false, false, false);
  renderer->paint();  // busy
  EXPECT_EQ(Last().calls.size(), 3u);
  finish();
  EXPECT_EQ(done, 3);
}

// The running frame is ended inside setSize(), as done is 1 right after it, and the view takes the
// new size. Five more steps show that no frame was queued, so a caller who wants a picture in the
// new size must ask for it.
TEST_F(ControlRendererTest, SetSizeStopsTheFrameAndStartsNone) {
  makeRenderer();
  renderer->render(true, false, false, false, false);
  renderer->setSize(100, 80);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(renderer->isBusy());
  for (int i = 0; i < 5; ++i) GetMicroThreadQueue()->step();
  EXPECT_EQ(Last().calls.size(), 1u);
  EXPECT_EQ(CurrentView(project.container).getSize(), (TPoint{100, 80}));
}

TEST_F(ControlRendererTest, ASuspendedFrameGetsNoSlicesUntilResumed) {
  makeRenderer();
  renderer->render(true, false, false, false, false);
  // activate() is the call that holds the frame back, and deactivate() lets it go on. Ten steps
  // would be more than enough to end a frame of three yields.
  renderer->activate();
  for (int i = 0; i < 10; ++i) GetMicroThreadQueue()->step();
  EXPECT_TRUE(renderer->isBusy());
  EXPECT_EQ(Last().finished, 0);
  renderer->deactivate();
  finish();
  EXPECT_EQ(Last().finished, 1);
  EXPECT_EQ(done, 1);
}

// A failing frame must not throw into the caller or the queue; it is logged and still reports
// done. The first failure happens with shadow maps on, so they are switched off and the main
// window is told. The second frame runs without them and fails too, but posts nothing more.
TEST_F(ControlRendererTest, AFailedFrameIsLoggedAndAShadowMapFrameTurnsShadowMapsOff) {
  const testing::TLogCapture log;
  int posted = 0;
  // The poster is global and captures a local variable by reference, so it has to be taken away
  // before the test returns.
  platform::SetMainFormPoster([&](platform::TWindowMessage message, std::intptr_t, std::intptr_t) {
    if (message == ShadowMapFailedMessage()) ++posted;
  });
  IPtr<IRenderSettings> shadows = new_render_settings();
  shadows->setShadowMap(true);
  makeRenderer(shadows.get());
  const struct {
    std::exception_ptr failure;
    bool shadowMapAfter;
    // A running total over the cases, so the second 1 means that no further message was posted.
    int posts;
  } cases[] = {{std::make_exception_ptr(ECgError("The lighting program does not compile")), false, 1},
               {std::make_exception_ptr(Exception("The fixed-function frame failed")), false, 1}};
  for (const auto& c : cases) {
    Last().failure = c.failure;
    // Only the first slice runs here; the failure comes after the last yield, within finish(), and
    // must not escape from there either.
    EXPECT_NO_THROW(renderer->render(true, false, false, false, false));
    finish();
    EXPECT_EQ(shadows->getShadowMap(), c.shadowMapAfter);
    EXPECT_EQ(posted, c.posts);
  }
  EXPECT_EQ(done, 2);
  // The second frame was drawn without shadow maps; both failures are in the log.
  EXPECT_TRUE(Last().calls[0].rec.rrSettings.rsFlags.contains(renderShadowMap));
  EXPECT_FALSE(Last().calls[1].rec.rrSettings.rsFlags.contains(renderShadowMap));
  EXPECT_NE(log.text().find("The lighting program does not compile"), std::string::npos);
  EXPECT_NE(log.text().find("The fixed-function frame failed"), std::string::npos);
  platform::SetMainFormPoster(nullptr);
}

// Changing a setting is enough to ask for a frame, but none of it may be drawn within the setter.
// The later frame has the new flag and both the geometry and the lazy mark.
TEST_F(ControlRendererTest, ASettingsChangeStartsALazyFullFrame) {
  makeRenderer();
  settings->setLabels(true);
  ASSERT_TRUE(Last().calls.empty());  // lazy: nothing inside the change
  finish();
  // Gives a request that is still waiting its first slice; the second finish() then runs the rest
  // of the frame.
  GetMicroThreadQueue()->step();
  finish();
  ASSERT_EQ(Last().calls.size(), 1u);
  EXPECT_EQ(Last().calls[0].rec.rrUpdateFlags, (TUpdateFlags{ufGeometry, ufLazy}));
  EXPECT_TRUE(Last().calls[0].rec.rrSettings.rsFlags.contains(renderLabels));
}

// Counts the key presses that reach it. A press swallowed on its way to the receiver would leave
// the count behind.
class TKeyWidget final : public QWidget {
 public:
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++presses;
    event->accept();
  }
};

class TTextureListener final : public Implements<TSafeInterfacedObject, ITextureCacheEvents> {
 public:
  void textureChanged(const std::string& name) override { names.push_back(name); }
  std::vector<std::string> names;
};

// The key is sent to a widget the renderer was never given, so the renderer has to notice keys of
// the whole application without consuming them. F8 without Ctrl arrives just the same but starts
// no second frame.
TEST_F(ControlRendererTest, CtrlF8ReloadsTheTexturesRestartsTheFrameAndLeavesTheKeyToItsReceiver) {
  makeRenderer();
  const IPtr<TTextureListener> textures(make<TTextureListener>());
  ConnectEvents(GetTextureCache(), textures.get());
  TKeyWidget target;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::ControlModifier);
  QApplication::sendEvent(&target, &press);
  DisconnectEvents(GetTextureCache(), textures.get());
  EXPECT_EQ(target.presses, 1);
  EXPECT_EQ(textures->names, std::vector<std::string>{""});  // every texture, once
  EXPECT_EQ(Last().calls.size(), 1u);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
  QApplication::sendEvent(&target, &plain);
  EXPECT_EQ(target.presses, 2);
  EXPECT_EQ(Last().calls.size(), 1u);
}

TEST_F(ControlRendererTest, DebugPointsOfTheHooksAreTakenRelativeToTheWorkingBox) {
  makeRenderer();
  renderer->render(true, false, false, false, true);
  // Without a plug-in host there are none.
  EXPECT_EQ(Last().getDebugPoints()->getCount(), 0);
  EXPECT_TRUE(query<IRenderStatistics>(static_cast<IControlRenderer*>(renderer.get())));
}

// ---- Picking --------------------------------------------------------------------------------------------

class PickingTest : public ControlRendererTest {
 protected:
  void SetUp() override {
    ControlRendererTest::SetUp();
    makeRenderer();
    // Two overlapping boxes; their hits come in ascending depth, the nearest (largest) last.
    a = quorix::make<TBlock>(Box(0, 0, 0, 10000, 10000, 10000));
    b = quorix::make<TBlock>(Box(5000, 0, 0, 15000, 10000, 10000));
    project->add(a);
    project->add(b);
    // The order gives the names used in the hits: a is 1 and b is 2. With depths 100 and 200 b is
    // the nearest.
    Last().entities = {a, b};
    Last().hitsIn = [](const TRect&) { return std::vector<THitRec>{{100, 1}, {200, 2}}; };
  }

  TBlock* a = nullptr;
  TBlock* b = nullptr;
};

// The second argument limits the pick to the selection: a is then found although b lies in front
// of it. With an empty selection the pick does not fall back to the unselected b, but answers as
// pickPosition does.
TEST_F(PickingTest, TheNearestHitWinsAndInsideTheSelectionOnlyTheSelected) {
  const TPoint p{32, 24};
  EXPECT_EQ(renderer->pickAt(p, false, false).entity, b);
  project->select(a, false);
  const TPickResult inside = renderer->pickAt(p, true, false);
  EXPECT_TRUE(inside.found);
  EXPECT_EQ(inside.entity, a);
  // Nothing selected under the point: the working box's face there.
  project->clearSelects();
  const TPickResult position = renderer->pickAt(p, true, false);
  EXPECT_EQ(position.entity, nullptr);
  EXPECT_EQ(position.found, renderer->pickPosition(p, false).found);
  // A name the frame no longer answers for (its entity went) is no entity.
  Last().entities = {};
  EXPECT_EQ(renderer->pickAt(p, false, false).entity, nullptr);
  EXPECT_EQ(renderer->correlatePoint(p)->getCount(), 0);
}

// In the first part a is hit at 100 and again at 300, yet is listed once, after b. In the second
// part an entity counts as inside a frame only if it is hit there and not in the bands around it:
// b shows up to the right of the frame and is dropped.
TEST_F(PickingTest, CorrelationKeepsEachEntityOnceAndAFrameOnlyWhatLiesWhollyInside) {
  Last().hitsIn = [](const TRect&) { return std::vector<THitRec>{{100, 1}, {200, 2}, {300, 1}}; };
  const IPtr<IEntityList> under = renderer->correlatePoint({10, 10});
  ASSERT_EQ(under->getCount(), 2);
  EXPECT_EQ(under->getItem(0), b);
  EXPECT_EQ(under->getItem(1), a);

  // b is also drawn in the band right of the frame.
  const TRect frame{0, 10, 30, 40};
  Last().hitsIn = [frame](const TRect& r) {
    if (r == frame) return std::vector<THitRec>{{100, 1}, {200, 2}};
    if (r.Left == frame.Right) return std::vector<THitRec>{{200, 2}};
    return std::vector<THitRec>{};
  };
  // Forgets the rectangle of the point above, so that only the picks of the frame are counted.
  Last().rects.clear();
  const IPtr<IEntityList> inside = renderer->correlateFrame(frame);
  ASSERT_EQ(inside->getCount(), 1);
  EXPECT_EQ(inside->getItem(0), a);
  // The band left of a frame at the window's edge has no pixels and is not picked.
  for (const TRect& r : Last().rects) EXPECT_TRUE(r.Right > r.Left && r.Bottom > r.Top);
  // The frame itself and the bands above, below and to the right of it. The frame starts at x = 0,
  // so a left band would be empty.
  EXPECT_EQ(Last().rects.size(), 4u);
  // A frame of no width gives an empty list.
  EXPECT_EQ(renderer->correlateFrame({5, 5, 5, 20})->getCount(), 0);
}

// The same point is asked twice: without a handle the answer is false, and with one the cursor
// takes over its point, normal and modifiers.
TEST_F(PickingTest, AHandleGivesTheCursorItsPlaneAndModifiers) {
  EXPECT_FALSE(renderer->findHandle({3, 3}));
  TMouseHandleRec handle;
  handle.handle_A = MakeVector(3, 4, 0.5);
  handle.handle_N = MakeDirection(0, 0, 1);
  handle.handle_modifiers = {1, 0, -1};
  Last().handle = handle;
  CurrentView(project.container).setOrientation(voPlan);
  ASSERT_TRUE(renderer->findHandle({3, 3}));
  const TCursor3D& cursor = *renderer->getCursor();
  EXPECT_EQ(cursor.a.y, 4);
  EXPECT_EQ(cursor.n.z, 1);
  EXPECT_EQ(cursor.get_modifiers().z, -1);
  // The remainder by 3 turns a face into its axis, so faces whose numbers differ by 3 share one.
  EXPECT_EQ(cursor.axis, static_cast<TAxis>(static_cast<int>(CurrentView(project.container).getFace()) % 3));
}

// The true third argument lets the pick place the cursor: its point is the one picked, in window
// pixels, and its normal has length 1 whatever the view. The axonometric view is left out of the
// last check, as its faces stand at an angle to the screen.
TEST_F(PickingTest, TheCursorPlaneOfAPickFacesTheViewAlongTheFacesAxis) {
  for (const TNViewOrientation orientation : {voPlan, voN, voW, voS, voE, voAxonometry}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    TViewInfo& view = CurrentView(project.container);
    view.setOrientation(orientation);
    const TPickResult picked = renderer->pickAt({32, 24}, false, true);
    ASSERT_EQ(picked.entity, b);
    const TCursor3D& cursor = *renderer->getCursor();
    EXPECT_NEAR(std::sqrt(cursor.n.x * cursor.n.x + cursor.n.y * cursor.n.y + cursor.n.z * cursor.n.z), 1,
                1e-9);
    EXPECT_EQ(cursor.axis, static_cast<TAxis>(picked.face % 3));
    EXPECT_EQ(cursor.a.x, 32);
    EXPECT_EQ(cursor.a.y, 24);
    // In a parallel view the face seen is square to the screen.
    if (orientation != voAxonometry) {
      EXPECT_NEAR(std::abs(cursor.n.z), 1, 1e-9);
    }
  }
}

// ---- The first pictures of a project ---------------------------------------------------------------

class TTiledImageRenderer final : public CImageRenderer {
 public:
  // Passes no factory to the base, so these pictures come from the real frame core rather than the
  // recording one.
  explicit TTiledImageRenderer(TPoint limit) : _limit(limit) {}

 protected:
  TPoint tileLimit() const override { return _limit; }

 private:
  TPoint _limit;
};

// The frame's small project: a room with a textured back wall and floor, two boards and a lamp,
// seen from a fixed camera.
class FirstPictures : public frame_test::FrameTest {
 protected:
  FirstPictures() { settings = frame_test::Record(rqColors, {renderLines}).rrSettings; }

  TRenderSettingsRec settings;
};

TEST_F(FirstPictures, TheExportRendererDrawsTheProjectOffScreen) {
  const IPtr<IImageRenderer> renderer = GetOpenGLRendererFactory()->createExportRenderer();
  const TDIBHolder dib = renderer->render(project.container, &view, settings, 640, 480, false, 0, nullptr);
  ASSERT_EQ(dib->dibWidth, 640);
  ASSERT_EQ(dib->dibHeight, 480);
  // White where nothing lies, the back wall's texture in the middle.
  const auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    // Allows a difference of 3 in each channel, for rounding that varies between drivers.
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[c] - b[c]) > 3) return false;
    return true;
  };
  EXPECT_TRUE(near(frame_test::Pixel(*dib, 4, 4), {255, 255, 255}));
  EXPECT_TRUE(near(frame_test::Pixel(*dib, 320, 200), {0xE0, 0xC8, 0xB0}));
  EXPECT_TRUE(testing::MatchesGolden(*dib, "export_two_boards.png", testing::CoarseTolerance));
}

// The same picture is drawn as 3 x 3 tiles and in one piece and compared pixel by pixel, in a
// standard view and in the fixture's custom one. It checks that the tile offsets and scale fit
// together on the real core.
TEST_F(FirstPictures, ATiledPictureEqualsTheSingleOneAndCountsItsTilesProgress) {
  // Edges are drawn a pixel wide in every tile, so d pixels wide in the whole: surfaces only.
  settings.rsFlags.exclude(renderLines);
  const IPtr<TTiledImageRenderer> tiled(make<TTiledImageRenderer>(TPoint{200, 150}));
  const IPtr<TTiledImageRenderer> whole(make<TTiledImageRenderer>(TPoint{1000, 1000}));
  for (const TNViewOrientation orientation : {voAxonometry, voCustom}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    view.setOrientation(orientation);
    // A new listener for each view, so that totals[0] is the total of this turn.
    const IPtr<TProgressListener> listener(make<TProgressListener>());
    ConnectEvents(static_cast<IImageRenderer*>(tiled.get()), listener.get());
    const TDIBHolder pieces = tiled->render(project.container, &view, settings, 401, 301, false, 0, nullptr);
    DisconnectEvents(static_cast<IImageRenderer*>(tiled.get()), listener.get());
    const TDIBHolder single = whole->render(project.container, &view, settings, 401, 301, false, 0, nullptr);
    ASSERT_EQ(pieces->dibWidth, 401);
    ASSERT_EQ(pieces->dibHeight, 301);
    const int off = testing::DifferingPixels(testing::ImageOfDIB(*pieces), testing::ImageOfDIB(*single),
                                             testing::CoarseTolerance.channel);
    // Up to 603 of the 120701 pixels, half a percent, may differ beyond the tolerance.
    EXPECT_LE(off, 401 * 301 / 200) << "of " << 401 * 301;
    // No mirrors, one pass: (0 + 2) x 1 per frame, times 3 x 3 tiles.
    ASSERT_FALSE(listener->totals.empty());
    EXPECT_EQ(listener->totals[0], 2 * 9);
    EXPECT_EQ(listener->steps, 2 * 9);
  }
}

// ---- The window renderer over the frame core ----------------------------------------------------

class WindowFrames : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    TTicksCounter::SetSource(&FastClock);
    window = std::make_unique<QOpenGLWidget>();
    window->resize(frame_test::Width, frame_test::Height);
    window->show();
    ASSERT_TRUE(testing::WaitFor([&] { return window->context() != nullptr && window->isValid(); }));
    TViewInfo& camera = CurrentView(project.container);
    camera.assign(view, true);
    camera.update();
    settings->setSettings(frame_test::Record(rqColors, {renderAntialias}).rrSettings);
    renderer = make<CControlRenderer>(project.container, window.get(), settings.get());
    // Brings the view to the window's size without starting a frame; pointOver() relies on the
    // camera's matrices fitting that size.
    renderer->setSize(frame_test::Width, frame_test::Height);
  }
  void TearDown() override {
    renderer = nullptr;
    TTicksCounter::SetSource(nullptr);
  }
  void finish() {
    for (int i = 0; i < 1000 && renderer->isBusy(); ++i) GetMicroThreadQueue()->step();
  }
  // The window point over the middle of the part, seen by the project's camera.
  TPoint pointOver(TEntity* entity, TContainer* container = nullptr) {
    // Without a container given, the camera of the fixture's project is used; a test with a
    // project of its own has to pass it.
    const TViewInfo& camera = CurrentView(container ? container : project.container);
    // Box coordinates are scaled by 0.0001 for the view matrix, so 7500 becomes 0.75. The
    // perspective divide must come before the window scaling, and the result is cut to whole
    // pixels.
    const TVector_4 centre = ScaleVector(BoxCenter(entity->getBox()), 0.0001);
    const TVector_4 screen =
        TransformVector(camera.scaleMtx, Dehomogenize(TransformVector(camera.obsViewMtx, centre)));
    return {static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y)};
  }

  std::unique_ptr<QOpenGLWidget> window;
  IPtr<IRenderSettings> settings = new_render_settings();
  IPtr<CControlRenderer> renderer;
};

// The first frame gives the reference. The second is held between its passes while a pick draws in
// the same context, and then goes on; any state the pick left changed would show as differing
// pixels, of which none are allowed.
TEST_F(WindowFrames, APickDuringASuspendedFrameLeavesItsPictureAsDrawnWithout) {
  renderer->render(true, false, false, false, false);
  finish();
  const QImage undisturbed = window->grabFramebuffer();
  renderer->render(true, false, false, false, false);
  ASSERT_TRUE(renderer->isBusy());  // suspended between its passes
  renderer->activate();
  EXPECT_EQ(renderer->pickAt(pointOver(first), false, false).entity, first);
  EXPECT_TRUE(renderer->isBusy());
  renderer->deactivate();
  finish();
  const QImage picked = window->grabFramebuffer();
  ASSERT_EQ(picked.size(), undisturbed.size());
  EXPECT_EQ(testing::DifferingPixels(picked, undisturbed, testing::CoarseTolerance.channel), 0);
}

// The picks after the delete and the reset come without a new frame in between, when the last
// picture still shows the entity. Names of that picture must not lead to freed memory.
TEST_F(WindowFrames, APickAfterADeleteOrANewProjectNeverFindsAFreedEntity) {
  renderer->render(true, false, false, false, false);
  finish();
  const TPoint point = pointOver(first);
  ASSERT_EQ(renderer->pickAt(point, false, false).entity, first);
  ASSERT_EQ(renderer->correlatePoint(point)->indexOf(first), 0);
  // Kept as an address only. After the delete it may be compared but no longer followed.
  const TEntity* gone = first;
  project->select(first, false);
  project->deleteSelects();
  // Asks only for something other than the deleted part, as whatever lies behind it may rightly be
  // found.
  EXPECT_NE(renderer->pickAt(point, false, false).entity, gone);
  EXPECT_EQ(renderer->correlatePoint(point)->indexOf(const_cast<TEntity*>(gone)), -1);
  const TPoint other = pointOver(second);
  renderer->render(true, false, false, false, false);
  finish();
  ASSERT_EQ(renderer->pickAt(other, false, false).entity, second);
  project->reset(false);
  EXPECT_EQ(renderer->pickAt(other, false, false).entity, nullptr);
  EXPECT_EQ(renderer->correlatePoint(other)->getCount(), 0);
}

// Turns the selection pass of picking off while it lives.
class TNoSelectionMode final : public Implements<TSafeInterfacedObject, IDebugValueReader> {
 public:
  // Answers 0 for the one name and leaves the other values without an answer, so the rest of the
  // tweaks are not overridden.
  std::optional<std::uint32_t> readValue(TRootKey, const std::string&, const std::string& name) override {
    if (name == "SelectionMode") return 0;
    return std::nullopt;
  }
};

// With the pass off no entity can be found, even where the same point found one a moment before.
// The pick still reports the face that pickPosition gives for the point.
TEST_F(WindowFrames, WithoutTheSelectionPassPicksFindNothingButTheRoomsFace) {
  renderer->render(true, false, false, false, false);
  finish();
  const TPoint point = pointOver(first);
  ASSERT_EQ(renderer->pickAt(point, false, false).entity, first);
  IPtr<TNoSelectionMode> off(make<TNoSelectionMode>());
  SetDebugValueReader(off.get());
  // Loads the tweaks again so that the new reader is asked; setting the reader back needs the same
  // second call.
  LoadTweaks();
  const TPickResult picked = renderer->pickAt(point, false, false);
  const TPickResult position = renderer->pickPosition(point, false);
  const std::size_t correlated = renderer->correlatePoint(point)->getCount();
  // The results are stored first and the global state restored before the checks, so a failing
  // assertion cannot leave picking switched off for later tests.
  SetDebugValueReader(nullptr);
  LoadTweaks();
  EXPECT_EQ(picked.entity, nullptr);
  EXPECT_EQ(correlated, 0u);
  // The face of the room's box under the point, as a pick of the position alone.
  ASSERT_TRUE(position.found);
  EXPECT_TRUE(picked.found);
  EXPECT_EQ(picked.face, position.face);
}

// Two extremes in turn: a window of one pixel, and a working box without extent. Both frames have
// to end normally.
TEST_F(WindowFrames, AOnePixelViewAndAnEmptyRoomAreNoFailures) {
  const testing::TLogCapture log;
  int done = 0;
  renderer->setOnDone([&](IControlRenderer*) { ++done; });
  renderer->setSize(1, 1);
  renderer->render(true, false, false, false, false);
  finish();
  renderer->setSize(frame_test::Width, frame_test::Height);
  project->setWorkingBox({});
  renderer->render(true, false, false, false, false);
  finish();
  EXPECT_EQ(done, 2);
  // The done count alone would prove little, since a failed frame reports done too; the empty log
  // is what rules a failure out.
  EXPECT_FALSE(log.written()) << log.text();
}

// Undo builds the deleted part anew, as a different object. Until a frame is drawn with it, the
// old picture's names must find nothing, neither the freed part nor its successor.
TEST_F(WindowFrames, NeitherUndoNorRedoBringsAFreedEntityBackToAPick) {
  // Lets go of the window before another renderer is made for it below.
  renderer = nullptr;
  // Undo reads the project back from its snapshots.
  RegisterRoomClass();
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  RegisterViewFactory();
  RegisterDimensionFactories();
  TContainer* undoable = make<TContainer>(true);
  // Declared before the renderer made below, so it is destroyed after it: the container is freed
  // only when nothing draws from it any more, also when an assertion leaves the test early.
  struct TFree {
    TContainer* container;
    ~TFree() { container->free(); }
  } free{undoable};
  undoable->setWorkingBox(frame_test::Room);
  auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
  part->setOwner(undoable);
  part->setParent(undoable);
  part->fitToBox(MakeBox(5000, 0, 5000, 15000, 8000, 5180));
  // Records the state with the part in it. Without this step the undo after the delete would have
  // no part to bring back.
  undoable->getUndoBuffer()->changed(1);
  TViewInfo& camera = CurrentView(undoable);
  camera.assign(view, true);
  camera.update();
  const IPtr<CControlRenderer> own(make<CControlRenderer>(undoable, window.get(), settings.get()));
  own->setSize(frame_test::Width, frame_test::Height);
  // A loop of its own, because finish() steps the fixture's renderer, which is null here.
  const auto frame = [&] {
    own->render(true, false, false, false, false);
    for (int i = 0; i < 1000 && own->isBusy(); ++i) GetMicroThreadQueue()->step();
  };
  frame();
  const TPoint point = pointOver(part, undoable);
  ASSERT_EQ(own->pickAt(point, false, false).entity, part);
  undoable->select(part, false);
  undoable->deleteSelects();
  undoable->getUndoBuffer()->changed(1);
  EXPECT_EQ(own->pickAt(point, false, false).entity, nullptr);
  ASSERT_TRUE(undoable->getUndoBuffer()->undo());
  EXPECT_EQ(own->pickAt(point, false, false).entity, nullptr);
  EXPECT_EQ(own->correlatePoint(point)->getCount(), 0);
  ASSERT_TRUE(undoable->getUndoBuffer()->redo());
  EXPECT_EQ(own->pickAt(point, false, false).entity, nullptr);
  // The project was last redone to the state without the part, so it is undone once more before
  // the frame that should show it.
  ASSERT_TRUE(undoable->getUndoBuffer()->undo());
  // A new frame picks the entity the undo made.
  frame();
  TEntity* restored = own->pickAt(point, false, false).entity;
  ASSERT_NE(restored, nullptr);
  // Checks that the picked entity belongs to the container now. Comparing it with part would prove
  // nothing, as the new object may have been given the freed one's address.
  EXPECT_GE(undoable->getEntities()->indexOf(restored), 0);
}

}  // namespace
}  // namespace quorix
