/*
 * Checks the automation objects around a closed shape against the node data beneath them. The
 * fixture builds a square of 400 by 400; the tests write through the automation interfaces and
 * compare the result with the raw points in IShapeData. The interfaces speak metres while the
 * nodes are stored in thousandths, so a stored 400 reads as 0.4. Segment i runs from node i to the
 * next one, and the last segment returns to node 0. A listener counts the change notices that the
 * edits send.
 */
#include "automation/shape/com_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "core/base/events.h"
#include "core/stream/versions.h"
#include "scene/shapes/shape_io.h"
#include "support/class_registrations.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// Initialised before main, so that the classes are registered by the time the first test runs. The
// variable is there only for its initialiser.
[[maybe_unused]] ::testing::Environment* const kRegistrations =
    testing::RegisterBeforeTests<RegisterVersionClasses, RegisterShapeClasses>();

// Lets a call that returns a status and fills an out parameter stand as an expression. R has to be
// named, the callable is deduced. A failure status is recorded, but the result is returned all the
// same.
template <class R, class F>
R Out(F&& call) {
  R result{};
  const HRESULT status = call(result);
  EXPECT_EQ(status, S_OK);
  return result;
}

class TListener : public Implements<TSafeInterfacedObject, IShapeListener> {
 public:
  void shapeChanged(IClosedShape*) override { ++notices; }
  int notices = 0;
};

class ShapeAutomation : public ::testing::Test {
 protected:
  ShapeAutomation() {
    data->clear();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {400.0, 0.0}, {400.0, 400.0}, {0.0, 400.0}}) {
      TShapePoint p;
      p.X = x;
      p.Y = y;
      data->add(p);
    }
    // Connected after the points are in place, so the fixture's own edits are not counted and each
    // test starts from zero notices.
    ConnectEvents(shape.get(), static_cast<IShapeListener*>(listener.get()), "shape -> test");
  }
  // Runs before the members are released, while both the shape and the listener are still alive.
  ~ShapeAutomation() override { DisconnectEventSource(shape.get()); }

  IPtr<IVertex> vertex(std::int32_t i) {
    const IPtr<IVertexList> list =
        Out<IPtr<IVertexList>>([&](auto& l) { return automation->getVertices(l); });
    return Out<IPtr<IVertex>>([&](auto& v) { return list->getItem(i, v); });
  }
  IPtr<ISegment> segment(std::int32_t i) {
    const IPtr<ISegmentList> list =
        Out<IPtr<ISegmentList>>([&](auto& l) { return automation->getSegments(l); });
    return Out<IPtr<ISegment>>([&](auto& s) { return list->getItem(i, s); });
  }
  static IPtr<IVector2D> position(const IPtr<IVertex>& v) {
    return Out<IPtr<IVector2D>>([&](auto& p) { return v->getPosition(p); });
  }
  static float2 read(const IPtr<IVector2D>& v) {
    return {Out<double>([&](double& x) { return v->getX(x); }),
            Out<double>([&](double& y) { return v->getY(y); })};
  }
  // A copy of the nodes, to be compared with a later state by Same.
  std::vector<TShapePoint> nodes() {
    std::vector<TShapePoint> points;
    for (std::int32_t i = 0; i < data->getCount(); ++i) points.push_back(data->getPoint(i));
    return points;
  }
  static bool Same(const std::vector<TShapePoint>& a, const std::vector<TShapePoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!IdenticalShapePoints(a[i], b[i])) return false;
    }
    return true;
  }
  // Writes the stored point directly, with handles as absolute positions in stored units. This
  // route sends the listener no notice, which the tests that expect zero notices after setting up
  // a curve or an arc depend on.
  void makeCurve(std::int32_t i, float2 h1, float2 h2) {
    TShapePoint p = data->getPoint(i);
    p.spType = ptCurve;
    p.spHandles[0] = h1;
    p.spHandles[1] = h2;
    data->setPoint(i, p);
  }

  // The order matters: the data and the automation object are both obtained from the shape and
  // must be initialised after it.
  IPtr<IShapeFS> shape = CreateClosedShape(0);
  IPtr<IShapeData> data = shape.query<IShapeData>();
  IPtr<IShape> automation = ShapeWrapperOf(shape.get());
  IPtr<TListener> listener = make<TListener>();
};

