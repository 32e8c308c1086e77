/*
 * Checks how the validator carries values between the selected nodes of a shape and a
 * TShapeDataRec. On reading, sdFlags tells which fields hold a value common to the nodes read; on
 * writing, it tells which fields to apply. Lengths in the record are thousandths of shape units,
 * so 1.5 stands for 1500, and its angles are degrees while the points store arc angles in radians.
 * The direction fields choose which neighbouring points move. Nodes are handled one by one, and a
 * node that cannot be computed is passed over without stopping the rest.
 */
#include "shapeeditor/data/shape_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "scene/shapes/shape_info.h"

namespace quorix {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr TShapeDataFlags LengthOnly = 1 << sdfLength;

// A short form of a shape point: arcAngle is in radians and is used only when the type is ptArc.
struct TNode {
  double x, y;
  bool selected = false;
  TPointType type = ptLine;
  double arcAngle = 0;
};

IPtr<IShapeFS> MakeShape(const std::vector<TNode>& nodes) {
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  // A new closed shape already has its corner points; without clearing them the given nodes would
  // not start at index 0.
  data->clear();
  for (const TNode& node : nodes) {
    TShapePoint p;
    p.X = node.x;
    p.Y = node.y;
    p.spSelected = node.selected;
    p.spType = node.type;
    if (node.type == ptArc) {
      p.spArcAngle() = node.arcAngle;
      p.spArcConvex = true;
    }
    data->add(p);
  }
  return shape;
}

TShapePoint Node(IShapeFS* shape, std::int32_t i) {
  return query<IShapeData>(shape)->getPoint(i);
}

double DirectionDegrees(IShapeFS* shape, std::int32_t from, std::int32_t to) {
  const TShapePoint a = Node(shape, from);
  const TShapePoint b = Node(shape, to);
  return std::atan2(b.Y - a.Y, b.X - a.X) * 180 / Pi;
}

// Read and Write each create a validator of their own, so nothing remembered from a read can
// influence a later write.
TShapeDataRec Read(IShapeFS* shape, bool multiselect = true) {
  return CreateShapeDataValidator(multiselect)->readData(shape);
}

void Write(IShapeFS* shape, const TShapeDataRec& rec) {
  CreateShapeDataValidator(true)->writeData(shape, rec);
}

TEST(ShapeDataRead, SelectedNodesShareOnlyTheirCommonValues) {
  // Nodes 0 and 1 both start a segment of 1000, at angles of about 116.6 and 90 degrees.
  const IPtr<IShapeFS> shape = MakeShape({{0, 0, true}, {1000, 0, true}, {1000, 1000}, {-500, 1000}});
  // The angle flag is missing because the two angles differ. The arc fields count as common
  // although both nodes are lines, which read as radius 0.
  const TShapeDataRec rec = Read(shape.get());
  EXPECT_EQ(rec.sdFlags, ShapeDataFlag(sdfType) | ShapeDataFlag(sdfLength) | ShapeDataFlag(sdfConformity) |
                             ShapeDataFlag(sdfArcRadius) | ShapeDataFlag(sdfArcAngle));
  EXPECT_EQ(rec.sdLength, 1.0);

  const IPtr<IShapeFS> one = MakeShape({{0, 0}, {1000, 0, true}, {1000, 1000}, {-500, 1000}});
  const TShapeDataRec single = Read(one.get(), false);
  EXPECT_EQ(single.sdFlags, AllShapeDataFlags);
  EXPECT_EQ(single.sdAngle, 270);  // a left turn, measured the other way round
  EXPECT_EQ(single.sdArcRadius, 0);
}

TEST(ShapeDataRead, NothingSelectedOrSeveralWithoutMultiselectGiveNoValues) {
  EXPECT_EQ(Read(MakeShape({{0, 0}, {1000, 0}, {1000, 1000}}).get()).sdFlags, 0);
  const IPtr<IShapeFS> two = MakeShape({{0, 0, true}, {1000, 0, true}, {1000, 1000}, {0, 1000}});
  EXPECT_EQ(Read(two.get(), false).sdFlags, 0);
  EXPECT_EQ(Read(two.get(), true).sdFlags, AllShapeDataFlags);  // a square: all the same
}

TEST(ShapeDataRead, ANodeBesideAZeroLengthSegmentIsSkipped) {
  // Node 0 starts a segment of length 0, so its angle cannot be computed; node 2 alone is read.
  const IPtr<IShapeFS> shape = MakeShape({{0, 0, true}, {0, 0}, {1000, 0, true}, {1000, 2000}, {0, 2000}});
  const TShapeDataRec rec = Read(shape.get());
  // Had node 0 been counted, its length of 0 would disagree with the 2.0 of node 2 and the length
  // flag would be gone; a skipped node takes no part in the comparison.
  EXPECT_EQ(rec.sdFlags, AllShapeDataFlags);
  EXPECT_EQ(rec.sdLength, 2.0);
  EXPECT_EQ(rec.sdAngle, 270);  // 90 degrees measured the other way round at a left turn
}

TEST(ShapeDataRead, ArcRecordsCarryRadiusAndAngle) {
  const IPtr<IShapeFS> shape = MakeShape({{0, 0, true, ptArc, Pi / 2}, {1000, 0}, {1000, 1000}});
  const TShapeDataRec rec = Read(shape.get());
  EXPECT_EQ(rec.sdArcAngle, 90);
  // The radius is the chord over twice the sine of half the angle: 1000 / (2 * sin 45°) is about
  // 707 shape units, or 0.707 in the record.
  EXPECT_NEAR(rec.sdArcRadius, 1 / std::sqrt(2.0), 1e-12);
}

// The x whose x * 1800 / pi is exactly the given half.
double RadiansOfTenths(double tenths) {
  // The first quotient may miss the half by a rounding error, so x moves one double at a time
  // towards it. The targets 1.0 and -1.0 only give the direction and need x to lie between them.
  // After eight steps the search gives up, and the caller's assertion catches a miss.
  double x = tenths * Pi / 1800;
  for (int step = 0; step < 8 && x * 1800 / Pi != tenths; ++step) {
    x = std::nextafter(x, x * 1800 / Pi < tenths ? 1.0 : -1.0);
  }
  return x;
}

TEST(ShapeDataConversions, DegreesRoundHalvesOfATenthToEven) {
  // Ties go to the even tenth: 1.5 and 2.5 both become 2 tenths, and -3.5 becomes -4. Only an
  // exact half tests this, since a value slightly off would round to its nearer side.
  for (const auto& [tenths, rounded] : {std::pair{0.5, 0.0}, {1.5, 0.2}, {2.5, 0.2}, {-3.5, -0.4}}) {
    const double x = RadiansOfTenths(tenths);
    ASSERT_EQ(x * 1800 / Pi, tenths);
    EXPECT_EQ(DegreesRounded(x), rounded) << tenths;
  }
  EXPECT_EQ(formatDegrees(Pi / 2), "90°");
  EXPECT_EQ(formatDegrees(0.1), "5.7°");
  EXPECT_EQ(LengthToShape(1.5), 1500);
  EXPECT_EQ(LengthFromShape(250), 0.25);
}

struct TLengthCase {
  TChangeDirection direction;
  float2 node0, node1;
};

TEST(ShapeDataWrite, TypedLengthsMoveTheEndsTheDirectionSays) {
  // The segment grows from 1000 to 1500. The extra 500 goes to node 1 for cdNext, to node 0 for
  // cdPrev, and 250 to each end for cdBoth.
  for (const TLengthCase& c :
       {TLengthCase{cdNext, {0, 0}, {1500, 0}}, TLengthCase{cdBoth, {-250, 0}, {1250, 0}},
        TLengthCase{cdPrev, {-500, 0}, {1000, 0}}}) {
    const IPtr<IShapeFS> shape = MakeShape({{0, 0, true}, {1000, 0}, {1000, 1000}, {0, 1000}});
    TShapeDataRec rec;
    rec.sdFlags = LengthOnly;
    rec.sdLength = 1.5;
    rec.sdLengthDir = c.direction;
    Write(shape.get(), rec);
    EXPECT_NEAR(Node(shape.get(), 0).X, c.node0.x, 1e-9) << int(c.direction);
    EXPECT_NEAR(Node(shape.get(), 0).Y, c.node0.y, 1e-9) << int(c.direction);
    EXPECT_NEAR(Node(shape.get(), 1).X, c.node1.x, 1e-9) << int(c.direction);
    EXPECT_NEAR(Node(shape.get(), 1).Y, c.node1.y, 1e-9) << int(c.direction);
    // The far end of the following segment stays, so lengthening one segment changes its
    // neighbours' shape instead of pushing the outline along.
    EXPECT_EQ(Node(shape.get(), 2).X, 1000);
  }
}

struct TAngleCase {
  TChangeDirection direction;
  double previous, next;  // directions from the node, degrees
};

TEST(ShapeDataWrite, TypedAnglesTurnTheNeighboursTheDirectionSays) {
  const double c120 = std::cos(2 * Pi / 3) * 1000, s120 = std::sin(2 * Pi / 3) * 1000;
  // Going from 120 to 90 degrees takes away 30. cdPrev turns the previous side from 0 to 30,
  // cdNext turns the next side from 120 to 90, and cdBoth turns each by 15.
  for (const TAngleCase& c :
       {TAngleCase{cdBoth, 15, 105}, TAngleCase{cdPrev, 30, 120}, TAngleCase{cdNext, 0, 90}}) {
    // The angle at node 1, from node 0 to node 2, is 120 degrees.
    const IPtr<IShapeFS> shape = MakeShape({{1000, 0}, {0, 0, true}, {c120, s120}, {500, 2000}});
    ASSERT_EQ(Read(shape.get()).sdAngle, 120);
    TShapeDataRec rec;
    rec.sdFlags = ShapeDataFlag(sdfAngle);
    rec.sdAngle = 90;
    rec.sdAngleDir = c.direction;
    Write(shape.get(), rec);
    EXPECT_NEAR(DirectionDegrees(shape.get(), 1, 0), c.previous, 1e-9) << int(c.direction);
    EXPECT_NEAR(DirectionDegrees(shape.get(), 1, 2), c.next, 1e-9) << int(c.direction);
    EXPECT_EQ(Read(shape.get()).sdAngle, 90);
    // The selected node is the pivot, so it must keep its place exactly.
    const TShapePoint node = Node(shape.get(), 1);
    EXPECT_EQ(node.X, 0);
    EXPECT_EQ(node.Y, 0);
  }
}

TEST(ShapeDataWrite, ArcRadiusAndAngle) {
  const auto arcShape = [] {
    return MakeShape({{0, 0, true, ptArc, 1.0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  };

  // A radius below half the chord gives a half circle.
  IPtr<IShapeFS> shape = arcShape();
  TShapeDataRec rec;
  rec.sdFlags = ShapeDataFlag(sdfArcRadius);
  // 0.3 is 300 shape units, but a circle through both ends of a chord of 1000 needs at least 500.
  // The angle becomes pi and the ends stay.
  rec.sdArcRadius = 0.3;
  Write(shape.get(), rec);
  EXPECT_DOUBLE_EQ(Node(shape.get(), 0).spArcAngle(), Pi);
  EXPECT_EQ(Node(shape.get(), 1).X, 1000);

  // A radius on a major arc keeps it major.
  shape = MakeShape({{0, 0, true, ptArc, 4.0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  rec.sdArcRadius = 1.0;
  Write(shape.get(), rec);
  EXPECT_DOUBLE_EQ(Node(shape.get(), 0).spArcAngle(), 2 * (Pi - std::asin(0.5)));

  // Both typed: the arc takes the typed angle and its chord the typed radius.
  shape = arcShape();
  rec.sdFlags = ShapeDataFlag(sdfArcRadius) | ShapeDataFlag(sdfArcAngle);
  // With both values fixed only the chord can give way: 2 * 1000 * sin 45° makes it about 1414
  // long instead of 1000.
  rec.sdArcRadius = 1.0;
  rec.sdArcAngle = 90;
  Write(shape.get(), rec);
  EXPECT_DOUBLE_EQ(Node(shape.get(), 0).spArcAngle(), Pi / 2);
  EXPECT_NEAR(query<IShapeInfo>(shape.get())->getArcRadius(0), 1000, 1e-9);
  EXPECT_EQ(Node(shape.get(), 1).Y, 0);  // moved along the chord

  // The arc angle alone.
  shape = arcShape();
  // The record still holds the radius of the step before, but without its flag it is ignored. The
  // chord stays, so the radius follows from the new angle.
  rec.sdFlags = ShapeDataFlag(sdfArcAngle);
  rec.sdArcAngle = 45;
  Write(shape.get(), rec);
  EXPECT_DOUBLE_EQ(Node(shape.get(), 0).spArcAngle(), Pi / 4);
  EXPECT_EQ(Node(shape.get(), 1).X, 1000);

  // An angle that leaves the doubles once converted to radians changes nothing.
  rec.sdArcAngle = -1.4e308;
  Write(shape.get(), rec);
  EXPECT_DOUBLE_EQ(Node(shape.get(), 0).spArcAngle(), Pi / 4);
}

TEST(ShapeDataWrite, AFailingNodeCommitsNothingAndTheNextIsProcessed) {
  struct TCase {
    const char* what;
    double length;
    // Where node 3 must end up: node 2 starts a segment of 2000 going up from y 0, so a length of
    // 1.5 brings its end to 1500, and a rejected length leaves 2000.
    double node3y;
  };
  for (const TCase& c : {TCase{"zero-length segment", 1.5, 1500},
                         TCase{"not finite", std::numeric_limits<double>::quiet_NaN(), 2000},
                         TCase{"beyond the doubles", 1e306, 2000}}) {
    // Node 0 starts a segment of length 0: no direction to place node 1 along.
    const IPtr<IShapeFS> shape = MakeShape({{0, 0, true}, {0, 0}, {1000, 0, true}, {1000, 2000}, {0, 2000}});
    TShapeDataRec rec;
    rec.sdFlags = LengthOnly;
    rec.sdLength = c.length;
    rec.sdLengthDir = cdNext;
    Write(shape.get(), rec);
    // Node 0 fails in each case, so its neighbour must not have moved; in the first case node 2
    // still gets its new length.
    EXPECT_EQ(Node(shape.get(), 1).X, 0) << c.what;
    EXPECT_EQ(Node(shape.get(), 1).Y, 0) << c.what;
    EXPECT_NEAR(Node(shape.get(), 3).Y, c.node3y, 1e-9) << c.what;
    EXPECT_EQ(Node(shape.get(), 3).X, 1000) << c.what;
  }
}

TEST(ShapeDataWrite, TypeAndConformityAreNeverWritten) {
  const IPtr<IShapeFS> shape = MakeShape({{0, 0, true}, {1000, 0, true}, {1000, 1000}, {0, 1000}});
  TShapeDataRec rec;
  // Both flags are set and both values differ from those of the nodes, so a write would show.
  rec.sdFlags = ShapeDataFlag(sdfType) | ShapeDataFlag(sdfConformity);
  rec.sdType = ptArc;
  rec.sdConformity = confSmooth;
  Write(shape.get(), rec);
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Node(shape.get(), i).spType, ptLine);
    EXPECT_EQ(Node(shape.get(), i).spConformity, confNone);
  }
  EXPECT_EQ(Node(shape.get(), 1).X, 1000);
}

}  // namespace
}  // namespace quorix
