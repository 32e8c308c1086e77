/*
 * Checks the helpers behind a scan: grid steps, the box tables, visible and picked faces, mesh
 * flags, wall hiding, the hiding distance setting and the background picture. View cases build a
 * TView over the same Room, so the expected face depends on the orientation alone. Wall hiding
 * takes its distance from the global WallHidingDistance and leaves its result in entity flags,
 * which the tests read back through thrown(). The background picture is global as well, so its
 * test follows one picture through a good, a missing and a damaged file.
 */
#include "render/data/scan_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_intf.h"
#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/view/view3d.h"
#include "scene/entities/property_list.h"
#include "tests/support/log_capture.h"
#include "tests/support/scene_doubles.h"
#include "tests/support/temp_folder.h"

namespace quorix {
namespace {

using scene_test::TBlock;
using scene_test::TProjectHolder;

// A room 4 m wide, 2.5 m high and 3 m deep.
constexpr TBox Room{-10000, 0, -10000, 30000, 25000, 20000};

// A view of Room in a 400 by 300 window. update() comes last because it has to see the box, the
// size and the orientation together; a test that changed one of them afterwards would have to call
// it again.
struct TView {
  explicit TView(TNViewOrientation orientation) {
    view.setBox(Room);
    view.setSize({400, 300});
    view.setOrientation(orientation);
    view.update();
  }
  TViewInfo view;
};

// Restores the hiding distance after a test.
struct TDistance {
  explicit TDistance(double d) { WallHidingDistance = d; }
  // Writes the fixed default 0.5, not the value found on construction, so a TDistance inside the
  // scope of another would leave 0.5 behind and not the outer distance.
  ~TDistance() { WallHidingDistance = 0.5; }
};

TEST(ScanHelpers, GridStepPicksTheFirstWholeMultiple) {
  struct Case {
    std::int32_t mode;
    double step;
    double interval;
  };
  // In mode 1 the interval is the first of 1, 5 and 10 that the step divides evenly: 0.25 gives 1,
  // 2.5 gives 5, and 2 passes over 1 and 5 and gives 10. Steps 3 and 4 divide none of them and
  // fall to 100, as does step 0. Mode 0 hands the step back, and modes 2 and 7 give 100 whatever
  // the step.
  const Case cases[] = {
      {0, 0.5, 0.5}, {0, 3, 3},   {1, 0.5, 1}, {1, 0.25, 1},  {1, 2.5, 5}, {1, 2, 10},
      {1, 3, 100},   {1, 0, 100}, {1, 4, 100}, {2, 0.5, 100}, {2, 3, 100}, {7, 1, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GridStep(c.mode, c.step), c.interval) << "mode " << c.mode << " step " << c.step;
}

TEST(ScanHelpers, TheBoxTablesAgreeWithTheCornersOfABox) {
  // Six different values, so a wrong index in BoxCornerValues cannot match by chance.
  const TBox box{1, 2, 3, 4, 5, 6};
  const auto corners = GetBoxCorners(box, 1);
  for (std::size_t c = 0; c < corners.size(); ++c) {
    EXPECT_EQ(corners[c].x, box[BoxCornerValues[c][0]]) << c;
    EXPECT_EQ(corners[c].y, box[BoxCornerValues[c][1]]) << c;
    EXPECT_EQ(corners[c].z, box[BoxCornerValues[c][2]]) << c;
  }
  // Every face's corners lie in its plane, and every edge joins corners that differ on one axis.
  for (int f = 0; f < 6; ++f) {
    const auto face = static_cast<TFace>(f);
    // Faces f and f + 3 share an axis, so the remainder names the axis that the face is
    // perpendicular to.
    const int axis = f % 3;
    for (std::int32_t corner : BoxFaceTable[static_cast<std::size_t>(f)].corners)
      EXPECT_EQ(corners[static_cast<std::size_t>(corner)][axis], box.face(face)) << f;
    // Both extents of a wall run inside its plane, so neither may be the face's own axis. The
    // modifiers on the next line must likewise have no component along it; they are indexed as x,
    // y, z from &m.x.
    for (const TAxis a : BoxFaceTable[static_cast<std::size_t>(f)].wallExtents) EXPECT_NE(int(a), axis);
    for (const float3& m : HandleModifiers[static_cast<std::size_t>(f)]) EXPECT_EQ((&m.x)[axis], 0) << f;
  }
  for (const auto& edge : BoxEdges) {
    const TVector_4 d = DirectionFromTo(corners[static_cast<std::size_t>(edge[0])],
                                        corners[static_cast<std::size_t>(edge[1])]);
    // Counts the axes on which the two corners differ. 0 would mean the same corner twice, and 2
    // or 3 a diagonal instead of an edge.
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1);
  }
}

TEST(ScanHelpers, EachViewSeesTheInsideOfTheWallsItFaces) {
  struct Case {
    TNViewOrientation orientation;
    TFaces faces;
  };
  const Case cases[] = {
      {voPlan, {TFace::Bottom}}, {voN, {TFace::Back}},  {voW, {TFace::Left}},
      {voS, {TFace::Front}},     {voE, {TFace::Right}},
  };
  for (const Case& c : cases) {
    const TView v(c.orientation);
    EXPECT_EQ(VisibleBoxFaces(Room, v.view), c.faces) << ViewOrientationNames[c.orientation];
  }
  // From above at an angle: the floor and two walls, never a face together with its opposite.
  const TView axonometry(voAxonometry);
  const TFaces seen = VisibleBoxFaces(Room, axonometry.view);
  EXPECT_TRUE(seen.contains(TFace::Bottom));
  EXPECT_FALSE(seen.contains(TFace::Top));
  int count = 0;
  for (int f = 0; f < 6; ++f) {
    if (!seen.contains(static_cast<TFace>(f))) continue;
    ++count;
    EXPECT_FALSE(seen.contains(OppositeFace(static_cast<TFace>(f)))) << f;
  }
  // The six faces form three opposite pairs and no pair was seen whole, so a count of three means
  // exactly one face from each pair: the floor and one wall on each horizontal axis.
  EXPECT_EQ(count, 3);
}

TEST(ScanHelpers, APickFindsTheFaceUnderThePointWithItsScreenPlane) {
  const TView plan(voPlan);
  TPickedFace picked;
  ASSERT_TRUE(PickBoxFace(Room, {200, 150}, plan.view, picked));
  EXPECT_EQ(picked.face, TFace::Bottom);
  // The sign of the normal is left open here; only its axis and its unit length are required.
  EXPECT_NEAR(std::abs(picked.normal.z), 1, 1e-9);
  EXPECT_NEAR(VectorLength(picked.normal), 1, 1e-9);

  const TView north(voN);
  ASSERT_TRUE(PickBoxFace(Room, {200, 150}, north.view, picked));
  EXPECT_EQ(picked.face, TFace::Back);
  // The returned point is a corner of the face on the screen: its depth is that of the wall.
  const TVector_4 wall = TransformVector(
      north.view.scaleMtx, Dehomogenize(TransformVector(north.view.obsViewMtx, MakeVector(1, 1, -1))));
  // Only z is compared, since which corner comes back is not fixed. That is enough: the view looks
  // straight at the wall, so all its corners share one depth.
  EXPECT_NEAR(picked.point.z, wall.z, 1e-9);

  // A small box in the middle of the room, and a point far outside it.
  const TBox small{0, 0, 0, 1000, 1000, 1000};
  EXPECT_FALSE(PickBoxFace(small, {2, 2}, plan.view, picked));
}

TEST(ScanHelpers, MeshFlagsComeFromPropertiesAndTags) {
  struct Case {
    const char* key;    // a property set to "x", or nothing
    const char* extra;  // the free text
    TMeshFlags flags;
  };
  // The ".mesh." properties take effect with the value "x", while a tag has to stand between @
  // signs in the free text or be a property set to "1". Both ways of inverting normals also bring
  // meshFaceNormals with them.
  const Case cases[] = {
      {nullptr, "", 0},
      {".mesh.normals.nosmooth", "", meshFaceNormals},
      {nullptr, "a @facenormals@ b", meshFaceNormals},
      {"FaceNormals", "", 0},  // only the text "1" sets a tag through a property
      {".mesh.normals.invert", "", meshFaceNormals | meshInvertNormals},
      {nullptr, "@InvertFaceNormals@", meshFaceNormals | meshInvertNormals},
      {".mesh.uv.invert", "", meshSwapTexture},
      {".mesh.edges.force", "", meshForceEdges},
      {".mesh.edges.hide", "", meshHideEdges},
  };
  for (const Case& c : cases) {
    TBlock* block = make<TBlock>();
    if (c.key != nullptr) block->getProperties()->setValue(c.key, "x");
    block->setExtras(c.extra);
    EXPECT_EQ(EntityMeshFlags(*block), c.flags) << (c.key ? c.key : c.extra);
    block->free();
  }
  TBlock* block = make<TBlock>();
  block->getProperties()->setValue("InvertFaceNormals", "1");
  EXPECT_EQ(EntityMeshFlags(*block), meshFaceNormals | meshInvertNormals);
  block->free();
}

// Two blocks at opposite ends of the room in z: nearBack touches the wall at -10000, nearFront the
// one at 20000. nearFront hangs under a group, so the group and not the block is the top-level
// entity there.
struct WallViews : ::testing::Test {
  WallViews() {
    nearBack = project->add(make<TBlock>(TBox{0, 0, -10000, 5000, 8000, -6000}));
    group = project->add(make<TGroup>());
    nearFront = make<TBlock>(TBox{0, 0, 15000, 5000, 8000, 20000});
    nearFront->setOwner(project.project);
    nearFront->setParent(group);
  }

