#include "scene/container/parts_zones.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::Box;
using scene_test::TBlock;
using scene_test::TProjectHolder;

// A part that is nothing but its box; its move test may answer a fixed move along x.
class TZonePart : public Streamable<TZonePart, TPart, "TTestZonePart"> {
 public:
  TZonePart() = default;
  explicit TZonePart(const TBox& box) { _box = box; }

  TBox getTransformedBox(const TMatrix_4x4&) override { return _box; }
  TBox getBox() override { return _box; }
  TBox getUnrotatedBox(double, double, double, double, double, double) override { return _box; }
  void fitToBox(const TBox& box) override {
    _box = box;
    TEntity::fitToBox(box);
  }
  bool canMoveBy(double& dx, double& dy, double& dz) override {
    if (!allowedMove) return TPart::canMoveBy(dx, dy, dz);
    dx = *allowedMove;
    return false;
  }

  std::optional<double> allowedMove;
};

// Parts side by side along x, each on its own height so that they never meet one another, and the
// zones 200-400 and 600-800 of the extent 0-1000: 600 units stretch.
class PartZonesTest : public ::testing::Test {
 protected:
  TZonePart* part(double lo, double hi) {
    const double y = 100.0 * static_cast<double>(_zones.getParts()->getCount());
    TZonePart* p = _project->add(make<TZonePart>(Box(lo, y, 0, hi, y + 50, 50)));
    _zones.getParts()->add(p);
    return p;
  }
  TBlock* obstacle(double lo, double hi, const TZonePart* beside) {
    const TBox box = const_cast<TZonePart*>(beside)->getBox();
    return _project->add(make<TBlock>(Box(lo, box.minima(yAxis), 0, hi, box.maxima(yAxis), 50)));
  }
  static std::pair<double, double> x(TZonePart* p) {
    return {p->getBox().minima(xAxis), p->getBox().maxima(xAxis)};
  }
  void twoZones() {
    _zones.add(200, 400);
    _zones.add(600, 800);
  }

  TProjectHolder _project;
  TPartZoneList _zones{true};
};

TEST_F(PartZonesTest, GapsStretchZonesKeepTheirLength) {
  twoZones();
  TZonePart* first = part(0, 100);
  TZonePart* inZone = part(250, 350);
  TZonePart* last = part(900, 1000);
  TZonePart* across = part(100, 700);
  double delta = 300;
  _zones.check_scale(0, 1000, delta, 1, xAxis);
  EXPECT_EQ(delta, 300);
  // The middle of the first gap moves by half its gap's growth; the minimum side stays.
  EXPECT_EQ(x(first), std::make_pair(0.0, 150.0));
  EXPECT_EQ(x(inZone), std::make_pair(350.0, 450.0));
  EXPECT_EQ(x(last), std::make_pair(1150.0, 1300.0));
  EXPECT_EQ(x(across), std::make_pair(150.0, 900.0));
}

TEST_F(PartZonesTest, TheMinimumSideMovesWhenTheModifierIsNegative) {
  twoZones();
  TZonePart* first = part(0, 100);
  TZonePart* last = part(900, 1000);
  double delta = -300;
  _zones.check_scale(0, 1000, delta, -1, xAxis);
  EXPECT_EQ(delta, -300);
  EXPECT_EQ(x(first), std::make_pair(-300.0, -150.0));
  EXPECT_EQ(x(last), std::make_pair(850.0, 1000.0));
}

TEST_F(PartZonesTest, OneStretchableUnitRemains) {
  twoZones();
  TZonePart* whole = part(0, 1000);
  double delta = -700;
  _zones.check_scale(0, 1000, delta, 1, xAxis);
  EXPECT_EQ(delta, -599);
  EXPECT_EQ(x(whole), std::make_pair(0.0, 401.0));
}

TEST_F(PartZonesTest, AnObstacleStopsTheFarEdgeAndTheOthersGrowInProportion) {
  twoZones();
  TZonePart* first = part(0, 200);
  TZonePart* last = part(900, 1000);
  obstacle(1100.6, 1200, last);
  double delta = 300;
  _zones.check_scale(0, 1000, delta, 1, xAxis);
  // 100.6 rounded down: the stretchable 600 grows by 100 instead of 300.
  EXPECT_EQ(x(last).second, 1100);
  EXPECT_NEAR(delta, 100, 1e-9);
  EXPECT_NEAR(x(first).second, 200 * 700.0 / 600.0, 1e-9);
}

TEST_F(PartZonesTest, ALockedPartStopsTheGrowthWhileAnEdgeOfHugeRatioLiftsTheLimit) {
  twoZones();
  TZonePart* locked = part(900, 1000);
  locked->setLockPosition(true);
  double delta = 300;
  _zones.check_scale(0, 1000, delta, 1, xAxis);
  EXPECT_NEAR(delta, 0, 1e-9);
  EXPECT_EQ(x(locked), std::make_pair(900.0, 1000.0));

  // Its edge would move 300 but may move 1,000,000: the ratio above 800 counts as 0, and a 0
  // while growing leaves the factor unlimited for every part, the locked one too.
  TZonePart* free = part(0, 100);
  free->allowedMove = 1e6;
  delta = 300;
  _zones.check_scale(0, 1000, delta, 1, xAxis);
  EXPECT_EQ(delta, 300);
  EXPECT_EQ(x(free), std::make_pair(0.0, 150.0));
  EXPECT_EQ(x(locked), std::make_pair(1150.0, 1300.0));
}

TEST_F(PartZonesTest, AZeroDenominatorRaisesWithNothingChanged) {
  // Growing at the minimum side by half: the edge at 999.8 maps to 999.7, rounded up to 1000, so
  // its run from the fixed side (-0.2) and its move (0.2) cancel; the obstacle cuts the move.
  TZonePart* first = part(0, 100);
  TZonePart* near = part(500, 999.8);
  obstacle(999.9, 1100, near);
  double delta = -500;
  EXPECT_THROW(_zones.check_scale(0, 1000, delta, -1, xAxis), EZeroDivide);
  EXPECT_EQ(delta, -500);
  EXPECT_EQ(x(first), std::make_pair(0.0, 100.0));
  EXPECT_EQ(x(near), std::make_pair(500.0, 999.8));
}

TEST_F(PartZonesTest, DegenerateCasesResizeNothing) {
  struct {
    double aMin, aMax, delta, modifier, result;
    bool fixedAll;
  } cases[] = {
      {0, 1000, 300, 0, 0, false},   // no change asked
      {5, 5, 300, 1, 300, false},    // empty extent
      {0, 1000, 300, 1, 300, true},  // nothing stretches
      {0, 1000, -300, 1, 1, true},   // ... and at least one unit must
  };
  TZonePart* p = part(0, 1000);
  for (const auto& c : cases) {
    _zones.clear();
    if (c.fixedAll) _zones.add(0, 1000);
    double delta = c.delta;
    _zones.check_scale(c.aMin, c.aMax, delta, c.modifier, xAxis);
    EXPECT_EQ(delta, c.result);
    EXPECT_EQ(x(p), std::make_pair(0.0, 1000.0));
  }
}

}  // namespace
}  // namespace quorix
