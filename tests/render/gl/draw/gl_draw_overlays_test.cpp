/*
 * Checks the overlay drawing in two stages. The first tests call the geometry helpers alone, with
 * no GL context, and compare the returned points and line positions. The rest draw into a 64 x 64
 * off-screen surface that the fixture makes current before each test, then read the pixels back as
 * blue, green and red. Those tests rely on the matrices, clear colour and depth function left by
 * SetUp, so one that needs another view loads its projection before drawing.
 */
#include "render/gl/draw/gl_draw_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gl_draw_test_support.h"
#include "render/gl/draw/gl_draw_background.h"
#include "render/gl/platform/gl_surface.h"
#include "support/golden_image.h"

namespace quorix {
namespace {

using testing::FlatBitmap;
using testing::MatchesGolden;
using testing::PixelAt;
using Pixel = std::array<int, 3>;

TSnapPlaneView SnapPlane(double a, double b, double c, double d, const TAABB& box) {
  return TSnapPlaneView{float4{a, b, c, d}, box};
}

// The margin of 1e-9 lets a clipped corner lie on a box face despite rounding.
bool Inside(const float3& p, const TAABB& box) {
  constexpr double e = 1e-9;
  return p.x >= box.left - e && p.x <= box.right + e && p.y >= box.bottom - e && p.y <= box.top + e &&
         p.z >= box.back - e && p.z <= box.front + e;
}

TEST(SnapPlanes, TheSquareIsClippedToThePlanesBox) {
  const TAABB box{-1, -1, -1, 1, 1, 1};
  // (1, 1, 1) is parallel to the first edge vector's axis: the second one stands in.
  const std::vector<float3> diagonal = ClipSnapPlane(SnapPlane(1, 1, 1, 0.5, box));
  // A clipped plane that leaves an area has at least three corners; stopping here also keeps the
  // loop from passing on an empty result.
  ASSERT_GE(diagonal.size(), 3u);
  for (const float3& p : diagonal) {
    EXPECT_TRUE(Inside(p, box));
    // The plane is a*x + b*y + c*z = d, so with a normal of (1, 1, 1) the coordinates of every
    // corner add up to d = 0.5.
    EXPECT_NEAR(p.x + p.y + p.z, 0.5, 1e-9);
  }
  const std::vector<float3> floor = ClipSnapPlane(SnapPlane(0, 1, 0, 0, box));
  EXPECT_EQ(floor.size(), 4u);  // the box's own cross-section
  // The plane y = 5 misses a box that ends at y = 1. The next three have no usable plane at all: a
  // zero normal, a NaN in the normal and an infinite distance must give no corners either.
  EXPECT_TRUE(ClipSnapPlane(SnapPlane(0, 1, 0, 5, box)).empty());
  EXPECT_TRUE(ClipSnapPlane(SnapPlane(0, 0, 0, 0, box)).empty());
  EXPECT_TRUE(ClipSnapPlane(SnapPlane(std::nan(""), 1, 0, 0, box)).empty());
  EXPECT_TRUE(ClipSnapPlane(SnapPlane(0, 1, 0, std::numeric_limits<double>::infinity(), box)).empty());
}

TEST(Grid, TheFarEdgeAlwaysGetsALine) {
  using Lines = std::vector<double>;
  // Steps of 0.5 give 0, 0.5 and 1.0; the edge at 1.2 is no multiple of the step and comes as a
  // fourth line.
  const Lines uneven = GridLinePositions(0, 1.2, 0.5);
  ASSERT_EQ(uneven.size(), 4u);
  EXPECT_DOUBLE_EQ(uneven[2], 1.0);
  EXPECT_DOUBLE_EQ(uneven[3], 1.2);
  // The far edge is added even where a step already lands on it, hence 1 twice.
  EXPECT_EQ(GridLinePositions(0, 1, 0.5), (Lines{0, 0.5, 1, 1}));
  EXPECT_EQ(GridLinePositions(0, 1, 0), (Lines{0, 1}));
  // A step that would draw billions of lines draws the edges only.
  EXPECT_EQ(GridLinePositions(0, 4, 1e-12), (Lines{0, 4}));
  // The finest step still accepted: MaxGridLines steps give MaxGridLines + 1 positions from 0 to
  // 4, and the added far edge makes it + 2.
  EXPECT_EQ(GridLinePositions(0, 4, 4.0 / MaxGridLines).size(), std::size_t(MaxGridLines + 2));
}

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(64, 64);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y running down, so drawing coordinates match those of PixelAt. A
    // vertex at z = 0 gets depth 0.5, which passes against the cleared 0.
    glOrtho(0, 64, 64, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    clear(0.2f, 0.3f, 0.4f);
  }