TEST_F(ShapeAutomation, PositionsCrossInMetresAndIndexesWrapAround) {
  const float2 p = read(position(vertex(1)));
  EXPECT_EQ(p.x, 0.4);
  EXPECT_EQ(p.y, 0);
  // The position object writes through to the node: 0.5 metres is stored as 500.
  EXPECT_EQ(position(vertex(1))->setX(0.5), S_OK);
  EXPECT_EQ(data->getPoint(1).X, 500);
  EXPECT_EQ(read(position(vertex(7))).y, 0.4);  // node 3
  // Both 7 and -1 come round to node 3 of the four, the corner at (0, 400).
  EXPECT_EQ(read(position(vertex(-1))).y, 0.4);
  const IPtr<IVertex> end = Out<IPtr<IVertex>>([&](auto& v) { return segment(3)->getEnd(v); });
  EXPECT_EQ(position(end)->setY(-0.25), S_OK);
  EXPECT_EQ(data->getPoint(0).Y, -250);  // segment 3 ends at node 0
  EXPECT_EQ(Out<std::string>([&](std::string& n) { return segment(0)->getName(n); }), "");
  EXPECT_EQ(
      Out<std::int32_t>([&](std::int32_t& n) {
        return Out<IPtr<ISegmentList>>([&](auto& l) { return automation->getSegments(l); })->getCount(n);
      }),
      4);
}

TEST_F(ShapeAutomation, MovingANodeCarriesTheHandlesAttachedToIt) {
  makeCurve(0, {100, 50}, {300, 50});    // segment 0 ends at node 1
  makeCurve(1, {450, 100}, {450, 300});  // segment 1 starts at node 1
  // Node 1 goes from (400, 0) to (500, 100), so the handles next to it shift by (100, 100): the
  // second of segment 0 from (300, 50) to (400, 150), the first of segment 1 from (450, 100) to
  // (550, 200). The outer handles belong to nodes 0 and 2 and stay.
  EXPECT_EQ(position(vertex(1))->setX(0.5), S_OK);
  EXPECT_EQ(position(vertex(1))->setY(0.1), S_OK);
  EXPECT_EQ(data->getPoint(0).spHandles[0], (float2{100, 50}));
  EXPECT_EQ(data->getPoint(0).spHandles[1], (float2{400, 150}));
  EXPECT_EQ(data->getPoint(1).spHandles[0], (float2{550, 200}));
  EXPECT_EQ(data->getPoint(1).spHandles[1], (float2{450, 300}));
  // Node 3 sits between two lines: nothing but the node moves.
  const std::vector<TShapePoint> before = nodes();
  EXPECT_EQ(position(vertex(3))->setX(-0.1), S_OK);
  std::vector<TShapePoint> expected = before;
  expected[3].X = -100;
  EXPECT_TRUE(Same(nodes(), expected));
  // Handles read relative to their nodes and move relative to them.
  const IPtr<IBezierSegment> curve = query<IBezierSegment>(segment(1).get());
  ASSERT_TRUE(curve);
  // The second handle is measured from the segment's end, node 2 at (400, 400). A stored 450 thus
  // reads as 0.05, and writing -0.1 stores 400 - 100 = 300.
  const IPtr<IVector2D> h2 = Out<IPtr<IVector2D>>([&](auto& h) { return curve->getHandle2(h); });
  EXPECT_EQ(read(h2).x, 0.05);
  EXPECT_EQ(h2->setY(-0.1), S_OK);
  EXPECT_EQ(data->getPoint(1).spHandles[1].y, 300);
}

TEST_F(ShapeAutomation, AppendedSegmentsPlaceTheirNodeAsAMove) {
  EXPECT_EQ(automation->clear(), S_OK);
  const IPtr<IBezierSegment> curve =
      Out<IPtr<IBezierSegment>>([&](auto& s) { return automation->addBezier(1, 2, s); });
  // The handle lies on its node, so it reads as zero relative to it. In stored units it has
  // travelled with the node to (1000, 2000).
  EXPECT_EQ(read(Out<IPtr<IVector2D>>([&](auto& h) { return curve->getHandle1(h); })), (float2{0, 0}));
  EXPECT_EQ(data->getPoint(0).spHandles[0], (float2{1000, 2000}));

  // The sign of the angle is stored apart from its size: -1.5 becomes an angle of 1.5 that is not
  // convex, and reading puts the two together again.
  const IPtr<IArcSegment> arc =
      Out<IPtr<IArcSegment>>([&](auto& s) { return automation->addArc(3, 0, -1.5, s); });
  const TShapePoint node = data->getPoint(1);
  EXPECT_EQ(node.spType, ptArc);
  EXPECT_FALSE(node.spArcConvex);
  EXPECT_EQ(node.spArcAngle(), 1.5);
  EXPECT_EQ(Out<double>([&](double& a) { return arc->getAngle(a); }), -1.5);
  EXPECT_EQ(node.X, 3000);
  // The arc's segment closes the contour at node 0.
  const IPtr<IVertex> end = Out<IPtr<IVertex>>([&](auto& v) { return arc->getEnd(v); });
  EXPECT_EQ(read(position(end)), (float2{1, 2}));
  // The chord from (3, 0) to (1, 2) is about 2.828 long. Half of it divided by the sine of half
  // the angle, 0.75, gives a radius of about 2.075.
  const double radius = Out<double>([&](double& r) { return arc->getRadius(r); });
  EXPECT_NEAR(radius, std::hypot(2.0, 2.0) / 2 / std::sin(0.75), 1e-12);  // metres
}

