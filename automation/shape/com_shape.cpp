/*
 * Shows a closed contour to automation as small objects: the shape hands out lists, the lists hand
 * out vertices and segments, and these hand out vectors for their points. The objects hold the
 * contour's node store and an index rather than coordinates, so a read fetches the node and a
 * write puts back a changed copy, then signals. Indices run cyclically, as the last segment ends
 * at the first node. CVector2DBouncer converts between metres outside and contour units inside.
 * Calls that can fail run their bodies in AutomationStatus, whose result is the HRESULT they
 * return.
 */
#include "automation/shape/com_shape.h"

#include <cmath>

#include "scene/shapes/shape_info.h"
#include "scene/shapes/shape_io.h"

namespace quorix {

namespace {

// Contour units per metre: setting 1.5 stores 1500, and a stored 1500 reads as 1.5. Angles are not
// scaled.
constexpr double Scale = 1000;

// Writes come from plug-ins: a value that would put a non-finite number into the contour fails the
// call before anything changes.
double Finite(double value) {
  if (!std::isfinite(value)) throw EAutomationError(E_INVALIDARG, "Недопустимое значение координаты");
  return value;
}

// A coordinate in metres as the contour stores it.
double Coordinate(double metres) {
  // The outer check catches overflow in the scaling: 1e306 is finite, but 1e306 * 1000 is beyond
  // the largest double and becomes infinite.
  return Finite(Finite(metres) * Scale);
}

// Needed besides the check of the input, because adding a finite shift to a finite handle can
// still overflow.
void CheckFinite(const TShapePoint& point) {
  for (const double value : {point.X, point.Y, point.spHandles[0].x, point.spHandles[0].y,
                             point.spHandles[1].x, point.spHandles[1].y}) {
    Finite(value);
  }
}

// Axis 0 is x and any other number is y. The reference lets callers change the coordinate in
// place, so one routine serves both axes.
double& Axis(float2& p, int axis) {
  return axis == 0 ? p.x : p.y;
}
double& Axis(TShapePoint& p, int axis) {
  return axis == 0 ? p.X : p.Y;
}
double Axis(const TShapePoint& p, int axis) {
  return axis == 0 ? p.X : p.Y;
}

// The tag goes on to index the two handles of a node, so any other number has to stop here.
std::int32_t CheckedTag(std::int32_t tag) {
  if (tag != 0 && tag != 1) throw EAutomationError(E_INVALIDARG, "Недопустимый номер точки");
  return tag;
}

// Arc centre and radius are asked of the contour through this interface instead of being worked
// out from the nodes here.
IPtr<IShapeInfo> InfoOf(IClosedShape* shape) {
  IPtr<IShapeInfo> info = query<IShapeInfo>(shape);
  if (!info) throw EAutomationError(E_UNEXPECTED, "Контур не отвечает на запрос геометрии");
  return info;
}

}  // namespace

// Turns the status of an inner automation call back into an exception, so that it ends the
// enclosing body. Only negative values are failures: S_OK and S_FALSE (1) pass.
void CheckAutomationStatus(HRESULT status) {
  if (status < 0) throw EAutomationError(status, TakeErrorInfo());
}

// ---- CVector2DBouncer ----------------------------------------------------------------------------

CVector2DBouncer::CVector2DBouncer(IBouncedVector2D* bounced, std::int32_t tag)
    : Implements(IVector2D::iid), _bounced(bounced), _tag(tag) {}

// The vector stores no numbers. It forwards to the object that made it, and the tag says which
// point is meant: a Bezier segment takes it as handle 0 or 1, while vertices and arcs ignore it.
// The result is set to 0 before the body runs, so a failed call does not leave an old number with
// the caller; the other getters clear theirs in the same way.
HRESULT CVector2DBouncer::getX(double& value) {
  value = 0;
  return AutomationStatus([&] { value = _bounced->getX(_tag) / Scale; });
}

HRESULT CVector2DBouncer::setX(double value) {
  // Coordinate runs before the target is called, so a refused number never reaches the contour.
  return AutomationStatus([&] { _bounced->setX(_tag, Coordinate(value)); });
}

HRESULT CVector2DBouncer::getY(double& value) {
  value = 0;
  return AutomationStatus([&] { value = _bounced->getY(_tag) / Scale; });
}

HRESULT CVector2DBouncer::setY(double value) {
  return AutomationStatus([&] { _bounced->setY(_tag, Coordinate(value)); });
}

const TDispatchTable& CVector2DBouncer::dispatchTable() const {
  using C = CVector2DBouncer;
  // Built on the first call and shared by all objects of the class. In statusResult the first type
  // listed is the out parameter handed back as the result and the others are arguments; statusCall
  // lists arguments only.
  static const TDispatchTable table = TDispatchTable()
                                          .method("getX", &C::statusResult<&C::getX, double>)
                                          .method("setX", &C::statusCall<&C::setX, double>)
                                          .method("getY", &C::statusResult<&C::getY, double>)
                                          .method("setY", &C::statusCall<&C::setY, double>);
  return table;
}

// ---- CWrapper ------------------------------------------------------------------------------------

CWrapper::CWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data,
                   const TGUID& dispatchInterface)
    : TControlledAutomatedObject(controller, dispatchInterface), _shape(shape), _data(data) {
  // CShapeWrapper passes null and so gets the node interface from the shape itself; the wrappers
  // created from it are handed that same interface.
  if (!_data) _data = query<IShapeData>(shape).get();
  if (!_data) throw EAutomationError(E_INVALIDARG, "Контур не отвечает на запрос узлов");
}

