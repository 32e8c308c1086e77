#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include "core/config/paths.h"
#include "frame_fixture.h"
#include "render/gl/draw/gl_environmentmap.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/gl/shading/gl_perpixel.h"
#include "render/gl/shading/gl_ssao.h"
#include "scene/lights/figures_lights.h"
#include "support/golden_image.h"

namespace quorix {
namespace {

using frame_test::FrameTest;
using frame_test::Pixel;
using frame_test::Record;

// Frames with shadow maps, lit per pixel by the lighting frames make without a maker installed.
class ShadowFrame : public FrameTest {
 protected:
  ShadowFrame() { SeedShadingRandom(3); }
  ~ShadowFrame() override {
    SetPerPixelLightingMaker(nullptr);
    // The programs belong to this test's context.
    ReleaseShaderCache();
  }

  // Switches the project's effect of that name on at full strength.
  void switchOn(std::string_view effect) {
    const IPtr<IList<ILightProxy>> nodes = FlattenLightTree(GetLightTree(project.container).get());
    for (const IPtr<ILightProxy>& node : *nodes) {
      if (node->getName() != effect) continue;
      const IPtr<ILight> light = query<ILight>(node.get());
      light->setUse(true);
      light->setIntensity(1);
      ASSERT_TRUE(light->getEffectiveUse()) << effect;
      return;
    }
    FAIL() << "no effect " << effect;
  }
  // How many channels of how many pixels the second picture has brighter by more than 8 levels,
  // and darker by more than 3.
  static std::pair<int, int> Changes(const TDIB& before, const TDIB& after) {
    int brighter = 0, darker = 0;
    for (std::int32_t y = 0; y < frame_test::Height; ++y)
      for (std::int32_t x = 0; x < frame_test::Width; ++x)
        for (int c = 0; c < 3; ++c) {
          const int d = Pixel(after, x, y)[c] - Pixel(before, x, y)[c];
          brighter += d > 8 ? 1 : 0;
          darker += d < -3 ? 1 : 0;
        }
    return {brighter, darker};
  }
  // The project's effect of that name off.
  void switchOff(std::string_view effect) {
    const IPtr<IList<ILightProxy>> nodes = FlattenLightTree(GetLightTree(project.container).get());
    for (const IPtr<ILightProxy>& node : *nodes)
      if (node->getName() == effect) query<ILight>(node.get())->setUse(false);
  }
  // How many pixels of the red board (in the first picture) and of the rest the second picture
  // changes by more than 3 levels in a channel, and how many pixels the board covers.
  struct TBoardChanges {
    int board = 0, changedOnBoard = 0, changedElsewhere = 0;
  };
  static TBoardChanges ChangesOnTheRedBoard(const TDIB& before, const TDIB& after) {
    TBoardChanges n;
    for (std::int32_t y = 0; y < frame_test::Height; ++y)
      for (std::int32_t x = 0; x < frame_test::Width; ++x) {
        const std::array<int, 3> was = Pixel(before, x, y), is = Pixel(after, x, y);
        const bool red = was[2] > was[1] + 60 && was[2] > was[0] + 60;
        bool changed = false;
        for (int c = 0; c < 3; ++c) changed = changed || std::abs(is[c] - was[c]) > 3;
        n.board += red ? 1 : 0;
        (red ? n.changedOnBoard : n.changedElsewhere) += changed ? 1 : 0;
      }
    return n;
  }
};

TEST_F(ShadowFrame, WithoutAMakerAShadowMapFrameIsLitPerPixel) {
  int made = 0;
  SetPerPixelLightingMaker([&made] {
    ++made;
    return NewCgLighting();
  });
  SetPerPixelLightingMaker(nullptr);  // back to the default
  const IPtr<IInternalRenderer> r = renderer();
  const TDIBHolder fixed = draw(*r, Record(rqColors, {renderShaded}));
  const TDIBHolder lit = draw(*r, Record(rqColors, {renderShaded, renderShadowMap}));
  EXPECT_EQ(made, 0);
  const auto [brighter, darker] = Changes(*fixed, *lit);
  EXPECT_GT(brighter + darker, 1000);
  // The back wall is lit, neither black nor blown out.
  const std::array<int, 3> wall = Pixel(*lit, 160, 100);
  EXPECT_GT(wall[2], 40);
  EXPECT_LT(wall[2], 250);
}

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

TEST_F(ShadowFrame, GlowAddsLightAroundTheBrightParts) {
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqColors, {renderShaded, renderShadowMap});
  const TDIBHolder plain = draw(*r, shadows);
  switchOn(GlowEffectName);
  const TDIBHolder glowing = draw(*r, shadows);
  const auto [brighter, darker] = Changes(*plain, *glowing);
  EXPECT_GT(brighter, 100);
  EXPECT_EQ(darker, 0);
}

// Made once with QUORIX_WRITE_GOLDENS set and looked at.
TEST_F(ShadowFrame, GoldenAtFiveAntialiasingPasses) {
  first->setMaterialName("red.bmp");
  window.antialias = true;  // strength 0.25 with shadow maps
  const IPtr<IInternalRenderer> r = renderer();
  const TDIBHolder picture = draw(*r, Record(rqTextures, {renderShaded, renderShadowMap, renderAntialias}));
  EXPECT_EQ(query<IRenderStatistics>(r.get())->getStatistics().rsAAPasses, 5);
  EXPECT_TRUE(
      testing::MatchesGolden(*picture, "golden/textures_shadows_antialiased.png", testing::FineTolerance));
}

TEST_F(ShadowFrame, OcclusionDarkensTheCornerOfFloorAndWall) {
  // The sun alone: the spot would light the corner up to white.
  lamp->setIsLight(false);
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqColors, {renderShaded, renderShadowMap});
  const TDIBHolder open = draw(*r, shadows);
  switchOn(SSAOEffectName);
  const TDIBHolder occluded = draw(*r, shadows);
  // (152, 149) is the floor just in front of the back wall, (160, 100) the middle of the wall.
  EXPECT_LT(Pixel(*occluded, 152, 149)[2] + 40, Pixel(*open, 152, 149)[2]);
  EXPECT_LE(std::abs(Pixel(*occluded, 160, 100)[2] - Pixel(*open, 160, 100)[2]), 3);
  // The walls' outlines against the background are open.
  EXPECT_LE(std::abs(Pixel(*occluded, 116, 100)[2] - Pixel(*open, 116, 100)[2]), 3);
  EXPECT_TRUE(testing::MatchesGolden(*occluded, "golden/sun_occlusion.png", testing::FineTolerance));
}

