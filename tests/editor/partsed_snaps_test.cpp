/*
 * Checks snapping against boards placed at known distances in a test project: a query takes a
 * wished movement or a cursor point, and its answer is compared with a gap worked out by hand. A
 * query also leaves state behind, a snap flag on the entity it hit and planes to draw, so the
 * tests read both afterwards and check that a later query or the hook clears them. The container's
 * selection and the held keys are inputs as well and must be set up before the query they are to
 * affect. The last test replaces hand-picked gaps with seeded random scenes.
 */
#include "editor/partsed_snaps.h"

#include <gtest/gtest.h>

#include <QTest>
#include <random>

#include "editor_fixture.h"
#include "held_key.h"
#include "platform/qt/desktop.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix::editor_test {
namespace {

constexpr double M = 10000;  // model units per metre
// In metres, like the deltas, planes and results below; it equals 1000 model units. Only the boxes
// given to boards are scaled by M.
constexpr double Radius = 0.1;
constexpr float3 AllAxes{1, 1, 1};

class TSnapsTest : public TEditorTest {
 protected:
  // A board shown in the last frame, its box in metres.
  TFlatShape* board(double x0, double y0, double z0, double x1, double y1, double z1) {
    TFlatShape* part = addBoard({x0 * M, y0 * M, z0 * M, x1 * M, y1 * M, z1 * M});
    // No frame is drawn here, so the flag is set by hand; without it the board would not count as
    // a snap target.
    part->flags.include(entityVisible);
    return part;
  }
  // The moving selection: x 0..1, y and z 0..0.5.
  TFlatShape* selection() {
    TFlatShape* part = board(0, 0, 0, 1, 0.5, 0.5);
    // False replaces the current selection, while true adds to it. A test that selects other parts
    // first can therefore still call this to start afresh.
    container()->select(part, false);
    return part;
  }
  // A target far from the selection on y and z.
  TFlatShape* target(double x0, double x1) { return board(x0, 2, 2, x1, 2.5, 2.5); }

  INProject* project() { return container()->getNProject(); }

  // Returns the movement to apply in place of delta: an axis that snaps gets the gap to the target
  // face, and the others come back unchanged. A zero in modifiers switches its axis off.
  float3 snapped(CElementSnaps& snaps, const float3& delta, const float3& modifiers = AllAxes) {
    return snaps.snapDelta(project(), delta, modifiers, Radius);
  }

  // Collects what the last query left to draw; an empty result means that nothing snapped or that
  // the display was cleared.
  std::vector<TSnapPlaneView> planes(CSnaps& snaps) {
    std::vector<TSnapPlaneView> result;
    const IPtr<IIterator<TSnapPlaneView>> walk = snaps.getSnapPlanes();
    while (walk->moveNext()) result.push_back(walk->getCurrent());
    return result;
  }

  IPtr<CMoveSnaps> move = make<CMoveSnaps>();
  IPtr<CSizeSnaps> size = make<CSizeSnaps>();
};

TEST_F(TSnapsTest, AFaceWithinTheRadiusSnapsExactlyOnItsAxisOnly) {
  selection();
  // The gap from the selection's maximum face at 1 is 0.09, just inside the radius.
  TFlatShape* near = target(1.09, 2);
  const float3 result = snapped(*move, {0.05, 0.013, -0.007});
  EXPECT_DOUBLE_EQ(1 + result.x, 1.09) << "the face lands on the face";
  // Exact comparison is intended: the nearest y and z faces are 1.5 away, so these components must
  // pass through without any arithmetic.
  EXPECT_EQ(result.y, 0.013);
  EXPECT_EQ(result.z, -0.007);
  EXPECT_TRUE(near->flags.contains(entitySnap));
  const std::vector<TSnapPlaneView> shown = planes(*move);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].plane, (float4{1, 0, 0, 1.09}));
  EXPECT_DOUBLE_EQ(shown[0].box.right, 2) << "the plane is drawn over the selection and its target";

  // A face 1.1 radius away is no candidate at all, wherever the movement ends.
  near->setBox({1.11 * M, 2 * M, 2 * M, 2 * M, 2.5 * M, 2.5 * M});
  // The movement would end at 1.10, only 0.01 short of the face, but the gap of 0.11 is measured
  // from where the selection starts.
  EXPECT_EQ(snapped(*move, {0.1, 0, 0}), (float3{0.1, 0, 0}));
  EXPECT_TRUE(planes(*move).empty());
  EXPECT_FALSE(near->flags.contains(entitySnap)) << "each query clears the old snap flags";
}

