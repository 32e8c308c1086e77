/*
 * Walks the triangles or quads of a mesh window by fetching each from the mesh on demand, through
 * one iterator template for both, and packs edge visibility into the sign of vertex indexes.
 */
#include "core/geometry/papi_mesh.h"

#include "core/base/exceptions.h"

namespace quorix {

namespace {

template <std::size_t N>
bool isEdgeVisible(const std::int32_t (&vertices)[N], int i) {
  // The mask also makes a negative i non-negative: 128 reads slot 0, while -1 becomes 127 and
  // throws.
  const int slot = i & 127;
  if (slot >= int(N)) throw ERangeError();
  return vertices[slot] < 0;
}

// Walks the items of one range of a window, asking the mesh for each.
template <class Item, Item (IProgressiveMesh::*get)(std::int32_t), TMeshIndexRange TMeshWindow::*range>
class CMeshItemIterator : public Implements<TSafeInterfacedObject, IIterator<Item>> {
 public:
  // Starts one before the first item, so moveNext must come before getCurrent; an empty (0, -1)
  // range goes from -1 to 0 and stops.
  CMeshItemIterator(IProgressiveMesh* mesh, const TMeshWindow& window)
      : _mesh(mesh), _window(window), _position((window.*range)._first - 1) {}

  // Returns this same object, so a second enumeration continues from the current position.
  IPtr<IIterator<Item>> getEnumerator() override { return this; }
  Item getCurrent() override { return (_mesh.get()->*get)(_position); }
  bool moveNext() override { return ++_position <= (_window.*range)._last; }

 private:
  IPtr<IProgressiveMesh> _mesh;
  TMeshWindow _window;
  std::int32_t _position;
};

}  // namespace

IPtr<IIterator<TMeshTriangle>> CreateMeshTriangleIterator(IProgressiveMesh* mesh, const TMeshWindow& window) {
  return make<CMeshItemIterator<TMeshTriangle, &IProgressiveMesh::getTriangle, &TMeshWindow::_triangles>>(
      mesh, window);
}

IPtr<IIterator<TMeshQuad>> CreateMeshQuadIterator(IProgressiveMesh* mesh, const TMeshWindow& window) {
  return make<CMeshItemIterator<TMeshQuad, &IProgressiveMesh::getQuad, &TMeshWindow::_quads>>(mesh, window);
}

TMeshQuad MakeMeshQuad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, bool visibleA,
                       bool visibleB, bool visibleC, bool visibleD) {
  // Complement rather than negation lets index 0 carry the mark: ~0 is -1, and ~5 is -6.
  return {{visibleA ? ~a : a, visibleB ? ~b : b, visibleC ? ~c : c, visibleD ? ~d : d}};
}

bool IsTriangleEdgeVisible(const TMeshTriangle& triangle, int i) {
  return isEdgeVisible(triangle._vertices, i);
}

bool IsQuadEdgeVisible(const TMeshQuad& quad, int i) {
  return isEdgeVisible(quad._vertices, i);
}

}  // namespace quorix
