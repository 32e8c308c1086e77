/*
 * Implements the closed shape as a shell around a point list of its own, to which it forwards
 * access to the points and streaming. Questions about the contour and editing commands are
 * answered by two companion objects that getInterface creates on request; both work on the shape's
 * own IShapeData, so their changes pass through the shape's methods. The methods that change
 * points do not notify: a caller finishes its changes and then calls notifyChanged once.
 */
#include "scene/shapes/shapes.h"

#include <cstring>
#include <vector>

#include "core/base/class_factory_registry.h"
#include "core/base/events.h"
#include "core/base/rtl_math.h"
#include "scene/shapes/shape_data.h"
#include "scene/shapes/shape_editor.h"
#include "scene/shapes/shape_info.h"

namespace quorix {

namespace {

// Stricter than == for zeros, since 0.0 and -0.0 differ, and looser for NaN, which matches a NaN
// of the same bits.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameFlags(const TShapePoint& a, const TShapePoint& b) {
  return a.spConformity == b.spConformity && a.spSelected == b.spSelected && a.spType == b.spType &&
         a.spArcConvex == b.spArcConvex;
}

}  // namespace

// Coordinates and handles may differ within the tolerance of SameValue, but flags and the arc
// angle must be exactly equal.
bool SameShapePoint(const TShapePoint& a, const TShapePoint& b) {
  return SameValue(a.X, b.X) && SameValue(a.Y, b.Y) && SameValue(a.spHandles[0].x, b.spHandles[0].x) &&
         SameValue(a.spHandles[0].y, b.spHandles[0].y) && SameValue(a.spHandles[1].x, b.spHandles[1].x) &&
         SameValue(a.spHandles[1].y, b.spHandles[1].y) && SameFlags(a, b) && a.spArcAngle() == b.spArcAngle();
}

bool IdenticalShapePoints(const TShapePoint& a, const TShapePoint& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.spHandles[0].x, b.spHandles[0].x) &&
         SameBits(a.spHandles[0].y, b.spHandles[0].y) && SameBits(a.spHandles[1].x, b.spHandles[1].x) &&
         SameBits(a.spHandles[1].y, b.spHandles[1].y) && SameFlags(a, b);
}

CClosedShape::CClosedShape(double size) : _borg(new_square_shape_data(size)) {}

CClosedShape::~CClosedShape() = default;

void CClosedShape::notifyChanged() {
  IClosedShape* self = this;
  for (const IPtr<IShapeListener>& target : EventTargets<IShapeListener>(self)) target->shapeChanged(self);
}

void CClosedShape::scale(double sx, double sy) {
  for (std::int32_t i = 0, n = _borg->getCount(); i < n; ++i) {
    TShapePoint p = _borg->getPoint(i);
    p.X *= sx;
    p.Y *= sy;
    // Handles are positions like the point itself, so a curve keeps its form only if they scale
    // along. An arc keeps its angle and direction and stays circular even when sx and sy differ.
    if (p.spType == ptCurve) {
      for (float2& h : p.spHandles) {
        h.x *= sx;
        h.y *= sy;
      }
    }
    _borg->setPoint(i, p);
  }
}

void CClosedShape::assign(IShapeFS* source) {
  // Compares the implementing objects because the source may be another interface pointer to this
  // same shape.
  if (!source || ImplementingObject(source) == this) return;
  const IPtr<IShapeData> data = query<IShapeData>(source);
  // The points are gathered before the clear, so a failure while reading the source leaves this
  // shape unchanged.
  std::vector<TShapePoint> points;
  for (std::int32_t i = 0, n = data->getCount(); i < n; ++i) points.push_back(data->getPoint(i));
  _borg->clear();
  for (const TShapePoint& p : points) _borg->add(p);
}

bool CClosedShape::hasArcs() {
  for (std::int32_t i = 0, n = _borg->getCount(); i < n; ++i) {
    if (_borg->getPoint(i).spType == ptArc) return true;
  }
  return false;
}

std::int32_t CClosedShape::getCount() {
  return _borg->getCount();
}

TShapePoint CClosedShape::getPoint(std::int32_t i) {
  return _borg->getPoint(i);
}

bool CClosedShape::isPolygon() {
  return _borg->isPolygon();
}

void CClosedShape::setPoint(std::int32_t i, const TShapePoint& point) {
  // A change within the tolerance is dropped without reaching the list. Edits by the shape editor
  // come through here as well, whereas scale writes to the list directly and so stores even the
  // smallest change.
  if (SameShapePoint(_borg->getPoint(i), point)) return;
  _borg->setPoint(i, point);
}

std::int32_t CClosedShape::add(const TShapePoint& point) {
  return _borg->add(point);
}

std::int32_t CClosedShape::insert(std::int32_t i, const TShapePoint& point) {
  return _borg->insert(i, point);
}

void CClosedShape::deleteAt(std::int32_t i) {
  _borg->deleteAt(i);
}

void CClosedShape::clear() {
  _borg->clear();
}

void CClosedShape::read(IClassReader& reader) {
  query<IStreamable>(_borg.get())->read(reader);
}

void CClosedShape::write(IClassWriter& writer) {
  query<IStreamable>(_borg.get())->write(writer);
}

std::string CClosedShape::getFactoryName() {
  return std::string(ClosedShapeFactoryName);
}

bool CClosedShape::getInterface(const TGUID& iid, void** obj) {
  // The cached geometry belongs to the point list, so the list answers for it and the caller
  // receives a pointer to the list, not to the shape.
  if (iid == IGeometryHolder::iid) return _borg->QueryInterface(iid, obj) == S_OK;
  // The companions hold nothing but the way to the points, so each is made when first asked for:
  // most shapes are read, shown and freed without either. They answer through their own identity,
  // never an outward face (which would ask back).
  IInterface* self = static_cast<IShapeFS*>(this);
  // The companions get the shape's own IShapeData as a plain pointer and do not keep it alive; the
  // shape owns them and must outlive them.
  IShapeData* data = this;
  if (iid == IShapeInfo::iid) {
    if (!_shapeInfo)
      _shapeInfo = query<IInnerIdentity>(static_cast<IShapeInfo*>(make<CShapeInfo>(self, data)));
    // Later requests reach the same companion, since it is made only while the member is still
    // empty.
    return _shapeInfo->QueryInterface(iid, obj) == S_OK;
  }
  if (iid == IShapeSE::iid) {
    if (!_shapeEditor)
      _shapeEditor = query<IInnerIdentity>(static_cast<IShapeSE*>(make<CShapeEditor>(self, data)));
    return _shapeEditor->QueryInterface(iid, obj) == S_OK;
  }
  return Implements::getInterface(iid, obj);
}

IPtr<IShapeFS> CreateClosedShape(double size) {
  return make<CClosedShape>(size);
}

IPtr<IInterface> ClosedShapeFactory(IInterface* /*controller*/) {
  // Size 0 gives a shape of four line points that all lie at (0, 0), not an empty one; reading a
  // stream into it replaces them.
  return IPtr<IInterface>(static_cast<IShapeFS*>(make<CClosedShape>(0.0)));
}

void RegisterShapeClasses() {
  // Makes the shape available under the name that getFactoryName reports, so the two must use the
  // same constant.
  GetClassFactoryRegistry().registerFactory(ClosedShapeFactory, ClosedShapeFactoryName);
}

}  // namespace quorix
