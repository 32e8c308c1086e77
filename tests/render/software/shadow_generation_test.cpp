/*
 * Checks how a light's shadow map is made and how its light is gathered in a 16-bit accumulator,
 * then tests the light's cosine and the clearing of a surface. The fixture scans two boards
 * through the camera into triangles and ordinals, and the generate calls pass that same scan to
 * the process. The scan must therefore come first, because the map's face identifiers are built
 * from its ordinals. Tests read chosen pixels of the accumulator, and a counter raised by the
 * finish callback tells completed runs from cancelled ones.
 */
#include "render/software/shadow_generation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "render/data/scan_helpers.h"
#include "render/software/scene_scan.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_test_support.h"

namespace quorix {
namespace {

// Map pixels are 4 bytes wide. Copying with memcpy needs no alignment of the row, but x and y must
// lie inside the map because nothing here checks them.
std::uint32_t MapAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  std::uint32_t id = 0;
  std::memcpy(&id, dib.scanLine(y) + x * 4, 4);
  return id;
}

// Accumulator pixels are three 16-bit channels, hence 6 bytes per pixel; index 2 is the one the
// tests read as red.
std::array<std::uint16_t, 3> AccuAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  std::array<std::uint16_t, 3> c{};
  std::memcpy(c.data(), dib.scanLine(y) + x * 6, 6);
  return c;
}

// Pixels of the 64 x 48 picture below: outside every board, on the floor in the light, on the
// floor in the shadow of the board above it, and on that board.
constexpr TPoint Uncovered{2, 2};
constexpr TPoint LitFloor{20, 12};
constexpr TPoint ShadowedFloor{24, 16};
constexpr TPoint Occluder{32, 20};

// A floor board and a smaller board 0.2 m above it, seen from above by the camera and lit from
// 0.6 m above the floor.
class ShadowTest : public parts_test::PartsTest {
 protected:
  ShadowTest() {
    RegisterFlatShapeClass();
    // This is a global, so the destructor puts 0.5 back for the tests that follow.
    WallHidingDistance = 0;
    board(0, 1);
    board(2000, 0.3);
    // The camera is fitted to the project's box, so both boards must already be in the project.
    camera.setBox(project->getBox());
    camera.setSize({64, 48});
    camera.setOrientation(voPlan);
    camera.update();
    TScanContext context;
    context.triangles = &triangles;
    context.view = &camera;
    context.ordinals = &ordinals;
    ScanEntity(*project.project, context);

    process.setSize(64, 48);
    TViewInfo& light = process.getLightInfo();
    light.setBox(project->getBox());
    // The height of 0.5 and the distance of 0.1 set below add up to the light's 0.6 m above the
    // floor.
    light.setOrigin(MakeVector(0, 0.5, 0));
    light.observer->set_angle_x(90);
    light.observer->set_angle_y(0);
    light.setDistance(0.1);
    light.update();
    process.setLightStrength(1);
    process.setOnFinished([this](TIdleProcess&) { ++finished; });
  }
  ~ShadowTest() override { WallHidingDistance = 0.5; }

  // Takes the height in units of 0.1 mm, so 2000 means 0.2 m. The scale acts on x and z alone, and
  // the height is written straight into the matrix's translation column.
  void board(double y, double scale) {
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
    project->add(part);
    TMatrix_4x4 m = part->getMatrix();
    ScaleMatrix(m, scale, 1, scale);
    m[1][3] = y;
    part->setMatrix(m);
    // The matrix has changed the board's extent, so a box computed earlier must not be reused.
    part->invalidateBox();
  }
  // With reset the accumulation starts anew, without it the light is added to what is there. With
  // idle the call returns while the work is still queued.
  void generate(bool reset, bool idle = false) {
    process.generate(camera, project.project, &triangles, &ordinals, idle, smColors, reset, false);
  }
  std::uint16_t red(TPoint p) const { return AccuAt(*process.getAccuDIB(), p.X, p.Y)[2]; }

  scene_test::TProjectHolder project;
  TViewInfo camera;
  TTriangleList triangles;
  TOwnerOrdinals ordinals;
  TGenerateProcess process;
  int finished = 0;
};

TEST_F(ShadowTest, TheMapSideIsHeldBetweenItsBounds) {
  // With a resolution of 2 the side is twice the picture's longer side: 400 gives 800. A picture
  // of 100 would give 200 and is raised to 255, while 2000 would give 4000 and is cut to 3200.
  process.setResolution(2);
  process.setSize(100, 80);
  EXPECT_EQ(process.getSize(), 255);
  process.setSize(2000, 1000);
  EXPECT_EQ(process.getSize(), 3200);
  EXPECT_EQ(process.getLightInfo().getSize().X, 3200);
  process.setSize(400, 300);
  EXPECT_EQ(process.getSize(), 800);
}

TEST_F(ShadowTest, AFaceHiddenFromTheLightGetsOnlyTheAmbientPart) {
  generate(true);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(process.getBlendCount(), 1);
  EXPECT_FALSE(process.GetWorking());

  // The light sees both boards (the floor fills its whole view), each face with the identifier
  // of the camera's scan.
  std::set<std::uint32_t> ids;
  const TDIB& map = *process.getShadowDIB();
  for (std::int32_t y = 0; y < map.dibHeight; ++y)
    for (std::int32_t x = 0; x < map.dibWidth; ++x) ids.insert(MapAt(map, x, y));
  // Comparing the whole set also proves that no map pixel was left without a face.
  EXPECT_EQ(ids, (std::set<std::uint32_t>{MakeFaceID(1, 1), MakeFaceID(2, 1)}));

  EXPECT_EQ(red(Uncovered), 0xFFFF);
  EXPECT_GT(red(LitFloor), 150);
  EXPECT_GT(red(Occluder), red(LitFloor));  // nearer the light, so more steeply lit
  EXPECT_GE(red(ShadowedFloor), 8);
  EXPECT_LE(red(ShadowedFloor), 11);
}

