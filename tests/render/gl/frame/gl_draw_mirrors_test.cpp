/*
 * Draws small scenes with the mirror drawer on an off-screen surface and reads back pixels and GL
 * state. Each draw collects the mirrors, draws the opaque scene, then hands the drawer two
 * callbacks: one draws the reflected scene, the other the mirror's own surface. The tests depend
 * on that order, since the depth of the opaque scene decides where a mirror is visible. Others
 * interrupt the drawer through yields and check that the GL state comes back.
 */
#include "render/gl/frame/gl_draw_mirrors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "render/gl/draw/draw_recording.h"
#include "render/gl/platform/gl_surface.h"
#include "stopping_yield.h"

namespace quorix {
namespace {

using testing::AddQuad;
using testing::Identity;
using testing::TStoppingYield;

constexpr std::int32_t Size = 64;

TRenderSettingsRec WhiteStyle() {
  TRenderSettingsRec settings;
  settings.rsQuality = rqWhite;
  return settings;
}

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// GL holds the equation in eye coordinates, and it is all zeros until a plane is set, so zeros
// here mean that no plane is left behind.
std::array<double, 4> ClipPlane0() {
  std::array<double, 4> equation{};
  glGetClipPlane(GL_CLIP_PLANE0, equation.data());
  return equation;
}

// An orthographic view down -z with the frame's reversed depth (near is 1, cleared to 0). The
// mirror is tilted 45 degrees in the plane z = x, so the eye sees in it what lies towards -x.
struct Mirrors : ::testing::Test {
  // Also called by a test itself to start a case on a new, cleared surface.
  void SetUp() override {
    surface = NewPBufferSurface(Size, Size);
    surface->getContext()->makeCurrent();
    glViewport(0, 0, Size, Size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near and far are swapped, which turns depth round: z = 10 gets window depth 1 and z = -10
    // gets 0.
    glOrtho(-1, 1, -1, 1, 10, -10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClearDepth(0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Larger depth is nearer here. Equal depth passes too, so a face drawn again at the same place
    // is not rejected.
    glDepthFunc(GL_GEQUAL);
  }
  void TearDown() override {
    glDisable(GL_DEPTH_TEST);
    // Errors of the whole test are caught here, as GL keeps an error flag until it is read.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static void add(IDisplayList* into, const std::vector<half3>& corners, const TSingleRGB& color,
                  TGeometryMaterialFlags flags = {}) {
    TGeometryMaterial material;
    material.gmFlags = flags;
    material.gmSpecial = color;
    AddQuad(into->add(Identity(), Identity(), material, {dlfVisible, dlfCCW}, nullptr).get(), corners);
  }
  void addMirror(const TSingleRGB& color = {0, 0, 1}) {
    // On the screen the mirror covers x from 0.2 to 0.8 and y from -0.5 to 0.5. Reflecting in z =
    // x swaps the x and z of a point.
    add(list.get(), {{0.2f, -0.5f, 0.2f}, {0.8f, -0.5f, 0.8f}, {0.8f, 0.5f, 0.8f}, {0.2f, 0.5f, 0.2f}}, color,
        {mfMirror});
  }
  // Upright in x = -0.5 facing the mirror, edge-on to the eye; its reflection lies in z = -0.5.
  void addWall(const TSingleRGB& color, TGeometryMaterialFlags flags = {}) {
    // With x and z swapped, the wall's z range of 0 to 1 becomes the x range of its reflection,
    // wider than the mirror on both sides.
    add(list.get(), {{-0.5f, -1, 1}, {-0.5f, -1, 0}, {-0.5f, 1, 0}, {-0.5f, 1, 1}}, color, flags);
  }

  void draw(IYield* yield = nullptr) {
    // This eye only decides which mirrors face the viewer; the projection stays orthographic. Its
    // x of 0.5 puts it in front of the wall at x = -0.5 too, so a wall flagged as a mirror is
    // collected.
    CollectMirrors(list.get(), mirrors.get(), MakeVector(0.5, 0, 10), true);
    DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawOpaque);
    const TMirrorSceneCallback scene = [this](const TMatrix_4x4&, const TVector_4&) {
      // Counted before the hook runs, so the count includes a reflection that is interrupted
      // later.
      ++reflections;
      if (onScene) onScene();
      DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawEverything);
      DrawDisplayList(reflected.get(), renderer.get(), nullptr, true, drawEverything);
    };
    const TMirrorSurfaceCallback surface = [this](IYield*, const TMirrorRec& mirror, bool final) {
      // Only the calls that are not final draw the glass.
      if (final) return;
      for (const TDisplayListRec& entry : *mirror.mirrorDisplayRec)
        DrawDisplayListEntry(entry, renderer.get(), 2);
    };
    drawer->drawMirrors(mirrors.get(), renderer.get(), yield, scene, surface);
  }

  // Red, green and blue at the point of the view, rounded to 0 or 1.
  static std::array<int, 3> colorAt(double x, double y) {
    std::array<GLubyte, 4> p{};
    // Maps -1..1 to pixels, so 0.5 reads pixel 48 of 64. A coordinate of 1 would give 64, outside
    // the surface. Rows count from the bottom.
    glReadPixels(static_cast<GLint>((x + 1) / 2 * Size), static_cast<GLint>((y + 1) / 2 * Size), 1, 1,
                 GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0] > 127, p[1] > 127, p[2] > 127};
  }

