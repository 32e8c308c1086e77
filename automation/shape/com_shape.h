// The automation objects of a closed contour: the shape, its node and segment lists, nodes,
// segments of the three kinds and 2-D points. They keep the contour and an index and read or write
// the node at that index on every call, so nothing is cached. Positions cross the boundary in
// metres (shape units / 1000). The node, segment and list objects keep the shape object alive and
// signal their edits through its update lock, which tells the contour's listeners once per
// outermost bracket. Every object also answers IDispatch, through its table of the same operations.
#pragma once

#include <cstdint>
#include <string>

#include "automation/base/automated_object.h"
#include "core/base/update.h"
#include "core/runtime/error_info.h"
#include "scene/shapes/shapes.h"

namespace quorix {

struct IVector2D : virtual IInterface {
  static constexpr TGUID iid = "{EB5C5279-DB7A-4A90-87AE-37F80EA05281}"_guid;
  virtual HRESULT getX(double& value) = 0;
  virtual HRESULT setX(double value) = 0;
  virtual HRESULT getY(double& value) = 0;
  virtual HRESULT setY(double value) = 0;
};

// The owner of the points of IVector2D objects, in shape units; tag says which of its points.
// Plain calls: failures raise.
struct IBouncedVector2D : virtual IInterface {
  static constexpr TGUID iid = "{6BD5FF73-E84C-4D4D-89CB-DE2C815984CC}"_guid;
  virtual double getX(std::int32_t tag) = 0;
  virtual double getY(std::int32_t tag) = 0;
  virtual void setX(std::int32_t tag, double value) = 0;
  virtual void setY(std::int32_t tag, double value) = 0;
};

struct IVertex : virtual IInterface {
  static constexpr TGUID iid = "{E5B6F5C3-E2B3-4676-BEB5-5DAFC219523A}"_guid;
  virtual HRESULT getPosition(IPtr<IVector2D>& position) = 0;
  virtual HRESULT getConformity(std::int32_t& conformity) = 0;
  // E_INVALIDARG for a value that is no TConformityType.
  virtual HRESULT setConformity(std::int32_t conformity) = 0;
};

// Segment i runs from node i to node i + 1.
struct ISegment : virtual IInterface {
  static constexpr TGUID iid = "{AB4ED2AA-AE5D-478F-A20E-D26BFA92E0C0}"_guid;
  // Always empty: segments have no names.
  virtual HRESULT getName(std::string& name) = 0;
  virtual HRESULT getStart(IPtr<IVertex>& vertex) = 0;
  virtual HRESULT getEnd(IPtr<IVertex>& vertex) = 0;
};

struct ILineSegment : virtual ISegment {
  static constexpr TGUID iid = "{AF1A3A7B-6EB9-4087-BAF3-27ECCF8CAD6C}"_guid;
};

// The handles are relative to the node each belongs to: handle 1 to the start, handle 2 to the end.
struct IBezierSegment : virtual ISegment {
  static constexpr TGUID iid = "{1F9098AA-E359-4CF0-B9CE-8E66CC5AC9DC}"_guid;
  virtual HRESULT getHandle1(IPtr<IVector2D>& handle) = 0;
  virtual HRESULT getHandle2(IPtr<IVector2D>& handle) = 0;
};

struct IArcSegment : virtual ISegment {
  static constexpr TGUID iid = "{A9BDEB83-58AA-4372-9718-9EC6B5C66804}"_guid;
  // Radians; negative for an arc that is not convex.
  virtual HRESULT getAngle(double& angle) = 0;
  virtual HRESULT setAngle(double angle) = 0;
  // Metres, like every position.
  virtual HRESULT getRadius(double& radius) = 0;
  // Read only: writing the centre changes nothing.
  virtual HRESULT getCentre(IPtr<IVector2D>& centre) = 0;
};

struct IVertexList : virtual IInterface {
  static constexpr TGUID iid = "{CA8BADA9-FA6E-48FD-80BF-11990A323A4E}"_guid;
  virtual HRESULT _NewEnum(IPtr<IInterface>& enumerator) = 0;
  // No range check: the index wraps around on every access.
  virtual HRESULT getItem(std::int32_t index, IPtr<IVertex>& vertex) = 0;
  virtual HRESULT getCount(std::int32_t& count) = 0;
};

struct ISegmentList : virtual IInterface {
  static constexpr TGUID iid = "{B3418977-8EB6-479D-AB1C-E0790C10A2E0}"_guid;
  virtual HRESULT _NewEnum(IPtr<IInterface>& enumerator) = 0;
  // An ILineSegment, IBezierSegment or IArcSegment by the kind of node index.
  virtual HRESULT getItem(std::int32_t index, IPtr<ISegment>& segment) = 0;
  virtual HRESULT getCount(std::int32_t& count) = 0;
};

struct IShape : virtual IInterface {
  static constexpr TGUID iid = "{C8E5730B-D035-4D63-A241-6FC87298E127}"_guid;
  virtual HRESULT clear() = 0;
  // Each appends a node whose segment closes the contour to node 0.
  virtual HRESULT addLine(double x, double y, IPtr<ILineSegment>& segment) = 0;
  virtual HRESULT addBezier(double x, double y, IPtr<IBezierSegment>& segment) = 0;
  virtual HRESULT addArc(double x, double y, double angle, IPtr<IArcSegment>& segment) = 0;
  // A damaged file fails the call and leaves the nodes as they were.
  virtual HRESULT load(const std::string& fileName) = 0;
  virtual HRESULT save(const std::string& fileName) = 0;
  virtual HRESULT getVertices(IPtr<IVertexList>& vertices) = 0;
  virtual HRESULT getSegments(IPtr<ISegmentList>& segments) = 0;
};

// Runs call as a status-returning operation: S_OK, or the failure's status (E_UNEXPECTED for one
// that carries none) with its text left as the thread's error information.
template <class F>
HRESULT AutomationStatus(F&& call) noexcept;
// Raises EAutomationError, with the thread's error information, for a failure status.
void CheckAutomationStatus(HRESULT status);

// The calls of a dispatch table to the status-returning operations of C: the failure raised, a
// trailing out parameter returned.
template <class C>
class TStatusDispatch {
 public:
  template <auto Member, class... A>
  void statusCall(A... arguments) {
    CheckAutomationStatus((static_cast<C*>(this)->*Member)(arguments...));
  }
  template <auto Member, class R, class... A>
  R statusResult(A... arguments) {
    R result{};
    CheckAutomationStatus((static_cast<C*>(this)->*Member)(arguments..., result));
    return result;
  }
};

class CVector2DBouncer final : public Implements<TAutomatedObject, IVector2D>,
                               public TStatusDispatch<CVector2DBouncer> {
 public:
  CVector2DBouncer(IBouncedVector2D* bounced, std::int32_t tag);

  HRESULT getX(double& value) override;
  HRESULT setX(double value) override;
  HRESULT getY(double& value) override;
  HRESULT setY(double value) override;

 protected:
  const TDispatchTable& dispatchTable() const override;

 private:
  IPtr<IBouncedVector2D> _bounced;
  std::int32_t _tag;
};

// The base of the objects over one contour. Its controller is the shape object, which the shape
// object itself has none of.
class CWrapper : public TControlledAutomatedObject {
 public:
  // data is the shape's node list when the maker already has it.
  CWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, const TGUID& dispatchInterface);

