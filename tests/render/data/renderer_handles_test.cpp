/*
 * Checks the mouse handles around a box, the axis crosses of a selection and the debug point
 * records against positions worked out in the tests. A fixed parallel front view turns scene
 * points into pixels, and a second fixture adds a project whose blocks can be selected. Boxes are
 * in scene units, 10000 to one view unit, so a box edge at 20000 is probed at 2. The builders
 * refill the list they are given, which lets one list serve several builds. HandleSize is shared
 * by the whole program, so tests that change it put 3 back.
 */
#include "render/data/renderer_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/view/view3d.h"
#include "render/data/renderer_axes.h"
#include "render/data/renderer_points.h"
#include "scene/container/figures_container.h"
#include "support/scene_doubles.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

constexpr TBox Room{-10000, 0, -10000, 30000, 25000, 20000};

// A parallel view from the front: the box's front face is an upright rectangle on the screen.
struct FrontView : ::testing::Test {
  FrontView() {
    view.setBox(Room);
    view.setSize({400, 300});
    view.setOrientation(voN);
    view.update();
  }

  // Takes a point in view units to the screen: the view matrix first, then the division by w, then
  // the scale matrix. x and y come out as pixels, and z stays a depth that the handle_A checks
  // compare.
  TVector_4 screen(double x, double y, double z) const {
    return TransformVector(view.scaleMtx,
                           Dehomogenize(TransformVector(view.obsViewMtx, MakeVector(x, y, z))));
  }

  TViewInfo view;
  IPtr<IList<TMouseHandleRec>> handles = NewMouseHandleList();
};

TEST_F(FrontView, HandlesStandHandleSizePlusOnePixelsOutsideTheFace) {
  const TBox box{0, 0, 0, 20000, 10000, 5000};
  ASSERT_EQ(view.getFace(), TFace::Front);
  BuildBoxHandles(box, view, 3, handles.get());
  ASSERT_EQ(handles->getCount(), 8);

  // Two opposite corners of the front face, at z = 5000 * 0.0001 = 0.5, are enough because the
  // face is upright on the screen. Sorting them with min and max keeps the check independent of
  // the direction in which screen y grows.
  const TVector_4 a = screen(0, 0, 0.5);
  const TVector_4 b = screen(2, 1, 0.5);
  const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  int corners = 0;
  for (const TMouseHandleRec& handle : *handles) {
    const double x = handle.handle_position.X - 1;
    const double y = handle.handle_position.Y - 1;
    // The distance is what lies beyond the face, so it is 0 on an axis where the handle is level
    // with it. A corner is pushed out on both axes, by 3 + 1 = 4 pixels each or about 5.66
    // diagonally; the middle of an edge moves on one axis.
    const double dx = x < left ? left - x : x > right ? x - right : 0;
    const double dy = y < top ? top - y : y > bottom ? y - bottom : 0;
    const bool corner = handle.handle_modifiers.x != 0 && handle.handle_modifiers.y != 0;
    if (corner) {
      ++corners;
      EXPECT_NEAR(std::hypot(dx, dy), 4 * std::sqrt(2.0), 1.0);
      EXPECT_NEAR(dx, 4, 0.5);
      EXPECT_NEAR(dy, 4, 0.5);
    } else {
      EXPECT_NEAR(dx + dy, 4, 0.5);
      EXPECT_TRUE(dx == 0 || dy == 0);
    }
    EXPECT_EQ(handle.handle_modifiers.z, 0);
    EXPECT_NEAR(std::hypot(handle.handle_N.x, handle.handle_N.y, handle.handle_N.z), 1, 1e-9);
  }
  EXPECT_EQ(corners, 4);
}

TEST_F(FrontView, AFlatBoxHasNoHandles) {
  // This first build leaves eight handles behind, so the zero count below also shows that a box
  // without depth empties the list.
  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 5000}, view, 3, handles.get());
  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 0}, view, 3, handles.get());
  EXPECT_EQ(handles->getCount(), 0);
}

TEST_F(FrontView, AThinBoxHasItsHandlesInItsMiddlePlane) {
  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 500}, view, 3, handles.get());
  ASSERT_EQ(handles->getCount(), 8);
  EXPECT_NEAR(handles->getItem(0).handle_A.z, screen(0, 0, 0.025).z, 1e-9);
  // Guards the check above: the front and middle depths must differ on the screen, or a match with
  // the middle plane would prove nothing.
  EXPECT_GT(std::fabs(screen(0, 0, 0.05).z - screen(0, 0, 0.025).z), 1e-6);

  // At ten times the depth the handles are back on the front face, at 0.5, while the middle plane
  // would be at 0.25.
  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 5000}, view, 3, handles.get());
  EXPECT_NEAR(handles->getItem(0).handle_A.z, screen(0, 0, 0.5).z, 1e-9);
}

