#include <gtest/gtest.h>

#include <cstdlib>

#include "frame_fixture.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/gl/shading/gl_perpixel.h"
#include "render/gl/shading/gl_ssao.h"

namespace quorix {
namespace {

using frame_test::FrameTest;
using frame_test::Pixel;
using frame_test::Record;

// Frames with shadow maps, lit per pixel.
class ShadowFrame : public FrameTest {
 protected:
  ShadowFrame() {
    SetPerPixelLightingMaker([] { return NewCgLighting(); });
    SeedShadingRandom(3);
  }
  ~ShadowFrame() override {
    SetPerPixelLightingMaker(nullptr);
    // The programs belong to this test's context.
    ReleaseShaderCache();
  }
};

TEST_F(ShadowFrame, ABoardBetweenTheSpotAndTheWallCastsAShadowOnIt) {
  // The lamp turned to shine at the back wall.
  TMatrix_4x4 towardsTheWall;
  MakeIdentityMatrix(towardsTheWall);
  RotateMatrixYDeg(towardsTheWall, -90);
  lamp->setMatrix(towardsTheWall);
  lamp->moveTo(19000, 22000, 14000);
  lamp->invalidateBox();
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqColors, {renderShaded, renderShadowMap});
  // (138, 127) is a point of the wall that the board hides from the spot but not from the camera;
  // (126, 127) lies beside it.
  const TDIBHolder open = draw(*r, shadows);
  EXPECT_LE(std::abs(Pixel(*open, 138, 127)[2] - Pixel(*open, 126, 127)[2]), 3);
  board(MakeBox(17000, 18000, 8000, 21000, 22000, 8180));
  const TDIBHolder shaded = draw(*r, shadows);
  EXPECT_LT(Pixel(*shaded, 138, 127)[2] + 40, Pixel(*shaded, 126, 127)[2]);
  EXPECT_EQ(Pixel(*shaded, 126, 127), Pixel(*open, 126, 127));
  // Still lit by the sun and the camera light.
  EXPECT_GT(Pixel(*shaded, 138, 127)[2], 60);
}

}  // namespace
}  // namespace quorix
