/*
 * Checks the fixed-function helpers by reading the matrices and lights back from OpenGL, then the
 * jitter table and the tweak values, which are tested without making a context current. The matrix
 * tests share the dummy surface's context, so their fixture resets it before each one. The tweaks
 * and their value reader are process-wide too, and the test that changes them puts them back at
 * its end.
 */
#include "render/gl/platform/gl_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include "core/config/debug_switches.h"
#include "render/gl/platform/gl_hitbuffer.h"
#include "render/gl/platform/gl_matrixstack.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/gl_tweaks.h"

namespace quorix {
namespace {

class FixedFunctionTools : public testing::Test {
 protected:
  // The matrices live in the shared context and would carry over from one test to the next.
  // Modelview is selected last, and the helpers are expected to leave that mode selected.
  void SetUp() override {
    GetDummySurface()->getContext()->makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  static std::array<GLdouble, 16> Matrix(GLenum which) {
    // OpenGL returns the matrix column by column, so the translation along x is element 12 and the
    // one along y is element 13.
    std::array<GLdouble, 16> m{};
    glGetDoublev(which, m.data());
    return m;
  }

  static TMatrix_4x4 Identity() {
    TMatrix_4x4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
    return m;
  }
};

TEST_F(FixedFunctionTools, ThePickMatrixCentresTheRectangleAndFillsTheViewWithIt) {
  glViewport(0, 0, 200, 100);
  // The rectangle counts y from the top: its middle row 22 is 100 - 22 = 78 from the bottom. The
  // scales are 200 / 4 = 50 and 100 / 4 = 25.
  PickMatrix(TRect{10, 20, 14, 24});
  const std::array<GLdouble, 16> m = Matrix(GL_PROJECTION_MATRIX);
  // Window (12, 78) is the device point (-0.88, 0.56); it maps to the centre, 4 pixels to the whole.
  EXPECT_NEAR(m[0] * -0.88 + m[12], 0, 1e-9);
  EXPECT_NEAR(m[5] * 0.56 + m[13], 0, 1e-9);
  EXPECT_DOUBLE_EQ(m[0], 50);
  EXPECT_DOUBLE_EQ(m[5], 25);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(FixedFunctionTools, AJitteredProjectionShiftsByPixelsOverTheSize) {
  // The device range is 2 wide, so half a pixel of 200 is 2 * 0.5 / 200 = 0.005, and -1 pixel of
  // 100 is -0.02.
  JitteredProjection(Identity(), 200, 100, 0.5, -1);
  const std::array<GLdouble, 16> m = Matrix(GL_PROJECTION_MATRIX);
  // OpenGL keeps its matrices in single precision.
  EXPECT_NEAR(m[12], 0.005, 1e-8);
  EXPECT_NEAR(m[13], -0.02, 1e-8);
  EXPECT_THROW(JitteredProjection(Identity(), 0, 100, 0.5, 0), EZeroDivide);
  EXPECT_THROW(JitteredProjection(Identity(), 200, 0, 0.5, 0), EZeroDivide);
}

TEST_F(FixedFunctionTools, MatricesGoUpWithTheirRowsAsColumns) {
  TMatrix_4x4 m = Identity();
  m[0][3] = 7;  // a translation by 7 along x, in rows
  IPtr<IMatrixStack> stack = NewMatrixStack(TMatrixStack::mtxModelView);
  stack->push(m);
  // Row 0, column 3 must arrive as element 12. Sent without transposing, the 7 would sit in
  // element 3.
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 7);
  stack->pop();
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 0);
  // An identity between them changes nothing, and each pop undoes its own push.
  GLint depth = 0;
  // Measured before the pushes, so that the pops can be shown to leave the OpenGL stack neither
  // deeper nor shallower.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  stack->push(m);
  stack->push(Identity());
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 7);
  stack->push(m);
  // A push multiplies onto the matrix in place and does not replace it: 7 + 7 = 14.
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 14);
  stack->pop();
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 7);
  stack->pop();
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 7);
  stack->pop();
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 0);
  GLint after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);
  MultProjection(m);
  EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX)[12], 7);
  LoadMatrix(Identity());
  EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX)[12], 0);
}

