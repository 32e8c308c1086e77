// Geometric questions about a closed shape's contour: its bounds with the bulges of arcs, chords,
// corner angles, arc radii and centres, and whether a segment passes through a small rectangle
// (the shape editor's hit test). Segment i runs from point i to point i + 1; indexes wrap around.
#pragma once

#include <cstdint>
#include <optional>

#include "core/base/interfaced_objects.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"
#include "scene/shapes/shapes.h"

namespace quorix {

// Rectangles are (x1, y1) the minimum and (x2, y2) the maximum corner.
struct IShapeInfo : virtual IInterface {
  static constexpr TGUID iid = "{509BA596-6FF7-49D6-9A55-1840392BC226}"_guid;
  // The rectangle of all points and of the extreme points that arcs pass; zero for no points.
  virtual TRect2D getBounds() = 0;
  virtual double getChordLength(std::int32_t i) = 0;
  // The angle at point i from point i - 1 to point i + 1, in 0..2 pi; EZeroDivide when point i
  // coincides with a neighbour.
  virtual double getAngle(std::int32_t i) = 0;
  // EZeroDivide when the radius is not finite (an angle of 0 or a multiple of 2 pi).
  virtual double getArcRadius(std::int32_t i) = 0;
  // Point i itself for a chord of length zero; otherwise as getArcRadius fails.
  virtual float2 getArcCentre(std::int32_t i) = 0;
  // Whether segment i crosses one of the rectangle's diagonals.
  virtual bool segmentHitsBox(std::int32_t i, const TRect2D& rect) = 0;
};

// The radius and centre of the arc from p to q (p's angle and direction), as IShapeInfo answers
// them; the tessellation draws arcs about the same centre.
double ArcRadius(const TShapePoint& p, const TShapePoint& q);
float2 ArcCentre(const TShapePoint& p, const TShapePoint& q);
// The centre, or nothing where ArcCentre raises: callers that skip such arcs.
std::optional<float2> FindArcCentre(const TShapePoint& p, const TShapePoint& q);

// Aggregated into a closed shape; reads the points through the shape's IShapeData, which it does
// not hold (the shape outlives its parts).
class CShapeInfo : public Implements<TSafeAggregatedObject, IShapeInfo> {
 public:
  CShapeInfo(IInterface* controller, IShapeData* data) : Implements(controller), _data(data) {}

  TRect2D getBounds() override;
  double getChordLength(std::int32_t i) override;
  double getAngle(std::int32_t i) override;
  double getArcRadius(std::int32_t i) override;
  float2 getArcCentre(std::int32_t i) override;
  bool segmentHitsBox(std::int32_t i, const TRect2D& rect) override;

 private:
  IShapeData* _data;
};

}  // namespace quorix
