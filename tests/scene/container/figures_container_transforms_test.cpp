/*
 * Runs the container's commands on selected blocks and reads the resulting boxes back. A test adds
 * blocks to the container c, selects them and then calls the command, so the order of selecting
 * matters where a command works along the selection. The move takes its distance by reference and
 * writes back what was really moved, which the limit tests read. The last test installs plug-in
 * hooks that share one log, and its lines show who was called around moves, turns and mirrors. The
 * alignment arithmetic is checked without a container.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "scene/container/figures_container.h"
#include "tests/scene/container/selection_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_plugin_host.h"

namespace quorix::container_test {
namespace {

// A block whose moves fail once armed.
class TStuckBlock final : public Streamable<TStuckBlock, TBlock, "TTestStuckBlock"> {
 public:
  using Streamable::Streamable;
  void moveBy(double dx, double dy, double dz) override {
    // Throws before the base class moves anything, so a failed move leaves this block's box as it
    // was.
    if (stuck) throw std::runtime_error("stuck");
    TBlock::moveBy(dx, dy, dz);
  }
  // Off at first, so that the block can be placed and selected normally; the test arms it just
  // before the command it wants to fail.
  bool stuck = false;
};

using Transforms = SelectionFixture;

// A plug-in of one selection hook: it writes its label and the selection's count to the log; a
// failing one raises after writing.
template <class Hook>
class THook final : public Implements<TSafeInterfacedObject, Hook> {
 public:
  THook(std::vector<std::string>& log, std::string label, bool fails = false)
      : _log(log), _label(std::move(label)), _fails(fails) {}
  void execute(INSelection* selection) override {
    _log.push_back(_label + " " + std::to_string(selection->getCount()));
    if (_fails) throw EInvalidOp();
  }

 private:
  // Held by reference, so that several hooks write into one list and their order can be compared.
  // The vector must live as long as the hooks are called.
  std::vector<std::string>& _log;
  std::string _label;
  bool _fails;
};

double MinX(TEntity* entity) {
  return entity->getBox().xMin;
}

TEST_F(Transforms, MovesPlaceTheCentreAndKeepInsideTheRoom) {
  TBlock* b = block(0);
  c->selectEntity(b);
  // The target is the centre of the selection: a cube of side 1000 sent to x 5000 spans 4500 to
  // 5500.
  c->moveSelectsTo(5000, 6000, 7000);
  EXPECT_TRUE(BoxesEqual(b->getBox(), Box(4500, 5500, 6500, 5500, 6500, 7500)));

  // Wider than the room along x: its minimum ends on the room's.
  TBlock* wide = adopt(make<TBlock>(Box(-1000, 0, 0, 70000, 1000, 1000)));
  c->select(wide, false);
  // The delta is request and answer in one. A move of 500 would leave the minimum at -500, so the
  // room limit raises it to 1000, which brings -1000 to 0.
  float3 delta{500, 0, 0};
  c->moveSelectsBy(delta, false, true, false, float3{1, 1, 1}, 0);
  EXPECT_DOUBLE_EQ(delta.x, 1000);
  EXPECT_DOUBLE_EQ(MinX(wide), 0);

  // An axis without a move is not limited; no move at all is no change.
  TBlock* outside = adopt(make<TBlock>(Box(-5000, 0, 0, -4000, 1000, 1000)));
  c->select(outside, false);
  // The block lies outside the room along x, but delta.x is 0, so x stays at -5000 while y still
  // moves by 100.
  delta = float3{0, 100, 0};
  c->moveSelectsBy(delta, true, true, false, float3{1, 1, 1}, 0);
  EXPECT_DOUBLE_EQ(MinX(outside), -5000);
  EXPECT_DOUBLE_EQ(outside->getBox().yMin, 100);
  EXPECT_TRUE(c->getUpdateFlag());
  delta = float3{};
  c->moveSelectsBy(delta, true, true, false, float3{1, 1, 1}, 0);
  EXPECT_FALSE(c->getNeedsUpdate());
}

TEST_F(Transforms, ACollisionStopsTheMoveAtTheObstacle) {
  TBlock* mover = block(0);
  TBlock* obstacle = block(2000);
  c->selectEntity(mover);
  // The mover ends at 1000 and the obstacle begins at 2000, so 1000 of the 5000 asked for is left.
  float3 delta{5000, 0, 0};
  c->moveSelectsBy(delta, true, false, false, float3{1, 1, 1}, 0);
  EXPECT_DOUBLE_EQ(delta.x, 1000);
  EXPECT_DOUBLE_EQ(mover->getBox().xMax, obstacle->getBox().xMin);
  EXPECT_FALSE(obstacle->flags.contains(entityCollides));
}

TEST_F(Transforms, AQuarterTurnKeepsTheCentre) {
  TBlock* b = adopt(make<TBlock>(Box(0, 0, 0, 2000, 1000, 1000)));
  c->selectEntity(b);
  const TVector_4 before = BoxCenter(c->getSelectionBox());
  // The flag true gives the positive quarter turn. About y it swaps the extents along x and z:
  // 2000 by 1000 becomes 1000 by 2000.
  c->rotateSelects(yAxis, true);
  const TBox after = c->getSelectionBox();
  EXPECT_NEAR(BoxCenter(after).x, before.x, 1e-6);
  EXPECT_NEAR(BoxCenter(after).z, before.z, 1e-6);
  EXPECT_NEAR(BoxWidth(after), 1000, 1e-6);
  EXPECT_NEAR(BoxDepth(after), 2000, 1e-6);
  EXPECT_NEAR(b->getRotation().y, std::numbers::pi / 2, 1e-12);
}

TEST_F(Transforms, SpacingAndAligning) {
  struct Case {
    std::vector<double> from;
    std::vector<double> to;
  };
  const T3DAlignment byMin{xAxis, alignMin};
  // The first and last selected blocks stay, and the one selected between them goes halfway,
  // wherever it was: (0 + 300) / 2 = 150, although it began at 900. The second case runs the same
  // row backwards, with a negative step.
  for (const Case& test : {Case{{0, 900, 300}, {0, 150, 300}}, Case{{300, 900, 0}, {300, 150, 0}}}) {
    // Drops the blocks of the previous round from the selection, or they would take part in the
    // spacing.
    c->clearSelects();
    std::vector<TBlock*> blocks;
    for (double x : test.from) {
      blocks.push_back(adopt(make<TBlock>(Box(x, 0, 0, x + 100, 100, 100))));
      c->select(blocks.back(), true);
    }
    c->distanceSelection(byMin);
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_DOUBLE_EQ(MinX(blocks[i]), test.to[i]) << i;
  }

  c->clearSelects();
  std::vector<TBlock*> blocks;
  for (double x : {0.0, 200.0, 900.0}) {
    blocks.push_back(adopt(make<TBlock>(Box(x, 0, 0, x + 100, 100, 100))));
    c->select(blocks.back(), true);
  }
  // Distributing evens out the gaps, not the minima: the span of 1000 less 300 of blocks leaves
  // 700, so two gaps of 350, and the second block starts at 100 + 350 = 450.
  c->distributeSelection(xAxis);
  EXPECT_DOUBLE_EQ(MinX(blocks[1]), 450);
  EXPECT_DOUBLE_EQ(MinX(blocks[2]), 900);

  c->alignSelection(T3DAlignment{xAxis, alignMax});
  for (TBlock* b : blocks) EXPECT_DOUBLE_EQ(b->getBox().xMax, 1000);
  TBlock* lone = adopt(make<TBlock>(Box(5000, 5000, 5000, 5100, 5100, 5100)));
  // The flag false replaces the selection, so aligning to the room moves this block alone.
  c->select(lone, false);
  c->alignRoom(T3DAlignment{xAxis, alignMax});
  EXPECT_DOUBLE_EQ(lone->getBox().xMax, c->getWorkingBox().xMax);
}

TEST_F(Transforms, AFailingMovePutsTheSelectedFlagsBack) {
  TBlock* a = block(0);
  TStuckBlock* stuck = adopt(make<TStuckBlock>(Box(3000, 0, 0, 3100, 100, 100)));
  TBlock* d = block(9000);
  for (TEntity* e : std::vector<TEntity*>{a, stuck, d}) c->select(e, true);
  // Even gaps would be (10000 - 2100) / 2 = 3950, which puts this block at 4950. It starts at
  // 3000, so the command has to move it and meets the exception.
  stuck->stuck = true;
  EXPECT_THROW(c->distributeSelection(xAxis), std::runtime_error);
  for (TEntity* e : std::vector<TEntity*>{a, stuck, d}) EXPECT_TRUE(e->getSelected());
  EXPECT_EQ(c->getSelection()->getCount(), 3);
}

TEST(Alignment, ValueOfEachDirection) {
  const TBox box = Box(1, 2, 3, 5, 8, 13);
  EXPECT_DOUBLE_EQ(AlignmentValue(box, {yAxis, alignMin}), 2);
  EXPECT_DOUBLE_EQ(AlignmentValue(box, {yAxis, alignCenter}), 5);
  EXPECT_DOUBLE_EQ(AlignmentValue(box, {zAxis, alignMax}), 13);
  // A direction outside the enumeration gives 0, which is no coordinate of this box and so cannot
  // be mistaken for one.
  EXPECT_DOUBLE_EQ(AlignmentValue(box, {zAxis, static_cast<T1DAlignment>(7)}), 0);
}

TEST_F(Transforms, HooksRunInOrderAroundMovesTurnsAndMirrorsAndAFailingOneIsSkipped) {
  testing::TLogCapture capture;
  test::THostInstalled installed;
  std::vector<std::string> log;
  // The failing hook comes first, so that the line of B proves the round goes on. The after hook
  // is added between the two to show that its kind, not the order of adding, decides when it runs.
  installed.host->add(make<THook<INHook_before_selection_move>>(log, "before move A", true));
  installed.host->add(make<THook<INHook_after_selection_move>>(log, "after move"));
  installed.host->add(make<THook<INHook_before_selection_move>>(log, "before move B"));
  installed.host->add(make<THook<INHook_before_selection_rotate>>(log, "before rotate"));
  installed.host->add(make<THook<INHook_after_selection_rotate>>(log, "after rotate", true));
  installed.host->add(make<THook<INHook_before_selection_mirror>>(log, "before mirror"));
  installed.host->add(make<THook<INHook_after_selection_mirror>>(log, "after mirror"));
  TBlock* b = block(0);
  c->selectEntity(b);
  float3 delta{100, 0, 0};
  c->moveSelectsBy(delta, false, false, false, float3{1, 1, 1}, 0);
  EXPECT_DOUBLE_EQ(MinX(b), 100) << "the command goes on after a failing hook";
  c->rotateSelects(yAxis, true);
  // The overload with free angles must call the same hooks as the quarter turn, hence the two
  // pairs of rotate lines in the log.
  c->rotateSelects(0, 0.5, 0, float3{0, 0, 0}, false);
  c->mirrorSelects();
  EXPECT_EQ(log, (std::vector<std::string>{"before move A 1", "before move B 1", "after move 1",
                                           "before rotate 1", "after rotate 1", "before rotate 1",
                                           "after rotate 1", "before mirror 1", "after mirror 1"}));

  // Turning and mirroring nothing calls nobody; an empty move still does.
  log.clear();
  c->clearSelects();
  c->rotateSelects(xAxis, false);
  c->mirrorSelects();
  EXPECT_TRUE(log.empty());
  delta = float3{};
  c->moveSelectsBy(delta, false, false, false, float3{1, 1, 1}, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"before move A 0", "before move B 0", "after move 0"}));
}

}  // namespace
}  // namespace quorix::container_test