  // Also puts the clear depth back to 0, so a test that changes it starts afresh with the next
  // call.
  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClearDepth(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_GREATER);  // the frames' reversed depth
  }

  TDIBHolder picture() { return testing::FinishedPicture(*_surface); }

  IPtr<IGLSurface> _surface;
};

TEST_F(Overlays, HandlesAndOctagons) {
  const IPtr<IList<TMouseHandleRec>> handles = NewMouseHandleList();
  TMouseHandleRec handle{};
  handle.handle_position = {16, 32};
  handles->add(handle);
  DrawMouseHandles(handles.get(), 6, MakeSingleRGBA(1, 0, 0, 1), false);
  // Emptied so that the second call draws only the handle at x = 46; the first stays on the
  // surface and one golden image covers both values of the last argument.
  handles->clear();
  handle.handle_position = {46, 32};
  handles->add(handle);
  DrawMouseHandles(handles.get(), 6, MakeSingleRGBA(0, 0, 1, 1), true);
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/overlay_handles.png", testing::FineTolerance));
}

TEST_F(Overlays, NoGridOnATexturedWall) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.1, 2.1, -0.1, 2.1, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  const TBox room{0, 0, 0, 20000, 20000, 20000};
  // Counts the pixels that differ from the clear colour: (0.2, 0.3, 0.4) reads back as 102, 76, 51
  // in blue, green, red order.
  const auto lit = [this] {
    const TDIBHolder image = picture();
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 64; ++x) count += PixelAt(*image, x, y) != Pixel{102, 76, 51} ? 1 : 0;
    return count;
  };
  // The second set suppresses faces named in the first. Nothing may be drawn here, which also
  // leaves the surface untouched for the next count.
  DrawGrid(room, {TFace::Back}, {TFace::Back}, MakeSingleRGBA(1, 1, 1, 1));
  EXPECT_EQ(lit(), 0);
  DrawGrid(room, {TFace::Back}, {TFace::Left}, MakeSingleRGBA(1, 1, 1, 1));
  // A straight line one pixel wide lights at most 64 pixels here, so more than 64 means several
  // lines.
  EXPECT_GT(lit(), 64);
}

TEST_F(Overlays, BackgroundFlagsChooseWhatFills) {
  const Pixel white{255, 255, 255};
  NewBackgroundRenderer(nullptr)->draw(64, 64, 0, 96);
  EXPECT_EQ(PixelAt(*picture(), 10, 10), white);

  // Without a picture the picture flag falls through to the gradient.
  clear(0, 0, 0);
  NewBackgroundRenderer(nullptr)->draw(64, 64, bgPicture | bgGradient, 96);
  const Pixel top = PixelAt(*picture(), 32, 0);
  // Blue at the top is 0.8 * 0.4 * 255 = 81.6; the bottom row is nearly black.
  EXPECT_NEAR(top[0], 0.8 * 0.4 * 255, 3);
  EXPECT_LT(PixelAt(*picture(), 32, 63)[0], 10);

  clear(0, 0, 0);
  const TDIBHolder green = FlatBitmap(8, 8, {0, 200, 0});
  NewBackgroundRenderer(green.get())->draw(64, 64, bgPicture | bgGradient, 96);
  // With both flags set the picture wins. The bitmap has only 8 x 8 pixels, yet it must also cover
  // column 32.
  EXPECT_EQ(PixelAt(*picture(), 32, 0), (Pixel{0, 200, 0}));

  // Geometry (depth above 0) keeps its pixels.
  clear(0, 0, 0);
  // Has to follow clear(), which sets the depth to 0. Only the depth is cleared again, so the
  // colour stays black.
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT);
  NewBackgroundRenderer(nullptr)->draw(64, 64, 0, 96);
  EXPECT_EQ(PixelAt(*picture(), 10, 10), (Pixel{0, 0, 0}));
}

TEST_F(Overlays, AnXorFrameDrawnTwiceRestoresEveryPixel) {
  // Colours that vary from row to row make the frame combine with many different values, not just
  // one flat colour.
  glBegin(GL_QUADS);
  glColor3f(0.9f, 0.1f, 0.5f);
  glVertex2i(0, 0);
  glVertex2i(64, 0);
  glColor3f(0.1f, 0.7f, 0.3f);
  glVertex2i(64, 64);
  glVertex2i(0, 64);
  glEnd();
  const TDIBHolder before = picture();
  const TRect frame{8, 8, 56, 40};
  DrawXorFrame(frame);
  const TDIBHolder once = picture();
  DrawXorFrame(frame);
  const TDIBHolder twice = picture();
  std::int32_t changed = 0, restored = 0;
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x) {
      changed += PixelAt(*once, x, y) != PixelAt(*before, x, y) ? 1 : 0;
      restored += PixelAt(*twice, x, y) == PixelAt(*before, x, y) ? 1 : 0;
    }
  // The outline of 48 x 32 is about 160 pixels long, so the bound also leaves room for a broken
  // line.
  EXPECT_GT(changed, 40);
  EXPECT_EQ(restored, 64 * 64);
  DrawXorFrame(TRect{8, 8, 8, 40});  // empty: nothing
  EXPECT_EQ(PixelAt(*picture(), 8, 20), PixelAt(*before, 8, 20));
}

