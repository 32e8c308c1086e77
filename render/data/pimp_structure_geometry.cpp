/*
 * A geometry yields buffers and a buffer yields vertices, both through iterators that start before
 * their first item. A caller therefore calls moveNext() first and reads getCurrent() only after it
 * returned true; outside that range getCurrent() throws ERangeError. Nothing is converted ahead:
 * each getCurrent() builds a new buffer view or transforms one vertex, so reading twice does the
 * work twice.
 */
#include "render/data/pimp_structure_geometry.h"

#include <cmath>

#include "core/base/exceptions.h"

namespace quorix {

TNGeometryVertex ConvertGeometryVertex(const TvbVertex& vertex, const float4x4& matrix,
                                       const float4x4& texMatrix) {
  TNGeometryVertex out;
  const half3& p = vertex.vbPosition;
  const float4 position = MultiplyFloat4x4ByFloat4(matrix, {p.x, p.y, p.z, 1});
  const double w = position.w != 0 ? position.w : 1;
  out.position = {position.x / w, position.y / w, position.z / w};
  const half3& n = vertex.vbNormal;
  // The fourth component of 0 keeps the matrix's translation out of the normal, which is a
  // direction; the position above passes 1 to receive it.
  const float4 normal = MultiplyFloat4x4ByFloat4(matrix, {n.x, n.y, n.z, 0});
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  const double f = length != 0 ? 1 / length : 1;
  out.normal = {normal.x * f, normal.y * f, normal.z * f};
  const half2& t = vertex.vbTexCoord;
  const float4 uv = MultiplyFloat4x4ByFloat4(texMatrix, {t.x, t.y, 0, 1});
  out.texcoord = {uv.x, uv.y};
  return out;
}

CNGeometry::CNGeometry(IPtr<ILOD> lod, const float4x4& matrix, TNGeometryOrientation orientation)
    : _lod(std::move(lod)), _matrix(matrix), _orientation(orientation) {}

IPtr<IIterator<INGeometryBuffer>> CNGeometry::getEnumerator() {
  return make<CNGeometryIterator>(_lod, _matrix);
}

IPtr<IIterator<INGeometryBuffer>> CNSimpleGeometry::getEnumerator() {
  return make<CNSimpleGeometryIterator>(_current);
}

IPtr<IIterator<TNGeometryVertex>> CNGeometryBuffer::getEnumerator() {
  return make<CNGeometryBufferIterator>(_buffer._vertices, _matrix, _buffer._tex_matrix);
}

std::int32_t CNGeometryBuffer::getCount() {
  return _buffer._vertices ? _buffer._vertices->getCount() : 0;
}

std::int32_t CNGeometryBuffer::getVerticesPerFace() {
  return _buffer._vertices ? VerticesPerFace(_buffer._vertices->getKind()) : 0;
}

IPtr<INGeometryBuffer> CNGeometryIterator::getCurrent() {
  if (_index < 0 || _index >= _lod->getCount()) throw ERangeError();
  return make<CNGeometryBuffer>(*_lod->getItem(_index), _matrix);
}

bool CNGeometryIterator::moveNext() {
  const std::int32_t count = _lod ? _lod->getCount() : 0;
  // Steps at least once, then past duplicates: with three buffers and the middle one flagged, the
  // index goes 0, 2, 3.
  do {
    ++_index;
  } while (_index < count && _lod->getItem(_index)->_flags.contains(vbfDuplicated));
  // A call after the end would otherwise push the index further each time; it stays at the count,
  // where getCurrent() throws.
  if (_index > count) _index = count;
  return _index < count;
}

IPtr<INGeometryBuffer> CNSimpleGeometryIterator::getCurrent() {
  if (!_started || _done) throw ERangeError();
  float4x4 identity;
  MakeIdentityMatrix(static_cast<TMatrix_4x4&>(identity));
  return make<CNGeometryBuffer>(_buffer, identity);
}

// The two flags stand in for an index over one item: the first call returns true, every later one
// false.
bool CNSimpleGeometryIterator::moveNext() {
  if (!_started) {
    _started = true;
  } else {
    _done = true;
  }
  return !_done;
}

TNGeometryVertex CNGeometryBufferIterator::getCurrent() {
  if (_index < 0 || _index >= _vertices->getCount()) throw ERangeError();
  return ConvertGeometryVertex(_vertices->getData()[_index], _matrix, _texMatrix);
}

bool CNGeometryBufferIterator::moveNext() {
  const std::int32_t count = _vertices ? _vertices->getCount() : 0;
  // The test before the step stops the index at the count: for two vertices it runs -1, 0, 1, 2
  // and stays at 2.
  if (_index < count) ++_index;
  return _index < count;
}

}  // namespace quorix
