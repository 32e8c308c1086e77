// The values the user types for the selected nodes of a contour (the length of a node's segment,
// the angle at the node, its conformity, an arc's radius and angle), read from the nodes into one
// record and written back, moving the neighbours as the change directions say; and the length and
// angle conversions and texts of the shape editor. Lengths in the record are metres, angles degrees
// rounded to a tenth; the contour is in shape units (millimetres).
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaced_objects.h"
#include "scene/shapes/shapes.h"

namespace quorix {

enum TShapeDataFlag : std::uint8_t { sdfType, sdfLength, sdfAngle, sdfConformity, sdfArcRadius, sdfArcAngle };
// A set of TShapeDataFlag: bit 1 << flag.
using TShapeDataFlags = std::uint8_t;

constexpr TShapeDataFlags ShapeDataFlag(TShapeDataFlag flag) {
  return static_cast<TShapeDataFlags>(1u << flag);
}
constexpr bool HasShapeDataFlag(TShapeDataFlags flags, TShapeDataFlag flag) {
  return (flags & ShapeDataFlag(flag)) != 0;
}
inline constexpr TShapeDataFlags AllShapeDataFlags = 0x3F;

// Which end of a segment, or which neighbour of a node, moves when a value changes.
enum TChangeDirection : std::uint8_t { cdPrev, cdBoth, cdNext };

struct TShapeDataRec {
  // Reading: the values all selected nodes share; writing: the values to apply.
  TShapeDataFlags sdFlags = 0;
  TPointType sdType = ptLine;
  double sdLength = 0;  // metres
  double sdAngle = 0;   // degrees
  TConformityType sdConformity = confNone;
  double sdArcRadius = 0;  // metres; 0 for other segment types
  double sdArcAngle = 0;   // degrees
  TChangeDirection sdLengthDir = cdNext;
  TChangeDirection sdAngleDir = cdNext;
};

struct IShapeDataValidator : virtual IInterface {
  static constexpr TGUID iid = "{597C75DE-F39F-4AD7-845D-9628FDF0BB37}"_guid;
  // shape is any interface of a closed shape (EInvalidCast for anything else).
  virtual TShapeDataRec readData(IInterface* shape) = 0;
  // Applies to each selected node in index order; a node whose geometry fails keeps its
  // neighbours as they were and the next node is processed. Type and conformity are never
  // written: they have their own commands.
  virtual void writeData(IInterface* shape, const TShapeDataRec& rec) = 0;
};

class CShapeDataValidator : public Implements<TSafeInterfacedObject, IShapeDataValidator> {
 public:
  explicit CShapeDataValidator(bool multiselect) : fMultiselect(multiselect) {}

  TShapeDataRec readData(IInterface* shape) override;
  void writeData(IInterface* shape, const TShapeDataRec& rec) override;

 private:
  // Whether a record may be read from more than one selected node.
  bool fMultiselect;
};

IPtr<IShapeDataValidator> CreateShapeDataValidator(bool multiselect);

double LengthFromShape(double x);
double LengthToShape(double x);
// Radians to degrees rounded to a tenth, halves of a tenth to even.
double DegreesRounded(double x);
double DegreesToRadians(double x);

// A length in shape units as the input format settings show metres, with the unit name when they
// show units.
std::string formatLength(double x);
// An angle in radians as rounded degrees with the degree sign: "90°".
std::string formatDegrees(double x);

}  // namespace quorix
