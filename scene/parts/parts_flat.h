// The flat part: a board of constant thickness cut from a closed outline. It turns outline and
// thickness into the two vertex rings the renderer extrudes, measures the board for reports, and
// keeps outline, thickness and placement normalised so that the outline is always the board's
// true contour in millimetres, whatever scaling the placement put into the matrix.
//
// Local space: an outline point (X, Y) is (0.002 X, 0.002 Y); the board spans z from -h to h with
// h = mirrorFix x thickness / 2.
#pragma once

#include <array>

#include "core/config/config_intf.h"
#include "scene/parts/parts.h"
#include "scene/shapes/shapes.h"

namespace quorix {

// Side of the square outline of a new board (times 500 outline units), thickness of a board made
// against a face, and whether boards with arcs keep ordinary zones. Bound by RegisterFlatShapeSettings.
extern double DefaultPieceSize;
extern double DefaultPieceThickness;
extern bool StretchArcs;
void RegisterFlatShapeSettings(IConfiguration* configuration);

// The placed board's local x, y and z edges.
using TMagicVectors = std::array<TVector_4, 3>;

class TFlatShapeClass : public TPartClass {
 public:
  using TPartClass::TPartClass;
  // A board of the default thickness turned to lie against the face at the point, locked along
  // the face's axis.
  TPart* createAt(double X, double Y, double Z, TFace face) const override;
  // A board read from a stream takes the outline it reads, so the stream makes it without the
  // default one.
  const TStreamableClass& getInstanceClass() const override;
};

class TFlatShape : public Implements<Streamable<TFlatShape, TDiagonalBase, "TFlatShape", TFlatShapeClass>,
                                     IShapeListener> {
  // Makes the boards the class stream reads.
  class TStoredClass;
  struct TUnread {
    explicit TUnread() = default;
  };

 public:
  // The default square outline; thickness 0.
  TFlatShape();
  // A board of the class stream, without an outline until read gives it one.
  explicit TFlatShape(TUnread) {}

  // After the free placement: the outline (a shared object from Version386, inline from
  // Version116, else the default one) and the thickness. The read ends normalised.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  void getZones(TAxis axis, CZoneList& zoneList) override;
  double getLODSize() override;
  void doAccept(INVisitor* visitor) override;
  // Width along local x, length along local y, depth along z, in model units.
  void getBaseSizes(double& length, double& width, double& depth) override;
  TBox getGeometryBox() override;
  TMatrix_4x4 getLightMtx(double Scale) override;
  std::int32_t getGeometry(double LOD, double Scale, TPartGeometry& geometry, const TMatrix_4x4& M,
                           bool Magic) override;
  // Equal to the box of the finest geometry under the matrix, bit for bit, and measures the board
  // as that does; the placed rings are not kept.
  TBox getTransformedBox(const TMatrix_4x4& matrix) override;
  INEntity* getNEntity() noexcept override { return &_nflat; }

  void shapeChanged(IClosedShape* shape) override;

  // Rescales outline, thickness and matrix so that the outline measures the board in millimetres;
  // EZeroDivide (nothing changed) when a ratio is not finite.
  void fixShapeAndMatrix();

  IShapeFS* getInternalShape() const noexcept { return _shape.get(); }
  void setInternalShape(IShapeFS* shape);
  // The normalised outline.
  IShapeFS* getShape();
  // Copies the points of value into the board's own outline.
  void setShape(IShapeFS* value);
  double getThin() const noexcept { return _thin; }
  void setThin(double value) noexcept {
    _thin = value;
    noteStoredChange();
  }
  const TMagicVectors& getMagicVectors();
  const TVector_4& getMagicPos();
  // The box and the measures go back to a new board's as well: measuring the board read keeps
  // what it finds, and finds nothing in an outline without rings.
  void prepareReadAgain() override;

 protected:
  ~TFlatShape() override;

  bool getInterface(const TGUID& iid, void** obj) override;
  // An undo snapshot sets every stored field of the board and its bases, and the outline is read
  // into a new shape; what the board computes from them is computed again. A descendant class
  // says so for itself.
  bool readsAgain() const noexcept override { return &getClass() == &classInfo; }

 private:
  friend class TFlatShapeClass;
  static const TStoredClass storedClass;

  IShapeData& outline() const;
  // The rings at n subdivisions in the board's local space; their vertex count.
  std::int32_t localRings(std::int32_t n, TPartGeometry& g);
  // The corners of the local rings' box placed by p; with Magic the board is measured from them.
  std::array<TVector_4, 8> placedCorners(const TBox& local, const TMatrix_4x4& p, bool Magic);
  // Measures the board (its sizes and magic box) as taking its box does, placing no ring.
  void measureLocally();

  TVector_4 _magicPos;
  double _thin = 0;
  IPtr<IShapeFS> _shape;
  double _sizes[3] = {0, 0, 0};
  TMagicVectors _magicVectors;
  TBox _magicBox;
  TPartFace<INFlat> _nflat{*this};
};

// Registers TFlatShape for the class stream; runs when the program starts.
void RegisterFlatShapeClass();

}  // namespace quorix
