/*
 * Checks that a closed shape keeps its points exactly through edits, scaling, assignment and
 * storage. One object is used through several interfaces: IShapeData edits single points, IShapeFS
 * acts on the whole shape, and IGeometryHolder keeps a cached geometry beside them. Points read
 * back are compared with IdenticalShapePoints, not within a tolerance. Edits stay silent until
 * notifyChanged is called, so code that changes a shape has to announce it itself.
 */
#include "scene/shapes/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/events.h"
#include "scene/shapes/borg.h"
#include "shape_test_support.h"

namespace quorix {
namespace {

using namespace shape_test;

class TListener : public Implements<TSafeInterfacedObject, IShapeListener> {
 public:
  void shapeChanged(IClosedShape* shape) override { told.push_back(shape); }
  // Raw pointers, kept only to compare with the sender; they do not keep a shape alive.
  std::vector<IClosedShape*> told;
};

class TGeometry : public Implements<TSafeInterfacedObject, ICachedGeometry> {};

TEST(ClosedShape, CreateGivesTheSquareOfLinePoints) {
  const IPtr<IShapeFS> shape = CreateClosedShape(400);
  ExpectIdentical(PointsOf(shape.get()), {Line(0, 0), Line(0, 400), Line(400, 400), Line(400, 0)});
  EXPECT_FALSE(shape->hasArcs());
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  EXPECT_TRUE(data->isPolygon());
  // The curve lands at index 4, after the four corners, so deleting index 4 restores the polygon:
  // isPolygon follows the current points, not what was once added.
  data->add(Curve(1, 1, {}, {}));
  EXPECT_FALSE(data->isPolygon());
  data->deleteAt(4);
  EXPECT_TRUE(data->isPolygon());
  data->add(Arc(1, 1, 1, false));
  EXPECT_TRUE(shape->hasArcs());
  for (const TGUID& iid : {IClosedShape::iid, IShapeFS::iid, IShapeData::iid, IStreamable::iid,
                           IStreamableEx::iid, IGeometryHolder::iid}) {
    EXPECT_TRUE(Supports(shape.get(), iid));
  }
}

TEST(ClosedShape, SetPointWithinTheToleranceKeepsTheStoredBits) {
  const IPtr<IShapeFS> shape = ShapeOf({Line(1, 1), Curve(100, 200, {3, 4}, {5, 6}), Line(2, 2)});
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  const TShapePoint stored = data->getPoint(1);
  TShapePoint near = stored;
  // A shift of 1e-11 at X = 100 is hundreds of times the spacing of doubles there, so near really
  // differs from stored and only a dropped write can pass.
  near.X += 100 * 1e-13;
  near.spHandles[1].y += 1e-12;
  data->setPoint(1, near);
  EXPECT_TRUE(IdenticalShapePoints(data->getPoint(1), stored));

  TShapePoint selected = stored;
  selected.spSelected = true;
  // A negative index wraps: -2 in a shape of three points is index 1. The changed selection flag
  // alone is enough for the point to be written.
  data->setPoint(-2, selected);
  EXPECT_TRUE(IdenticalShapePoints(data->getPoint(1), selected));
  TShapePoint moved = selected;
  moved.X += 1e-9;
  data->setPoint(1, moved);
  EXPECT_TRUE(IdenticalShapePoints(data->getPoint(1), moved));
}

TEST(ClosedShape, ScaleMovesPointsAndCurveHandlesButLeavesArcAngles) {
  const IPtr<IShapeFS> shape = ShapeOf({Line(1, 1), Curve(2, 1, {3, 4}, {5, 6}), Arc(1, 2, 0.75, true)});
  shape->scale(2, 3);
  ExpectIdentical(PointsOf(shape.get()), {Line(2, 3), Curve(4, 3, {6, 12}, {10, 18}), Arc(2, 6, 0.75, true)});
}

TEST(ClosedShape, AssignCopiesOtherShapesOnlyAndKeepsTheGeometry) {
  const IPtr<IShapeFS> shape = ShapeOf({Line(1, 1), Curve(2, 1, {3, 4}, {5, 6}), Arc(1, 2, 0.75, true)});
  const std::vector<TShapePoint> before = PointsOf(shape.get());
  const IPtr<ICachedGeometry> geometry(make<TGeometry>());
  shape.query<IGeometryHolder>()->setGeometry(geometry.get());
  // Assigning a shape to itself must not clear the points it is about to copy, and null leaves the
  // shape as it is.
  shape->assign(shape.get());
  shape->assign(nullptr);
  ExpectIdentical(PointsOf(shape.get()), before);

  shape->assign(CreateClosedShape(5).get());
  ExpectIdentical(PointsOf(shape.get()), {Line(0, 0), Line(0, 5), Line(5, 5), Line(5, 0)});
  EXPECT_TRUE(shape.query<IShapeData>()->isPolygon());
  EXPECT_EQ(shape.query<IGeometryHolder>()->getGeometry(), geometry);
}

TEST(ClosedShape, OnlyNotifyChangedTellsTheListenersEachOnce) {
  const IPtr<IShapeFS> shape = CreateClosedShape(1);
  const IPtr<TListener> part(make<TListener>());
  const IPtr<TListener> editor(make<TListener>());
  ConnectEvents(shape.get(), static_cast<IShapeListener*>(part.get()));
  ConnectEvents(shape.get(), static_cast<IShapeListener*>(editor.get()));

  shape->scale(2, 2);
  shape.query<IShapeData>()->add(Line(3, 3));
  shape->assign(CreateClosedShape(3).get());
  EXPECT_TRUE(part->told.empty());

  shape->notifyChanged();
  // One entry checks both the sender and the count; a repeated call would make the list longer.
  const std::vector<IClosedShape*> once = {shape.get()};
  EXPECT_EQ(part->told, once);
  EXPECT_EQ(editor->told, once);
  DisconnectEventSource(shape.get());
}

TEST(ClosedShape, StoredAsAnInterfaceRecordOfItsFactory) {
  const IPtr<IShapeFS> shape = ShapeOf({Line(1.25, 2), Arc(3, 4, 2.5, false)});
  TMemoryStream stream;
  {
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ShapeSignature);
    writer->writeHeader();
    writer->writeNewInterface(shape.get());
    writer->complete();
  }
  const TBytes& bytes = stream.getBytes();
  const TBytes name = Bytes({{12, 0, 0, 0}, "TClosedShape"});
  // The header takes 18 bytes: four of signature, four of length and ten version characters. The
  // name record adds 4 + 12, and this check keeps the comparison inside the buffer.
  ASSERT_GT(bytes.size(), 18 + name.size());
  EXPECT_TRUE(std::equal(name.begin(), name.end(), bytes.begin() + 18));

  stream.setPosition(0);
  // The reader is created with another version class than the writer; readHeader has to come
  // before the record that follows it.
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ShapeSignature);
  reader->readHeader();
  const IPtr<IInterface> loaded = reader->readNewInterface(nullptr);
  reader->complete();
  ExpectIdentical(PointsOf(loaded.get()), PointsOf(shape.get()));
}

}  // namespace
}  // namespace quorix
