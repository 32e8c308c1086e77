/*
 * Pins down the three stored forms of a shape's point list byte by byte, then the list operations
 * behind them. Store and Load run a shape through an in-memory stream, with or without a header,
 * and the forms differ in how they keep handles, arcs and coordinates. Damaged input must raise an
 * error and leave the points already in the shape untouched. The later tests cover indexes, the
 * polygon state and bitwise equality on the data object itself.
 */
#include "scene/shapes/shape_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shape_test_support.h"

namespace quorix {
namespace {

using namespace shape_test;

// The point list's stored form in a stream of the version (no header and no version object for
// nullptr), after the header when there is one.
TBytes Store(IInterface* shape, const TVersionInfoClass* version) {
  // With nullptr the writer still needs a version, so it gets Version370, and leaving out
  // writeHeader makes the bytes start with the point count.
  TMemoryStream stream;
  const IPtr<IClassWriter> writer =
      CreateClassWriter(stream, version ? version : &Version370::classInfo, ShapeSignature);
  if (version) writer->writeHeader();
  query<IStreamable>(shape)->write(*writer);
  return stream.getBytes();
}

// Reads a stored form (with a header unless headerless) into the shape.
void Load(IInterface* shape, const TBytes& bytes, bool headerless = false) {
  TMemoryStream stream(bytes);
  // The reader starts out at Version100; a headerless load keeps that version because no header is
  // read to name another one.
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ShapeSignature);
  if (!headerless) reader->readHeader();
  query<IStreamable>(shape)->read(*reader);
}

// A line, a curve and an arc point, each with other flags.
IPtr<IShapeFS> ThreeKinds() {
  TShapePoint line = Line(1, 2);
  line.spSelected = true;
  TShapePoint curve = Curve(3, 4, {0.5, 1}, {2, 3});
  curve.spConformity = confSmooth;
  TShapePoint arc = Arc(4, 0.5, 1.5, true);
  arc.spConformity = confSymetric;
  return ShapeOf({line, curve, arc});
}

// A point is two doubles, then the conformity, selected and type bytes, then a tail that depends
// on the type: nothing for a line, four doubles for a curve, an angle and a direction byte for an
// arc. That makes 19, 51 and 28 bytes. Dbl gives the two high bytes of a little-endian double, so
// 0xF0, 0x3F is 1.0 and 0x08, 0x40 is 3.0.
TEST(ShapeDataStoredForm, CurrentFormByTheByte) {
  const TBytes expected = Bytes({ShapeHeader("Version615"),
                                 {3, 0, 0, 0},
                                 // line (1, 2), none, selected
                                 Dbl(0xF0, 0x3F),
                                 Dbl(0x00, 0x40),
                                 {0, 1, 0},
                                 // curve (3, 4), smooth, handles (0.5, 1) and (2, 3)
                                 Dbl(0x08, 0x40),
                                 Dbl(0x10, 0x40),
                                 {1, 0, 1},
                                 Dbl(0xE0, 0x3F),
                                 Dbl(0xF0, 0x3F),
                                 Dbl(0x00, 0x40),
                                 Dbl(0x08, 0x40),
                                 // arc (4, 0.5), symmetric, angle 1.5, convex
                                 Dbl(0x10, 0x40),
                                 Dbl(0xE0, 0x3F),
                                 {2, 0, 2},
                                 Dbl(0xF8, 0x3F),
                                 {1}});
  const IPtr<IShapeFS> shape = ThreeKinds();
  EXPECT_EQ(Store(shape.get(), &Version615::classInfo), expected);

  // The target starts as a square, so a point left over from before the load would show in the
  // comparison.
  const IPtr<IShapeFS> loaded = CreateClosedShape(7);
  Load(loaded.get(), expected);
  ExpectIdentical(PointsOf(loaded.get()), PointsOf(shape.get()));
  EXPECT_FALSE(loaded.query<IShapeData>()->isPolygon());
}

// Records here have a fixed 28 bytes and their flags come in the order selected, type, conformity.
// A curve takes three records, itself and one for each handle, so a line and a curve give a count
// of 4 for two points.
TEST(ShapeDataStoredForm, MiddleFormStoresHandlesAsRecords) {
  TShapePoint line = Line(1, 2);
  line.spSelected = true;
  TShapePoint curve = Curve(3, 4, {0.5, 1}, {2, 3});
  curve.spConformity = confSmooth;
  curve.spSelected = true;
  const TBytes expected = Bytes({ShapeHeader("Version386"),
                                 {4, 0, 0, 0},
                                 // line: position, selected, type, conformity, angle 0, not convex
                                 Dbl(0xF0, 0x3F),
                                 Dbl(0x00, 0x40),
                                 {1, 0, 0},
                                 Dbl(0, 0),
                                 {0},
                                 // curve: its angle field holds the first handle's x
                                 Dbl(0x08, 0x40),
                                 Dbl(0x10, 0x40),
                                 {1, 1, 1},
                                 Dbl(0xE0, 0x3F),
                                 {0},
                                 // the two handle records carry the curve's selection and nothing else
                                 Dbl(0xE0, 0x3F),
                                 Dbl(0xF0, 0x3F),
                                 {1, 0, 0},
                                 Dbl(0, 0),
                                 {0},
                                 Dbl(0x00, 0x40),
                                 Dbl(0x08, 0x40),
                                 {1, 0, 0},
                                 Dbl(0, 0),
                                 {0}});
  const IPtr<IShapeFS> shape = ShapeOf({line, curve});
  EXPECT_EQ(Store(shape.get(), &Version386::classInfo), expected);

  const IPtr<IShapeFS> loaded = CreateClosedShape(7);
  Load(loaded.get(), expected);
  ExpectIdentical(PointsOf(loaded.get()), {line, curve});

  // An arc keeps its angle and direction in this form.
  const IPtr<IShapeFS> arcs = ShapeOf({Arc(1, 0, std::numbers::pi, true), Line(-1, 0)});
  // The target still holds the line and the curve of the load above, which this one must replace.
  Load(loaded.get(), Store(arcs.get(), &Version386::classInfo));
  ExpectIdentical(PointsOf(loaded.get()), PointsOf(arcs.get()));
}

// A record is 12 bytes: two 32-bit integers, then type, conformity, selected and one more byte.
// Halves round to the even neighbour, so 10.5 becomes 10, 11.5 becomes 12 and -2.5 becomes -2.
// Type 2 marks a handle, and the curve is followed by two of them, which makes the count 4.
TEST(ShapeDataStoredForm, OldestFormRoundsToIntegersAndReadsStrayHandlesAsLines) {
  TShapePoint first = Line(10.5, 11.5);
  first.spConformity = confSymetric;
  first.spSelected = true;
  const IPtr<IShapeFS> shape = ShapeOf({first, Curve(-2.5, 3, {4, 5}, {6, 7})});
  const TBytes expected = Bytes({{4, 0, 0, 0},
                                 {10, 0, 0, 0, 12, 0, 0, 0, 0, 2, 1, 0},
                                 {0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 1, 0, 0, 0},
                                 {4, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0},
                                 {6, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0}});
  EXPECT_EQ(Store(shape.get(), nullptr), expected);

  // A stray handle record and a conformity byte beyond the table both read as plain line points.
  const TBytes stored = Bytes({{5, 0, 0, 0},
                               {9, 0, 0, 0, 8, 0, 0, 0, 2, 1, 0, 0},
                               {10, 0, 0, 0, 12, 0, 0, 0, 0, 7, 1, 9},
                               {0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 1, 1, 0, 0},
                               {4, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0},
                               {6, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0}});
  const IPtr<IShapeFS> loaded = CreateClosedShape(7);
  Load(loaded.get(), stored, true);
  TShapePoint stray = Line(9, 8);
  stray.spConformity = confSmooth;
  TShapePoint line = Line(10, 12);
  line.spSelected = true;
  TShapePoint curve = Curve(-2, 3, {4, 5}, {6, 7});
  curve.spConformity = confSmooth;
  // This form has no byte for an arc's direction, and every point read from it has spArcConvex
  // set, lines and curves included.
  for (TShapePoint* p : {&stray, &line}) {
    p->spArcConvex = true;
  }
  curve.spArcConvex = true;
  ExpectIdentical(PointsOf(loaded.get()), {stray, line, curve});
}

TEST(ShapeDataStoredForm, OldestFormRefusesArcsBeforeWritingAnything) {
  // The arc comes second, so a writer that checked each point only on reaching it would already
  // have put the count and the first line into the stream.
  const IPtr<IShapeFS> shape = ShapeOf({Line(0, 0), Arc(1, 0, 1, false), Line(1, 1)});
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version370::classInfo, ShapeSignature);
  EXPECT_THROW(shape.query<IStreamable>()->write(*writer), EShapesUnsupportedSegmentType);
  EXPECT_EQ(stream.getSize(), 0);
}