TEST_F(FrontView, HandlesOutsideTheViewAreSkipped) {
  // The left side lies at -100 view units, and the middles of the top and bottom edges at
  // (-1000000 + 20000) / 2 = -490000, or -49. Both are far off the screen, which leaves the three
  // handles at x = 2.
  BuildBoxHandles(TBox{-1000000, 0, 0, 20000, 10000, 5000}, view, 3, handles.get());
  EXPECT_EQ(handles->getCount(), 3);  // the right side's two corners and its edge
  for (const TMouseHandleRec& handle : *handles) EXPECT_EQ(handle.handle_modifiers.x, 1);
}

// A project with blocks, freed at the end of the test.
struct Selected : FrontView {
  ~Selected() override {
    HandleSize = 3;
    project->free();
  }

  scene_test::TBlock* block(const TBox& box) {
    auto* b = make<scene_test::TBlock>(box);
    b->setOwner(project);
    b->setParent(project);
    return b;
  }

  TContainer* project = make<TContainer>(false);
  IPtr<IList<TMouseHandleRec>> expected = NewMouseHandleList();
  IPtr<IList<TAxesRec>> axes = NewAxesList();
};

// Compares in list order and without tolerance: two builds from the same box, view and size are
// expected to give identical numbers.
bool SameHandles(IList<TMouseHandleRec>& a, IList<TMouseHandleRec>& b) {
  if (a.getCount() != b.getCount()) return false;
  for (std::int32_t i = 0; i < a.getCount(); ++i) {
    const TMouseHandleRec &x = a.getItem(i), &y = b.getItem(i);
    if (x.handle_position.X != y.handle_position.X || x.handle_position.Y != y.handle_position.Y ||
        !(x.handle_modifiers == y.handle_modifiers) || !(x.handle_A == y.handle_A) ||
        !(x.handle_N == y.handle_N))
      return false;
  }
  return true;
}

TEST_F(Selected, HandlesFollowTheSelectionBoxWithoutTheEntitiesThatWantNone) {
  scene_test::TBlock* a = block(TBox{0, 0, 0, 10000, 10000, 5000});
  scene_test::TBlock* b = block(TBox{10000, 0, 0, 20000, 5000, 5000});
  scene_test::TBlock* bare = block(TBox{-8000, 0, 0, -6000, 20000, 5000});
  // Its box reaches x = -8000 and y = 20000, so the selection box would grow in both directions if
  // this entity were counted.
  bare->getProperties()->setValue(".entity.nohandles", "1");

  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 5000}, view, 3, handles.get());
  ASSERT_EQ(handles->getCount(), 8);
  BuildSelectionHandles(*project, view, handles.get());
  EXPECT_EQ(handles->getCount(), 0);  // nothing selected

  project->selectEntity(a);
  project->selectEntity(b);
  project->selectEntity(bare);
  BuildSelectionHandles(*project, view, handles.get());
  BuildBoxHandles(TBox{0, 0, 0, 20000, 10000, 5000}, view, 3, expected.get());
  EXPECT_TRUE(SameHandles(*handles, *expected));

  HandleSize = 6;  // the handles stand 7 pixels out instead of 4
  BuildSelectionHandles(*project, view, handles.get());
  ASSERT_EQ(handles->getCount(), 8);
  const TMouseHandleRec& edge = handles->getItem(1);  // the middle of the left edge
  ASSERT_EQ(edge.handle_modifiers, MakeFloat3(-1, 0, 0));
  EXPECT_EQ(edge.handle_position.X, expected->getItem(1).handle_position.X - 3);
  EXPECT_EQ(edge.handle_position.Y, expected->getItem(1).handle_position.Y);

  project->clearSelects();
  project->selectEntity(bare);  // only an entity without handles: its box is no handle box
  BuildSelectionHandles(*project, view, handles.get());
  EXPECT_EQ(handles->getCount(), 0);
}

// One configuration object works both ways: processed with the writer it stores HandleSize in the
// INI, processed with the reader it loads the value back. The fallback of 0 in readInteger means
// that the 3 must really have been written.
TEST(HandleSettings, HandleSizeIsBoundUnderEditWithItsDefault) {
  const testing::TTempFolder folder;
  IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterHandleSettings(configuration.get());
  IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  EXPECT_EQ(written->readInteger("edit", "HandleSize", 0), 3);

  written->writeInteger("edit", "HandleSize", 4);
  configuration->process(CreateINIReader(written.get()).get());
  EXPECT_EQ(HandleSize, 4);
  HandleSize = 3;
}