TEST_F(ShadowFrame, BloomBrightensAroundTheLightsBody) {
  // A lit board is the light's body; the lamp part has none.
  lamp->setIsLight(false);
  TFlatShape* body = board(MakeBox(18000, 14000, 12000, 22000, 16000, 12180));
  body->setIsLight(true);
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqColors, {renderShaded, renderShadowMap});
  switchOff(CoronasEffectName);  // on in a new project
  const TDIBHolder plain = draw(*r, shadows);
  switchOn(CoronasEffectName);
  const TDIBHolder bloom = draw(*r, shadows);
  // The body is seen about (160, 112); the board below it and the wall beside it brighten, the
  // floor's far corner keeps its colour.
  EXPECT_GT(Pixel(*bloom, 165, 126)[2], Pixel(*plain, 165, 126)[2] + 10);
  EXPECT_GT(Pixel(*bloom, 140, 106)[2], Pixel(*plain, 140, 106)[2] + 8);
  EXPECT_LE(std::abs(Pixel(*bloom, 110, 154)[2] - Pixel(*plain, 110, 154)[2]), 3);
  const auto [brighter, darker] = Changes(*plain, *bloom);
  EXPECT_GT(brighter, 1000);
  EXPECT_LT(darker, brighter / 10);
  EXPECT_TRUE(testing::MatchesGolden(*bloom, "golden/bloom.png", testing::FineTolerance));
}

TEST_F(ShadowFrame, AMirrorShowsTheSceneLitAsItIs) {
  // A darker room, so that nothing is blown out; a glass that reflects everything adds nothing.
  testing::WriteImage(material("wall.bmp"), 8, 8, 0xFF586470u);
  testing::WriteImage(material("mirror.bmp"), 8, 8, 0xFF808080u);
  std::ofstream(material("textures.ini")) << "[mirror.bmp]\nreflectivity=1\n";
  mirrorWall();
  project->getRoom()->setMaterialName(wallW, "mirror.bmp");
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqColors, {renderShaded, renderShadowMap});
  const TDIBHolder mirrored = draw(*r, shadows);
  window.reflections = false;
  const TDIBHolder plain = draw(*r, shadows);
  // (125, 140) is the first board's front, (92, 140) its image in the left wall: the same real
  // points, lit by the same lights.
  const std::array<int, 3> board = Pixel(*mirrored, 125, 140), image = Pixel(*mirrored, 92, 140);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(image[c], board[c], 3) << c;
  EXPECT_GT(std::abs(Pixel(*plain, 92, 140)[0] - image[0]), 20);
  EXPECT_TRUE(testing::MatchesGolden(*mirrored, "golden/mirror.png", testing::FineTolerance));
}

