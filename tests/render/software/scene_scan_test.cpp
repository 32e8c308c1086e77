/*
 * Checks how entities, meshes and room walls become triangles and outline lines, and how the
 * helpers around that work compute shading, depth, grids, handles and labels. Tests of parts share
 * a fixture: a part is added to a project, look() aims a small view, scan() fills the fixture's
 * lists, and the test reads counts, areas and owners from them. The lists live as long as the
 * test, so a second scan adds to what they already hold unless the test clears them. Several
 * inputs are process-wide variables (scan and shadow settings, grid steps, wall hiding distance),
 * which the tests put back for those that follow.
 */
#include "render/software/scene_scan.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/view/view3d.h"
#include "render/data/renderer_labels.h"
#include "render/data/renderer_lines.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_kept.h"
#include "render/software/gui_test_support.h"
#include "render/software/shadow_generation.h"
#include "scene/container/figures_container.h"
#include "scene/meshes/mesh_test_support.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// Half the cross product of two sides, in x and y alone; z plays no part. The absolute value makes
// the winding irrelevant, so areas can be summed without opposite windings cancelling: (0,0),
// (4,0), (0,3) gives 12 / 2 = 6 in either order.
double TriangleArea(const TTriangle& t) {
  const auto& v = t.vertices;
  return std::fabs((v[1].point.x - v[0].point.x) * (v[2].point.y - v[0].point.y) -
                   (v[1].point.y - v[0].point.y) * (v[2].point.x - v[0].point.x)) /
         2;
}

// Builds a face from screen points at one constant depth, with every edge marked as outline. The
// post-increment numbers the points from 0 and keeps edgeCount equal to the size of edges.
TFaceInfo Polygon(std::initializer_list<std::pair<double, double>> points) {
  TFaceInfo face;
  for (const auto& [x, y] : points) {
    TPointInfo p;
    p.point = MakeVector(x, y, 0.5);
    p.edgeVisible = p.edgeAA = true;
    p.OoW = 1;
    p.Ix = face.edgeCount++;
    face.edges.push_back(p);
  }
  return face;
}

TEST(SceneScan, EveryKeyIsReadWithItsDefault) {
  const TSceneScanSettings defaults;
  const TShadowMapSettings shadowDefaults;
  const testing::TTempFolder folder;
  IPtr<IINI> ini = CreateFileINI(folder.file("settings.ini"));
  // Two keys get values that differ from their defaults; the others stay absent from the file, so
  // the values 5 and 1 expected below can come only from the defaults.
  ini->writeFloat("display", "light.shade", 30);
  ini->writeInteger("display", "shadowMap.resolution", 3);
  IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterSceneScanSettings(configuration.get());
  RegisterShadowSettings(configuration.get());
  configuration->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(SceneScanSettings.lightShade, 30);
  EXPECT_EQ(DisplayShadowMap.resolution, 3);
  EXPECT_EQ(SceneScanSettings.lightBias, 5);
  EXPECT_EQ(DisplayShadowMap.radius, 1);

  // The settings are globals that the read has just changed. Restoring them makes the write below
  // start from default values, hence the expected resolution of 2 instead of 3, and keeps 30 and 3
  // out of later tests.
  SceneScanSettings = defaults;
  DisplayShadowMap = shadowDefaults;
  IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  // The values written are all defaults, yet four keys appear: the writer does not drop a key for
  // being at its default.
  EXPECT_EQ(written->readSection("display").size(), 4u);
  EXPECT_TRUE(written->readSection("edit").empty());
  EXPECT_EQ(written->readInteger("display", "shadowMap.resolution", 0), 2);
}

TEST(SceneScan, ShadingFollowsTheLightsAngle) {
  TViewInfo view;
  view.light = MakeDirection(0, 0, 1);
  // The expected values fit 0.85 + 0.2 * |cos| of the angle between normal and light: 1.05 along
  // the light, 0.85 across it, about 0.991 at 45 degrees. A normal turned straight away from the
  // light shades like one facing it.
  EXPECT_DOUBLE_EQ(ShadePoint(view, MakeDirection(0, 0, 1)), 1.05);
  EXPECT_DOUBLE_EQ(ShadePoint(view, MakeDirection(0, 0, -1)), 1.05);
  EXPECT_DOUBLE_EQ(ShadePoint(view, MakeDirection(1, 0, 0)), 0.85);
  EXPECT_NEAR(ShadePoint(view, MakeDirection(std::sqrt(0.5), 0, std::sqrt(0.5))), 0.85 + 0.2 * std::sqrt(0.5),
              1e-12);
}

