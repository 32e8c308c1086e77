// Closed shapes: closed 2-D contours of straight, cubic Bezier and circular-arc segments, the
// outlines boards are cut from and the documents of the shape editor. A shape is held through its
// interfaces only. Changing a shape notifies nobody: whoever changed it calls notifyChanged when done.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/math_vector.h"
#include "core/stream/class_io.h"

namespace quorix {

// The kind of the segment that starts at a point.
enum TPointType : std::uint8_t { ptLine, ptCurve, ptArc };
// How the contour joins at a point (the shape editor keeps curves smooth through the last two).
enum TConformityType : std::uint8_t { confNone, confSmooth, confSymetric };

// One contour point with the segment from it to the next point. A curve's inner control points
// are the handles, the first belonging to this point and the second to the next one. An arc keeps
// its central angle (radians) in the x of the first handle and runs clockwise (y up) when convex.
struct TShapePoint {
  double X = 0;
  double Y = 0;
  TConformityType spConformity = confNone;
  bool spSelected = false;
  TPointType spType = ptLine;
  bool spArcConvex = false;
  float2 spHandles[2] = {};

  float2 spPosition() const { return {X, Y}; }
  void setPosition(const float2& p) {
    X = p.x;
    Y = p.y;
  }
  double& spArcAngle() { return spHandles[0].x; }
  double spArcAngle() const { return spHandles[0].x; }
};

// Equal within the default tolerance of positions and handles (whatever the type; an arc's angle
// is its first handle's x), the flags identical and the arc angle exactly equal.
bool SameShapePoint(const TShapePoint& a, const TShapePoint& b);
// Identical field by field, the Doubles bit for bit.
bool IdenticalShapePoints(const TShapePoint& a, const TShapePoint& b);

// Raised when a stored form cannot hold a segment (arcs in the oldest form); no message text.
class EShapesUnsupportedSegmentType : public Exception {
 public:
  EShapesUnsupportedSegmentType() : Exception("") {}
};

// The points of a contour. Indexes of getPoint and setPoint wrap around: -1 is the last point.
struct IShapeData : virtual IInterface {
  static constexpr TGUID iid = "{5F50D156-D8FD-4AEF-921B-A2B0C2D113D9}"_guid;
  virtual std::int32_t getCount() = 0;
  // The point at (i + count) mod count. An empty list raises EZeroDivide, i < -count ERangeError.
  virtual TShapePoint getPoint(std::int32_t i) = 0;
  // No curve and no arc segment.
  virtual bool isPolygon() = 0;
  virtual void setPoint(std::int32_t i, const TShapePoint& point) = 0;
  // Appends; the index of the new point.
  virtual std::int32_t add(const TShapePoint& point) = 0;
  // Inserts before i; i past the end appends. The index of the new point.
  virtual std::int32_t insert(std::int32_t i, const TShapePoint& point) = 0;
  // Removes point i (no wrap-around).
  virtual void deleteAt(std::int32_t i) = 0;
  virtual void clear() = 0;
};

// Counts every change of any outline's points in this process (a record that stores an outline
// is its owner's only while this count stays).
std::uint64_t ShapePointChanges() noexcept;

struct IClosedShape : virtual IInterface {
  static constexpr TGUID iid = "{E6AE37D2-17C0-4142-93FC-44E51E52ED7D}"_guid;
  // Tells every IShapeListener of the shape (connected ones, then listeners) that it changed.
  virtual void notifyChanged() = 0;
};

struct IShapeFS : virtual IClosedShape {
  static constexpr TGUID iid = "{1B8EE3C8-60EF-48A5-9DEB-6F17BA8F9C85}"_guid;
  // Positions and curve handles scaled; arc angles stay.
  virtual void scale(double sx, double sy) = 0;
  // Takes a copy of the source's points; nothing for nullptr or the shape itself.
  virtual void assign(IShapeFS* source) = 0;
  virtual bool hasArcs() = 0;
};

struct IShapeListener : virtual IInterface {
  static constexpr TGUID iid = "{4C3276BE-A64A-4462-9E4B-006FD8777524}"_guid;
  virtual void shapeChanged(IClosedShape* shape) = 0;
};

struct IShapeDataBorg;

// The closed shape. Its point list lives as long as the shape; the shape information and the
// editing companions are aggregated into it (each made when first asked for) and reach the points
// through the shape's IShapeData.
class CClosedShape : public Implements<TSafeInterfacedObject, IShapeFS, IClosedShape, IShapeData, IStreamable,
                                       IStreamableEx> {
 public:
  // The square of CreateClosedShape.
  explicit CClosedShape(double size);
  ~CClosedShape() override;

  void notifyChanged() override;

  void scale(double sx, double sy) override;
  void assign(IShapeFS* source) override;
  bool hasArcs() override;

  std::int32_t getCount() override;
  TShapePoint getPoint(std::int32_t i) override;
  bool isPolygon() override;
  // Nothing when the point equals the stored one (SameShapePoint), so the stored bits stay.
  void setPoint(std::int32_t i, const TShapePoint& point) override;
  std::int32_t add(const TShapePoint& point) override;
  std::int32_t insert(std::int32_t i, const TShapePoint& point) override;
  void deleteAt(std::int32_t i) override;
  void clear() override;

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  IPtr<IInterface> _shapeInfo;
  IPtr<IInterface> _shapeEditor;
  IPtr<IShapeDataBorg> _borg;
};

// The square (0, 0), (0, size), (size, size), (size, 0) of line points.
IPtr<IShapeFS> CreateClosedShape(double size);

// The factory name closed shapes are stored under.
inline constexpr std::string_view ClosedShapeFactoryName = "TClosedShape";
// The class factory: a shape of size 0 that the stream then fills.
IPtr<IInterface> ClosedShapeFactory(IInterface* controller);
// Registers the class factory of closed shapes; start-up calls it (again does nothing).
void RegisterShapeClasses();

}  // namespace quorix
