/*
 * Keeps rectangles and diagonals from old files usable. A rectangle is little more than a box: its
 * bounds are set after the base class has been read, and getReplacement hands its data over to a
 * new flat part. A diagonal stays what it is and is read, written and turned into geometry from
 * two parallel vertex rings. setBounds and setRings also update the state that depends on the new
 * values, so changes go through them.
 */
#include "scene/parts/parts_obsolete.h"

#include <algorithm>

#include "core/stream/versions.h"

namespace quorix {

void RegisterObsoletePartClasses() {
  GetStreamableRegistry().registerClass(&TRectangle::classInfo);
  GetStreamableRegistry().registerClass(&TDiagonal::classInfo);
}

namespace {

TBox BoxOfCorners(std::array<TVector_4, 8>& corners, const TMatrix_4x4& matrix) {
  // The caller's array is transformed in place. The box starts from the first transformed corner,
  // not from zeros: corners between 5 and 9 would otherwise give a box from 0 to 9.
  TransformVectors(matrix, corners);
  TBox box{corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y, corners[0].z};
  ExtendBoxByPoints(box, corners);
  return box;
}

}  // namespace

void TRectangle::setBounds(const TBox& bounds) noexcept {
  _bounds = bounds;
  _box = bounds;
}

void TRectangle::read(IClassReader& reader) {
  TPart::read(reader);
  // Must follow the base class read. setBounds fills both _bounds and _box, so the two agree from
  // here on.
  setBounds(getObsoleteBounds());
}

TBox TRectangle::getTransformedBox(const TMatrix_4x4& matrix) {
  std::array<TVector_4, 8> corners = GetBoxCorners(_bounds, 1);
  return BoxOfCorners(corners, matrix);
}

TBox TRectangle::getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  TMatrix_4x4 identity;
  MakeIdentityMatrix(identity);
  return getTransformedBox(UnrotatedAbout(identity, cX, cY, cZ, aX, aY, aZ));
}

void TRectangle::fitToBox(const TBox& box) {
  setBounds(box);
  TPart::fitToBox(box);
}

TStreamable* TRectangle::getReplacement() {
  const double extents[3] = {BoxExtent(_bounds, xAxis), BoxExtent(_bounds, yAxis), BoxExtent(_bounds, zAxis)};
  // min_element returns the first of equal extents: 600 x 18 x 400 gives index 1 and so the Bottom
  // face, 18 x 18 x 400 gives index 0 and Right. The faces array has to keep the x, y, z order of
  // extents.
  const int thinnest = int(std::min_element(extents, extents + 3) - extents);
  constexpr TFace faces[3] = {TFace::Right, TFace::Bottom, TFace::Front};
  TPart* part = getPartClass().getReplacementClass().createAt(0, 0, 0, faces[thinnest]);

  part->setName(getName());
  part->setOwner(getOwner());
  part->setLocks(getLocks());
  part->setUseDimension(getUseDimension());
  part->setPartList(getPartList());
  part->setPriceID(getPriceID());
  part->setLocked(getLocked());
  part->setMaterialName(getMaterialName());
  part->setOldMatRot(getOldMatRot());
  part->setFlip(getFlip());
  part->setIsTransparent(getIsTransparent());
  part->setCutList(getCutList());
  part->setUseList(getUseList());
  part->setUseMeasure(getUseMeasure());
  if (TGroup* parent = getParent()) {
    // The rectangle leaves the group before the new part enters it, which is why the parent is
    // held in a local.
    setParent(nullptr);
    part->setParent(parent);
  }
  part->setBox(_bounds);
  return part;
}

void TDiagonal::setRings(TVector4Array top, TVector4Array bottom) {
  // Taken before the moves, after which the sizes of the arguments can no longer be relied on.
  const std::size_t n = std::min(top.size(), bottom.size());
  _topVertices = std::move(top);
  _bottomVertices = std::move(bottom);
  _prevUnconforms.assign(n, false);
  _nextUnconforms.assign(n, false);
  _box_valid = false;
}

void TDiagonal::read(IClassReader& reader) {
  TDiagonalBase::read(reader);
  if (!IsAtLeast<Version108>(reader)) return;
  const Version100& version = StreamVersion(reader);
  const std::int32_t n = reader.readCount(2 * 4 * version.getFloatSize());
  // Both rings are filled as locals, so a read that raises leaves the held rings untouched.
  TVector4Array top(n), bottom(n);
  const auto readVertex = [&](TVector_4& v) {
    for (double* c : {&v.x, &v.y, &v.z, &v.w}) *c = version.readFloat(reader);
  };
  for (std::int32_t i = 0; i < n; ++i) {
    readVertex(top[i]);
    readVertex(bottom[i]);
  }
  setRings(std::move(top), std::move(bottom));
}

void TDiagonal::write(IClassWriter& writer) {
  TDiagonalBase::write(writer);
  if (!IsAtLeast<Version108>(writer)) return;
  const Version100& version = StreamVersion(writer);
  // Only full pairs are stored: rings of 5 and 4 vertices give a count of 4.
  const std::size_t n = std::min(_topVertices.size(), _bottomVertices.size());
  writer.writeInteger(static_cast<std::int32_t>(n));
  const auto writeVertex = [&](const TVector_4& v) {
    for (double c : {v.x, v.y, v.z, v.w}) version.writeFloat(writer, c);
  };
  for (std::size_t i = 0; i < n; ++i) {
    writeVertex(_topVertices[i]);
    writeVertex(_bottomVertices[i]);
  }
}

std::int32_t TDiagonal::getGeometry(double, double Scale, TPartGeometry& g, const TMatrix_4x4&, bool) {
  TMatrix_4x4 p = _matrix;
  ScaleMatrix(p, Scale, Scale, Scale);
  // The copies in g are transformed, not the members, so repeated calls do not accumulate the
  // scale.
  g.TopVertices = _topVertices;
  g.BottomVertices = _bottomVertices;
  TransformVectors(p, g.TopVertices);
  TransformVectors(p, g.BottomVertices);
  if (mirrorFix() < 0) std::swap(g.TopVertices, g.BottomVertices);
  g.PrevUnConforms = _prevUnconforms;
  g.NextUnConforms = _nextUnconforms;
  MakeIdentityMatrix(g.Tm);
  g.Tx = g.Ty = g.Tz = 1;
  g.Tp = MakeVector(0, 0, 0);
  g.Tb = MakeVector(0, 0, 0);
  return static_cast<std::int32_t>(_topVertices.size());
}

TMatrix_4x4 TDiagonal::getLightMtx(double) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

}  // namespace quorix