TEST_F(FixedFunctionTools, DefaultLightsAreTwoDirectionalOnesOnAndTwoOff) {
  // Lights are context state, so they are saved here and restored by the pop at the end for the
  // tests that follow.
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
  SetupDefaultLights();
  const struct {
    GLenum light;
    bool enabled;
    GLfloat diffuse;
    GLfloat x;
  } lights[] = {{GL_LIGHT0, true, 0.9f, 0.15f},
                {GL_LIGHT1, true, 0.9f, -0.15f},
                {GL_LIGHT2, false, 0.6f, 0.4f},
                {GL_LIGHT3, false, 0.6f, -0.5f}};
  for (const auto& l : lights) {
    EXPECT_EQ(glIsEnabled(l.light) == GL_TRUE, l.enabled);
    GLfloat diffuse[4];
    glGetLightfv(l.light, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], l.diffuse);
    GLfloat position[4];  // kept in eye space; the modelview is the identity here
    glGetLightfv(l.light, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], l.x);
    // A fourth component of 0 makes the light directional: the position is then a direction.
    EXPECT_EQ(position[3], 0);
  }
  GLint twoSided = 0;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
  EXPECT_EQ(twoSided, 1);
  glPopAttrib();
}

TEST(Jitter, TheFirstPassIsTheCentreAndEveryIndexOutsideTheTableRaises) {
  const float2 first = JitterOffset(0, 1.3);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  const float2 second = JitterOffset(1, 1.3);
  // The offset is 0.5 minus the table point, times the scale: (0.5 - 0.282571) * 1.3 is about
  // 0.2827.
  EXPECT_DOUBLE_EQ(second.x, (0.5 - 0.282571) * 1.3);
  EXPECT_DOUBLE_EQ(second.y, (0.5 - 0.023957) * 1.3);
  // The last valid index is 1000, as the table starts at 0.
  EXPECT_NO_THROW(JitterOffset(1000, 1));
  EXPECT_THROW(JitterOffset(1001, 1), ERangeError);
  EXPECT_THROW(JitterOffset(-1, 1), ERangeError);

  std::set<std::pair<double, double>> points;
  for (const float2& p : JitterTable()) {
    EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
    points.emplace(p.x, p.y);
  }
  // A set drops repeats, so the full count shows that no two passes share a point.
  EXPECT_EQ(points.size(), JitterTableSize);
}

// Answers for two values by root and name and ignores the path between them. An empty optional
// means that the value is not there.
class TDebugValues : public Implements<TSafeInterfacedObject, IDebugValueReader> {
 public:
  std::optional<std::uint32_t> readValue(TRootKey root, const std::string&,
                                         const std::string& name) override {
    if (root == TRootKey::rkCurrentUser && name == "PSM") return psm;
    if (root == TRootKey::rkLocalMachine && name == "VSSM") return vssm;
    return std::nullopt;
  }
  std::optional<std::uint32_t> psm;
  std::optional<std::uint32_t> vssm;
};

TEST(Tweaks, TheLowByteOfEachValueElseTheDefault) {
  IPtr<TDebugValues> values(make<TDebugValues>());
  SetDebugValueReader(values.get());
  LoadTweaks();
  // Nothing is set yet, so these are the defaults.
  EXPECT_EQ(GetTweak(tweakPSM), 0);
  EXPECT_EQ(GetTweak(tweakVSSM), 1);
  EXPECT_EQ(GetTweak(tweakSelectionMode), 1);

  values->psm = 2;
  // 256 is 0x100, whose low byte is 0. The tweak becomes 0 and not its default 1, so a value that
  // is present wins even when its low byte is zero.
  values->vssm = 256;
  LoadTweaks();
  EXPECT_EQ(GetTweak(tweakPSM), 2);
  EXPECT_EQ(GetTweak(tweakVSSM), 0);
  EXPECT_THROW(GetTweak(3), ERangeError);

  // The reader and the loaded tweaks outlive this test, so the reader is removed and the tweaks
  // are loaded again without it.
  SetDebugValueReader(nullptr);
  LoadTweaks();
}

}  // namespace
}  // namespace quorix
