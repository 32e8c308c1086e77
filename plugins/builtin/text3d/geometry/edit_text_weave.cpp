/*
 * Spans the two rings of one segment with quads on vertices already in the mesh.
 */
#include "plugins/builtin/text3d/geometry/edit_text_weave.h"

#include <algorithm>

namespace quorix::edit_text {

void weave(IProgressiveMesh& mesh, const TWeaveRec& w, std::int32_t a) {
  const auto vertex = [&w](std::int32_t j, std::int32_t r) {
    return w._start + r * w._size_n + std::min(j, w._size_n - 1);
  };
  // Six points with a = 4 give columns 0-4 and 4-5, the second clamped from 8.
  for (std::int32_t j = 0; j <= w._size_n - 2; j += a)
    mesh.addQuad(MakeMeshQuad(vertex(j, 0), vertex(j + a, 0), vertex(j + a, 1), vertex(j, 1), false,
                              w._edge_b && j + a >= w._size_n - 1, false, w._edge_a && j == 0));
}

}  // namespace quorix::edit_text
