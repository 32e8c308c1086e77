/*
 * Turns a closed outline and a thickness into two vertex rings, places them by a matrix and
 * measures the board from the placed corners of the rings' local box. The measures (_sizes,
 * _magicVectors, _magicPos, _magicBox) are shared state written by placedCorners, so the getters
 * call getBox before reading them. fixShapeAndMatrix uses the same measures to move scaling out of
 * the matrix into outline and thickness, and reading a board ends with it. A changed outline
 * invalidates the box and the cached geometry before the change is passed on.
 */
#include "scene/parts/parts_flat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/base/events.h"
#include "scene/entities/figures_zones.h"
#include "scene/shapes/borg.h"
#include "scene/shapes/splines.h"

namespace quorix {

// 0.8 times 500 makes an outline side of 400 units, which OutlineScale brings back to 0.8 in local
// space.
double DefaultPieceSize = 0.8;
double DefaultPieceThickness = 0.018;
bool StretchArcs = false;

void RegisterFlatShapeSettings(IConfiguration* configuration) {
  Bind(configuration, DefaultPieceSize, "general", "default.piece.size");
  Bind(configuration, DefaultPieceThickness, "general", "default.piece.thickness");
  Bind(configuration, StretchArcs, "edit", "stretchArcs");
}

void RegisterFlatShapeClass() {
  GetStreamableRegistry().registerClass(&TFlatShape::classInfo);
}

namespace {

// Outline units to local units.
constexpr double OutlineScale = 0.002;

struct TFacePlacement {
  double alpha;  // about x, degrees
  double beta;   // about y, degrees
  TAxis lock;
};

// Indexed by int(face), so the rows must keep the order of TFace. Each rotation carries local z,
// the thickness, onto the axis in lock: 90 degrees about y lays it along x, hence xAxis for Right.
constexpr TFacePlacement FacePlacements[6] = {
    {0, 270, xAxis},  // Left
    {-90, 0, yAxis},  // Bottom
    {0, 180, zAxis},  // Back
    {0, 90, xAxis},   // Right
    {270, 0, yAxis},  // Top
    {0, 0, zAxis},    // Front
};

// The order is relied on by index: c[3] - c[0] is the x edge, c[0] - c[4] the y edge reversed and
// c[1] - c[0] the z edge. Corners 0 to 3 lie at yMin, 4 to 7 at yMax.
std::array<TVector_4, 8> RingCorners(const TBox& b) {
  return {MakeVector(b.xMin, b.yMin, b.zMin), MakeVector(b.xMin, b.yMin, b.zMax),
          MakeVector(b.xMax, b.yMin, b.zMax), MakeVector(b.xMax, b.yMin, b.zMin),
          MakeVector(b.xMin, b.yMax, b.zMin), MakeVector(b.xMin, b.yMax, b.zMax),
          MakeVector(b.xMax, b.yMax, b.zMax), MakeVector(b.xMax, b.yMax, b.zMin)};
}

// A seed for the extending functions. Starting from a zero box instead would pull the origin into
// every result.
TBox PointBox(const TVector_4& p) {
  return {p.x, p.y, p.z, p.x, p.y, p.z};
}

// Both boxes extended by the points of one ring, the placed one by the points placed by p: one
// pass where RingsBox and the placed rings' box take two. Every point of a ring has the ring's z
// and w = 1 (TessellateFlatOutline), so their products with p are the same for all and are taken
// once; the sums run in TransformVector's order, so every placed point is TransformVector's, bit for
// bit, and so is every min and max (taken in the points' order).
void ExtendBoxes(TBox& localBox, TBox& placedBox, const TMatrix_4x4& p, const TVector4Array& ring) {
  // The ring must not be empty; the callers return on a zero vertex count before they get here.
  const double z = ring.front().z, w = ring.front().w;
  const double x0 = p[0].x, y0 = p[0].y, c0 = p[0].z * z, w0 = p[0].w * w;
  const double x1 = p[1].x, y1 = p[1].y, c1 = p[1].z * z, w1 = p[1].w * w;
  const double x2 = p[2].x, y2 = p[2].y, c2 = p[2].z * z, w2 = p[2].w * w;
  TBox l = localBox, b = placedBox;
  l.zMin = std::min(l.zMin, z);
  l.zMax = std::max(l.zMax, z);
  for (const TVector_4& point : ring) {
    const double qx = x0 * point.x + y0 * point.y + c0 + w0;
    const double qy = x1 * point.x + y1 * point.y + c1 + w1;
    const double qz = x2 * point.x + y2 * point.y + c2 + w2;
    l.xMin = std::min(l.xMin, point.x);
    l.yMin = std::min(l.yMin, point.y);
    l.xMax = std::max(l.xMax, point.x);
    l.yMax = std::max(l.yMax, point.y);
    b.xMin = std::min(b.xMin, qx);
    b.yMin = std::min(b.yMin, qy);
    b.zMin = std::min(b.zMin, qz);
    b.xMax = std::max(b.xMax, qx);
    b.yMax = std::max(b.yMax, qy);
    b.zMax = std::max(b.zMax, qz);
  }
  localBox = l;
  placedBox = b;
}

// The local box of ExtendBoxes alone, min for min, for a measure that places nothing.
void ExtendLocalBox(TBox& localBox, const TVector4Array& ring) {
  const double z = ring.front().z;
  TBox l = localBox;
  l.zMin = std::min(l.zMin, z);
  l.zMax = std::max(l.zMax, z);
  for (const TVector_4& point : ring) {
    l.xMin = std::min(l.xMin, point.x);
    l.yMin = std::min(l.yMin, point.y);
    l.xMax = std::max(l.xMax, point.x);
    l.yMax = std::max(l.yMax, point.y);
  }
  localBox = l;
}

TBox RingsBox(const TVector4Array& top, const TVector4Array& bottom) {
  const TVector_4& first = top.front();
  TBox box{first.x, first.y, first.z, first.x, first.y, first.z};
  ExtendBoxByPoints(box, top);
  ExtendBoxByPoints(box, bottom);
  return box;
}

// A size over an extent; 1 where either is nothing.
double Ratio(double size, double extent) {
  if (std::abs(size) <= 1e-12 || std::abs(extent) <= 1e-16) return 1;
  const double ratio = size / extent;
  if (!std::isfinite(ratio)) throw EZeroDivide();
  return ratio;
}

// S(scale) . M: the placement the rings get.
TMatrix_4x4 Placement(const TMatrix_4x4& M, double scale) {
  TMatrix_4x4 p = M;
  ScaleMatrix(p, scale, scale, scale);
  return p;
}

double Reciprocal(double value) {
  const double r = 1 / value;
  if (!std::isfinite(r)) throw EZeroDivide();
  return r;
}

}  // namespace

// The thickness is set here because the constructor leaves it 0. The translation comes last, so X,
// Y and Z are neither scaled nor rotated.
TPart* TFlatShapeClass::createAt(double X, double Y, double Z, TFace face) const {
  auto* part = static_cast<TFlatShape*>(create());
  part->setThin(DefaultPieceThickness);
  const TFacePlacement& placement = FacePlacements[int(face)];
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  ScaleMatrix(m, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit);
  RotateMatrixZ(m, 0);
  RotateMatrixXDeg(m, placement.alpha);
  RotateMatrixYDeg(m, placement.beta);
  TranslateMatrix(m, X, Y, Z);
  part->setMatrix(m);
  TLocks locks;
  locks.include(placement.lock);
  part->setLocks(locks);
  return part;
}

// Creates through the TUnread constructor, which skips the default outline; read has to supply one
// before the board's geometry is asked for.
class TFlatShape::TStoredClass final : public TFlatShapeClass {
 public:
  using TFlatShapeClass::TFlatShapeClass;
  TStreamable* create() const override { return make<TFlatShape>(TUnread()); }
  const TStreamableClass& getInstanceClass() const override { return *this; }
};

// Constant initialisation makes the object usable by initialisers that run at program start,
// whatever their order across source files.
constinit const TFlatShape::TStoredClass TFlatShape::storedClass{"TFlatShape", &TDiagonalBase::classInfo};

const TStreamableClass& TFlatShapeClass::getInstanceClass() const {
  // Compared by address, so only the class object of TFlatShape itself is exchanged; that of a
  // descendant answers with itself and keeps its own create.
  if (this == &TFlatShape::classInfo) return TFlatShape::storedClass;
  return *this;
}

TFlatShape::TFlatShape() {
  IPtr<IShapeFS> shape = CreateClosedShape(DefaultPieceSize * 500.0);
  setInternalShape(shape.get());
}

// Disconnects this board as a listener, since an outline still held elsewhere can outlive it.
TFlatShape::~TFlatShape() {
  setInternalShape(nullptr);
}

bool TFlatShape::getInterface(const TGUID& iid, void** obj) {
  if (AnswerFace<INFlat>(&_nflat, iid, obj) || AnswerFace<INPart>(&_nflat, iid, obj)) return true;
  // The board's render geometry lives with its outline's points.
  if (iid == IGeometryHolder::iid) return _shape && _shape->QueryInterface(iid, obj) == S_OK;
  return Implements::getInterface(iid, obj);
}

// Needs _shape to be set, which is not yet so for a stream board before read.
IShapeData& TFlatShape::outline() const {
  // The outline is held for as long as the part, so its point list is too.
  return *query<IShapeData>(_shape.get()).get();
}

// Setting the same outline again neither notes a change nor connects twice. The old outline is
// disconnected before the assignment, which may release the last reference to it.
void TFlatShape::setInternalShape(IShapeFS* shape) {
  if (shape == _shape.get()) return;
  noteStoredChange();
  auto* listener = static_cast<IShapeListener*>(this);
  if (_shape) DisconnectEvents(_shape.get(), listener);
  _shape = shape;
  if (_shape) ConnectEvents(_shape.get(), listener, "shape -> FlatShape");
}

// Not a plain getter: it may rescale the outline, thickness and matrix and note a stored change,
// and it drops the cached box.
IShapeFS* TFlatShape::getShape() {
  fixShapeAndMatrix();
  return _shape.get();
}

void TFlatShape::setShape(IShapeFS* value) {
  _shape->assign(value);
  fixShapeAndMatrix();
  // Comes last, when outline, thickness and matrix already agree again.
  _shape->notifyChanged();
}

// The caches go first, so whoever reads the board in answer to changed gets fresh geometry.
void TFlatShape::shapeChanged(IClosedShape*) {
  _box_valid = false;
  drop_cached_geometry();
  changed(true, true);
}

const TMagicVectors& TFlatShape::getMagicVectors() {
  getBox();
  return _magicVectors;
}

const TVector_4& TFlatShape::getMagicPos() {
  getBox();
  return _magicPos;
}

void TFlatShape::getBaseSizes(double& length, double& width, double& depth) {
  getBox();
  length = _sizes[1];
  width = _sizes[0];
  depth = _sizes[2];
}

// The diagonal of the board's face, with the thickness left out: edges of 3 and 4 give 5.
double TFlatShape::getLODSize() {
  getBox();
  return std::sqrt(_sizes[1] * _sizes[1] + _sizes[0] * _sizes[0]);
}

TBox TFlatShape::getGeometryBox() {
  TBox box;
  // Half the thickness goes to each side of z = 0, so 0.018 spans 0.009 either way. The matrix
  // plays no part in this box.
  CentredOutlineBox(outline(), box, mirrorFix() * _thin / 2, OutlineScale);
  return box;
}

void TFlatShape::doAccept(INVisitor* visitor) {
  if (visitor->visitFlat(&_nflat)) visitor->leaveFlat(&_nflat);
}

std::int32_t TFlatShape::localRings(std::int32_t n, TPartGeometry& g) {
  const double h = mirrorFix() * _thin / 2;
  return TessellateFlatOutline(n, outline(), g.TopVertices, g.BottomVertices, g.PrevUnConforms,
                               g.NextUnConforms, h, OutlineScale);
}

std::array<TVector_4, 8> TFlatShape::placedCorners(const TBox& local, const TMatrix_4x4& p, bool Magic) {
  std::array<TVector_4, 8> c = RingCorners(local);
  TransformVectors(p, c);
  // The edges are measured after placement, so the sizes include the scaling in p, while _magicBox
  // stays local. fixShapeAndMatrix needs exactly this pair to find the scaling per axis.
  if (Magic) {
    const TVector_4 u = SubtractVectors(c[3], c[0]);
    const TVector_4 v = SubtractVectors(c[0], c[4]);
    const TVector_4 w = SubtractVectors(c[1], c[0]);
    _magicVectors = {u, v, w};
    _sizes[0] = VectorLength(u);
    _sizes[1] = VectorLength(v);
    _sizes[2] = VectorLength(w);
    _magicPos = c[1];
    _magicBox = local;
  }
  return c;
}

std::int32_t TFlatShape::getGeometry(double LOD, double Scale, TPartGeometry& g, const TMatrix_4x4& M,
                                     bool Magic) {
  const std::int32_t count = localRings(SubdivisionsForLOD(static_cast<float>(LOD)), g);
  // An outline without rings leaves the earlier measures and the texture fields of g untouched.
  if (count == 0) return 0;

  const TMatrix_4x4 p = Placement(M, Scale);
  // The box has to be taken before the next two lines, which overwrite the local rings with placed
  // ones.
  const std::array<TVector_4, 8> c = placedCorners(RingsBox(g.TopVertices, g.BottomVertices), p, Magic);
  TransformVectors(p, g.TopVertices);
  TransformVectors(p, g.BottomVertices);

  TVector_4 u = SubtractVectors(c[3], c[0]);
  TVector_4 v = SubtractVectors(c[0], c[4]);
  const TVector_4 w = SubtractVectors(c[1], c[0]);
  // Each pass is a quarter turn of the texture axes, (u, v) to (v, -u); two passes give (-u, -v)
  // and four the start again. The flip follows the turns, so it mirrors along the turned u.
  for (std::int32_t i = 0; i < getOldMatRot(); ++i) {
    const TVector_4 turned = NegateVector(u);
    u = v;
    v = turned;
  }
  if (getFlip()) u = NegateVector(u);

  if (ITexture* texture = getTexture()) {
    const std::int32_t xSize = texture->getXSize();
    const std::int32_t ySize = texture->getYSize();
    // A texture of size 500 repeats every 0.5; a size of 0 stretches it over the whole edge, which
    // after an odd number of turns is the other one.
    g.Tx = xSize != 0 ? xSize * 0.001 : VectorLength(u);
    g.Ty = ySize != 0 ? ySize * 0.001 : VectorLength(v);
  }
  g.Tp = c[5];
  g.Tb = c[7];

  MakeIdentityMatrix(g.Tm);
  // A zero edge has no direction, so a board of zero thickness, for instance, keeps the identity.
  if (VectorLength(u) != 0 && VectorLength(v) != 0 && VectorLength(w) != 0) {
    try {
      RotateMatrixToAxes(g.Tm, u, v, w);
    } catch (const Exception&) {
      // Degenerate axes leave the identity.
      MakeIdentityMatrix(g.Tm);
    }
  }
  return count;
}

TBox TFlatShape::getTransformedBox(const TMatrix_4x4& matrix) {
  // The finest geometry's box as TDiagonalBase takes it, point for point in the same order, without
  // keeping the placed rings: moving and reading boards measures every one of them. The local rings
  // go to buffers kept between calls (boxes are taken on the main thread, one board at a time).
  thread_local TPartGeometry rings;
  if (localRings(MaxSubdivisions, rings) == 0) return TBox{};
  const TMatrix_4x4 p = Placement(matrix, 1);
  TBox local = PointBox(rings.TopVertices.front());
  TBox placed = PointBox(TransformVector(p, rings.TopVertices.front()));
  ExtendBoxes(local, placed, p, rings.TopVertices);
  ExtendBoxes(local, placed, p, rings.BottomVertices);
  // Called for its side effect: Magic stores the measures, and the corners returned are not
  // needed.
  placedCorners(local, p, true);
  return placed;
}

// Refreshes the measures under _matrix but leaves _box and _box_valid alone, as no placed box is
// computed.
void TFlatShape::measureLocally() {
  thread_local TPartGeometry rings;
  if (localRings(MaxSubdivisions, rings) == 0) return;
  TBox local = PointBox(rings.TopVertices.front());
  ExtendLocalBox(local, rings.TopVertices);
  ExtendLocalBox(local, rings.BottomVertices);
  placedCorners(local, Placement(_matrix, 1), true);
}

TMatrix_4x4 TFlatShape::getLightMtx(double Scale) {
  TMatrix_4x4 r;
  MakeIdentityMatrix(r);
  TPartGeometry g;
  const double h = mirrorFix() * _thin / 2;
  if (TessellateFlatOutline(MaxSubdivisions, outline(), g.TopVertices, g.BottomVertices, g.PrevUnConforms,
                            g.NextUnConforms, h, OutlineScale) == 0)
    return r;
  std::array<TVector_4, 8> c = RingCorners(RingsBox(g.TopVertices, g.BottomVertices));
  TMatrix_4x4 p = _matrix;
  ScaleMatrix(p, Scale, Scale, Scale);
  TransformVectors(p, c);
  try {
    // Both edges in the plane are reversed compared with _magicVectors. The cross product of -x
    // and -y is +z, so the three axes form a right-handed frame as long as the matrix does not
    // mirror.
    RotateMatrixToAxes(r, SubtractVectors(c[0], c[3]), SubtractVectors(c[0], c[4]),
                       SubtractVectors(c[1], c[0]));
    RotateMatrixX(r, -std::numbers::pi / 2);
  } catch (const Exception&) {
    // The orientation as far as it got.
  }
  return r;
}

void TFlatShape::fixShapeAndMatrix() {
  // A destructor does the dropping, so it happens on the early return and on a throw as well as at
  // the normal end.
  struct TDrop {
    TFlatShape& part;
    ~TDrop() {
      part._box_valid = false;
      part.drop_cached_geometry();
    }
  } drop{*this};

  // What getBaseSizes gives, without the placed box, which goes stale here at once.
  if (!_box_valid) measureLocally();
  double length = _sizes[1], width = _sizes[0], depth = _sizes[2];
  // Comes to 0.1, so a measured width of 8000 model units is 800 mm.
  constexpr double MillimetresPerModelUnit = 1e-4 * 1e3;
  length *= MillimetresPerModelUnit;
  width *= MillimetresPerModelUnit;
  depth *= MillimetresPerModelUnit;
  // Brings the local extent back to outline units: 0.8 / 0.002 = 400. With a width of 800 mm sx is
  // then 2, so the outline doubles to 800 units and the matrix takes 0.5 along x. The board keeps
  // its size, and a second run finds a ratio of 1.
  const double ex = BoxExtent(_magicBox, xAxis) / OutlineScale;
  const double ey = BoxExtent(_magicBox, yAxis) / OutlineScale;
  const double ez = BoxExtent(_magicBox, zAxis) * 1000;
  const double sx = Ratio(width, ex), sy = Ratio(length, ey), sz = Ratio(depth, ez);
  if (std::abs(sx) <= 1e-12 || std::abs(sy) <= 1e-12 || std::abs(sz) <= 1e-12) return;
  // Everything that can throw EZeroDivide is done before the first assignment below, so a failure
  // leaves outline, thickness and matrix as they were.
  const double rx = Reciprocal(sx), ry = Reciprocal(sy), rz = Reciprocal(sz);

  TMatrix_4x4 scale;
  MakeIdentityMatrix(scale);
  ScaleMatrix(scale, rx, ry, rz);
  const TMatrix_4x4 matrix = MultiplyMatrices(scale, _matrix);
  const double thin = _thin * sz;
  // Compared bit by bit, so a board that is already normalised is not marked as changed merely by
  // being looked at.
  if (std::memcmp(&matrix, &_matrix, sizeof matrix) != 0 || std::memcmp(&thin, &_thin, sizeof thin) != 0)
    noteStoredChange();
  _matrix = matrix;
  _shape->scale(sx, sy);
  _thin = thin;
}

void TFlatShape::getZones(TAxis axis, CZoneList& zoneList) {
  // Taken first because it also refreshes _magicVectors, read below.
  const TBox box = getBox();
  if (!StretchArcs && _shape->hasArcs()) {
    const TVector_4& thickness = _magicVectors[2];
    const double along[3] = {thickness.x, thickness.y, thickness.z};
    bool parallel = true;
    for (int k = 0; k < 3; ++k) {
      // Every component off the axis must be within 1e-5 for the thickness to count as parallel.
      // For the x axis a thickness of (0, 0, 180) fails at k = 2, so a board with arcs becomes one
      // zone over its whole extent and its arcs are not divided.
      if (k != axis && !(along[k] > -1e-5 && along[k] < 1e-5)) parallel = false;
    }
    if (!parallel) {
      zoneList.add(box.minima(axis), box.maxima(axis));
      return;
    }
  }
  TDiagonalBase::getZones(axis, zoneList);
}

void TFlatShape::prepareReadAgain() {
  TFreeBase::prepareReadAgain();
  _box = TBox{};
  // Without this, fixShapeAndMatrix at the end of the next read would skip measuring and work with
  // the sizes of the earlier state.
  _box_valid = false;
  _magicPos = TVector_4{};
  _sizes[0] = _sizes[1] = _sizes[2] = 0;
  _magicVectors = TMagicVectors{};
  _magicBox = TBox{};
  _thin = 0;
}

void TFlatShape::read(IClassReader& reader) {
  TDiagonalBase::read(reader);
  if (IsAtLeast<Version386>(reader)) {
    IPtr<IInterface> read = reader.readNewInterface(nullptr);
    IPtr<IShapeFS> shape = query<IShapeFS>(read.get());
    // Checked before the outline is replaced, so an object of another kind leaves the present one
    // in place.
    if (!shape) throw EInvalidCast();
    setInternalShape(shape.get());
  } else {
    // A board of the stream gets the outline a new board has.
    if (!_shape) setInternalShape(CreateClosedShape(DefaultPieceSize * 500.0).get());
    if (IsAtLeast<Version116>(reader)) {
      outline().clear();
      query<IStreamable>(_shape.get())->read(reader);
    }
  }
  // In older streams the thickness is absent and keeps its value, which is 0 for a new board.
  if (IsAtLeast<Version116>(reader)) _thin = StreamVersion(reader).readFloat(reader);
  try {
    // Has to follow both the outline and the thickness, since it measures the two together.
    fixShapeAndMatrix();
  } catch (const EZeroDivide&) {
    // A degenerate board stays as it was read; the rest of the project still loads.
  }
}

// Base, outline, thickness: order and version limits must mirror read, or every later value in the
// stream would be read from the wrong place.
void TFlatShape::write(IClassWriter& writer) {
  TDiagonalBase::write(writer);
  if (IsAtLeast<Version386>(writer)) {
    writer.writeNewInterface(_shape.get());
  } else if (IsAtLeast<Version116>(writer)) {
    query<IStreamable>(_shape.get())->write(writer);
  }
  if (IsAtLeast<Version116>(writer)) StreamVersion(writer).writeFloat(writer, _thin);
}

}  // namespace quorix
