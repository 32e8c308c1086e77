// Reading back what a mesh builder wrote: the quads of one level-of-detail window, and vertex
// indices with their visible-edge complement undone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/papi_mesh.h"

namespace quorix::mesh_windows {

inline std::vector<TMeshQuad> WindowQuads(IProgressiveMesh& mesh, std::int32_t window) {
  const TMeshWindow w = mesh.getWindow(window);
  std::vector<TMeshQuad> quads;
  for (std::int32_t i = w._quads._first; i <= w._quads._last; ++i) quads.push_back(mesh.getQuad(i));
  return quads;
}

inline std::int32_t VertexIndex(std::int32_t stored) {
  return stored < 0 ? ~stored : stored;
}

}  // namespace quorix::mesh_windows