  IPtr<IGLSurface> surface;
  IPtr<IDisplayList> list = new_display_list();
  IPtr<IDisplayList> reflected = new_display_list();  // drawn only in reflections
  IPtr<IMirrorList> mirrors = NewMirrorList();
  IPtr<IMirrorDrawer> drawer = NewMirrorDrawer();
  // Made with the fixture, before SetUp makes the surface's context current.
  IPtr<IGeometryRenderer> renderer = MakeSurfaceRenderer(WhiteStyle(), false, 1);
  std::function<void()> onScene;
  int reflections = 0;
};

constexpr std::array<int, 3> White{1, 1, 1}, Red{1, 0, 0}, Green{0, 1, 0}, Blue{0, 0, 1}, Grey{0, 0, 0};

TEST_F(Mirrors, TheReflectionShowsOnlyInsideTheMirror) {
  addMirror();
  addWall({1, 0, 0});
  draw();
  EXPECT_EQ(colorAt(0.5, 0), Red);
  EXPECT_EQ(colorAt(0.9, 0), White);  // the reflected wall reaches there, the mirror does not
  EXPECT_EQ(colorAt(0.5, 0.8), White);
  EXPECT_EQ(colorAt(-0.8, 0), White);
  EXPECT_EQ(reflections, 1);
}

TEST_F(Mirrors, GeometryInTheMirrorPlaneIsNotReflected) {
  struct Case {
    // The square moves by o against x and along z, at right angles to the mirror, so 0.01 lifts it
    // about 0.014 off the plane.
    float offset;  // towards the eye side of the mirror, which the square faces
    std::array<int, 3> seen;
  };
  for (const Case c : {Case{0, Blue}, Case{0.01f, Green}}) {
    // Without a new surface, the colours and depths of the first case would remain under the
    // second.
    SetUp();
    list->clear();
    reflected->clear();
    addMirror();
    const float o = c.offset;
    add(reflected.get(),
        {{0.3f - o, 0.4f, 0.3f + o},
         {0.7f - o, 0.4f, 0.7f + o},
         {0.7f - o, -0.4f, 0.7f + o},
         {0.3f - o, -0.4f, 0.3f + o}},
        {0, 1, 0});
    draw();
    EXPECT_EQ(colorAt(0.5, 0), c.seen) << c.offset;
  }
}

TEST_F(Mirrors, AHiddenMirrorShowsNothingOfItsReflection) {
  addMirror();
  addWall({1, 0, 0});
  // At z = 0.9 this covers even the nearest edge of the mirror, which is at 0.8.
  add(list.get(), {{-1, -1, 0.9f}, {1, -1, 0.9f}, {1, 1, 0.9f}, {-1, 1, 0.9f}}, {0, 0, 0});
  draw();
  // The mirror faces the eye, so its reflection is still drawn; it just must not reach the covered
  // pixels.
  EXPECT_EQ(reflections, 1);
  EXPECT_EQ(colorAt(0.5, 0), Grey);
  EXPECT_EQ(colorAt(0.9, 0), Grey);
}

TEST_F(Mirrors, AMirrorSeenInAMirrorShowsItsGlass) {
  addMirror();
  addWall({1, 0, 0}, {mfMirror});
  // What the second mirror would show, were reflections drawn from inside reflections.
  add(list.get(), {{0.5f, -1, -1}, {1, -1, -1}, {1, -1, 1}, {0.5f, -1, 1}}, {0, 1, 0});
  draw();
  ASSERT_EQ(mirrors->getCount(), 2);
  // One reflection for each mirror and none nested: the wall seen in the first mirror shows its
  // own red, not the green floor.
  EXPECT_EQ(reflections, 2);
  EXPECT_EQ(colorAt(0.5, 0), Red);
}

TEST_F(Mirrors, ASwitchDuringAReflectionSeesNoClipPlane) {
  addMirror();
  addWall({1, 0, 0});
  std::vector<bool> enabled;
  std::vector<std::array<double, 4>> planes;
  onScene = [&] {
    enabled.push_back(glIsEnabled(GL_CLIP_PLANE0));
    planes.push_back(ClipPlane0());
    // Called by hand, as a yield would do around a switch to other work in the same context.
    drawer->beforeSwitch();
    enabled.push_back(glIsEnabled(GL_CLIP_PLANE0));
    planes.push_back(ClipPlane0());
    drawer->afterSwitch();
    enabled.push_back(glIsEnabled(GL_CLIP_PLANE0));
    planes.push_back(ClipPlane0());
  };
  draw();
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(planes[1], (std::array<double, 4>{}));
  // Compared exactly: the plane must come back unchanged, or the rest of the reflection would be
  // cut elsewhere.
  EXPECT_EQ(planes[2], planes[0]);
  // Guards the comparison above, which two empty planes would pass as well.
  EXPECT_NE(planes[0], (std::array<double, 4>{}));
  EXPECT_EQ(colorAt(0.5, 0), Red);  // the switch left the reflection as it was
}

TEST_F(Mirrors, AStopAtAnyYieldLeavesTheStateAsBefore) {
  addMirror();
  addWall({1, 0, 0}, {mfMirror});
  // Given 0 it never stops and only counts the yields of a whole draw.
  const IPtr<TStoppingYield> counting = make<TStoppingYield>(0);
  draw(counting.get());
  ASSERT_GT(counting->calls, 4);
  // The baseline is taken after a completed draw, so any difference below comes from the stop.
  const GLint attributes = Integer(GL_ATTRIB_STACK_DEPTH);
  const GLint clientAttributes = Integer(GL_CLIENT_ATTRIB_STACK_DEPTH);
  const GLint matrices = Integer(GL_MODELVIEW_STACK_DEPTH);
  // Stops once at each yield in turn, which relies on every draw yielding as often as the counted
  // one. The surface is not cleared in between, as only the state is compared.
  for (int k = 1; k <= counting->calls; ++k) {
    const IPtr<TStoppingYield> stopping = make<TStoppingYield>(k);
    EXPECT_THROW(draw(stopping.get()), EStopMicroThread) << k;
    EXPECT_EQ(Integer(GL_ATTRIB_STACK_DEPTH), attributes) << k;
    EXPECT_EQ(Integer(GL_CLIENT_ATTRIB_STACK_DEPTH), clientAttributes) << k;
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), matrices) << k;
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW) << k;
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0)) << k;
    EXPECT_EQ(ClipPlane0(), (std::array<double, 4>{})) << k;
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << k;
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_GEQUAL) << k;
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[3]) << k;
  }
}

}  // namespace
}  // namespace quorix