// The root of the object tree: the controller if there is one, otherwise this object. Child
// wrappers receive it as their controller, so changes made at any depth are reported to the same
// shape.
IInterface* CWrapper::shapeObject() {
  if (IInterface* shape = controller()) return shape;
  return static_cast<IDispatch*>(this);
}

// Maps any index onto the closed contour. With 4 nodes, 4 gives 0 and 5 gives 1; -1 % 4 is -1 in
// C++, so the count is added to give 3. An empty contour is refused first, as a remainder by zero
// is undefined.
std::int32_t CWrapper::wrap(std::int32_t i) const {
  const std::int32_t count = _data->getCount();
  if (count == 0) throw EAutomationError(E_UNEXPECTED, "Контур не содержит узлов");
  const std::int32_t r = i % count;
  return r < 0 ? r + count : r;
}

// Call it after the nodes are stored, so that whoever is told finds the new geometry.
void CWrapper::signal() {
  NotifyChanged(shapeObject());
}

// ---- CVertexWrapper ------------------------------------------------------------------------------

CVertexWrapper::CVertexWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data,
                               std::int32_t index)
    : Implements(controller, shape, data, index, IVertex::iid) {}

// Coordinates at this level are in contour units; the division by Scale belongs to the vector that
// calls here.
double CVertexWrapper::getX(std::int32_t) {
  return node(_index).X;
}

double CVertexWrapper::getY(std::int32_t) {
  return node(_index).Y;
}

void CVertexWrapper::setX(std::int32_t, double value) {
  moveNode(0, value);
}

void CVertexWrapper::setY(std::int32_t, double value) {
  moveNode(1, value);
}