TEST(SceneScan, DepthIsTheReciprocalInPerspectiveAndTheNegatedZInParallel) {
  struct Case {
    double z;
    bool perspective;
    double OoW, OoZ;
  };
  // In perspective both fields are 1 / z, so -4 gives -0.25, and z = 0 gives 0 instead of an
  // infinity. In parallel projection OoW stays 1 and OoZ is -z, so -4 gives 4.
  for (const Case& c : {Case{-4, true, -0.25, -0.25}, Case{0, true, 0, 0}, Case{-4, false, 1, 4}}) {
    TPointInfo p;
    p.PointShd = MakeVector(1, 2, c.z);
    SetPointDepth(p, c.perspective);
    EXPECT_EQ(p.OoW, c.OoW) << c.z;
    EXPECT_EQ(p.OoZ, c.OoZ) << c.z;
  }
}

TEST(SceneScan, EarClippingCoversAConcaveFaceAndFlagsOnlyItsOwnEdges) {
  // An L, clockwise on the screen (y down), as one-sided faces expect.
  TFaceInfo face = Polygon({{0, 0}, {0, 40}, {40, 40}, {40, 30}, {10, 30}, {10, 0}});
  TTriangleList triangles;
  TFaceAttributes attributes;
  attributes.facing = 2;
  TriangulateFace(face, false, false, triangles, attributes);
  // Clipping ears from a polygon of n corners leaves n - 2 triangles, here 6 - 2 = 4.
  ASSERT_EQ(triangles.getCount(), 4);
  double area = 0;
  int edges = 0;
  for (std::int32_t i = 0; i < triangles.getCount(); ++i) {
    EXPECT_TRUE(triangles[i].has(tfValid)) << i;
    area += TriangleArea(triangles[i]);
    // Counts the outlined sides. Four triangles have 12 sides: 6 lie on the face's own edges, and
    // the 3 diagonals appear twice each, making up the other 6, which must stay unflagged.
    for (const TTriangleVertex& v : triangles[i].vertices) edges += v.edgeAA;
  }
  // The two arms of the L add up to 700. With absolute areas, overlapping triangles would push the
  // sum above that and a gap would leave it below.
  EXPECT_DOUBLE_EQ(area, 40 * 10 + 30 * 10);
  EXPECT_EQ(edges, 6);  // the diagonals are not outlined
}

// Parts seen from above by a plan view of their box; wall hiding off.
class SceneScanParts : public parts_test::PartsTest {
 protected:
  // Runs anew for each test, since gtest builds a fresh fixture every time. Wall hiding is a
  // global and is switched off here so that it cannot remove parts from tests that are about
  // something else.
  SceneScanParts() {
    RegisterFlatShapeClass();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    WallHidingDistance = 0;
  }
  // Puts wall hiding back to 0.5 whatever the test did with it, also after a failed assertion.
  ~SceneScanParts() override { WallHidingDistance = 0.5; }

  // Aims the view at a box in a 64 by 48 window. update() comes last, after box, size and
  // orientation are all set.
  void look(const TBox& box, TNViewOrientation orientation = voPlan) {
    view.setBox(box);
    view.setSize({64, 48});
    view.setOrientation(orientation);
    view.update();
  }
  // Scans the whole project into the fixture's lists. The context is new on each call but points
  // at lists and ordinals that persist, and nothing is cleared here, so a test that scans twice
  // must empty what it wants to count again.
  void scan(bool linesOnly = false) {
    TScanContext context;
    context.triangles = &triangles;
    context.view = &view;
    context.linesOnly = linesOnly;
    context.otherLines = &lines;
    context.selectedLines = &selected;
    context.ordinals = &ordinals;
    ScanEntity(*project.project, context);
  }
  // The distinct area numbers among the triangles; the size of the set tells how many separate
  // surfaces the scan saw.
  std::set<std::uint32_t> areas() const {
    std::set<std::uint32_t> result;
    for (std::int32_t i = 0; i < triangles.getCount(); ++i) result.insert(triangles[i].areaID);
    return result;
  }

  // Declared before the lists so that it is destroyed after them: the triangles refer to its parts
  // through anOwner.
  scene_test::TProjectHolder project;
  TViewInfo view;
  TTriangleList triangles;
  TOwnerOrdinals ordinals;
  TPolyline lines{{}, 0, false};
  TPolyline selected{{}, 0, false};
};

