/*
 * Checks the geometry worked out from a shape's points (bounds, chords, arc centres, hits on a
 * box) and the editor that changes the selected ones. A point describes the segment from itself to
 * the next, and the last one closes the shape back to the first. Both faces are queried from the
 * same shape object, so edits made through the editor are read back from the shape's points. Arcs
 * of angle 0 have no centre, and several tests follow that case through.
 */
#include "scene/shapes/shape_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/base/events.h"
#include "scene/shapes/shape_editor.h"
#include "scene/shapes/splines.h"
#include "shape_test_support.h"

namespace quorix {
namespace {

using namespace shape_test;
using std::numbers::pi;

IPtr<IShapeInfo> InfoOf(const IPtr<IShapeFS>& shape) {
  return shape.query<IShapeInfo>();
}

void ExpectRect(const TRect2D& actual, const TRect2D& expected) {
  EXPECT_NEAR(actual.x1, expected.x1, 1e-12);
  EXPECT_NEAR(actual.y1, expected.y1, 1e-12);
  EXPECT_NEAR(actual.x2, expected.x2, 1e-12);
  EXPECT_NEAR(actual.y2, expected.y2, 1e-12);
}

TEST(ShapeInfo, BoundsTakeTheExtremesArcsPass) {
  // The clockwise half circle from (1, 0) to (-1, 0) bulges down.
  ExpectRect(InfoOf(ShapeOf({Arc(1, 0, pi, true), Line(-1, 0)}))->getBounds(), {-1, -1, 1, 0});
  // Counter-clockwise from (0, -1) to (0, 1) it wraps through +x.
  ExpectRect(InfoOf(ShapeOf({Arc(0, -1, pi, false), Line(0, 1)}))->getBounds(), {0, -1, 1, 1});
  // A short arc inside one quadrant passes no extreme; a long one all of them.
  const double c = std::cos(0.2), s = std::sin(0.2);
  // The arc runs from angle 0 to 0.2 on the unit circle, so its two ends alone give the bounds.
  ExpectRect(InfoOf(ShapeOf({Arc(1, 0, 0.2, false), Line(c, s)}))->getBounds(), {c, 0, 1, s});
  // The same two ends joined the long way round, clockwise, pass the bottom, left and top of the
  // circle.
  ExpectRect(InfoOf(ShapeOf({Arc(1, 0, 2 * pi - 0.2, true), Line(c, s)}))->getBounds(), {-1, -1, 1, 1});
  // An arc whose centre cannot be found adds nothing.
  ExpectRect(InfoOf(ShapeOf({Arc(1, 0, 0, true), Line(3, 2)}))->getBounds(), {1, 0, 3, 2});
  ExpectRect(InfoOf(ShapeOf({}))->getBounds(), {0, 0, 0, 0});
}

TEST(ShapeInfo, ChordsAnglesRadiiAndCentres) {
  // Points 1 and 2 coincide, and point 3 is an arc of angle 0 whose chord closes the shape to (1,
  // 0).
  const IPtr<IShapeFS> shape =
      ShapeOf({Arc(1, 0, pi / 2, false), Line(0, 1), Line(0, 1), Arc(3, 0, 0, true)});
  const IPtr<IShapeInfo> info = InfoOf(shape);
  EXPECT_DOUBLE_EQ(info->getChordLength(0), std::sqrt(2.0));
  // Index -1 is the closing segment from (3, 0) to (1, 0), with length 2.
  EXPECT_DOUBLE_EQ(info->getChordLength(-1), 2);
  // The radius is the chord over twice the sine of half the angle: sqrt(2) / (2 * sin(pi / 4)) =
  // 1.
  EXPECT_NEAR(info->getArcRadius(0), 1, 1e-12);
  const float2 c = info->getArcCentre(0);
  EXPECT_NEAR(c.x, 0, 1e-12);
  EXPECT_NEAR(c.y, 0, 1e-12);
  // An angle of 0 makes that sine zero; in getAngle below it is the segment between equal points
  // that has no direction.
  EXPECT_THROW(info->getArcRadius(3), EZeroDivide);
  EXPECT_THROW(info->getArcCentre(3), EZeroDivide);
  EXPECT_THROW(info->getAngle(1), EZeroDivide);
  // A chord of length zero puts the centre on the point, whatever the angle.
  EXPECT_EQ(InfoOf(ShapeOf({Arc(2, 5, 0, true), Line(2, 5)}))->getArcCentre(0), (float2{2, 5}));
  // The square's first edge runs from (0, 0) up to (0, 1), hence a right angle.
  EXPECT_DOUBLE_EQ(InfoOf(CreateClosedShape(1))->getAngle(0), pi / 2);
}

TEST(ShapeInfo, SegmentHitsPerKind) {
  struct TCase {
    TShapePoint from;
    TShapePoint to;
    TRect2D box;
    bool hits;
  };
  // The arched curve passes (2, 3) at its middle: x = (3 * 4 + 4) / 8 and y = (3 * 4 + 3 * 4) / 8.
  // A box around that point is hit, and one around (2, 2) just below it is not. The half circle
  // passes (0, -1) clockwise and (0, 1) counter-clockwise. The arc of angle 0 hits nothing, even
  // where its chord crosses the box.
  const TCase cases[] = {
      {Line(0, 0), Line(10, 0), {4, -1, 5, 1}, true},
      {Line(0, 0), Line(10, 0), {4, 1, 5, 2}, false},
      {Line(9, 0), Line(9, 20), {9, 9, 11, 11}, false},  // only through the diagonals' ends
      {Curve(0, 0, {0, 4}, {4, 4}), Line(4, 0), {1.9, 2.9, 2.1, 3.1}, true},
      {Curve(0, 0, {0, 4}, {4, 4}), Line(4, 0), {1.9, 1.9, 2.1, 2.1}, false},
      {Arc(1, 0, pi, true), Line(-1, 0), {-0.1, -1.1, 0.1, -0.9}, true},
      {Arc(1, 0, pi, true), Line(-1, 0), {-0.1, 0.9, 0.1, 1.1}, false},
      {Arc(1, 0, pi, false), Line(-1, 0), {-0.1, 0.9, 0.1, 1.1}, true},
      {Arc(1, 0, 0, false), Line(-1, 0), {-2, -2, 2, 2}, false},
      // Rectangles without width or height end too.
      {Curve(0, 0, {0, 4}, {4, 4}), Line(4, 0), {2, 0, 2, 5}, true},
      {Curve(0, 0, {0, 4}, {4, 4}), Line(4, 0), {5, 0, 5, 5}, false},
      {Curve(0, 0, {0, 0}, {4, 0}), Line(4, 0), {0, 0, 4, 0}, true},
  };
  for (const TCase& c : cases) {
    const IPtr<IShapeFS> shape = ShapeOf({c.from, c.to});
    // Only segment 0 is asked; segment 1 would be the way back from the second point.
    EXPECT_EQ(InfoOf(shape)->segmentHitsBox(0, c.box), c.hits)
        << c.from.spType << " " << c.box.x1 << " " << c.box.y1 << " " << c.box.x2 << " " << c.box.y2;
  }
}

TShapePoint Selected(TShapePoint p) {
  p.spSelected = true;
  return p;
}

TEST(ShapeEditor, SplitsEachSelectedSegmentOnce) {
  // The new points (5, 0) and (10, 5) come out selected, yet they are not split again in the same
  // pass. The segment of the unselected last point stays whole.
  const IPtr<IShapeFS> lines = ShapeOf({Selected(Line(0, 0)), Selected(Line(10, 0)), Line(10, 10)});
  lines.query<IShapeSE>()->splitSelected();
  TShapePoint mid = Selected(Line(5, 0));
  ExpectIdentical(PointsOf(lines.get()),
                  {Selected(Line(0, 0)), mid, Selected(Line(10, 0)), Selected(Line(10, 5)), Line(10, 10)});

  const TShapePoint curve = Selected(Curve(0, 0, {0, 4}, {4, 4}));
  const IPtr<IShapeFS> curves = ShapeOf({curve, Line(4, 0)});
  curves.query<IShapeSE>()->splitSelected();
  const std::vector<TShapePoint> split = PointsOf(curves.get());
  ASSERT_EQ(split.size(), 3u);
  // The split point is the curve's point at parameter 0.5, not the middle of its chord.
  const float2 s = BezierPoint(curve.spPosition(), curve.spHandles[0], curve.spHandles[1], {4, 0}, 0.5L);
  EXPECT_NEAR(split[1].X, s.x, 1e-12);
  EXPECT_NEAR(split[1].Y, s.y, 1e-12);
  EXPECT_EQ(split[1].spType, ptCurve);
  EXPECT_TRUE(split[1].spSelected);

  // Only the quarter arc can be split, so four points become five, and the arc of angle 0 moves
  // from index 2 to 3.
  const IPtr<IShapeFS> arcs =
      ShapeOf({Selected(Arc(1, 0, pi / 2, false)), Line(0, 1), Selected(Arc(0, 0, 0, true)), Line(-1, 0)});
  arcs.query<IShapeSE>()->splitSelected();
  const std::vector<TShapePoint> quarter = PointsOf(arcs.get());
  ASSERT_EQ(quarter.size(), 5u);
  EXPECT_EQ(quarter[0].spArcAngle(), pi / 4);
  EXPECT_EQ(quarter[1].spArcAngle(), pi / 4);
  EXPECT_NEAR(quarter[1].X, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(quarter[1].Y, std::sqrt(0.5), 1e-12);
  const IPtr<IShapeInfo> info = InfoOf(arcs);
  // Both halves must still lie on the first arc's circle, with radius 1 around the origin.
  for (int i : {0, 1}) {
    EXPECT_NEAR(info->getArcRadius(i), 1, 1e-12);
    EXPECT_NEAR(info->getArcCentre(i).x, 0, 1e-12);
  }
  EXPECT_EQ(quarter[3].spArcAngle(), 0);  // an arc of angle 0 is left alone
}

TEST(ShapeEditor, DeleteKeepsThreePointsAndTypesChangeOnSelectedPoints) {
  const IPtr<IShapeFS> square = CreateClosedShape(1);
  const IPtr<IShapeData> data = square.query<IShapeData>();
  // All four points are selected, but deletion stops at three, and a second call removes nothing
  // more.
  for (int i = 0; i < 4; ++i) data->setPoint(i, Selected(data->getPoint(i)));
  square.query<IShapeSE>()->deleteSelected();
  EXPECT_EQ(data->getCount(), 3);
  square.query<IShapeSE>()->deleteSelected();
  EXPECT_EQ(data->getCount(), 3);

  const IPtr<IShapeFS> shape = ShapeOf({Selected(Line(0, 0)), Selected(Line(4, 0)), Line(4, 8)});
  const IPtr<IShapeSE> editor = shape.query<IShapeSE>();
  editor->setSelectedType(ptCurve);
  // A line turned into a curve gets its handles at a quarter and three quarters of the chord: from
  // (4, 0) to (4, 8) these are (4, 2) and (4, 6).
  EXPECT_EQ(PointsOf(shape.get())[1].spHandles[0], (float2{4, 2}));
  EXPECT_EQ(PointsOf(shape.get())[1].spHandles[1], (float2{4, 6}));
  editor->setSelectedType(ptArc);
  const TShapePoint arc = PointsOf(shape.get())[0];
  EXPECT_EQ(arc.spType, ptArc);
  // A new arc starts as a clockwise half circle over its chord.
  EXPECT_EQ(arc.spArcAngle(), pi);
  EXPECT_TRUE(arc.spArcConvex);
  EXPECT_EQ(PointsOf(shape.get())[2].spType, ptLine);
}

TEST(ShapeEditor, PointEditorWritesOnlyWhenApplied) {
  const IPtr<IShapeFS> shape = CreateClosedShape(1);
  // Index -2 wraps to point 2 of the square, which lies at (1, 1).
  const IPtr<IShapePointEditor> point = shape.query<IShapeSE>()->getPointEditor(-2);
  point->setPosition({7, 8});
  point->setHandle(1, {2, 3});
  EXPECT_THROW(point->setHandle(2, {}), ERangeError);
  // Applying with false leaves the shape alone but does not drop the pending edits, since the next
  // call still writes them.
  point->apply(false);
  EXPECT_EQ(PointsOf(shape.get())[2].spPosition(), (float2{1, 1}));
  point->apply(true);
  EXPECT_EQ(PointsOf(shape.get())[2].spPosition(), (float2{7, 8}));
  EXPECT_EQ(PointsOf(shape.get())[2].spHandles[1], (float2{2, 3}));
}

class TListener : public Implements<TSafeInterfacedObject, IShapeListener> {
 public:
  void shapeChanged(IClosedShape*) override { ++told; }
  int told = 0;
};

TEST(ShapeEditor, NotifyingThroughTheEditorTellsNobody) {
  const IPtr<IShapeFS> shape = CreateClosedShape(1);
  const IPtr<TListener> listener(make<TListener>());
  ConnectEvents(shape.get(), static_cast<IShapeListener*>(listener.get()));
  shape.query<IShapeSE>()->notifyChanged();
  EXPECT_EQ(listener->told, 0);
  // The same object reached as IClosedShape does tell its listeners, so the interface chosen for
  // the call decides.
  shape.query<IShapeSE>().query<IClosedShape>()->notifyChanged();
  EXPECT_EQ(listener->told, 1);
  DisconnectEventSource(shape.get());
}

}  // namespace
}  // namespace quorix