// Moves the node along one axis with the handles tied to it. If a curve node at X 100 with its
// first handle at 130 goes to 150, the shift is 50 and the handle lands on 180. Both nodes are
// prepared as copies and checked before either is stored, so a refused move leaves the contour
// unchanged.
void CVertexWrapper::moveNode(int axis, double value) {
  Finite(value);
  const std::int32_t i = wrap(_index);
  // The node before node 0 is the last one, whose segment closes the contour: with 4 nodes
  // wrap(-1) is 3.
  const std::int32_t previous = wrap(_index - 1);
  // The handles attached to the node keep their offsets from it: handle 1 of the node's own
  // segment and handle 2 of the segment ending at it. In a one-node contour both are on the node.
  TShapePoint point = node(i);
  const double shift = value - Axis(point, axis);
  TShapePoint before = previous == i ? point : node(previous);
  // In a one-node contour this must refer to point itself, so that both handle shifts end up in
  // the single copy that is stored; a shift made in a second copy would be lost.
  TShapePoint& ending = previous == i ? point : before;
  // Handles are shifted only for curve nodes; the type of the previous node decides separately for
  // the handle that ends here.
  if (point.spType == ptCurve) Axis(point.spHandles[0], axis) += shift;
  if (ending.spType == ptCurve) Axis(ending.spHandles[1], axis) += shift;
  Axis(point, axis) = value;
  CheckFinite(point);
  CheckFinite(before);
  // The previous node is stored only if its handle was shifted, and one signal then covers both
  // writes.
  if (previous != i && before.spType == ptCurve) setNode(previous, before);
  setNode(i, point);
  signal();
}

// The vector refers back to this vertex, so setting its X or Y goes through moveNode and carries
// the handles along.
HRESULT CVertexWrapper::getPosition(IPtr<IVector2D>& position) {
  position = nullptr;
  return AutomationStatus(
      [&] { position = make<CVector2DBouncer>(static_cast<IBouncedVector2D*>(this), 0); });
}

HRESULT CVertexWrapper::getConformity(std::int32_t& conformity) {
  conformity = 0;
  return AutomationStatus([&] { conformity = node(_index).spConformity; });
}

HRESULT CVertexWrapper::setConformity(std::int32_t conformity) {
  return AutomationStatus([&] {
    // The range is tested on the plain integer before the cast, so a number outside the
    // enumeration is never stored in a node.
    if (conformity < confNone || conformity > confSymetric)
      throw EAutomationError(E_INVALIDARG, "Недопустимый тип сопряжения");
    TShapePoint point = node(_index);
    point.spConformity = static_cast<TConformityType>(conformity);
    setNode(_index, point);
    signal();
  });
}

const TDispatchTable& CVertexWrapper::dispatchTable() const {
  using C = CVertexWrapper;
  static const TDispatchTable table =
      TDispatchTable()
          .method("getPosition", &C::statusResult<&C::getPosition, IPtr<IVector2D>>)
          .method("getConformity", &C::statusResult<&C::getConformity, std::int32_t>)
          .method("setConformity", &C::statusCall<&C::setConformity, std::int32_t>);
  return table;
}

// ---- segments ------------------------------------------------------------------------------------

bool CSegmentWrapper::getInterface(const TGUID& iid, void** obj) {
  // The common segment interface is tried first; the base is asked only when the request is for
  // another one.
  return AnswerFace(static_cast<ISegment*>(this), iid, obj) || CIndexedWrapper::getInterface(iid, obj);
}

// Segments carry no name, so the call succeeds with an empty text.
HRESULT CSegmentWrapper::getName(std::string& name) {
  name.clear();
  return S_OK;
}

HRESULT CSegmentWrapper::getStart(IPtr<IVertex>& vertex) {
  vertex = nullptr;
  return AutomationStatus([&] { vertex = make<CVertexWrapper>(shapeObject(), shape(), nodes(), _index); });
}

// The index is passed on unwrapped and is resolved when the vertex uses it: for the last of 4
// segments it is 4, which wrap turns into node 0.
HRESULT CSegmentWrapper::getEnd(IPtr<IVertex>& vertex) {
  vertex = nullptr;
  return AutomationStatus(
      [&] { vertex = make<CVertexWrapper>(shapeObject(), shape(), nodes(), _index + 1); });
}

template <class C>
TDispatchTable& CSegmentWrapper::AddSegmentMembers(TDispatchTable& table) {
  // C is the concrete segment class, so the shared rows are made with that class's own
  // statusResult. Returning the table lets the caller chain its further rows.
  return table.method("getName", &C::template statusResult<&C::getName, std::string>)
      .method("getStart", &C::template statusResult<&C::getStart, IPtr<IVertex>>)
      .method("getEnd", &C::template statusResult<&C::getEnd, IPtr<IVertex>>);
}