TEST_F(SceneScanParts, ABoardBecomesCapsAndSidesWithOutlines) {
  auto* board =
      project->add(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom)));
  look(project->getBox());
  scan();
  // Two caps of two triangles and four sides of two; square corners give every face its own area.
  EXPECT_EQ(triangles.getCount(), 12);
  EXPECT_EQ(areas().size(), 6u);
  // One line for each of the 12 edges of a box, although its six faces have 24 sides between them.
  EXPECT_EQ(lines.getCount(), 12);
  EXPECT_EQ(selected.getCount(), 0);
  EXPECT_TRUE(board->flags.contains(entityVisible));
  EXPECT_GT(board->LOD, 0);
  for (std::int32_t i = 0; i < triangles.getCount(); ++i) {
    EXPECT_EQ(triangles[i].anOwner, board);
    // Integer division drops the lower part of the number, so any faceID from 4096 to 8191 passes;
    // all faces of this one board share that range.
    EXPECT_EQ(triangles[i].faceID / 4096, 1u);
  }

  // Selected, its outlines go to the other strip; lines only makes no triangles.
  board->setSelected(true);
  // The strip for selected outlines needs no clearing, as it was just found empty.
  triangles.clear();
  lines.clear();
  scan(true);
  EXPECT_EQ(triangles.getCount(), 0);
  EXPECT_EQ(lines.getCount(), 0);
  EXPECT_EQ(selected.getCount(), 12);
}

// The scan marks the entities as its view sees them, which the labels and snaps read: a frame that
// kept its lists from before scans again instead of reading this view's marks.
TEST_F(SceneScanParts, AFrameThatKeptItsListsScansAgainAfterThisScan) {
  TContainer* container = make<TContainer>(false);
  container->setWorkingBox({0, 0, 0, 4000, 2500, 3000});
  auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(1000, 1000, 1000, TFace::Front));
  board->setOwner(container);
  board->setParent(container);
  look(container->getWorkingBox());
  TDisplayLists lists;
  create_display_lists(lists);
  TKeptScan kept;
  const TScanGeometryOptions options;
  // The first call has nothing kept and scans; the second, with the same arguments, reuses the
  // lists and returns false. That false matters, because without it the true after the foreign
  // scan would prove nothing.
  EXPECT_TRUE(kept.scan(lists, *container, view, options));
  EXPECT_FALSE(kept.scan(lists, *container, view, options));
  // Built by hand because scan() walks the fixture's project, while this test needs the very
  // container that the kept lists came from.
  TScanContext context;
  context.triangles = &triangles;
  context.view = &view;
  context.otherLines = &lines;
  context.selectedLines = &selected;
  context.ordinals = &ordinals;
  ScanEntity(*container, context);
  EXPECT_TRUE(kept.scan(lists, *container, view, options));
  // Container and lists are released by hand. The checks above are EXPECT, which carry on after a
  // failure, so these lines are still reached.
  release_display_lists(lists);
  container->free();
}