TEST_F(TSnapsTest, DroppingTheSnapDisplayClearsTheFlagsOfEveryQuerySinceTheLast) {
  TFlatShape* moving = selection();
  TFlatShape* first = target(1.05, 2);
  EXPECT_NEAR(snapped(*move, {0.02, 0, 0}).x, 0.05, 1e-12);
  // Clearing goes through the installed hook, so the snaps object has to be assigned before clear
  // can reach its flags and planes.
  TSnapHook::assign_hook(project(), move.get());
  TSnapHook::clear(project());
  EXPECT_FALSE(first->flags.contains(entitySnap));
  EXPECT_TRUE(planes(*move).empty());
  // Flags on members of a group, which a query without Ctrl does not walk.
  TFlatShape* member = target(-0.5, -0.04);
  TFlatShape* other = target(-2, -1.5);
  container()->select(member, false);
  container()->select(other, true);
  container()->group();
  // Grouping leaves the new group as the selected item; it needs its own visible flag, as the
  // boards do.
  container()->getSelection()->getItem(0)->flags.include(entityVisible);
  // The group must leave the selection, since selected entities are not targets.
  container()->select(moving, false);
  {
    // The key counts as held until this object is destroyed, so the braces end the Ctrl state
    // before the next query.
    const THeldKey ctrl(box.get(), Qt::Key_Control, Qt::ControlModifier, 0xffe3);
    EXPECT_NEAR(snapped(*move, {-0.02, 0, 0}).x, -0.04, 1e-12);
  }
  EXPECT_TRUE(member->flags.contains(entitySnap));
  // This query runs without Ctrl and does not visit the member, whose flag dates from the query
  // before. The following clear must still find it.
  snapped(*move, {0.5, 0, 0});
  TSnapHook::clear(project());
  EXPECT_FALSE(member->flags.contains(entitySnap));
  EXPECT_FALSE(moving->flags.contains(entitySnap));
  TSnapHook::assign_hook(project(), nullptr);
}

TEST_F(TSnapsTest, TheNearerOfTwoParallelsWinsWhileBothAreWithinReach) {
  selection();
  target(1.09, 2);
  target(1.03, 1.5);
  // The movement ends at 1.08, nearer to the face at 1.09 than to the one at 1.03. The second
  // still wins, because nearness is judged from the starting face at 1: 0.03 against 0.09.
  EXPECT_NEAR(snapped(*move, {0.08, 0, 0}).x, 0.03, 1e-12);
  EXPECT_EQ(planes(*move).size(), 1u);
}

TEST_F(TSnapsTest, HiddenUnsnappableAndSelectedEntitiesAreNoTargets) {
  selection();
  TFlatShape* hidden = target(1.04, 2);
  hidden->flags.exclude(entityVisible);
  // The gap of 0.04 is well within the radius, so the missing visible flag alone keeps the board
  // from being a target.
  EXPECT_EQ(snapped(*move, {0.02, 0, 0}).x, 0.02);
  hidden->flags.include(entityVisible);
  container()->select(hidden, true);
  EXPECT_EQ(snapped(*move, {0.02, 0, 0}).x, 0.02);
}

TEST_F(TSnapsTest, WithCMiddlesSnapToMiddles) {
  selection();
  target(0.24, 0.84);  // its middle 0.54 is 0.04 from the selection's middle; its faces are far
  // The closest pair of faces, 0.84 and 1, is 0.16 apart, beyond the radius.
  EXPECT_EQ(snapped(*move, {0.02, 0, 0}).x, 0.02);
  const THeldKey c(box.get(), Qt::Key_C, Qt::NoModifier, 0x63);
  // Confirms that the simulated key reaches the platform query; otherwise a failure below could be
  // mistaken for a snapping error.
  ASSERT_TRUE(platform::IsKeyDown('C'));
  EXPECT_NEAR(snapped(*move, {0.02, 0, 0}).x, 0.04, 1e-12);
}