CLineSegmentWrapper::CLineSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data,
                                         std::int32_t index)
    : Implements(controller, shape, data, index, ILineSegment::iid) {}

const TDispatchTable& CLineSegmentWrapper::dispatchTable() const {
  static const TDispatchTable table = [] {
    TDispatchTable rows;
    AddSegmentMembers<CLineSegmentWrapper>(rows);
    return rows;
  }();
  return table;
}

CBezierSegmentWrapper::CBezierSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data,
                                             std::int32_t index)
    : Implements(controller, shape, data, index, IBezierSegment::iid) {}

// Handles are stored as absolute points but read as offsets: handle 0 from the start node, handle
// 1 from the end node, which is why the tag is added to the index. With nodes at X 0 and 1000 and
// handle 1 stored at 700, the answer is -300, seen outside as -0.3 m.
double CBezierSegmentWrapper::handle(std::int32_t tag, int axis) {
  CheckedTag(tag);
  TShapePoint point = node(_index);
  return Axis(point.spHandles[tag], axis) - Axis(node(_index + tag), axis);
}

void CBezierSegmentWrapper::moveHandle(std::int32_t tag, int axis, double value) {
  CheckedTag(tag);
  Finite(value);
  TShapePoint point = node(_index);
  // The inverse of handle: an offset of -300 from an end node at 1000 is stored as 700. The sum is
  // checked again because two finite numbers can overflow when added.
  Axis(point.spHandles[tag], axis) = Finite(Axis(node(_index + tag), axis) + value);
  setNode(_index, point);
  signal();
}

double CBezierSegmentWrapper::getX(std::int32_t tag) {
  return handle(tag, 0);
}

double CBezierSegmentWrapper::getY(std::int32_t tag) {
  return handle(tag, 1);
}

void CBezierSegmentWrapper::setX(std::int32_t tag, double value) {
  moveHandle(tag, 0, value);
}

void CBezierSegmentWrapper::setY(std::int32_t tag, double value) {
  moveHandle(tag, 1, value);
}

HRESULT CBezierSegmentWrapper::getHandle1(IPtr<IVector2D>& handle) {
  handle = nullptr;
  return AutomationStatus([&] { handle = make<CVector2DBouncer>(static_cast<IBouncedVector2D*>(this), 0); });
}

// Tag 1 makes this vector count from the segment's end node, while the one from getHandle1 counts
// from its start.
HRESULT CBezierSegmentWrapper::getHandle2(IPtr<IVector2D>& handle) {
  handle = nullptr;
  return AutomationStatus([&] { handle = make<CVector2DBouncer>(static_cast<IBouncedVector2D*>(this), 1); });
}

const TDispatchTable& CBezierSegmentWrapper::dispatchTable() const {
  using C = CBezierSegmentWrapper;
  static const TDispatchTable table = [] {
    TDispatchTable rows;
    AddSegmentMembers<C>(rows)
        .method("getHandle1", &C::statusResult<&C::getHandle1, IPtr<IVector2D>>)
        .method("getHandle2", &C::statusResult<&C::getHandle2, IPtr<IVector2D>>);
    return rows;
  }();
  return table;
}

CArcSegmentWrapper::CArcSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data,
                                       std::int32_t index)
    : Implements(controller, shape, data, index, IArcSegment::iid) {}

float2 CArcSegmentWrapper::centre() {
  // Wrapped here, since the index goes straight to the contour's geometry interface.
  return InfoOf(shape())->getArcCentre(wrap(_index));
}

double CArcSegmentWrapper::getX(std::int32_t) {
  return centre().x;
}

double CArcSegmentWrapper::getY(std::int32_t) {
  return centre().y;
}

// The centre can be read but not moved: a write through the vector from getCentre changes no node
// and sends no signal. The arc is reshaped through its angle or its end vertices.
void CArcSegmentWrapper::setX(std::int32_t, double) {}

void CArcSegmentWrapper::setY(std::int32_t, double) {}