TEST_F(ShadowTest, ASecondLightAddsToTheFirstAndUncoveredPixelsKeepTheBase) {
  generate(true);
  const std::uint16_t lit = red(LitFloor), shadowed = red(ShadowedFloor);
  generate(false);
  EXPECT_EQ(process.getBlendCount(), 2);
  EXPECT_EQ(red(Uncovered), 0xFFFF);
  EXPECT_NEAR(red(LitFloor), 2 * lit, 40);  // each light adds its own soft-shadow noise
  // The shadowed pixel gets a much tighter tolerance than the lit one, as it holds just the small
  // ambient part.
  EXPECT_NEAR(red(ShadowedFloor), 2 * shadowed, 2);

  TDIBHolder base = CreateDIB(64, 48, 3);
  FillDIB(*base, 0xFFFFFFFFu);
  TDIBHolder picture = CreateDIB(64, 48, 3);
  FillDIB(*picture, 0x40404040u);
  ResolveAccumulatorByMax(*picture, *process.getAccuDIB(), *base);
  // The pixel that no board covers keeps the picture's own 0x40, although its accumulator value is
  // 0xFFFF.
  EXPECT_EQ(picture->scanLine(Uncovered.Y)[Uncovered.X * 3], 0x40);
  EXPECT_GT(picture->scanLine(LitFloor.Y)[LitFloor.X * 3],
            picture->scanLine(ShadowedFloor.Y)[ShadowedFloor.X * 3]);

  // A new picture starts the accumulation again.
  generate(true);
  EXPECT_EQ(process.getBlendCount(), 1);
  EXPECT_NEAR(red(LitFloor), lit, 40);
}

TEST_F(ShadowTest, IdleStepsGiveThePictureOfTheRunAtOnceAndStopCancels) {
  generate(true);
  const TDIBHolder atOnce = CloneDIB(*process.getAccuDIB());
  generate(true, true);
  EXPECT_TRUE(process.GetWorking());
  int steps = 0;
  // The step limit turns a process that never finishes into a failed test instead of a hang.
  while (process.GetWorking() && steps < 100000) {
    RunNextIdleTask();
    ++steps;
  }
  EXPECT_GT(steps, 3);
  EXPECT_EQ(finished, 2);
  // The shadowed pixel can be compared exactly, unlike the lit floor with its soft-shadow noise.
  EXPECT_EQ(red(ShadowedFloor), AccuAt(*atOnce, ShadowedFloor.X, ShadowedFloor.Y)[2]);
  EXPECT_EQ(red(Uncovered), 0xFFFF);

  generate(true, true);
  RunNextIdleTask();
  process.stop();
  EXPECT_FALSE(process.GetWorking());
  // Tasks still queued after the stop must not complete the picture, so the finish count stays at
  // 2.
  for (int i = 0; i < 10; ++i) RunNextIdleTask();
  EXPECT_EQ(finished, 2);
}

TEST(LightDiffuse, IsTheCosineTowardsTheLightNeverBelowZero) {
  TViewInfo light;
  light.setOrigin(MakeVector(0, 2, 0));
  light.update();
  const TVector_4 up = MakeDirection(0, 1, 0);
  EXPECT_DOUBLE_EQ(LightDiffuse(light, up, MakeVector(0, 0, 0), false), 1);
  // The last argument turns the normal round: the upward normal gives 0 and the downward one gives
  // 1.
  EXPECT_DOUBLE_EQ(LightDiffuse(light, up, MakeVector(0, 0, 0), true), 0);
  EXPECT_DOUBLE_EQ(LightDiffuse(light, NegateVector(up), MakeVector(0, 0, 0), true), 1);
  // From (2, 0, 0) the light at (0, 2, 0) stands at 45 degrees to the normal, and the cosine is
  // the root of 0.5.
  EXPECT_NEAR(LightDiffuse(light, up, MakeVector(2, 0, 0), false), std::sqrt(0.5), 1e-12);
  EXPECT_EQ(LightDiffuse(light, up, MakeVector(0, 2, 0), false), 0);  // at the light itself
}

TEST(Surface, ClearsToWhiteWithoutABackgroundPicture) {
  FreeBackgroundTexture();
  IPtr<ISurface> surface = CreateSurface(5, 3);
  EXPECT_EQ(surface->getWidth(), 5);
  EXPECT_EQ(surface->getHeight(), 3);
  EXPECT_EQ(surface->getDIB()->dibByteCount, 3);
  for (const bool background : {false, true}) {
    // Blackening the surface before each clear makes sure that the white found afterwards comes
    // from that clear.
    FillDIB(*surface->getDIB(), 0);
    surface->clear(background);
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 15; ++x) EXPECT_EQ(surface->getDIB()->scanLine(y)[x], 0xFF);
  }
  surface->setOffset({4, 7});
  EXPECT_EQ(surface->getOffset().X, 4);
  EXPECT_EQ(surface->getOffset().Y, 7);
}

}  // namespace
}  // namespace quorix