// Six plain faces of distinct colours (blue lowest, alpha highest).
std::uint32_t FaceColour(std::string_view face) {
  if (face == ".posx") return 0xFF0000FFu;
  if (face == ".negx") return 0xFF00FF00u;
  if (face == ".posy") return 0xFFFFFF00u;
  if (face == ".negy") return 0xFF00FFFFu;
  if (face == ".posz") return 0xFFFF00FFu;
  return 0xFFFFFFFFu;
}

TEST_F(ShadowFrame, AMirrorBoardTakesTheColourOfTheEnvironmentsFaceItReflects) {
  struct TEnvironments {
    std::string saved = EnvironmentsFolder;
    ~TEnvironments() {
      ReleaseEnvironmentMap();
      EnvironmentsFolder = saved;
    }
  } environments;
  EnvironmentsFolder = temp.file("Environments") + "/";
  for (const char* face : {".posx", ".negx", ".posy", ".negy", ".posz", ".negz"})
    testing::WriteImage(EnvironmentsFolder + "plain" + face, 8, 8, FaceColour(face));
  testing::WriteImage(material("mirror.bmp"), 8, 8, 0xFFFF0000u);
  std::ofstream(material("textures.ini")) << "[mirror.bmp]\nreflectivity=1\n";
  first->setMaterialName("red.bmp");
  // Its faces are not drawn as plane mirrors, so they take the cube map.
  first->getProperties()->setValue(".flat.reflections.mirror", "0");
  switchOff(CoronasEffectName);
  const IPtr<IList<ILightProxy>> nodes = FlattenLightTree(GetLightTree(project.container).get());
  for (const IPtr<ILightProxy>& node : *nodes)
    if (node->getName() == ReflectionsEffectName)
      query<IReflectionEffect>(node.get())->setEnvironment("plain");
  switchOn(ReflectionsEffectName);
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqTextures, {renderShaded, renderShadowMap});
  const TDIBHolder plain = draw(*r, shadows);
  first->setMaterialName("mirror.bmp");
  SeedShadingRandom(3);  // the same shadow jitter as the first frame
  const TDIBHolder mirror = draw(*r, shadows);
  const TBoardChanges n = ChangesOnTheRedBoard(*plain, *mirror);
  EXPECT_GT(n.board, 100);
  EXPECT_EQ(n.changedOnBoard, n.board);
  EXPECT_EQ(n.changedElsewhere, 0);
  // Seen from the front, the fully reflective board shows the lit colour of the face behind the
  // camera, .posz: magenta.
  const std::array<int, 3> board = Pixel(*mirror, 135, 140);
  EXPECT_GT(board[0], 150);
  EXPECT_EQ(board[1], 0);
  EXPECT_NEAR(board[2], board[0], 3);
  EXPECT_TRUE(testing::MatchesGolden(*mirror, "golden/cube_map.png", testing::FineTolerance));
}

TEST_F(ShadowFrame, ANormalMapTurnsTheBoardTowardsTheSun) {
  // The board's front faces the camera and the sun shines from above, so it is lit by the sky
  // alone; a map leaning every normal upwards lets the sun in.
  testing::WriteImage(material("flat.bmp"), 8, 8, 0xFF800000u);
  testing::WriteImage(material("bumpy.bmp"), 8, 8, 0xFF800000u);
  testing::WriteImage(material("bumpy.bmp.normalmap"), 8, 8, 0xFF8020C0u);
  const IPtr<IInternalRenderer> r = renderer();
  const TRenderRec shadows = Record(rqTextures, {renderShaded, renderShadowMap});
  first->setMaterialName("flat.bmp");
  const TDIBHolder flat = draw(*r, shadows);
  first->setMaterialName("bumpy.bmp");
  SeedShadingRandom(3);  // the same shadow jitter as the first frame
  const TDIBHolder bumpy = draw(*r, shadows);
  const TBoardChanges n = ChangesOnTheRedBoard(*flat, *bumpy);
  EXPECT_GT(n.board, 100);
  EXPECT_GT(n.changedOnBoard, n.board * 9 / 10);
  EXPECT_EQ(n.changedElsewhere, 0);
  EXPECT_GT(Pixel(*bumpy, 135, 140)[2], Pixel(*flat, 135, 140)[2] + 20);
  EXPECT_TRUE(testing::MatchesGolden(*bumpy, "golden/normal_map.png", testing::FineTolerance));
}

}  // namespace
}  // namespace quorix