TEST_F(SceneScanParts, ASmoothlyCurvedSideIsOneArea) {
  auto* board =
      project->add(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom)));
  // Four quarter circles through the corners of the square, joined smoothly: a round board.
  const IPtr<IShapeData> outline = query<IShapeData>(board->getInternalShape());
  ASSERT_TRUE(outline);
  const std::int32_t n = outline->getCount();
  std::vector<TShapePoint> nodes;
  double cx = 0, cy = 0;
  // Copies the corners and averages them; for a square the average is the centre of the circle
  // through the corners.
  for (std::int32_t i = 0; i < n; ++i) {
    nodes.push_back(outline->getPoint(i));
    cx += nodes.back().X / n;
    cy += nodes.back().Y / n;
  }
  // About 0.5523, the handle length of a cubic curve for a quarter circle of radius 1. The tangent
  // below is as long as the radius, so multiplying by this gives the right length at any size.
  const double kappa = 4.0 / 3 * std::tan(std::numbers::pi / 8);  // a quarter circle as a curve
  // Turns the radius at a node by 90 degrees and flips it if it points away from the neighbour.
  // With centre (0,0), node (1,1) and neighbour (-1,1) the turned radius is (-1,1); its dot
  // product with (-2,0) is 2, so it is kept and scaled to about (-0.552, 0.552).
  auto tangent = [&](std::int32_t i, std::int32_t towards) {
    const TShapePoint& p = nodes[static_cast<std::size_t>(i)];
    const TShapePoint& q = nodes[static_cast<std::size_t>(towards)];
    float2 t{-(p.Y - cy), p.X - cx};
    if (t.x * (q.X - p.X) + t.y * (q.Y - p.Y) < 0) t = float2{-t.x, -t.y};
    return float2{t.x * kappa, t.y * kappa};
  };
  for (std::int32_t i = 0; i < n; ++i) {
    // The modulo closes the outline: after node 3 of 4 comes node 0.
    const std::int32_t j = (i + 1) % n;
    TShapePoint node = nodes[static_cast<std::size_t>(i)];
    const float2 a = tangent(i, j), b = tangent(j, i);
    node.spType = ptCurve;
    node.spConformity = confSmooth;
    // A node carries both handles of the curve that leaves it: the first is offset from the node
    // itself, the second from the next node, back towards this one.
    node.spHandles[0] = float2{node.X + a.x, node.Y + a.y};
    node.spHandles[1] =
        float2{nodes[static_cast<std::size_t>(j)].X + b.x, nodes[static_cast<std::size_t>(j)].Y + b.y};
    outline->setPoint(i, node);
  }
  // The outline was edited through the inner shape, so what was derived from the square is dropped
  // before getBox() is read. The circle runs through the corners and bulges past the old sides, so
  // the view needs the new box.
  board->drop_cached_geometry();
  board->invalidateBox();
  look(project->getBox(), voAxonometry);
  scan();
  EXPECT_GT(triangles.getCount(), 20);
  EXPECT_EQ(areas().size(), 3u);  // top, bottom and the one round side
}

TEST_F(SceneScanParts, APartOutsideTheViewIsSkippedAndHiddenInWallViewsUnlessSelected) {
  auto* board =
      project->add(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom)));
  // A box far from the board at the origin, so the board falls outside the view and loses its
  // visible mark as well as its triangles.
  look(MakeBox(100000, 0, 100000, 110000, 1000, 110000));
  scan();
  EXPECT_FALSE(board->flags.contains(entityVisible));
  EXPECT_EQ(triangles.getCount(), 0);

  WallHidingDistance = 0.5;
  look(project->getBox());
  project->flags.include(entityThrown);  // as the flagging before a frame leaves the project
  // With hiding on, the project carries the mark and the board does not, which leaves the board
  // undrawn although the view now fits it. Selecting it below overrides that.
  board->flags.exclude(entityThrown);
  scan();
  EXPECT_EQ(triangles.getCount(), 0);
  board->setSelected(true);
  scan();
  EXPECT_GT(triangles.getCount(), 0);
}

TEST_F(SceneScanParts, AMeshIsOneAreaAndABadIndexSkipsItsFace) {
  auto* part = project->add(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  look(project->getBox(), voAxonometry);
  scan();
  EXPECT_GT(triangles.getCount(), 8);
  EXPECT_EQ(areas().size(), 1u);
  EXPECT_GT(lines.getCount(), 0);

  const IPtr<IProgressiveMesh> mesh = part->getMesh();
  // Replaces the default mesh with three vertices, so that valid vertex indices are 0 to 2 and the
  // result can be counted exactly.
  mesh->clear();
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}})
    mesh->addVertex(mesh_test::Vertex(x, y, 0));
  mesh->addTriangle(MakeMeshTriangle(0, 1, 2));
  mesh->addTriangle(MakeMeshTriangle(0, 1, 7));
  // ~9 is -10, and the 7 above is past the last vertex. Both faces are skipped without stopping
  // the scan, which leaves the one good triangle.
  mesh->addTriangle(MakeMeshTriangle(0, ~9, 2));
  mesh->addWindow(MakeMeshWindow({0, 2}, {0, 2}, {0, -1}, 1));
  part->invalidateBox();
  triangles.clear();
  // The box reaches well past the tiny mesh on every side, so the missing faces cannot be put down
  // to the part lying outside the view.
  look(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000), voS);
  scan();
  EXPECT_EQ(triangles.getCount(), 1);
}

