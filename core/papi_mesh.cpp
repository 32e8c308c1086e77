/*
 * Stores each quad edge's visibility in the sign of a vertex index, and reads it back for quads
 * and triangles.
 */
#include "core/papi_mesh.h"

#include "core/exceptions.h"

namespace quorix {

namespace {

template <std::size_t N>
bool isEdgeVisible(const std::int32_t (&vertices)[N], int i) {
  const int slot = i & 127;
  if (slot >= int(N)) throw ERangeError();
  return vertices[slot] < 0;
}

}  // namespace

TMeshQuad MakeMeshQuad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, bool visibleA,
                       bool visibleB, bool visibleC, bool visibleD) {
  // The complement marks even vertex 0, which becomes -1; negation would leave it 0 and the edge
  // hidden.
  return {{visibleA ? ~a : a, visibleB ? ~b : b, visibleC ? ~c : c, visibleD ? ~d : d}};
}

bool IsTriangleEdgeVisible(const TMeshTriangle& triangle, int i) {
  return isEdgeVisible(triangle._vertices, i);
}

bool IsQuadEdgeVisible(const TMeshQuad& quad, int i) {
  return isEdgeVisible(quad._vertices, i);
}

}  // namespace quorix
