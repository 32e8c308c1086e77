#include "scene/meshes/mesh_iterator.h"

#include <algorithm>

namespace quorix {

namespace {

// The range's part that lies inside an array of count items: first and last, empty when first
// passes last.
struct TClamped {
  std::int32_t first;
  std::int32_t last;
};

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

std::int32_t CMeshIterator::relative(std::int32_t stored) const {
  const std::int32_t plain = stored < 0 ? ~stored : stored;
  // In 64 bits and wrapped back: a damaged window's first vertex must not overflow the subtraction.
  const auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::int64_t>(plain) - static_cast<std::int64_t>(_window._vertices._first)));
  return stored < 0 ? ~shifted : shifted;
}

bool CMeshIterator::nextTriangle(TMeshTriangle& triangle) {
  const TClamped range = Clamp(_window._triangles, _mesh->getTriangleCount());
  _current_triangle = std::max(_current_triangle, range.first);
  if (_current_triangle > range.last) return false;
  const TMeshTriangle stored = _mesh->getTriangle(_current_triangle++);
  for (int i = 0; i < 3; ++i) triangle._vertices[i] = relative(stored._vertices[i]);
  return true;
}

bool CMeshIterator::nextQuad(TMeshQuad& quad) {
  const TClamped range = Clamp(_window._quads, _mesh->getQuadCount());
  _current_quad = std::max(_current_quad, range.first);
  if (_current_quad > range.last) return false;
  const TMeshQuad stored = _mesh->getQuad(_current_quad++);
  for (int i = 0; i < 4; ++i) quad._vertices[i] = relative(stored._vertices[i]);
  return true;
}

TVector4Array CMeshIterator::getPoints() {
  const TClamped range = Clamp(_window._vertices, _mesh->getVertexCount());
  TVector4Array points;
  if (range.first > range.last) return points;
  points.reserve(static_cast<std::size_t>(range.last - range.first) + 1);
  for (std::int32_t i = range.first; i <= range.last; ++i) {
    const half3 p = _mesh->getVertex(i)._position;
    points.push_back({{p.x, p.y, p.z, 1}});
  }
  return points;
}

TVector4Array CMeshIterator::getNormals(float factor) {
  const TClamped range = Clamp(_window._vertices, _mesh->getVertexCount());
  TVector4Array normals;
  if (range.first > range.last) return normals;
  normals.reserve(static_cast<std::size_t>(range.last - range.first) + 1);
  for (std::int32_t i = range.first; i <= range.last; ++i) {
    const half3 n = _mesh->getVertex(i)._normal;
    normals.push_back({{double(n.x) * factor, double(n.y) * factor, double(n.z) * factor, 0}});
  }
  return normals;
}

IPtr<IMeshIterator> CreateMeshIterator(IProgressiveMesh* mesh, float lod) {
  TMeshWindow window;
  if (!mesh->getWindowForLOD(window, lod)) ClearMeshWindow(window);
  return make<CMeshIterator>(mesh, window);
}

}  // namespace quorix