HRESULT CArcSegmentWrapper::getAngle(double& angle) {
  angle = 0;
  return AutomationStatus([&] {
    const TShapePoint point = node(_index);
    // The node keeps the size of the angle and its direction apart; outside they are one signed
    // number, positive for a convex arc.
    angle = point.spArcConvex ? point.spArcAngle() : -point.spArcAngle();
  });
}

HRESULT CArcSegmentWrapper::setAngle(double angle) {
  return AutomationStatus([&] {
    Finite(angle);
    TShapePoint point = node(_index);
    // Splits the signed angle again: -0.5 is stored as not convex with 0.5 and reads back as -0.5.
    // Zero counts as not convex.
    point.spArcConvex = angle > 0;
    point.spArcAngle() = std::fabs(angle);
    setNode(_index, point);
    signal();
  });
}

HRESULT CArcSegmentWrapper::getRadius(double& radius) {
  radius = 0;
  // The radius is a length and so is scaled to metres, unlike the angle.
  return AutomationStatus([&] { radius = InfoOf(shape())->getArcRadius(wrap(_index)) / Scale; });
}

HRESULT CArcSegmentWrapper::getCentre(IPtr<IVector2D>& centre) {
  centre = nullptr;
  return AutomationStatus([&] { centre = make<CVector2DBouncer>(static_cast<IBouncedVector2D*>(this), 0); });
}

const TDispatchTable& CArcSegmentWrapper::dispatchTable() const {
  using C = CArcSegmentWrapper;
  static const TDispatchTable table = [] {
    TDispatchTable rows;
    AddSegmentMembers<C>(rows)
        .method("getAngle", &C::statusResult<&C::getAngle, double>)
        .method("setAngle", &C::statusCall<&C::setAngle, double>)
        .method("getRadius", &C::statusResult<&C::getRadius, double>)
        .method("getCentre", &C::statusResult<&C::getCentre, IPtr<IVector2D>>);
    return rows;
  }();
  return table;
}

// ---- lists ---------------------------------------------------------------------------------------

std::int32_t CListWrapper::getCount() {
  // One number serves vertices and segments alike: in a closed contour every node starts one
  // segment, so 3 nodes make 3 segments.
  return data().getCount();
}

CVertexListWrapper::CVertexListWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data)
    : Implements(controller, shape, data, IVertexList::iid) {}

// The enumerator is given this list through its IVariantList face rather than a copy of the
// vertices.
HRESULT CVertexListWrapper::_NewEnum(IPtr<IInterface>& enumerator) {
  enumerator = nullptr;
  return AutomationStatus([&] { enumerator = newEnumVariant(static_cast<IVariantList*>(this), 0); });
}

// The index is not limited to the count, because it is cyclic: with 4 nodes, 5 addresses node 1
// and -1 the last node.
HRESULT CVertexListWrapper::getItem(std::int32_t index, IPtr<IVertex>& vertex) {
  vertex = nullptr;
  return AutomationStatus([&] { vertex = make<CVertexWrapper>(shapeObject(), shape(), nodes(), index); });
}

HRESULT CVertexListWrapper::getCount(std::int32_t& count) {
  count = 0;
  return AutomationStatus([&] { count = data().getCount(); });
}

// Converted to the interface pointer first, the form from which TVariant can be made.
TVariant CVertexListWrapper::item(std::int32_t index) {
  return IPtr<IVertex>(make<CVertexWrapper>(shapeObject(), shape(), nodes(), index));
}

const TDispatchTable& CVertexListWrapper::dispatchTable() const {
  using C = CVertexListWrapper;
  // getItem and getCount each exist twice in this class, so the casts pick the overload that
  // returns a status.
  static const TDispatchTable table =
      TDispatchTable()
          .method("_NewEnum", &C::statusResult<&C::_NewEnum, IPtr<IInterface>>)
          .method("getItem",
                  &C::statusResult<static_cast<HRESULT (C::*)(std::int32_t, IPtr<IVertex>&)>(&C::getItem),
                                   IPtr<IVertex>, std::int32_t>)
          .method("getCount",
                  &C::statusResult<static_cast<HRESULT (C::*)(std::int32_t&)>(&C::getCount), std::int32_t>);
  return table;
}

