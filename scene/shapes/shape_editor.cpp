/*
 * Edits a contour point by point: each command reads a point out of the IShapeData as a copy,
 * changes the copy and stores it with setPoint, so a change takes effect only with that call. A
 * segment belongs to its start point, and its end is read at index i + 1, which wraps to point 0.
 * The editor for a single point follows the same pattern but keeps its copy until apply.
 */
#include "scene/shapes/shape_editor.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "core/base/exceptions.h"
#include "scene/shapes/shape_info.h"
#include "scene/shapes/splines.h"

namespace quorix {

namespace {

float2 Between(const float2& a, const float2& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

bool CShapeEditor::splitSegment(std::int32_t i) {
  TShapePoint p = _data->getPoint(i);
  if (!p.spSelected) return false;
  const TShapePoint q = _data->getPoint(i + 1);
  TShapePoint added = p;
  switch (p.spType) {
    case ptLine:
      added.setPosition(Between(p.spPosition(), q.spPosition(), 0.5));
      break;
    case ptCurve: {
      const TBezierHalves h = SplitBezierHalf(p.spPosition(), p.spHandles[0], p.spHandles[1], q.spPosition());
      p.spHandles[0] = h.L1;
      p.spHandles[1] = h.L2;
      added.setPosition(h.S);
      added.spHandles[0] = h.R1;
      added.spHandles[1] = h.R2;
      break;
    }
    case ptArc: {
      const std::optional<float2> centre = FindArcCentre(p, q);
      if (!centre) return false;
      const float2 c = *centre;
      // A clockwise arc turns by a negative angle. A convex half circle that starts at (1, 0)
      // about (0, 0) has half = pi/2 and turn = -pi/2, which puts the new point at (0, -1).
      const double half = p.spArcAngle() / 2;
      const double turn = p.spArcConvex ? -half : half;
      const double rx = p.X - c.x;
      const double ry = p.Y - c.y;
      added.setPosition(
          {c.x + rx * std::cos(turn) - ry * std::sin(turn), c.y + rx * std::sin(turn) + ry * std::cos(turn)});
      added.spArcAngle() = half;
      p.spArcAngle() = half;
      break;
    }
  }
  // For the last segment i + 1 equals the count, so the new point goes at the end.
  _data->setPoint(i, p);
  _data->insert(i + 1, added);
  return true;
}

void CShapeEditor::splitSelected() {
  // The added point is selected too, so a split steps over both halves; a step of one would split
  // the new half again without end.
  for (std::int32_t i = 0; i < _data->getCount();) i += splitSegment(i) ? 2 : 1;
}

void CShapeEditor::deleteSelected() {
  // After a deletion the next point has moved to i, so i stays. Of five selected points the first
  // two go.
  for (std::int32_t i = 0; i < _data->getCount() && _data->getCount() > 3;) {
    if (_data->getPoint(i).spSelected) {
      _data->deleteAt(i);
    } else {
      ++i;
    }
  }
}

void CShapeEditor::setSelectedType(TPointType type) {
  for (std::int32_t i = 0, n = _data->getCount(); i < n; ++i) {
    TShapePoint p = _data->getPoint(i);
    if (!p.spSelected || p.spType == type) continue;
    p.spType = type;
    if (type == ptCurve) {
      const float2 q = _data->getPoint(i + 1).spPosition();
      p.spHandles[0] = Between(p.spPosition(), q, 0.25);
      p.spHandles[1] = Between(p.spPosition(), q, 0.75);
    } else if (type == ptArc) {
      p.spArcAngle() = std::numbers::pi;
      p.spArcConvex = true;
    }
    _data->setPoint(i, p);
  }
}

IPtr<IShapePointEditor> CShapeEditor::getPointEditor(std::int32_t i) {
  return make<CShapePointEditor>(_data, i);
}

CShapePointEditor::CShapePointEditor(IShapeData* data, std::int32_t index)
    : fData(data), fIndex(index), fPoint(data->getPoint(index)) {}

float2 CShapePointEditor::getHandle(std::int32_t k) {
  if (k < 0 || k > 1) throw ERangeError();
  return fPoint.spHandles[k];
}

void CShapePointEditor::setHandle(std::int32_t k, const float2& handle) {
  if (k < 0 || k > 1) throw ERangeError();
  fPoint.spHandles[k] = handle;
}

void CShapePointEditor::apply(bool write) {
  if (write) fData->setPoint(fIndex, fPoint);
}

}  // namespace quorix