TEST(ShapeDataStoredForm, DamagedStreamsLeaveThePointsAsTheyWere) {
  // A middle form record of type curve, at (3, 4); the case that uses it repeats it where the
  // handles would be.
  const TBytes curve = Bytes({Dbl(0x08, 0x40), Dbl(0x10, 0x40), {0, 1, 1}, Dbl(0xE0, 0x3F), {0}});
  // In the count cases, 0xFFFFFFFF is -1 as a signed number. In the middle form case the bytes for
  // two more records are there, but the count of 1 does not cover them, so the count is the limit.
  // The last case holds a whole first line and only the position of the second point, so points
  // read before the failure must not reach the shape.
  const TBytes cases[] = {
      // a type byte above 2 in the current form
      Bytes({ShapeHeader("Version615"), {1, 0, 0, 0}, Dbl(0xF0, 0x3F), Dbl(0x00, 0x40), {0, 0, 3}}),
      // a conformity byte above 2
      Bytes({ShapeHeader("Version615"), {1, 0, 0, 0}, Dbl(0xF0, 0x3F), Dbl(0x00, 0x40), {3, 0, 0}}),
      // more points than the bytes left can hold
      Bytes({ShapeHeader("Version615"), {0xFF, 0xFF, 0xFF, 0x7F}, Dbl(0xF0, 0x3F)}),
      Bytes({ShapeHeader("Version615"), {0xFF, 0xFF, 0xFF, 0xFF}}),
      // the last record of the middle form is a curve whose handles lie outside the count
      Bytes({ShapeHeader("Version386"), {1, 0, 0, 0}, curve, curve, curve}),
      // cut short
      Bytes({ShapeHeader("Version615"),
             {2, 0, 0, 0},
             Dbl(0xF0, 0x3F),
             Dbl(0x00, 0x40),
             {0, 0, 0},
             Dbl(0, 0),
             Dbl(0, 0)}),
  };
  for (const TBytes& bytes : cases) {
    // Each case gets a fresh shape, so the result of one cannot hide the failure of the next.
    const IPtr<IShapeFS> shape = ThreeKinds();
    EXPECT_THROW(Load(shape.get(), bytes), EReadError);
    ExpectIdentical(PointsOf(shape.get()), PointsOf(ThreeKinds().get()));
  }
}