TEST_F(ShapeAutomation, EditsSignalTheShapeOncePerOutermostBracket) {
  const IPtr<ILineSegment> line =
      Out<IPtr<ILineSegment>>([&](auto& s) { return automation->addLine(1, 1, s); });
  EXPECT_EQ(listener->notices, 2);  // X, then Y

  // The same kind of edit, now inside a bracket: notices are held back until endUpdate and then
  // merged into one.
  const IPtr<IUpdateLock> lock = automation.query<IUpdateLock>();
  ASSERT_TRUE(lock);
  listener->notices = 0;
  lock->beginUpdate(AllUpdateFlags);
  Out<IPtr<ILineSegment>>([&](auto& s) { return automation->addLine(2, 1, s); });
  EXPECT_EQ(listener->notices, 0);
  lock->endUpdate();
  EXPECT_EQ(listener->notices, 1);

  listener->notices = 0;
  lock->beginUpdate(AllUpdateFlags);
  // The contour has six nodes by now, four from the fixture and two added, so these indexes go
  // round it more than three times. Twenty writes still make a single notice.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(position(vertex(i))->setX(i * 0.01), S_OK);
  lock->endUpdate();
  EXPECT_EQ(listener->notices, 1);
}

TEST_F(ShapeAutomation, AnArcCentreIsReadOnly) {
  TShapePoint p = data->getPoint(0);
  p.spType = ptArc;
  p.spArcAngle() = std::numbers::pi;
  p.spArcConvex = true;
  data->setPoint(0, p);
  const IPtr<IArcSegment> arc = query<IArcSegment>(segment(0).get());
  ASSERT_TRUE(arc);
  const IPtr<IVector2D> centre = Out<IPtr<IVector2D>>([&](auto& c) { return arc->getCentre(c); });
  // An angle of pi makes a half circle over the chord from (0, 0) to (400, 0), so the centre lies
  // at its middle, 0.2. The tolerance allows for rounding in the trigonometry.
  EXPECT_NEAR(read(centre).x, 0.2, 1e-12);
  const std::vector<TShapePoint> before = nodes();
  // Setting the centre answers S_OK but alters no node and sends no notice.
  EXPECT_EQ(centre->setX(5), S_OK);
  EXPECT_EQ(centre->setY(5), S_OK);
  EXPECT_TRUE(Same(nodes(), before));
  EXPECT_EQ(listener->notices, 0);
}

TEST_F(ShapeAutomation, FaultyWritesFailBeforeAnyChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  makeCurve(2, {450, 450}, {100, 450});
  const std::vector<TShapePoint> before = nodes();
  const IPtr<IBezierSegment> curve = query<IBezierSegment>(segment(2).get());
  const IPtr<IVector2D> handle = Out<IPtr<IVector2D>>([&](auto& h) { return curve->getHandle1(h); });
  IPtr<ILineSegment> line;
  IPtr<IArcSegment> arc;
  // All the calls run while this list is built; the loop only compares their statuses. The finite
  // 1e306 belongs here because turning it into stored units multiplies it by 1000, which overflows
  // a double.
  for (const HRESULT status :
       {position(vertex(1))->setX(nan), position(vertex(1))->setY(inf), position(vertex(1))->setX(1e306),
        handle->setY(nan), automation->addLine(nan, 0, line), automation->addArc(0, 0, inf, arc),
        vertex(0)->setConformity(3), vertex(0)->setConformity(-1)}) {
    EXPECT_EQ(status, E_INVALIDARG);
  }
  EXPECT_TRUE(Same(nodes(), before));
  EXPECT_EQ(listener->notices, 0);
  EXPECT_EQ(vertex(0)->setConformity(confSymetric), S_OK);
  // Index 4 wraps to node 0, so the value is read back through another vertex object and must have
  // been stored with the node.
  EXPECT_EQ(Out<std::int32_t>([&](std::int32_t& c) { return vertex(4)->getConformity(c); }), confSymetric);
}