TEST_F(TSnapsTest, WithCtrlMembersOfUnlockedGroupsAreTargets) {
  TFlatShape* first = target(0.5, 1.04);
  TFlatShape* second = target(1.08, 3);
  container()->select(first, false);
  container()->select(second, true);
  container()->group();
  auto* group = dynamic_cast<TGroup*>(container()->getSelection()->getItem(0));
  ASSERT_NE(group, nullptr);
  group->flags.include(entityVisible);
  selection();
  // The group's own faces (0.5 and 3) are out of reach; its members' are not.
  EXPECT_EQ(snapped(*move, {0.03, 0, 0}).x, 0.03);
  const THeldKey ctrl(box.get(), Qt::Key_Control, Qt::ControlModifier, 0xffe3);
  ASSERT_TRUE(platform::IsKeyDown(platform::VK_CONTROL));
  // The members offer gaps of 0.04 and 0.08 from the face at 1, and the smaller one wins.
  EXPECT_NEAR(snapped(*move, {0.03, 0, 0}).x, 0.04, 1e-12);
  // Ctrl is still held here, so the lock alone makes the difference.
  group->setLocked(true);
  EXPECT_EQ(snapped(*move, {0.03, 0, 0}).x, 0.03) << "a locked group stays one target";
}

TEST_F(TSnapsTest, AResizeSnapsOnlyTheFaceItMoves) {
  selection();
  board(-0.5, 2, 2, -0.03, 2.5, 2.5);  // 0.03 before the minimum face
  target(1.05, 2);                     // 0.05 after the maximum face
  // A move may snap by either face, and the nearer one wins even against the direction of
  // movement: 0.03 back beats 0.05 forward.
  EXPECT_NEAR(snapped(*move, {0.02, 0, 0}).x, -0.03, 1e-12);
  // For a resize the sign of the modifier names the moving face: positive is the maximum, negative
  // the minimum, and zero means that neither moves on that axis.
  EXPECT_NEAR(snapped(*size, {0.02, 0, 0}, {1, 0, 0}).x, 0.05, 1e-12);
  EXPECT_NEAR(snapped(*size, {0.02, 0, 0}, {-1, 0, 0}).x, -0.03, 1e-12);
  EXPECT_EQ(snapped(*size, {0.02, 0, 0}, {0, 0, 0}).x, 0.02);
}

TEST_F(TSnapsTest, AnAxisWithoutWeightDoesNotSnap) {
  selection();
  target(1.05, 2);
  EXPECT_EQ(snapped(*move, {0.02, 0, 0}, {0, 1, 1}).x, 0.02);
}