TEST_F(Selected, AxesOfTheSelectionByKind) {
  const double quarter = std::acos(0.0);
  const TBox box{0, 0, 0, 20000, 10000, 5000};
  scene_test::TBlock* turned = block(box);
  turned->setRotation(MakeDirection(0, quarter, 0));
  scene_test::TBlock* plain = block(TBox{30000, 0, 0, 31000, 1000, 1000});
  // Selected in the reverse of their creation order, so index 1 can be the turned block only if
  // the list follows the selection.
  project->selectEntity(plain);
  project->selectEntity(turned);

  BuildSelectionAxes(*project, raObject, axes.get());
  ASSERT_EQ(axes->getCount(), 2);
  const TAxesRec& object = axes->getItem(1);  // selection order
  const float3 size = AxesSize(box);          // the unturned sizes
  EXPECT_NEAR(object._size.x, size.x, 1e-6);
  EXPECT_NEAR(object._size.z, size.z, 1e-6);
  const TVector_4 reference = turned->getReference();
  const float4 origin = MultiplyFloat4x4ByFloat4(object._matrix, MakeFloat4(0, 0, 0, 1));
  EXPECT_NEAR(origin.x, reference.x * 0.0001, 1e-9);
  EXPECT_NEAR(origin.z, reference.z * 0.0001, 1e-9);
  // With w = 0 the translation drops out, which leaves the direction and the scale of 0.0001 from
  // scene to view units.
  const float4 x = MultiplyFloat4x4ByFloat4(object._matrix, MakeFloat4(1, 0, 0, 0));
  EXPECT_NEAR(x.x, 0, 1e-12);  // turned with the entity
  EXPECT_NEAR(std::fabs(x.z), 0.0001, 1e-12);

  BuildSelectionAxes(*project, raScene, axes.get());
  ASSERT_EQ(axes->getCount(), 2);
  // A quarter turn about y exchanges the x and z extents of the box, so the scene axes must take
  // their sizes from the current box and not from the one the block was made with.
  const TBox now = turned->getBox();
  const TAxesRec& scene = axes->getItem(1);
  const float4 corner = MultiplyFloat4x4ByFloat4(scene._matrix, MakeFloat4(0, 0, 0, 1));
  EXPECT_NEAR(corner.x, now.xMin * 0.0001, 1e-9);
  EXPECT_NEAR(corner.y, now.yMin * 0.0001, 1e-9);
  EXPECT_NEAR(corner.z, now.zMin * 0.0001, 1e-9);
  const float4 sceneX = MultiplyFloat4x4ByFloat4(scene._matrix, MakeFloat4(1, 0, 0, 0));
  EXPECT_NEAR(sceneX.x, 0.0001, 1e-12);  // unturned
  EXPECT_NEAR(scene._size.x, AxesSize(now).x, 1e-9);
  EXPECT_NEAR(scene._size.z, AxesSize(now).z, 1e-9);

  BuildSelectionAxes(*project, raNone, axes.get());
  EXPECT_EQ(axes->getCount(), 0);
}

TEST(Axes, SizeAddsAFifthOfTheDiagonal) {
  const float3 size = AxesSize(TBox{0, 0, 0, 1, 1, 1});
  const double expected = 1 + std::sqrt(3.0) / 5;
  EXPECT_DOUBLE_EQ(size.x, expected);
  EXPECT_DOUBLE_EQ(size.y, expected);
  EXPECT_DOUBLE_EQ(size.z, expected);
}

TEST(Axes, InitPlacesTheCrossInViewUnits) {
  TAxesRec axes;
  const double quarter = std::acos(0.0);
  // The position is scaled by 0.0001, which takes (10000, 20000, 0) to (1, 2, 0), while the sizes
  // are kept as given.
  axes.init(MakeFloat3(10000, 20000, 0), MakeFloat3(0, quarter, 0), MakeFloat3(1, 2, 3));
  const float4 origin = MultiplyFloat4x4ByFloat4(axes._matrix, MakeFloat4(0, 0, 0, 1));
  EXPECT_NEAR(origin.x, 1, 1e-12);
  EXPECT_NEAR(origin.y, 2, 1e-12);
  EXPECT_NEAR(origin.z, 0, 1e-12);
  const float4 x = MultiplyFloat4x4ByFloat4(axes._matrix, MakeFloat4(1, 0, 0, 0));
  EXPECT_NEAR(x.x, 0, 1e-12);  // turned a quarter about y
  EXPECT_NEAR(std::fabs(x.z), 0.0001, 1e-12);
  EXPECT_EQ(axes._size.z, 3);
  EXPECT_EQ(NewAxesList()->getCount(), 0);
}

TEST(DebugPoints, InitFillsTheRecord) {
  const IPtr<IList<TDebugPoint>> points = NewDebugPointList();
  TDebugPoint point;
  point.init(MakeVector(1, 2, 3), MakeSingleRGBA(1, 0, 0, 1));
  points->add(point);
  EXPECT_EQ(points->getFirst().point_position, MakeVector(1, 2, 3));
  EXPECT_EQ(points->getFirst().point_color, MakeSingleRGBA(1, 0, 0, 1));
}

}  // namespace
}  // namespace quorix