TEST_F(SceneScanParts, RoomWallsFaceInwardShareEdgesAndRaiseForNoExtent) {
  const std::string name = "wall.bmp";
  image(name, 8, 8);
  TRoom* room = make<TRoom>();
  const TBox box = MakeBox(0, 0, 0, 40000, 25000, 30000);
  look(box, voAxonometry);
  TTriangleList walls;
  ScanRoomWalls(box, *room, walls, view, false, &lines);
  EXPECT_EQ(walls.getCount(), 0);  // walls without texture are not drawn

  for (TNWall w : {wallN, wallS, wallE, wallW, wallFloor, wallCeil}) room->setMaterialName(w, name);
  // The area counter is global and keeps rising, so the test compares with its value before the
  // call: six walls take six new areas.
  const std::uint32_t before = CurrentArea();
  ScanRoomWalls(box, *room, walls, view, false, &lines);
  EXPECT_GT(walls.getCount(), 0);
  EXPECT_EQ(CurrentArea(), before + 6);
  for (std::int32_t i = 0; i < walls.getCount(); ++i) {
    // Walls belong to no entity in the scene, so code that reads anOwner from a triangle has to
    // accept null.
    EXPECT_EQ(walls[i].anOwner, nullptr);
    EXPECT_TRUE(walls[i].has(tfBothSide));
  }
  EXPECT_GT(lines.getCount(), 0);

  // Lines only: the outlines of the walls that show, and no triangles.
  TTriangleList none;
  TPolyline outlines({}, 0, false);
  ScanRoomWalls(box, *room, none, view, true, &outlines);
  EXPECT_EQ(none.getCount(), 0);
  EXPECT_GT(outlines.getCount(), 0);

  // The box has no extent in x, which raises an exception instead of producing walls of zero
  // width.
  EXPECT_THROW(ScanRoomWalls(MakeBox(0, 0, 0, 0, 25000, 30000), *room, walls, view, false, nullptr),
               EZeroDivide);
  room->free();
}

TEST_F(SceneScanParts, LevelOfDetailGrowsWithTheScreenSize) {
  auto* board =
      project->add(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom)));
  look(project->getBox());
  const double fine = EntityLODSize(*board, false, view);
  EXPECT_GT(fine, 0);
  EXPECT_DOUBLE_EQ(EntityLODSize(*board, true, view), fine * 0.2);
  // Doubling the zoom changes the size of the board on screen. The view is updated before it is
  // measured again, as in look().
  view.setZoomScale(view.getZoomScale() * 2);
  view.update();
  EXPECT_NE(EntityLODSize(*board, false, view), fine);
}

TEST(SceneScan, GridLinesFallAtTheStepsAndAtTheFarSide) {
  TViewInfo view;
  const TBox box = MakeBox(0, 0, 0, 12000, 10000, 12000);  // 1.2 m across the floor
  view.setBox(box);
  view.setSize({64, 48});
  view.setOrientation(voPlan);
  view.update();
  TFaces floor;
  floor.include(TFace::Bottom);
  struct Case {
    std::int32_t mode;
    double step;
    // Counts both directions across the floor, so it is twice the number of positions listed
    // below: 4 positions make 8 lines, 3 make 6 and 2 make 4.
    std::int32_t lines;
  };
  // 1.2 / 0.5: lines at 0, 0.5, 1.0 and 1.2; the coarser step 1 of 0.5: 0, 1 and 1.2; the outline: 0,
  // 1.2 and 1.2 again; no step: the two sides.
  for (const Case& c : {Case{0, 0.5, 8}, Case{1, 0.5, 6}, Case{2, 0.5, 6}, Case{0, 0, 4}}) {
    GridSteps = {c.step, c.step, c.step};
    TPolyline strip({}, 0, false);
    DrawBoxGrid(box, view, floor, strip, c.mode);
    EXPECT_EQ(strip.getCount(), c.lines) << c.mode << " " << c.step;
  }
  // Not zero, so it does not count as "no step", but so small that 1.2 divided by it exceeds the
  // largest double. The grid raises an exception rather than counting lines from an infinite
  // quotient.
  GridSteps = {1e-320, 1e-320, 1e-320};
  TPolyline strip({}, 0, false);
  EXPECT_THROW(DrawBoxGrid(box, view, floor, strip, 0), EZeroDivide);
  // The steps are global; later tests get 0.5 back.
  GridSteps = {0.5, 0.5, 0.5};
}