TEST_F(TSnapsTest, DimensionEndsPreferTheSelectionThenTheProject) {
  const IPtr<CDimensionSnaps> ends = make<CDimensionSnaps>();
  // y is the view's depth; the cursor lies over the second board, 0.01 from its minimum face.
  TFlatShape* selected = board(0, 0, 0, 1, 0.5, 0.5);
  TFlatShape* other = board(1.03, 0, 0, 2, 0.5, 0.5);
  const float3 cursor{1.04, 0.25, 0.25};
  // The zero takes y out of the test for what lies under the cursor, leaving x and z.
  const float3 view{1, 0, 1};
  TSnapDimensionRec found;
  const auto entityOf = [](const TSnapDimensionRec& rec) { return EntityOf(rec.sdEntity.get()); };

  // Nothing selected: every element under the cursor.
  ASSERT_TRUE(
      ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, cursor, view, AllAxes, Radius, found));
  // The first board's face at 1 is also within the radius, 0.04 away, but the cursor at 1.04 is
  // not over that board.
  EXPECT_EQ(entityOf(found), other);
  EXPECT_EQ(found.sdPlane, (float4{1, 0, 0, 1.03}));
  EXPECT_EQ(found.sdKind, skMin);
  EXPECT_TRUE(other->flags.contains(entitySnap));

  // A selection: only the selected elements, though another face is as near.
  container()->select(selected, false);
  // Stretching the board to 1.05 puts the cursor over both boards, 0.01 from a face of each, so
  // distance cannot decide between them.
  selected->setBox({0, 0, 0, 1.05 * M, 0.5 * M, 0.5 * M});
  ASSERT_TRUE(
      ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, cursor, view, AllAxes, Radius, found));
  EXPECT_EQ(entityOf(found), selected);
  EXPECT_EQ(found.sdKind, skMax);
  EXPECT_FALSE(other->flags.contains(entitySnap));

  // Over no element: the project's own faces.
  container()->select(nullptr, false);
  const TBox room = project()->getDimensionBox();
  // The boards end at x 2, so a room wider than 2.5 guarantees that a cursor 0.05 inside its wall
  // lies over neither.
  ASSERT_GT(room.xMax, 2.5);
  const float3 wall{room.xMax - 0.05, 0.25, 0.25};
  // The weights admit x alone, so no other side of the room can be chosen.
  ASSERT_TRUE(
      ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, wall, view, {1, 0, 0}, Radius, found));
  EXPECT_EQ(found.sdEntity.get(), static_cast<INEntity*>(project()));
  EXPECT_EQ(found.sdPlane, (float4{1, 0, 0, room.xMax}));
  EXPECT_EQ(found.sdKind, skMax);
  // Nothing within the radius: nothing found.
  EXPECT_FALSE(ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, {room.xMax - 0.5, 0.25, 0.25},
                                      view, {1, 0, 0}, Radius, found));
}

TEST_F(TSnapsTest, WithAltADimensionEndConsidersEveryElementBesideTheSelection) {
  const IPtr<CDimensionSnaps> ends = make<CDimensionSnaps>();
  // The cursor lies over both boards: 0.015 inside the selected one's maximum face and 0.01 past
  // the other one's minimum face.
  TFlatShape* selected = board(0, 0, 0, 1.055, 0.5, 0.5);
  TFlatShape* other = board(1.03, 0, 0, 2, 0.5, 0.5);
  container()->select(selected, false);
  const float3 cursor{1.04, 0.25, 0.25};
  const float3 view{1, 0, 1};
  TSnapDimensionRec found;
  ASSERT_TRUE(
      ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, cursor, view, AllAxes, Radius, found));
  // The selected board wins although its face is 0.015 away and the other's only 0.01: without Alt
  // the selection comes before distance.
  EXPECT_EQ(EntityOf(found.sdEntity.get()), selected);
  const THeldKey alt(box.get(), Qt::Key_Alt, Qt::AltModifier, 0xffe9);
  ASSERT_TRUE(platform::IsKeyDown(platform::VK_MENU));
  ASSERT_TRUE(
      ends->findDimensionEnd(project(), nullptr, nullptr, nullptr, cursor, view, AllAxes, Radius, found));
  EXPECT_EQ(EntityOf(found.sdEntity.get()), other) << "the nearer face of an element not selected";
  EXPECT_EQ(found.sdPlane, (float4{1, 0, 0, 1.03}));
  EXPECT_EQ(found.sdKind, skMin);
  EXPECT_FALSE(selected->flags.contains(entitySnap));
}

TEST_F(TSnapsTest, ATiedPlaneIsShownOverTheProject) {
  TFlatShape* tied = board(1, 0, 0, 2, 0.5, 0.5);
  const IPtr<CFakeDimensionSnaps> show = make<CFakeDimensionSnaps>();
  // The plane is passed in directly, at the board's minimum face x = 1, so no search or radius is
  // involved.
  show->visualizePlane(project(), tied->getNEntity(), {0, 0, 0}, {1, 0, 0, 1});
  const std::vector<TSnapPlaneView> shown = planes(*show);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].plane, (float4{1, 0, 0, 1}));
  EXPECT_TRUE(tied->flags.contains(entitySnap));
  // Installing another hook clears it.
  TSnapHook::assign_hook(project(), show.get());
  // Replacing the installed hook, even by none, is what removes the flag.
  TSnapHook::assign_hook(project(), nullptr);
  EXPECT_FALSE(tied->flags.contains(entitySnap));
}