TEST_F(Overlays, SnapPlanesDrawOnlyInsideTheirBoxes) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  const IPtr<IList<TSnapPlaneView>> planes = make<CList<TSnapPlaneView>>();
  // The view gives 16 pixels per unit: pixel (24, 40) is x = 24 / 16 - 2 = -0.5, y = 2 - 40 / 16 =
  // -0.5, inside this box. Pixel (48, 16) is (1, 1), the middle of the second box, whose plane z =
  // 5 lies beyond its z range of -1 to 1.
  planes->add(SnapPlane(0, 0, 1, 0, TAABB{-1, -1, -1, 0, 0, 1}));
  planes->add(SnapPlane(0, 0, 1, 5, TAABB{0, 0, -1, 2, 2, 1}));  // misses its box
  DrawSnapPlanes(planes.get(), MakeSingleRGBA(1, 1, 0, 1));
  const TDIBHolder image = picture();
  EXPECT_NE(PixelAt(*image, 24, 40), (Pixel{102, 76, 51}));  // x, y in -1 .. 0
  EXPECT_EQ(PixelAt(*image, 48, 16), (Pixel{102, 76, 51}));
}

// In a view of -2 .. 2 on both axes, looking down -z.
class SceneOverlays : public Overlays {
 protected:
  void SetUp() override {
    // Goes first, as it makes the context current for the calls below and loads the identity
    // modelview matrix they keep.
    Overlays::SetUp();
    clear(0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
  }
};

TEST_F(SceneOverlays, AxesRunAlongTheRecordsMatrix) {
  const IPtr<IList<TAxesRec>> axes = NewAxesList();
  TAxesRec rec;
  MakeIdentityFloat4x4(rec._matrix);
  TranslateFloat4x4(rec._matrix, -1, 0, 0);
  // Lengths along x, y and z, measured from the translated origin at x = -1; the z axis has no
  // length.
  rec._size = {2, 1, 0};
  axes->add(rec);
  DrawAxes(axes.get());
  const TDIBHolder image = picture();
  EXPECT_EQ(PixelAt(*image, 24, 32), (Pixel{0, 0, 255}));  // x from -1 to 1
  EXPECT_EQ(PixelAt(*image, 16, 24), (Pixel{0, 255, 0}));  // y from 0 to 1 at x = -1
  // x = 56 / 16 - 2 = 1.5, past the end of the x axis at 1.
  EXPECT_EQ(PixelAt(*image, 56, 32), (Pixel{0, 0, 0}));
}

TEST_F(SceneOverlays, DebugPointsBehindGeometryAreFaint) {
  const IPtr<IList<TDebugPoint>> points = NewDebugPointList();
  TDebugPoint point;
  point.init(MakeVector(0, 0, 0), MakeSingleRGBA(0, 0, 1, 1));
  points->add(point);
  DrawDebugPoints(points.get(), 3);
  // Clear blue, under the faint copy every point also gets (white, then its colour, at 0.2).
  EXPECT_EQ(PixelAt(*picture(), 32, 32), (Pixel{255, 41, 41}));
  EXPECT_EQ(PixelAt(*picture(), 34, 32), (Pixel{255, 255, 255}));  // the white rim

  clear(0, 0, 0);
  // The point at z = 0 has depth 0.5, which is not greater than 0.9, so only the faint copy shows.
  glClearDepth(0.9);  // something nearer everywhere
  glClear(GL_DEPTH_BUFFER_BIT);
  DrawDebugPoints(points.get(), 3);
  const Pixel faint = PixelAt(*picture(), 32, 32);
  // Blue: white at 0.2 gives 51, then 0.8 * 51 + 0.2 * 255 = 91.8. Red gets only the first part,
  // 40.8.
  EXPECT_NEAR(faint[0], 0.2 * 255 + 0.8 * 0.2 * 255, 2);
  EXPECT_NEAR(faint[2], 0.8 * 0.2 * 255, 2);
}

}  // namespace
}  // namespace quorix