TEST(SceneScan, AHandleMergesItsFrameWithWhatLiesUnder) {
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(QColor(0x40, 0x20, 0x10));
  {
    QPainter painter(&image);
    // The colour has red in its lowest byte, so 0x0000FF is pure red. The painter's scope closes
    // before the pixels are read.
    DrawHandles(painter, {THandleInfo{{10, 10}, {}, {}, {}}}, 0x0000FF);
  }
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0xFF, 0, 0));        // the square in the colour
  // Each channel is or'ed with 0xC0: 0x40 becomes 0xC0, 0x20 becomes 0xE0 and 0x10 becomes 0xD0.
  // The background therefore shows through the frame instead of being replaced.
  EXPECT_EQ(image.pixelColor(6, 6), QColor(0xC0, 0xE0, 0xD0));    // the frame, light grey or'ed
  EXPECT_EQ(image.pixelColor(14, 14), QColor(0xC0, 0xE0, 0xD0));  // 3 + 1 to each side
  // The square spans 7 to 13 around 10 and the frame lies at 6 and 14, so pixels 5 and 15 keep the
  // background.
  EXPECT_EQ(image.pixelColor(13, 13), QColor(0xFF, 0, 0));
  EXPECT_EQ(image.pixelColor(15, 15), QColor(0x40, 0x20, 0x10));
  EXPECT_EQ(image.pixelColor(5, 10), QColor(0x40, 0x20, 0x10));
}

TEST(SceneScan, TextLabelsTakeTheirSizeFromThePointsAndTheResolution) {
  // Qt needs a running GUI application for fonts, so this must outlive all the text drawing below.
  const testing::TOffscreenGui gui;

  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  IPtr<ITextLabels> labels = new_text_label_list();
  TTextLabelRec label;
  label.labelText = "ABCDEFG";
  label.labelPosition = {100, 60};
  label.labelDistance = 0.5;  // farther: first in the list
  labels->add(label);
  // The record is reused with its text unchanged, so the second label must measure the same as the
  // first with width and height swapped.
  label.labelOrientation = tloVertical;
  label.labelPosition = {100, 140};
  label.labelDistance = 0.1;
  labels->add(label);
  {
    QPainter painter(&image);
    // Drawing also stores each label's rectangle in the list, so labelRect is read after this
    // call.
    DrawTextLabels(*labels, painter, 0x0000FF, 144, true, 10, "Arial");
  }
  const TRect across = labels->getItem(0).labelRect;
  const TRect up = labels->getItem(1).labelRect;
  // 10 points at 144 dpi are 20 pixels: a line of about 23.
  EXPECT_GE(across.Bottom - across.Top, 20);
  EXPECT_LE(across.Bottom - across.Top, 26);
  EXPECT_GT(across.Right - across.Left, across.Bottom - across.Top);
  EXPECT_EQ(up.Right - up.Left, across.Bottom - across.Top);  // the vertical label is the turned box
  EXPECT_EQ(up.Bottom - up.Top, across.Right - across.Left);
  EXPECT_NEAR((across.Left + across.Right) / 2.0, 100, 1);  // framed labels are centred
  EXPECT_NEAR((across.Top + across.Bottom) / 2.0, 60, 1);
  EXPECT_EQ(image.pixelColor(across.Left - 2, 60), QColor(Qt::black));  // the frame
  int red = 0;
  // Counts text pixels by high red and low blue: white fails on blue and black on red. The
  // thresholds let softened glyph edges count too.
  for (int y = across.Top; y < across.Bottom; ++y)
    for (int x = across.Left; x < across.Right; ++x)
      red += image.pixelColor(x, y).red() > 128 && image.pixelColor(x, y).blue() < 128;
  EXPECT_GT(red, 20);

  // Unframed at the device's 72 dpi: half the size, standing above its position.
  QImage small(200, 200, QImage::Format_RGB32);
  small.fill(Qt::white);
  // 2835 dots per metre * 0.0254 is about 72 dpi. The resolution passed below is 0, which makes
  // the drawing take the device's own, so 10 points come out as 10 pixels.
  small.setDotsPerMeterY(2835);
  {
    QPainter painter(&small);
    DrawTextLabels(*labels, painter, 0, 0, false, 10, "Arial");
  }
  const TRect plain = labels->getItem(0).labelRect;
  EXPECT_LE(plain.Bottom - plain.Top, 14);
  EXPECT_EQ(plain.Bottom, 60);
  const TRect left = labels->getItem(1).labelRect;
  // Unframed, the turned label ends at its x position and extends to the left, as the level one
  // ends at its y position and extends upwards.
  EXPECT_EQ(left.Right, 100);
}

}  // namespace
}  // namespace quorix
