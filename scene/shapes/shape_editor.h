// The shape editor's commands on the selected points of a closed shape: split the selected
// segments, delete the selected points, change their segment type, and an editor for one point.
// Nothing here notifies; the shape editor calls notifyChanged on the shape when it is done.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/geometry/math_vector.h"
#include "scene/shapes/shapes.h"

namespace quorix {

// Works on a copy of one point; apply(true) writes the copy back.
struct IShapePointEditor : virtual IInterface {
  static constexpr TGUID iid = "{55D21A61-DE25-4186-897A-EE62774A89FD}"_guid;
  virtual TPointType getType() = 0;
  virtual void setType(TPointType type) = 0;
  virtual float2 getPosition() = 0;
  virtual void setPosition(const float2& position) = 0;
  virtual TConformityType getConformity() = 0;
  virtual void setConformity(TConformityType conformity) = 0;
  virtual bool getSelected() = 0;
  virtual void setSelected(bool selected) = 0;
  virtual bool getArcConvex() = 0;
  virtual void setArcConvex(bool convex) = 0;
  virtual double getArcAngle() = 0;
  virtual void setArcAngle(double angle) = 0;
  // k is 0 or 1 (else ERangeError).
  virtual float2 getHandle(std::int32_t k) = 0;
  virtual void setHandle(std::int32_t k, const float2& handle) = 0;
  virtual void apply(bool write) = 0;
};

// Its notifyChanged notifies nobody: callers notify through the shape's IClosedShape.
struct IShapeSE : virtual IClosedShape {
  static constexpr TGUID iid = "{F094C693-BC89-4246-BE99-9A9F4784088F}"_guid;
  // Splits every segment whose start point is selected; the new points are selected too.
  virtual void splitSelected() = 0;
  // Removes selected points in index order while more than three points remain.
  virtual void deleteSelected() = 0;
  // Lines get curve handles at a quarter and three quarters of the chord, arcs a clockwise half
  // circle.
  virtual void setSelectedType(TPointType type) = 0;
  virtual IPtr<IShapePointEditor> getPointEditor(std::int32_t i) = 0;
};

// Aggregated into a closed shape; works through the shape's IShapeData, which it does not hold.
class CShapeEditor : public Implements<TSafeAggregatedObject, IShapeSE> {
 public:
  CShapeEditor(IInterface* controller, IShapeData* data) : Implements(controller), _data(data) {}

  void notifyChanged() override { changed(); }
  void changed() {}

  void splitSelected() override;
  void deleteSelected() override;
  void setSelectedType(TPointType type) override;
  IPtr<IShapePointEditor> getPointEditor(std::int32_t i) override;

 private:
  // Splits segment i when its start point is selected; false when it was not split.
  bool splitSegment(std::int32_t i);

  IShapeData* _data;
};

class CShapePointEditor : public Implements<TSafeInterfacedObject, IShapePointEditor> {
 public:
  CShapePointEditor(IShapeData* data, std::int32_t index);

  TPointType getType() override { return fPoint.spType; }
  void setType(TPointType type) override { fPoint.spType = type; }
  float2 getPosition() override { return fPoint.spPosition(); }
  void setPosition(const float2& position) override { fPoint.setPosition(position); }
  TConformityType getConformity() override { return fPoint.spConformity; }
  void setConformity(TConformityType conformity) override { fPoint.spConformity = conformity; }
  bool getSelected() override { return fPoint.spSelected; }
  void setSelected(bool selected) override { fPoint.spSelected = selected; }
  bool getArcConvex() override { return fPoint.spArcConvex; }
  void setArcConvex(bool convex) override { fPoint.spArcConvex = convex; }
  double getArcAngle() override { return fPoint.spArcAngle(); }
  void setArcAngle(double angle) override { fPoint.spArcAngle() = angle; }
  float2 getHandle(std::int32_t k) override;
  void setHandle(std::int32_t k, const float2& handle) override;
  void apply(bool write) override;

 private:
  IPtr<IShapeData> fData;
  std::int32_t fIndex;
  TShapePoint fPoint;
};

}  // namespace quorix