  // The flag marks what a wall view keeps, not what it hides: looking north at the back wall,
  // nearBack has it and the group at the front does not.
  bool thrown(TEntity* e) const { return e->flags.contains(entityThrown); }

  TProjectHolder project;
  TBlock* nearBack;
  TGroup* group;
  TBlock* nearFront;
};

TEST_F(WallViews, AWallViewKeepsOnlyWhatStandsNearTheViewedWall) {
  const TDistance distance(0.5);
  ASSERT_TRUE(WallHidingEnabled());
  const TView north(voN);
  FlagWallViewEntities(Room, *project.project, north.view);
  EXPECT_TRUE(thrown(project.project));
  EXPECT_TRUE(thrown(nearBack));
  EXPECT_FALSE(thrown(group));
  EXPECT_FALSE(thrown(nearFront));  // descendants follow their top-level entity

  const TView south(voS);
  FlagWallViewEntities(Room, *project.project, south.view);
  // nearBack was flagged by the north call and has lost the flag now, so a call also clears what
  // an earlier view has set.
  EXPECT_FALSE(thrown(nearBack));
  EXPECT_TRUE(thrown(group));
  EXPECT_TRUE(thrown(nearFront));

  const TView plan(voPlan);
  FlagWallViewEntities(Room, *project.project, plan.view);
  // The plan looks at the floor and at no wall, so nothing is left out.
  EXPECT_TRUE(thrown(nearBack));
  EXPECT_TRUE(thrown(nearFront));
}

TEST_F(WallViews, ANegativeDistanceHidesWhatStandsNearTheWallBehindTheViewer) {
  const TDistance distance(-0.5);
  const TView north(voN);
  FlagWallViewEntities(Room, *project.project, north.view);
  EXPECT_TRUE(thrown(nearBack));
  EXPECT_FALSE(thrown(nearFront));
}

TEST_F(WallViews, HidingOffOrNoNumberLeavesTheFlagsAlone) {
  const TView north(voN);
  // Zero is the off value. NaN has to be caught as well, since comparisons with it cannot be
  // relied on to turn hiding off. The flags start out clear in a new fixture, so finding them
  // clear shows that the call wrote nothing.
  for (const double d : {0.0, std::nan("")}) {
    const TDistance distance(d);
    EXPECT_FALSE(WallHidingEnabled());
    FlagWallViewEntities(Room, *project.project, north.view);
    EXPECT_FALSE(thrown(project.project));
    EXPECT_FALSE(thrown(nearBack));
  }
}

TEST(ScanHelpers, TheHidingDistanceIsBoundWithItsDefault) {
  // Picks a single variable out of all the bound ones by section, key and kind. The visitor gets
  // the variable's address, so the value is what it holds during process(); -1 remains if no entry
  // matched.
  struct TEntry final : Implements<TSafeInterfacedObject, IConfigurationVisitor> {
    void visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
               IVariableConverter*) override {
      if (section == "display" && key == "clip.distance" && kind == TVariableKind::varDouble)
        value = *static_cast<double*>(variable);
    }
    double value = -1;
  };
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterScanSettings(configuration.get());
  const IPtr<TEntry> entry = make<TEntry>();
  configuration->process(entry.get());
  EXPECT_EQ(entry->value, 0.5);
}

TEST(ScanHelpers, TheBackgroundPictureIsLoadedWhenItCanBeRead) {
  const testing::TTempFolder folder;
  const testing::TLogCapture log;
  // Width and height differ, so a loader that swapped them would be noticed.
  TDIBHolder picture = CreateDIB(5, 3, 3);
  FillDIB(*picture, 0x00808080);
  const std::string good = folder.file("BKGND.BMP");
  SaveDIBToFile(good, TDIBFileKind::dfkBMP, *picture);

  LoadBackgroundTexture(good);
  ASSERT_NE(GetBackgroundTexture(), nullptr);
  EXPECT_EQ(GetBackgroundTexture()->dibWidth, 5);
  EXPECT_EQ(GetBackgroundTexture()->dibHeight, 3);

  // A missing file drops the picture loaded before and is no error: nothing may reach the log. A
  // damaged file also leaves no picture but has to be logged.
  LoadBackgroundTexture(folder.file("missing.bmp"));
  EXPECT_EQ(GetBackgroundTexture(), nullptr);
  EXPECT_FALSE(log.written());

  // Loaded again so that the null after the damaged file comes from that file and not from the
  // missing one before it.
  LoadBackgroundTexture(good);
  LoadBackgroundTexture(folder.write("damaged.bmp", "BM not a bitmap"));
  EXPECT_EQ(GetBackgroundTexture(), nullptr);
  EXPECT_TRUE(log.written());
  FreeBackgroundTexture();
}

}  // namespace
}  // namespace quorix