CSegmentListWrapper::CSegmentListWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data)
    : Implements(controller, shape, data, ISegmentList::iid) {}

// A segment is named by its start node, and that node's type decides which wrapper is made. The
// choice is made at the time of the call; a type outside the three gives null.
IPtr<ISegment> CSegmentListWrapper::segment(std::int32_t index) {
  switch (node(index).spType) {
    case ptLine:
      return make<CLineSegmentWrapper>(shapeObject(), shape(), nodes(), index);
    case ptCurve:
      return make<CBezierSegmentWrapper>(shapeObject(), shape(), nodes(), index);
    case ptArc:
      return make<CArcSegmentWrapper>(shapeObject(), shape(), nodes(), index);
  }
  return nullptr;
}

HRESULT CSegmentListWrapper::_NewEnum(IPtr<IInterface>& enumerator) {
  enumerator = nullptr;
  return AutomationStatus([&] { enumerator = newEnumVariant(static_cast<IVariantList*>(this), 0); });
}

HRESULT CSegmentListWrapper::getItem(std::int32_t index, IPtr<ISegment>& item) {
  item = nullptr;
  return AutomationStatus([&] { item = segment(index); });
}

HRESULT CSegmentListWrapper::getCount(std::int32_t& count) {
  count = 0;
  return AutomationStatus([&] { count = data().getCount(); });
}

TVariant CSegmentListWrapper::item(std::int32_t index) {
  return segment(index);
}

const TDispatchTable& CSegmentListWrapper::dispatchTable() const {
  using C = CSegmentListWrapper;
  static const TDispatchTable table =
      TDispatchTable()
          .method("_NewEnum", &C::statusResult<&C::_NewEnum, IPtr<IInterface>>)
          .method("getItem",
                  &C::statusResult<static_cast<HRESULT (C::*)(std::int32_t, IPtr<ISegment>&)>(&C::getItem),
                                   IPtr<ISegment>, std::int32_t>)
          .method("getCount",
                  &C::statusResult<static_cast<HRESULT (C::*)(std::int32_t&)>(&C::getCount), std::int32_t>);
  return table;
}

// ---- CShapeWrapper -------------------------------------------------------------------------------

CShapeWrapper::CShapeWrapper(IClosedShape* shape)
    : Implements(nullptr, shape, nullptr, IShape::iid),
      _updateLock(CreateUpdateLock(static_cast<IShape*>(this))) {}

CShapeWrapper::~CShapeWrapper() {
  // The lock was created with a pointer to this object, so it is released while the object is
  // still whole rather than during the destruction of its members.
  _updateLock = nullptr;
}

bool CShapeWrapper::getInterface(const TGUID& iid, void** obj) {
  // A request for the update lock is passed to the inner lock object; all other interfaces are
  // answered by the wrapper.
  if (iid == IUpdateLock::iid) return _updateLock->QueryInterface(iid, obj) == S_OK;
  return Implements::getInterface(iid, obj);
}

// Passes a change reported to the shape object on to the contour itself. The arguments are
// ignored, as every change is treated alike.
void CShapeWrapper::changed(IInterface*, std::uint32_t) {
  shape()->notifyChanged();
}

HRESULT CShapeWrapper::clear() {
  return AutomationStatus([&] {
    data().clear();
    signal();
  });
}

// Adds the node with default contents, then moves it into place, and returns its index for the
// segment wrapper. The coordinates come in metres and must have been checked by the caller.
std::int32_t CShapeWrapper::append(TPointType type, double x, double y) {
  TShapePoint point;
  point.spType = type;
  const std::int32_t index = data().add(point);
  // Placed as IVector2D places a node, so the handles attached to it move with it.
  const IPtr<CVertexWrapper> start = make<CVertexWrapper>(shapeObject(), shape(), nodes(), index);
  // Scaled by hand because the vertex is called directly, without the vector that normally
  // converts. These two calls also send the change signals, so append needs none of its own.
  start->setX(0, x * Scale);
  start->setY(0, y * Scale);
  return index;
}

