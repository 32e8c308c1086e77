// Two kinds of part that only old files hold: the rectangle, which becomes a flat part as soon as
// it has been read, and the diagonal, a board stored as explicit vertex rings.
#pragma once

#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"

namespace quorix {

class TRectangleClass : public TPartClass {
 public:
  using TPartClass::TPartClass;
  const TPartClass& getReplacementClass() const override { return TFlatShape::classInfo; }
};

class TRectangle : public Streamable<TRectangle, TPart, "TRectangle", TRectangleClass> {
 public:
  void read(IClassReader& reader) override;

  TBox getTransformedBox(const TMatrix_4x4& matrix) override;
  TBox getBox() override { return _bounds; }
  TBox getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) override;
  void fitToBox(const TBox& box) override;
  // A flat part against the face of the thinnest side, fitted into the bounds, with the
  // rectangle's entity data, material and list flags.
  TStreamable* getReplacement() override;

  const TBox& getBounds() const noexcept { return _bounds; }
  void setBounds(const TBox& bounds) noexcept;

 private:
  TBox _bounds;
};

class TDiagonal : public Streamable<TDiagonal, TDiagonalBase, "TDiagonal"> {
 public:
  // After the free placement, from Version108: the number of vertex pairs, then each pair (top,
  // bottom) as four floats a vertex.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  // The rings placed by the part's own matrix (LOD, M and Magic do not apply), exchanged when
  // mirrored; identity texture axes, unit texture sizes.
  std::int32_t getGeometry(double LOD, double Scale, TPartGeometry& geometry, const TMatrix_4x4& M,
                           bool Magic) override;
  // The old boards were never lights: the unturned orientation.
  TMatrix_4x4 getLightMtx(double Scale) override;

  const TVector4Array& getTopVertices() const noexcept { return _topVertices; }
  const TVector4Array& getBottomVertices() const noexcept { return _bottomVertices; }
  void setRings(TVector4Array top, TVector4Array bottom);

 private:
  TVector4Array _topVertices;
  TVector4Array _bottomVertices;
  TBooleanArray _prevUnconforms;
  TBooleanArray _nextUnconforms;
};

// Registers TRectangle and TDiagonal for the class stream; runs when the program starts.
void RegisterObsoletePartClasses();

}  // namespace quorix
