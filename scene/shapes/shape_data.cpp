/*
 * Stores the points of a shape and converts them to and from three stream forms, chosen by the
 * version of the stream. read parses a whole form into a plain vector before it replaces the list;
 * write copies the list into a vector and passes it to the writer of the form. insert, setItem and
 * deleteAt keep _complex, the number of points that are not plain lines, in step, so isPolygon
 * need not walk the list. They also raise a counter shared by all lists, which ShapePointChanges
 * reports.
 */
#include "scene/shapes/shape_data.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/rtl_math.h"
#include "core/stream/versions.h"

namespace quorix {

namespace {

// The least bytes one record takes in each stored form.
constexpr std::int64_t CurrentPointSize = 16 + 3;
// Two doubles, three single bytes, the arc angle as a double and the convex byte: 28 bytes.
constexpr std::int64_t MiddleRecordSize = 16 + 3 + 8 + 1;
// Two four-byte integers and four single bytes.
constexpr std::int64_t OldestRecordSize = 12;

// The kind byte of the oldest form.
constexpr std::uint8_t OldestLine = 0;
constexpr std::uint8_t OldestCurve = 1;
// Written for the two records after a curve point. The reader does not test for it: it knows
// handle records by their position behind a curve.
constexpr std::uint8_t OldestHandle = 2;

bool IsComplex(const TShapePoint& p) {
  return p.spType != ptLine;
}

TPointType ReadPointType(IClassReader& reader) {
  const std::uint8_t value = reader.readByte();
  // Checked before the cast, so a damaged byte raises instead of becoming a value outside the
  // enumeration. This relies on ptArc being the last point type, as ReadConformity relies on
  // confSymetric being the last conformity.
  if (value > ptArc) throw EReadError();
  return static_cast<TPointType>(value);
}

TConformityType ReadConformity(IClassReader& reader) {
  const std::uint8_t value = reader.readByte();
  if (value > confSymetric) throw EReadError();
  return static_cast<TConformityType>(value);
}

bool ReadBoolean(IClassReader& reader) {
  return reader.readByte() != 0;
}

enum class TStoredForm { Oldest, Middle, Current };

TStoredForm FormOf(IClassFiler& filer) {
  // The order of the tests matters. Everything from Version387 on is settled first, then the
  // middle form is taken for exactly Version386 by comparing class identity. What remains,
  // including a filer without version info that gets this far, uses the oldest form.
  if (IsAtLeast<Version387>(filer)) return TStoredForm::Current;
  const TVersionInfo* version = filer.getVersionInfo();
  if (version && &version->getClass() == &Version386::classInfo) return TStoredForm::Middle;
  return TStoredForm::Oldest;
}

std::vector<TShapePoint> ReadCurrentForm(IClassReader& reader, const Version100& version) {
  const std::int32_t count = reader.readCount(CurrentPointSize);
  std::vector<TShapePoint> points;
  points.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TShapePoint p;
    p.setPosition(version.readFloatPoint(reader));
    p.spConformity = ReadConformity(reader);
    p.spSelected = ReadBoolean(reader);
    p.spType = ReadPointType(reader);
    // The type decides what follows: two more points for a curve, an angle and a convex byte for
    // an arc, nothing for a line. It must therefore be read before them, and WriteCurrentForm has
    // to keep the same order.
    if (p.spType == ptCurve) {
      p.spHandles[0] = version.readFloatPoint(reader);
      p.spHandles[1] = version.readFloatPoint(reader);
    } else if (p.spType == ptArc) {
      p.spArcAngle() = version.readFloat(reader);
      p.spArcConvex = ReadBoolean(reader);
    }
    points.push_back(p);
  }
  return points;
}

void WriteCurrentForm(IClassWriter& writer, const Version100& version,
                      const std::vector<TShapePoint>& points) {
  writer.writeInteger(static_cast<std::int32_t>(points.size()));
  for (const TShapePoint& p : points) {
    version.writeFloatPoint(writer, p.spPosition());
    writer.writeByte(p.spConformity);
    writer.writeByte(p.spSelected);
    writer.writeByte(p.spType);
    if (p.spType == ptCurve) {
      version.writeFloatPoint(writer, p.spHandles[0]);
      version.writeFloatPoint(writer, p.spHandles[1]);
    } else if (p.spType == ptArc) {
      version.writeFloat(writer, p.spArcAngle());
      writer.writeByte(p.spArcConvex);
    }
  }
}

// The records of the two older forms: a curve point's record is followed by one record per handle.
std::int32_t RecordCount(const std::vector<TShapePoint>& points) {
  std::int32_t count = 0;
  // A line, a curve and an arc together give 1 + 3 + 1 = 5 records.
  for (const TShapePoint& p : points) count += p.spType == ptCurve ? 3 : 1;
  return count;
}

// Reads the record count, then calls readRecord(with handles) for each point; a curve point's two
// handle records must still lie within the count.
template <class ReadRecord>
std::vector<TShapePoint> ReadRecords(IClassReader& reader, std::int64_t recordSize, ReadRecord&& readRecord) {
  const std::int32_t records = reader.readCount(recordSize);
  std::vector<TShapePoint> points;
  // The index advances inside the loop, by one for a line or arc and by three for a curve. With 4
  // records, a line and then a curve end exactly at 4; with 3 records, only one is left after the
  // curve point and the read raises.
  for (std::int32_t i = 0; i < records;) {
    TShapePoint p = readRecord();
    ++i;
    if (p.spType == ptCurve) {
      if (records - i < 2) throw EReadError();
      // Only the position of a handle record is used; its other fields are read to move the stream
      // on and then dropped.
      p.spHandles[0] = readRecord().spPosition();
      p.spHandles[1] = readRecord().spPosition();
      i += 2;
    }
    points.push_back(p);
  }
  return points;
}

std::vector<TShapePoint> ReadMiddleForm(IClassReader& reader) {
  return ReadRecords(reader, MiddleRecordSize, [&reader] {
    TShapePoint p;
    p.X = reader.readDouble();
    p.Y = reader.readDouble();
    // The three bytes stand in another order than in the current form, which has conformity,
    // selection, type.
    p.spSelected = ReadBoolean(reader);
    p.spType = ReadPointType(reader);
    p.spConformity = ReadConformity(reader);
    // Present for each record, whatever its type. On a curve point the value lands in the x of the
    // first handle, as the two share storage; ReadRecords overwrites it afterwards with the handle
    // record's position.
    p.spArcAngle() = reader.readDouble();
    p.spArcConvex = ReadBoolean(reader);
    return p;
  });
}

void WriteMiddleRecord(IClassWriter& writer, const TShapePoint& p) {
  writer.writeDouble(p.X);
  writer.writeDouble(p.Y);
  writer.writeByte(p.spSelected);
  writer.writeByte(p.spType);
  writer.writeByte(p.spConformity);
  // A curve point's first handle x stands here, as it shares the arc angle's storage.
  writer.writeDouble(p.spArcAngle());
  writer.writeByte(p.spArcConvex);
}

// A handle record: the handle's position and the curve point's selection, nothing else.
TShapePoint HandleRecord(const TShapePoint& curve, int k) {
  TShapePoint handle;
  handle.setPosition(curve.spHandles[k]);
  handle.spSelected = curve.spSelected;
  return handle;
}

void WriteMiddleForm(IClassWriter& writer, const std::vector<TShapePoint>& points) {
  writer.writeInteger(RecordCount(points));
  for (const TShapePoint& p : points) {
    WriteMiddleRecord(writer, p);
    if (p.spType == ptCurve) {
      WriteMiddleRecord(writer, HandleRecord(p, 0));
      WriteMiddleRecord(writer, HandleRecord(p, 1));
    }
  }
}

std::vector<TShapePoint> ReadOldestForm(IClassReader& reader) {
  return ReadRecords(reader, OldestRecordSize, [&reader] {
    TShapePoint p;
    p.X = reader.readInteger();
    p.Y = reader.readInteger();
    // Any kind other than a curve is taken as a line, which includes handle records.
    p.spType = reader.readByte() == OldestCurve ? ptCurve : ptLine;
    // An unknown conformity byte falls back to confNone here, while the newer forms raise on one.
    switch (reader.readByte()) {
      case 1:
        p.spConformity = confSmooth;
        break;
      case 2:
        p.spConformity = confSymetric;
        break;
      default:
        p.spConformity = confNone;
    }
    p.spSelected = ReadBoolean(reader);
    reader.readByte();  // reserved
    // This form cannot express arcs, so the arc fields get fixed values.
    p.spArcAngle() = 0;
    p.spArcConvex = true;
    return p;
  });
}

void WriteOldestRecord(IClassWriter& writer, const TShapePoint& p, std::uint8_t kind) {
  // Coordinates are whole numbers in this form, so saving loses fractions: 12.6 is stored as 13.
  // The handles of a curve are rounded the same way.
  writer.writeInteger(RoundToInt(p.X));
  writer.writeInteger(RoundToInt(p.Y));
  writer.writeByte(kind);
  writer.writeByte(p.spConformity);
  writer.writeByte(p.spSelected);
  writer.writeByte(0);
}

void WriteOldestForm(IClassWriter& writer, const std::vector<TShapePoint>& points) {
  // Checked before anything is written, so a refused shape leaves no partial record behind.
  for (const TShapePoint& p : points) {
    if (p.spType == ptArc) throw EShapesUnsupportedSegmentType();
  }
  writer.writeInteger(RecordCount(points));
  for (const TShapePoint& p : points) {
    if (p.spType == ptCurve) {
      WriteOldestRecord(writer, p, OldestCurve);
      WriteOldestRecord(writer, HandleRecord(p, 0), OldestHandle);
      WriteOldestRecord(writer, HandleRecord(p, 1), OldestHandle);
    } else {
      WriteOldestRecord(writer, p, OldestLine);
    }
  }
}

}  // namespace