HRESULT CShapeWrapper::addLine(double x, double y, IPtr<ILineSegment>& segment) {
  segment = nullptr;
  return AutomationStatus([&] {
    // Called only for their checks, with the results dropped: a bad coordinate must fail before
    // append has added a node, or the contour would keep a stray one.
    Coordinate(x);
    Coordinate(y);
    segment = make<CLineSegmentWrapper>(shapeObject(), shape(), nodes(), append(ptLine, x, y));
  });
}

HRESULT CShapeWrapper::addBezier(double x, double y, IPtr<IBezierSegment>& segment) {
  segment = nullptr;
  return AutomationStatus([&] {
    Coordinate(x);
    Coordinate(y);
    segment = make<CBezierSegmentWrapper>(shapeObject(), shape(), nodes(), append(ptCurve, x, y));
  });
}

HRESULT CShapeWrapper::addArc(double x, double y, double angle, IPtr<IArcSegment>& segment) {
  segment = nullptr;
  return AutomationStatus([&] {
    Coordinate(x);
    Coordinate(y);
    // The angle is checked along with the coordinates, before the node exists, for the same reason
    // as in addLine.
    Finite(angle);
    const IPtr<IArcSegment> arc =
        make<CArcSegmentWrapper>(shapeObject(), shape(), nodes(), append(ptArc, x, y));
    // setAngle reports failure by its status instead of raising, so the status is turned into an
    // exception here. The caller's segment is assigned last and stays null if this fails.
    CheckAutomationStatus(arc->setAngle(angle));
    segment = arc;
  });
}

HRESULT CShapeWrapper::load(const std::string& fileName) {
  return AutomationStatus([&] {
    CreateShapeLoader(shape())->loadFromFile(fileName);
    // The loader works on the contour directly and not through these wrappers, so the change has
    // to be signalled here.
    signal();
  });
}

HRESULT CShapeWrapper::save(const std::string& fileName) {
  // Saving alters no node, so no signal follows.
  return AutomationStatus([&] { CreateShapeSaver(shape())->saveToFile(fileName); });
}

// The list shares the node store with the shape, so nodes added later show up in its count.
HRESULT CShapeWrapper::getVertices(IPtr<IVertexList>& vertices) {
  vertices = nullptr;
  return AutomationStatus([&] { vertices = make<CVertexListWrapper>(shapeObject(), shape(), nodes()); });
}

HRESULT CShapeWrapper::getSegments(IPtr<ISegmentList>& segments) {
  segments = nullptr;
  return AutomationStatus([&] { segments = make<CSegmentListWrapper>(shapeObject(), shape(), nodes()); });
}

const TDispatchTable& CShapeWrapper::dispatchTable() const {
  using C = CShapeWrapper;
  static const TDispatchTable table =
      TDispatchTable()
          .method("clear", &C::statusCall<&C::clear>)
          .method("addLine", &C::statusResult<&C::addLine, IPtr<ILineSegment>, double, double>)
          .method("addBezier", &C::statusResult<&C::addBezier, IPtr<IBezierSegment>, double, double>)
          .method("addArc", &C::statusResult<&C::addArc, IPtr<IArcSegment>, double, double, double>)
          .method("load", &C::statusCall<&C::load, std::string>)
          .method("save", &C::statusCall<&C::save, std::string>)
          .method("getVertices", &C::statusResult<&C::getVertices, IPtr<IVertexList>>)
          .method("getSegments", &C::statusResult<&C::getSegments, IPtr<ISegmentList>>);
  return table;
}

// Each call makes a new wrapper, so two calls for one contour give two separate objects over the
// same nodes.
IPtr<IShape> ShapeWrapperOf(IClosedShape* shape) {
  return make<CShapeWrapper>(shape);
}

}  // namespace quorix
