/*
 * Serves one window of a mesh as elements and vertex vectors. Triangles and quads share the
 * template next but have separate cursors, so the two walks can be interleaved. The window is
 * copied at construction, while the mesh's counts are asked again at each call. getPoints and
 * getNormals go through vectors and leave the cursors alone.
 */
#include "scene/meshes/mesh_iterator.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace quorix {

namespace {

// The range's part that lies inside an array of count items: first and last, empty when first
// passes last.
struct TClamped {
  std::int32_t first;
  std::int32_t last;
};

// A range of -2 to 9 over 5 items becomes 0 to 4. With no items last is at most -1, below any
// first, so the result is empty.
TClamped Clamp(const TMeshIndexRange& range, std::int32_t count) {
  return {std::max(range._first, 0), std::min(range._last, count - 1)};
}

}  // namespace

CMeshIterator::CMeshIterator(IProgressiveMesh* mesh, const TMeshWindow& window)
    : _mesh(mesh), _window(window) {
  reset();
}

TMeshWindow CMeshIterator::getWindow() {
  return _window;
}

void CMeshIterator::reset() {
  _current_triangle = _window._triangles._first;
  _current_quad = _window._quads._first;
}

// A negative index carries its flag as a bitwise complement, so it is undone before the shift and
// redone after it. With a first vertex of 10, 12 becomes 2, and -13, the complement of 12, becomes
// -3, the complement of 2.
std::int32_t CMeshIterator::relative(std::int32_t stored) const {
  const std::int32_t plain = stored < 0 ? ~stored : stored;
  // In 64 bits and wrapped back: a damaged window's first vertex must not overflow the subtraction.
  const auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::int64_t>(plain) - static_cast<std::int64_t>(_window._vertices._first)));
  return stored < 0 ? ~shifted : shifted;
}

template <class TElement>
bool CMeshIterator::next(const TMeshIndexRange& window, std::int32_t count, std::int32_t& current,
                         TElement (IProgressiveMesh::*get)(std::int32_t), TElement& element) {
  const TClamped range = Clamp(window, count);
  // A window starting below 0 leaves the cursor negative after reset; this lifts it to the first
  // real element.
  current = std::max(current, range.first);
  if (current > range.last) return false;
  const TElement stored = (_mesh.get()->*get)(current++);
  // Only the vertex indices of the caller's element are written.
  for (std::size_t i = 0; i < std::size(stored._vertices); ++i)
    element._vertices[i] = relative(stored._vertices[i]);
  return true;
}

bool CMeshIterator::nextTriangle(TMeshTriangle& triangle) {
  return next(_window._triangles, _mesh->getTriangleCount(), _current_triangle,
              &IProgressiveMesh::getTriangle, triangle);
}

bool CMeshIterator::nextQuad(TMeshQuad& quad) {
  return next(_window._quads, _mesh->getQuadCount(), _current_quad, &IProgressiveMesh::getQuad, quad);
}

TVector4Array CMeshIterator::vectors(half3 TMeshVertex::*field, double factor, double w) {
  const TClamped range = Clamp(_window._vertices, _mesh->getVertexCount());
  TVector4Array vectors;
  if (range.first > range.last) return vectors;
  vectors.reserve(static_cast<std::size_t>(range.last - range.first) + 1);
  for (std::int32_t i = range.first; i <= range.last; ++i) {
    const half3 v = _mesh->getVertex(i).*field;
    vectors.push_back({{v.x * factor, v.y * factor, v.z * factor, w}});
  }
  return vectors;
}

TVector4Array CMeshIterator::getPoints() {
  return vectors(&TMeshVertex::_position, 1, 1);
}

TVector4Array CMeshIterator::getNormals(float factor) {
  return vectors(&TMeshVertex::_normal, factor, 0);
}

IPtr<IMeshIterator> CreateMeshIterator(IProgressiveMesh* mesh, float lod) {
  TMeshWindow window;
  if (!mesh->getWindowForLOD(window, lod)) ClearMeshWindow(window);
  return make<CMeshIterator>(mesh, window);
}

}  // namespace quorix
