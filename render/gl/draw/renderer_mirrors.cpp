/*
 * Finds the flat mirror buffers that face the eye and groups their display-list entries by mirror
 * plane. CollectMirrors asks FacingPlane for the plane of each flat buffer, marks the buffer in
 * its entry, then files the entry under the record findOrAdd returns. The remaining functions turn
 * such a plane into a reflection matrix and into clip planes on either side of it.
 */
#include "render/gl/draw/renderer_mirrors.h"

#include <cmath>
#include <utility>
#include <vector>

namespace quorix {

namespace {

// How far the clip planes stand off the mirror surface, in view units.
constexpr double ClipOffset = 0.0006;

TVector_4 Transformed(const float4x4& matrix, const half3& p) {
  const float3 q = TransformFloat3(matrix, Half3ToFloat3(p));
  return MakeVector(q.x, q.y, q.z);
}

std::optional<TVector_4> OffsetClipPlane(const TVector_4& plane, double offset) {
  TVector_4 result;
  if (!TryNormalizeVector(plane, result)) return std::nullopt;
  // Raising d shifts the plane against its normal: (0, 0, 1, 0) with 0.0006 added holds the points
  // z = -0.0006.
  result.w += offset;
  return result;
}

}  // namespace

void TMirrorRec::init(const TVector_4& plane, bool transparent) {
  mirrorPlane = plane;
  mirrorTransparent = transparent;
  mirrorDisplayRec = make<CList<TDisplayListRec>>();
}

bool PlanesEqual(const TVector_4& a, const TVector_4& b) {
  // With unit normals this is the cosine of the angle between them, so the first tolerance allows
  // about a quarter of a degree. Planes facing opposite ways give -1 and stay apart.
  const double cosine = a.x * b.x + a.y * b.y + a.z * b.z;
  return std::abs(1 - cosine) < 0.00001 && std::abs(a.w - b.w) < 0.0005;
}

TMirrorRec CMirrorList::findOrAdd(const TVector_4& plane, bool transparent) {
  for (std::int32_t i = 0; i < getCount(); ++i) {
    const TMirrorRec& rec = at(i);
    if (rec.mirrorTransparent == transparent && PlanesEqual(rec.mirrorPlane, plane)) return rec;
  }
  TMirrorRec rec;
  rec.init(plane, transparent);
  add(rec);
  return rec;
}

IPtr<IMirrorList> NewMirrorList() {
  return make<CMirrorList>();
}

std::optional<TVector_4> FacingPlane(IVertexBuffer* vertices, const TVector_4& eye, const float4x4& matrix,
                                     bool ccw) {
  const std::int32_t n = VerticesPerFace(vertices->getKind());
  const std::int32_t count = vertices->getCount();
  if (count < n) return std::nullopt;
  const TvbVertex* data = vertices->getData();
  // Newell's normal over every polygon: its length is twice the area, its direction the winding's.
  TVector_4 normal = MakeDirection(0, 0, 0);
  for (std::int32_t first = 0; first + n <= count; first += n)
    for (std::int32_t j = 0; j < n; ++j) {
      const TVector_4 a = Transformed(matrix, data[first + j].vbPosition);
      const TVector_4 b = Transformed(matrix, data[first + (j + 1) % n].vbPosition);
      normal.x += (a.z + b.z) * (b.y - a.y);
      normal.y += (a.x + b.x) * (b.z - a.z);
      // For the square (0, 0), (1, 0), (1, 1), (0, 1) at z = 0 only the third edge adds here: (1 +
      // 1) * (0 - 1) = -2. Negated for ccw and halved, that is 1, the area, pointing to +z.
      normal.z += (a.y + b.y) * (b.x - a.x);
    }
  if (ccw) normal = NegateVector(normal);
  normal = ScaleVector(normal, 0.5);
  const TVector_4 p0 = Transformed(matrix, data[0].vbPosition);
  const double d = -(normal.x * p0.x + normal.y * p0.y + normal.z * p0.z);
  const TVector_4 toPoint = SubtractVectors(p0, eye);
  // The normal must point back towards the eye. An eye lying in the plane or a zero normal gives 0
  // and is turned away too.
  if (normal.x * toPoint.x + normal.y * toPoint.y + normal.z * toPoint.z >= 0) return std::nullopt;
  TVector_4 plane{{normal.x, normal.y, normal.z, d}};
  if (!TryNormalizeVector(plane, plane)) return std::nullopt;
  return plane;
}

void CollectMirrors(IDisplayList* list, IMirrorList* mirrors, const TVector_4& eye, bool reflections) {
  mirrors->clear();
  for (std::int32_t i = 0; i < list->getCount(); ++i) {
    TDisplayListRec* entry = list->getItem(i);
    entry->dlMirrors.clear();
    if (!entry->dlFlags.contains(dlfVisible) || !entry->dlBuffers) continue;
    const TGeometryMaterialFlags material = entry->dlMaterial.gmFlags;
    if (!reflections || !material.contains(mfMirror)) continue;
    // Every mark of the entry is set before it is filed, so that the filed copies carry them all.
    std::vector<TVector_4> planes;
    std::size_t index = 0;
    for (TGeometryBuffer* buffer : *entry->dlBuffers) {
      if (buffer->_flags.contains(vbfFlat)) {
        if (const auto plane =
                FacingPlane(buffer->_vertices.get(), eye, entry->dlMatrix, entry->dlFlags.contains(dlfCCW))) {
          // The marks reach only as far as the last mirror found: a single one at index 2 gives
          // false, false, true.
          entry->dlMirrors.resize(index + 1);
          entry->dlMirrors[index] = true;
          planes.push_back(*plane);
        }
      }
      ++index;
    }
    // findOrAdd returns a copy of the record, but the entry list in it is shared, so the add
    // reaches the stored mirror.
    for (const TVector_4& plane : planes)
      mirrors->findOrAdd(plane, material.contains(mfTransparent)).mirrorDisplayRec->add(*entry);
  }
}

TMatrix_4x4 MirrorMatrixOfPlane(const TVector_4& plane) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  MirrorMatrix(m, plane);
  return m;
}

std::optional<TVector_4> MirrorClipPlaneBelow(const TVector_4& plane) {
  return OffsetClipPlane(plane, -ClipOffset);
}

std::optional<TVector_4> MirrorClipPlaneAbove(const TVector_4& plane) {
  return OffsetClipPlane(plane, ClipOffset);
}

}  // namespace quorix