TEST_F(ShapeAutomation, AnyNodeAccessOnAnEmptyContourFails) {
  // Fetched while the nodes still exist. After the clear these objects live on with an index that
  // cannot be wrapped round zero nodes, so their calls have to fail.
  const IPtr<IVertex> v = vertex(0);
  const IPtr<IVector2D> p = position(v);
  EXPECT_EQ(automation->clear(), S_OK);
  EXPECT_EQ(listener->notices, 1);
  // Both start at 1, so that a zero afterwards proves the failing call wrote to them.
  double x = 1;
  std::int32_t c = 1;
  IPtr<ISegment> s;
  const IPtr<ISegmentList> list =
      Out<IPtr<ISegmentList>>([&](auto& l) { return automation->getSegments(l); });
  for (const HRESULT status :
       {p->getX(x), p->setY(1), v->getConformity(c), v->setConformity(1), list->getItem(0, s)}) {
    EXPECT_EQ(status, E_UNEXPECTED);
  }
  EXPECT_EQ(x, 0);  // out parameters are cleared
  EXPECT_EQ(c, 0);
  EXPECT_EQ(data->getCount(), 0);
}

TEST_F(ShapeAutomation, LoadAndSaveGoThroughShapeFiles) {
  const testing::TTempFolder folder;
  const std::string name = folder.file("outline.shp");
  EXPECT_EQ(automation->save(name), S_OK);
  const std::vector<TShapePoint> saved = nodes();
  EXPECT_EQ(automation->clear(), S_OK);
  // Drops the notice sent by clear, so that the one counted below comes from load alone, however
  // many nodes it brings in.
  listener->notices = 0;
  EXPECT_EQ(automation->load(name), S_OK);
  EXPECT_TRUE(Same(nodes(), saved));
  EXPECT_EQ(listener->notices, 1);

  // A damaged file fails the call, says why and leaves the nodes as they were.
  const std::string damaged = folder.write("damaged.shp", "PSTC\x01\x02garbage");
  listener->notices = 0;
  // Failure statuses are negative; which one is returned is left open here, as the explanation is
  // taken from the error info.
  EXPECT_LT(automation->load(damaged), 0);
  EXPECT_FALSE(TakeErrorInfo().empty());
  EXPECT_TRUE(Same(nodes(), saved));
  EXPECT_EQ(listener->notices, 0);
}

TEST_F(ShapeAutomation, TheObjectsAnswerTheirDispatchTables) {
  const IPtr<IDispatch> dispatch = automation.query<IDispatch>();
  ASSERT_TRUE(dispatch);
  // Each step goes by name alone: the object comes back inside a variant and is asked for
  // IDispatch before the next call.
  const TVariant vertices = dispatch->invoke(dispatch->getIDsOfNames("getVertices"), TInvokeKind::method, {});
  const IPtr<IDispatch> list = vertices.as<IPtr<IDispatch>>();
  const TVariant count = list->invoke(list->getIDsOfNames("GETCOUNT"), TInvokeKind::method, {});
  EXPECT_EQ(count, TVariant(4));
  // Node 1 is the corner at (400, 0), which is why its x comes out as 0.4 below.
  const TVariant item = list->invoke(list->getIDsOfNames("getItem"), TInvokeKind::method, {{TVariant(1)}});
  const IPtr<IDispatch> node = item.as<IPtr<IDispatch>>();
  const IPtr<IDispatch> point =
      node->invoke(node->getIDsOfNames("getPosition"), TInvokeKind::method, {}).as<IPtr<IDispatch>>();
  EXPECT_EQ(point->invoke(point->getIDsOfNames("getX"), TInvokeKind::method, {}), TVariant(0.4));
  // A failure status raises through the table.
  EXPECT_EQ(automation->clear(), S_OK);
  try {
    point->invoke(point->getIDsOfNames("getX"), TInvokeKind::method, {});
    ADD_FAILURE() << "no failure";
  } catch (const EAutomationError& error) {
    EXPECT_EQ(error.getStatus(), E_UNEXPECTED);
  }
  // The list's enumerator walks the nodes.
  const IPtr<IEnumVARIANT> walk =
      Out<IPtr<IInterface>>([&](auto& e) {
        return Out<IPtr<IVertexList>>([&](auto& l) { return automation->getVertices(l); })->_NewEnum(e);
      }).query<IEnumVARIANT>();
  ASSERT_TRUE(walk);
  TVariant first;
  // The contour was cleared above, so the first Next finds nothing to hand over.
  EXPECT_EQ(walk->Next(1, &first, nullptr), S_FALSE);
}

}  // namespace
}  // namespace quorix
