#include "shapeeditor/data/shape_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "scene/shapes/shape_editor.h"
#include "scene/shapes/shape_info.h"

namespace quorix {

namespace {

// A placed point that is not finite (a typed value too large for the contour) fails the node, so
// that nothing of it is committed.
void Place(IShapePointEditor& editor, const float2& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw EInvalidOp();
  editor.setPosition(p);
}

// b moves along the line from a through b to the distance x from a.
void setDistance(IShapePointEditor& a, IShapePointEditor& b, double x) {
  const float2 pa = a.getPosition();
  const float2 pb = b.getPosition();
  const double dx = pb.x - pa.x;
  const double dy = pb.y - pa.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) throw EZeroDivide();
  Place(b, {pa.x + dx / length * x, pa.y + dy / length * x});
}

// c keeps its distance from b and moves to the direction of a - b turned by t.
void setTurn(IShapePointEditor& a, IShapePointEditor& b, IShapePointEditor& c, double t) {
  const float2 pa = a.getPosition();
  const float2 pb = b.getPosition();
  const float2 pc = c.getPosition();
  const double ax = pa.x - pb.x;
  const double ay = pa.y - pb.y;
  const double length = std::hypot(ax, ay);
  if (length == 0) throw EZeroDivide();
  const double distance = std::hypot(pc.x - pb.x, pc.y - pb.y);
  const double ux = ax / length;
  const double uy = ay / length;
  const double cosT = std::cos(t);
  const double sinT = std::sin(t);
  Place(c, {pb.x + (ux * cosT - uy * sinT) * distance, pb.y + (ux * sinT + uy * cosT) * distance});
}

struct TShapeFaces {
  IPtr<IShapeData> data;
  IPtr<IShapeInfo> info;
};

TShapeFaces FacesOf(IInterface* shape) {
  TShapeFaces faces{query<IShapeData>(shape), query<IShapeInfo>(shape)};
  if (!faces.data || !faces.info) throw EInvalidCast();
  return faces;
}

// The record of node i, or nothing when its geometry cannot be computed (a neighbour on the node).
std::optional<TShapeDataRec> nodeData(IShapeInfo& info, const TShapePoint& point, std::int32_t i) {
  TShapeDataRec rec;
  rec.sdFlags = AllShapeDataFlags;
  rec.sdType = point.spType;
  rec.sdConformity = point.spConformity;
  rec.sdLength = LengthFromShape(info.getChordLength(i));
  try {
    rec.sdAngle = DegreesRounded(info.getAngle(i));
  } catch (const EZeroDivide&) {
    return std::nullopt;
  }
  if (point.spType == ptArc) {
    try {
      rec.sdArcRadius = LengthFromShape(info.getArcRadius(i));
    } catch (const EZeroDivide&) {
      rec.sdArcRadius = 0;
    }
  }
  rec.sdArcAngle = DegreesRounded(point.spArcAngle());
  return rec;
}

// Keeps in rec only the flags whose values next shares.
void Merge(TShapeDataRec& rec, const TShapeDataRec& next) {
  const auto keep = [&](TShapeDataFlag flag, bool same) {
    if (!same) rec.sdFlags &= static_cast<TShapeDataFlags>(~ShapeDataFlag(flag));
  };
  keep(sdfType, rec.sdType == next.sdType);
  keep(sdfLength, rec.sdLength == next.sdLength);
  keep(sdfAngle, rec.sdAngle == next.sdAngle);
  keep(sdfConformity, rec.sdConformity == next.sdConformity);
  keep(sdfArcRadius, rec.sdArcRadius == next.sdArcRadius);
  keep(sdfArcAngle, rec.sdArcAngle == next.sdArcAngle);
}

void ApplyToNode(IShapeSE& editor, IShapeInfo& info, const TShapeDataRec& rec, std::int32_t i) {
  const IPtr<IShapePointEditor> e = editor.getPointEditor(i);
  const IPtr<IShapePointEditor> ep = editor.getPointEditor(i - 1);
  const IPtr<IShapePointEditor> en = editor.getPointEditor(i + 1);
  // A typed value beyond the doubles once converted fails the node.
  const auto typed = [](double value) {
    if (!std::isfinite(value)) throw EInvalidOp();
    return value;
  };

  if (HasShapeDataFlag(rec.sdFlags, sdfAngle)) {
    const double a = typed(DegreesToRadians(rec.sdAngle));
    switch (rec.sdAngleDir) {
      case cdPrev:
        setTurn(*en, *e, *ep, -a);
        break;
      case cdNext:
        setTurn(*ep, *e, *en, a);
        break;
      case cdBoth: {
        const double c = info.getAngle(i);
        setTurn(*en, *e, *ep, (a - c) / 2 - a);
        setTurn(*ep, *e, *en, a);
        break;
      }
    }
  }

  if (HasShapeDataFlag(rec.sdFlags, sdfLength)) {
    const double length = typed(LengthToShape(rec.sdLength));
    switch (rec.sdLengthDir) {
      case cdPrev:
        setDistance(*en, *e, length);
        break;
      case cdNext:
        setDistance(*e, *en, length);
        break;
      case cdBoth: {
        const double c = info.getChordLength(i);
        setDistance(*en, *e, length - (length - c) / 2);
        setDistance(*e, *en, length);
        break;
      }
    }
  }

  if (e->getType() == ptArc) {
    const bool angle = HasShapeDataFlag(rec.sdFlags, sdfArcAngle);
    const bool radius = HasShapeDataFlag(rec.sdFlags, sdfArcRadius);
    if (angle) {
      const double theta = typed(DegreesToRadians(rec.sdArcAngle));
      e->setArcAngle(theta);
      // Both typed: the arc keeps the typed angle and the chord makes the typed radius.
      if (radius) setDistance(*e, *en, 2 * typed(LengthToShape(rec.sdArcRadius)) * std::sin(theta / 2));
    } else if (radius) {
      const double r = typed(LengthToShape(rec.sdArcRadius));
      const double chord = info.getChordLength(i);
      const double q = std::clamp(r == 0 ? chord / 2 : chord / (2 * r), -1.0, 1.0);
      const double s = std::asin(q);
      // The arc stays minor or major.
      e->setArcAngle(e->getArcAngle() <= std::numbers::pi ? 2 * s : 2 * (std::numbers::pi - s));
    }
  }

  e->apply(true);
  ep->apply(true);
  en->apply(true);
}

}  // namespace