 protected:
  IClosedShape* shape() const noexcept { return _shape.get(); }
  IShapeData& data() const noexcept { return *_data; }
  IShapeData* nodes() const noexcept { return _data; }
  // The shape object: the controller of every object made from this one.
  IInterface* shapeObject();
  // Node i modulo the count; E_UNEXPECTED on an empty contour.
  std::int32_t wrap(std::int32_t i) const;
  TShapePoint node(std::int32_t i) const { return _data->getPoint(wrap(i)); }
  void setNode(std::int32_t i, const TShapePoint& point) { _data->setPoint(wrap(i), point); }
  // Tells the shape object's update lock of a change.
  void signal();

 private:
  IPtr<IClosedShape> _shape;
  IShapeData* _data;  // a face of the shape, which _shape keeps
};

class CIndexedWrapper : public CWrapper {
 public:
  CIndexedWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index,
                  const TGUID& dispatchInterface)
      : CWrapper(controller, shape, data, dispatchInterface), _index(index) {}

 protected:
  std::int32_t _index;
};

class CVertexWrapper final : public Implements<CIndexedWrapper, IBouncedVector2D, IVertex>,
                             public TStatusDispatch<CVertexWrapper> {
 public:
  CVertexWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index);

  // The node's position; writing moves the node with the curve handles attached to it.
  double getX(std::int32_t tag) override;
  double getY(std::int32_t tag) override;
  void setX(std::int32_t tag, double value) override;
  void setY(std::int32_t tag, double value) override;

  HRESULT getPosition(IPtr<IVector2D>& position) override;
  HRESULT getConformity(std::int32_t& conformity) override;
  HRESULT setConformity(std::int32_t conformity) override;

 protected:
  const TDispatchTable& dispatchTable() const override;

 private:
  void moveNode(int axis, double value);
};

// ISegment is the base of the kinds' interfaces, so it is a virtual base here and answered by hand.
class CSegmentWrapper : public CIndexedWrapper, public virtual ISegment {
 public:
  CSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index,
                  const TGUID& dispatchInterface)
      : CIndexedWrapper(controller, shape, data, index, dispatchInterface) {}

  HRESULT getName(std::string& name) override;
  HRESULT getStart(IPtr<IVertex>& vertex) override;
  HRESULT getEnd(IPtr<IVertex>& vertex) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  // The rows every segment has, for the tables of the kinds.
  template <class C>
  static TDispatchTable& AddSegmentMembers(TDispatchTable& table);
};

class CLineSegmentWrapper final : public Implements<CSegmentWrapper, ILineSegment>,
                                  public TStatusDispatch<CLineSegmentWrapper> {
 public:
  CLineSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index);

 protected:
  const TDispatchTable& dispatchTable() const override;
};