TEST(ShapeData, ListOperationsKeepTheCurveCount) {
  const IPtr<IShapeDataBorg> data = new_square_shape_data(2);
  EXPECT_TRUE(data->isPolygon());
  // An index past the end is clamped: 9 in a list of four appends at 4, and that is the index
  // returned.
  EXPECT_EQ(data->insert(data->getCount() + 5, Curve(1, 1, {}, {})), 4);
  EXPECT_FALSE(data->isPolygon());
  // Index -1 is the last point, so this replaces the curve just added and makes the shape a
  // polygon again.
  data->setPoint(-1, Line(1, 1));
  EXPECT_TRUE(data->isPolygon());
  // The arc enters by replacement and leaves by deletion, so both paths have to keep the count of
  // points that are not lines.
  data->setPoint(0, Arc(0, 0, 1, true));
  data->deleteAt(0);
  EXPECT_TRUE(data->isPolygon());
  data->add(Curve(1, 1, {}, {}));
  // Clearing has to reset that count as well, or the single line added next would not pass as a
  // polygon.
  data->clear();
  data->add(Line(0, 0));
  EXPECT_TRUE(data->isPolygon());
  for (const TGUID& iid :
       {IShapeData::iid, IShapeDataBorg::iid, IStreamable::iid, IGeometryHolder::iid, IBorg::iid}) {
    EXPECT_TRUE(Supports(data.get(), iid));
  }
  // Called on this data object, all three return the object itself, so a caller must not expect a
  // separate copy from makeUnique or newEmpty.
  EXPECT_EQ(data->intern(), data);
  EXPECT_EQ(data->makeUnique(), data);
  EXPECT_EQ(data->newEmpty(), data);
}

// Reading and setting wrap around the count: with four points, -4 and -3 mean 0 and 1, while 5 and
// 6 mean 1 and 2. Below -4 the index is refused. Deleting and inserting do not wrap, so -1 is an
// error there.
TEST(ShapeData, IndexesWrapAndRefuseWhatLiesOutside) {
  const IPtr<IShapeDataBorg> data = new_square_shape_data(2);
  EXPECT_EQ(data->getPoint(-4).Y, 0);
  EXPECT_EQ(data->getPoint(-3).Y, 2);
  EXPECT_EQ(data->getPoint(5).X, 0);
  EXPECT_EQ(data->getPoint(6).X, 2);
  EXPECT_THROW(data->getPoint(-5), ERangeError);
  EXPECT_THROW(data->setPoint(-5, Line(0, 0)), ERangeError);
  EXPECT_THROW(data->deleteAt(4), ERangeError);
  EXPECT_THROW(data->deleteAt(-1), ERangeError);
  EXPECT_THROW(data->insert(-1, Line(0, 0)), ERangeError);
  data->clear();
  // With no points there is no count to wrap by, so even index 0 raises EZeroDivide and not
  // ERangeError.
  EXPECT_THROW(data->getPoint(0), EZeroDivide);
  EXPECT_THROW(data->setPoint(0, Line(0, 0)), EZeroDivide);
}

TEST(ShapeData, EqualsComparesEveryBitAndCopiesTakeTheGeometry) {
  const IPtr<CShapeDataBorg> a(make<CShapeDataBorg>());
  a->add(Arc(1, 2, 0.5, true));
  a->add(Line(3, 4));
  const IPtr<CShapeDataBorg> b(make<CShapeDataBorg>(a.get()));
  EXPECT_TRUE(a->equals(b.get()));
  // The next double after 4.0 is already unequal; there is no tolerance.
  b->setPoint(1, Line(3, std::nextafter(4.0, 5.0)));
  EXPECT_FALSE(a->equals(b.get()));
  b->setPoint(1, Line(3, 4));
  // The two zeros compare equal as numbers but differ in their sign bit, and that is enough to
  // make the data unequal.
  b->setPoint(0, Arc(1, 2, -0.0, true));
  a->setPoint(0, Arc(1, 2, 0.0, true));
  EXPECT_FALSE(a->equals(b.get()));
  b->add(Line(0, 0));
  EXPECT_FALSE(a->equals(b.get()));
}

}  // namespace
}  // namespace quorix