TEST_F(TSnapsTest, ZeroNormalsAndCrossedPlanesGiveNoCandidates) {
  // Deriving gives the test access to the candidate check itself, so planes that no box could
  // produce can be tried. Each add resets the weights and radius first.
  struct TProbe final : CSnaps {
    bool add(const float4& target, const float4& moving) {
      reset(AllAxes, Radius);
      return tryAdd(nullptr, skMin, target, moving);
    }
  };
  const IPtr<TProbe> made = make<TProbe>();
  TProbe& probe = *made;
  EXPECT_FALSE(probe.add({0, 0, 0, 1}, {1, 0, 0, 1}));
  // Perpendicular planes have no single distance between them, and neither do the planes at 45
  // degrees in the next check.
  EXPECT_FALSE(probe.add({1, 0, 0, 1}, {0, 1, 0, 1}));
  EXPECT_FALSE(probe.add({1, 1, 0, 1}, {1, 0, 0, 1}));
  // Normals need not have unit length or point the same way: dividing by -2 turns this into the
  // plane x = 1.05, which is 0.05 from the moving plane at 1.
  EXPECT_TRUE(probe.add({-2, 0, 0, -2.1}, {1, 0, 0, 1}));
  EXPECT_NEAR(probe.snaps().front()._delta.x, 0.05, 1e-12);
}

// Whatever the scene, a snapped movement changes an axis only within the radius and then puts a
// face (or middle) of the selection exactly onto a face of a target.
TEST_F(TSnapsTest, SeededScenesOnlyEverSnapFacesOntoFaces) {
  // The fixed seed repeats the same scenes on every run with the same standard library, so a
  // reported run number can be reproduced.
  std::mt19937 random(4511);
  std::uniform_real_distribution<double> place(-1.5, 1.5);
  std::uniform_real_distribution<double> extent(0.05, 0.6);
  std::uniform_real_distribution<double> step(-0.15, 0.15);
  TFlatShape* moving = selection();
  std::vector<TFlatShape*> targets;
  for (int i = 0; i < 12; ++i) {
    const double x = place(random), y = place(random), z = place(random);
    targets.push_back(board(x, y, z, x + extent(random), y + extent(random), z + extent(random)));
  }
  for (int run = 0; run < 200; ++run) {
    const float3 delta{step(random), step(random), step(random)};
    const float3 result = snapped(*move, delta);
    const TBox from = project()->getSelection()->getBox();
    for (int axis = 0; axis < 3; ++axis) {
      // An axis that did not snap returns its input bit for bit, so any difference at all marks a
      // snap.
      if (result[axis] == delta[axis]) continue;
      EXPECT_LT(std::abs(result[axis] - delta[axis]), 2 * Radius) << run << " axis " << axis;
      bool onFace = false;
      for (TFlatShape* t : targets) {
        // Target boxes are kept in model units, while the selection's box and the result are in
        // metres.
        const TBox b = BoxFromModelUnits(t->getCorrectedDimensionBox());
        // A box is indexed with its three minimums first and its maximums three places later, so
        // axis and axis + 3 are the two faces on one axis.
        for (double face : {b[axis], b[axis + 3]}) {
          // Middles need no check here, since C is not held and only faces can snap.
          for (double side : {from[axis], from[axis + 3]}) {
            if (std::abs(side + result[axis] - face) < 1e-9) onFace = true;
          }
        }
      }
      EXPECT_TRUE(onFace) << run << " axis " << axis;
    }
  }
  // The selection must never be marked as its own target in any of the runs.
  EXPECT_FALSE(moving->flags.contains(entitySnap));
}

}  // namespace
}  // namespace quorix::editor_test