CShapeDataBorg::CShapeDataBorg(CShapeDataBorg* source) {
  if (!source) return;
  const std::int32_t count = source->getCount();
  reserve(count);
  // Going through add counts the complex points anew. The cached geometry can be shared with the
  // source because the copied points are the same. A null source gives an empty list.
  for (std::int32_t i = 0; i < count; ++i) add(source->at(i));
  _geometry = source->_geometry;
}

namespace {

std::atomic<std::uint64_t> ShapePointChangeCount{0};

void CountShapePointChange() noexcept {
  // Relaxed order is enough for a bare number. It does not make the changed points themselves
  // visible to another thread.
  ShapePointChangeCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Two equal readings tell that none of the counted edits took place in between. A higher reading
// does not tell which list was changed.
std::uint64_t ShapePointChanges() noexcept {
  return ShapePointChangeCount.load(std::memory_order_relaxed);
}

std::int32_t CShapeDataBorg::getCount() {
  return CList::getCount();
}

std::int32_t CShapeDataBorg::add(const TShapePoint& point) {
  return insert(getCount(), point);
}

std::int32_t CShapeDataBorg::insert(std::int32_t i, const TShapePoint& point) {
  // Only a negative index is refused here; the upper end is left to CList::insert. The counters
  // move after that call, so they stay right if it raises.
  if (i < 0) throw ERangeError();
  const std::int32_t index = CList::insert(i, point);
  CountShapePointChange();
  if (IsComplex(point)) ++_complex;
  return index;
}

void CShapeDataBorg::setItem(std::int32_t index, const TShapePoint& point) {
  if (index < 0 || index >= getCount()) throw ERangeError();
  // Putting back the same bits changes nothing stored.
  if (IdenticalShapePoints(at(index), point)) return;
  // Needs the old point, so it must run before CList::setItem. Replacing a curve by a line gives 0
  // - 1 = -1, an arc by a curve gives 0.
  _complex += int(IsComplex(point)) - int(IsComplex(at(index)));
  CList::setItem(index, point);
  CountShapePointChange();
}

void CShapeDataBorg::deleteAt(std::int32_t i) {
  if (i < 0 || i >= getCount()) throw ERangeError();
  // The point has to be looked at before it is deleted.
  if (IsComplex(at(i))) --_complex;
  CList::deleteAt(i);
  CountShapePointChange();
}

void CShapeDataBorg::clear() {
  CList::clear();
  CountShapePointChange();
}

void CShapeDataBorg::truncate() {
  CList::truncate();
  _complex = 0;
  CountShapePointChange();
}

void CShapeDataBorg::move(std::int32_t from, std::int32_t to) {
  // Moving and sorting change only the order, so _complex keeps its value, but the change still
  // counts because order is part of a shape.
  CList::move(from, to);
  CountShapePointChange();
}

void CShapeDataBorg::sort(const TCompare<TShapePoint>& compare) {
  CList::sort(compare);
  CountShapePointChange();
}

// Lets callers step past either end of a closed outline. With 4 points, -1 gives 3, 4 gives 0 and
// 9 gives 1, while -5 raises. An empty list raises before the remainder would divide by zero.
std::int32_t CShapeDataBorg::wrap(std::int32_t i) {
  const std::int32_t count = getCount();
  if (count == 0) throw EZeroDivide();
  if (i < -count) throw ERangeError();
  // In 64 bits: an index near the top of the range must not overflow when count is added.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(i) + count) % count);
}

TShapePoint CShapeDataBorg::getPoint(std::int32_t i) {
  return at(wrap(i));
}

bool CShapeDataBorg::isPolygon() {
  return _complex == 0;
}

void CShapeDataBorg::setPoint(std::int32_t i, const TShapePoint& point) {
  setItem(wrap(i), point);
}

IPtr<IShapeDataBorg> CShapeDataBorg::intern() {
  return this;
}

IPtr<IShapeDataBorg> CShapeDataBorg::newEmpty() {
  return this;
}

IPtr<IShapeDataBorg> CShapeDataBorg::makeUnique() {
  return this;
}

void CShapeDataBorg::read(IClassReader& reader) {
  std::vector<TShapePoint> points;
  switch (FormOf(reader)) {
    case TStoredForm::Current:
      points = ReadCurrentForm(reader, StreamVersion(reader));
      break;
    case TStoredForm::Middle:
      points = ReadMiddleForm(reader);
      break;
    case TStoredForm::Oldest:
      points = ReadOldestForm(reader);
      break;
  }
  // Reached only when the whole form was read, so a damaged stream that raises leaves the old
  // points in place.
  clear();
  reserve(static_cast<std::int32_t>(points.size()));
  for (const TShapePoint& p : points) add(p);
}

void CShapeDataBorg::write(IClassWriter& writer) {
  std::vector<TShapePoint> points;
  points.reserve(static_cast<std::size_t>(getCount()));
  for (std::int32_t i = 0, n = getCount(); i < n; ++i) points.push_back(at(i));
  switch (FormOf(writer)) {
    case TStoredForm::Current:
      WriteCurrentForm(writer, StreamVersion(writer), points);
      break;
    case TStoredForm::Middle:
      WriteMiddleForm(writer, points);
      break;
    case TStoredForm::Oldest:
      WriteOldestForm(writer, points);
      break;
  }
}

IPtr<ICachedGeometry> CShapeDataBorg::getGeometry() {
  return _geometry;
}

void CShapeDataBorg::setGeometry(ICachedGeometry* geometry) {
  _geometry = geometry;
}

bool CShapeDataBorg::equals(IBorg* other) {
  // Another kind of object, or null from the cast, simply counts as different.
  auto* list = dynamic_cast<CShapeDataBorg*>(ImplementingObject(other));
  if (!list || list->getCount() != getCount()) return false;
  for (std::int32_t i = 0, n = getCount(); i < n; ++i) {
    // Points are compared by position in the list: the same square starting at another corner is
    // not equal. The cached geometry plays no part.
    if (!IdenticalShapePoints(at(i), list->at(i))) return false;
  }
  return true;
}

IPtr<IShapeDataBorg> new_square_shape_data(double size) {
  const IPtr<CShapeDataBorg> list(make<CShapeDataBorg>());
  // Four corners, with the first not repeated at the end.
  const float2 corners[] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
  for (const float2& corner : corners) {
    TShapePoint p;
    p.setPosition(corner);
    list->add(p);
  }
  // The returned pointer takes its own reference before the local one is released, so the list
  // stays alive.
  return IPtr<IShapeDataBorg>(list.get());
}

}  // namespace quorix