TShapeDataRec CShapeDataValidator::readData(IInterface* shape) {
  const TShapeFaces faces = FacesOf(shape);
  TShapeDataRec rec;
  bool found = false;
  const std::int32_t count = faces.data->getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const TShapePoint point = faces.data->getPoint(i);
    if (!point.spSelected) continue;
    const std::optional<TShapeDataRec> next = nodeData(*faces.info, point, i);
    if (!next) continue;
    if (!found) {
      rec = *next;
      found = true;
      continue;
    }
    if (!fMultiselect) {
      rec.sdFlags = 0;
      break;
    }
    Merge(rec, *next);
    if (rec.sdFlags == 0) break;
  }
  return rec;
}

void CShapeDataValidator::writeData(IInterface* shape, const TShapeDataRec& rec) {
  const TShapeFaces faces = FacesOf(shape);
  const IPtr<IShapeSE> editor = query<IShapeSE>(shape);
  if (!editor) throw EInvalidCast();
  if (rec.sdFlags == 0) return;
  const std::int32_t count = faces.data->getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (!faces.data->getPoint(i).spSelected) continue;
    try {
      ApplyToNode(*editor, *faces.info, rec, i);
    } catch (const Exception&) {
      // The node's geometry failed; nothing of it was committed.
    }
  }
}

IPtr<IShapeDataValidator> CreateShapeDataValidator(bool multiselect) {
  return make<CShapeDataValidator>(multiselect);
}

double LengthFromShape(double x) {
  return x / 1000;
}

double LengthToShape(double x) {
  return x * 1000;
}

double DegreesRounded(double x) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::nearbyint(x * 1800 / std::numbers::pi) / 10;
}

double DegreesToRadians(double x) {
  return x * std::numbers::pi / 180;
}

std::string formatLength(double x) {
  const double metres = LengthFromShape(x);
  if (!InputFormatSettings) return FloatToStr(metres, DecimalSeparator());
  return InputFormatSettings->formatValue(1, metres);
}

std::string formatDegrees(double x) {
  return FloatToStr(DegreesRounded(x), DecimalSeparator()) + "°";
}

}  // namespace quorix
