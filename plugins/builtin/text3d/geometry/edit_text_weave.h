// The side walls of extruded lettering: each outline segment's front and back rings woven into quads,
// at a level of detail taking every a-th point.
#pragma once

#include <cstdint>

#include "core/geometry/papi_mesh.h"

namespace quorix::edit_text {

// Point j of ring r (0 front, 1 back) is vertex _start + r _size_n + j. _edge_a and _edge_b make the
// first and the last column's edges along the extrusion visible.
struct TWeaveRec {
  std::int32_t _size_n = 0;
  std::int32_t _size_m = 2;
  std::int32_t _start = 0;
  bool _edge_a = false;
  bool _edge_b = false;
};

// The quads of columns 0, a, 2a ... (indices clamped to the last point); the edges along the outline
// stay hidden.
void weave(IProgressiveMesh& mesh, const TWeaveRec& w, std::int32_t a);

}  // namespace quorix::edit_text