class CBezierSegmentWrapper final : public Implements<CSegmentWrapper, IBouncedVector2D, IBezierSegment>,
                                    public TStatusDispatch<CBezierSegmentWrapper> {
 public:
  CBezierSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index);

  // Tag 0: handle 1 relative to the start node; tag 1: handle 2 relative to the end node.
  double getX(std::int32_t tag) override;
  double getY(std::int32_t tag) override;
  void setX(std::int32_t tag, double value) override;
  void setY(std::int32_t tag, double value) override;

  HRESULT getHandle1(IPtr<IVector2D>& handle) override;
  HRESULT getHandle2(IPtr<IVector2D>& handle) override;

 protected:
  const TDispatchTable& dispatchTable() const override;

 private:
  double handle(std::int32_t tag, int axis);
  void moveHandle(std::int32_t tag, int axis, double value);
};

class CArcSegmentWrapper final : public Implements<CSegmentWrapper, IBouncedVector2D, IArcSegment>,
                                 public TStatusDispatch<CArcSegmentWrapper> {
 public:
  CArcSegmentWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data, std::int32_t index);

  // The centre as the contour computes it; writing does nothing.
  double getX(std::int32_t tag) override;
  double getY(std::int32_t tag) override;
  void setX(std::int32_t tag, double value) override;
  void setY(std::int32_t tag, double value) override;

  HRESULT getAngle(double& angle) override;
  HRESULT setAngle(double angle) override;
  HRESULT getRadius(double& radius) override;
  HRESULT getCentre(IPtr<IVector2D>& centre) override;

 protected:
  const TDispatchTable& dispatchTable() const override;

 private:
  float2 centre();
};

class CListWrapper : public Implements<CWrapper, IVariantList> {
 public:
  using Implements::Implements;

  std::int32_t getCount() override;
  TVariant getItem(std::int32_t index) override { return item(index); }

 protected:
  virtual TVariant item(std::int32_t index) = 0;
};

class CVertexListWrapper final : public Implements<CListWrapper, IVertexList>,
                                 public TStatusDispatch<CVertexListWrapper> {
 public:
  CVertexListWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data);

  using CListWrapper::getCount;
  using CListWrapper::getItem;
  HRESULT _NewEnum(IPtr<IInterface>& enumerator) override;
  HRESULT getItem(std::int32_t index, IPtr<IVertex>& vertex) override;
  HRESULT getCount(std::int32_t& count) override;

 protected:
  TVariant item(std::int32_t index) override;
  const TDispatchTable& dispatchTable() const override;
};

class CSegmentListWrapper final : public Implements<CListWrapper, ISegmentList>,
                                  public TStatusDispatch<CSegmentListWrapper> {
 public:
  CSegmentListWrapper(IInterface* controller, IClosedShape* shape, IShapeData* data);

  using CListWrapper::getCount;
  using CListWrapper::getItem;
  HRESULT _NewEnum(IPtr<IInterface>& enumerator) override;
  HRESULT getItem(std::int32_t index, IPtr<ISegment>& segment) override;
  HRESULT getCount(std::int32_t& count) override;

 protected:
  TVariant item(std::int32_t index) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  IPtr<ISegment> segment(std::int32_t index);
};

// The shape object: answers IUpdateLock with the lock aggregated into it, whose notifications it
// hears as IChangeEvents and passes on to the contour's listeners.
class CShapeWrapper final : public Implements<CWrapper, IShape, IChangeEvents>,
                            public TStatusDispatch<CShapeWrapper> {
 public:
  explicit CShapeWrapper(IClosedShape* shape);
  ~CShapeWrapper() override;

  HRESULT clear() override;
  HRESULT addLine(double x, double y, IPtr<ILineSegment>& segment) override;
  HRESULT addBezier(double x, double y, IPtr<IBezierSegment>& segment) override;
  HRESULT addArc(double x, double y, double angle, IPtr<IArcSegment>& segment) override;
  HRESULT load(const std::string& fileName) override;
  HRESULT save(const std::string& fileName) override;
  HRESULT getVertices(IPtr<IVertexList>& vertices) override;
  HRESULT getSegments(IPtr<ISegmentList>& segments) override;

  void changed(IInterface* sender, std::uint32_t flags) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  // Appends a node of the type at (x, y) metres; the index of the new node.
  std::int32_t append(TPointType type, double x, double y);

  IPtr<IInterface> _updateLock;
};

IPtr<IShape> ShapeWrapperOf(IClosedShape* shape);

template <class F>
HRESULT AutomationStatus(F&& call) noexcept {
  try {
    call();
    return S_OK;
  } catch (const EAutomationError& error) {
    SetErrorInfo(error.what());
    return error.getStatus();
  } catch (const std::exception& error) {
    SetErrorInfo(error.what());
    return E_UNEXPECTED;
  } catch (...) {
    SetErrorInfo({});
    return E_UNEXPECTED;
  }
}

}  // namespace quorix
