// Solid lettering from character outlines: both faces triangulated, the outline extruded into side
// walls, in one progressive mesh of eight levels of detail. Font units (y down, cell 2048) become
// plug-in units at 0.0001: the letters lie in the x-z plane, extruded along +y.
#pragma once

#include <vector>

#include "core/geometry/papi_mesh.h"
#include "plugins/builtin/text3d/geometry/edit_text_font.h"

namespace quorix {

// One normal per point: the segment normals sign (-dy, dx), unit length, (0, 0) for a segment too
// short for a direction; each inner point then takes the normalized sum with the next segment's.
// Nothing for fewer than two points.
std::vector<float2> segment_normals(const TPolyline2D& polyline, double sign);

// Replaces the mesh's content. Visible edges: the outline of both faces and an extrusion edge where
// consecutive segments meet sharply (normals' dot product at most 0.8). Segments of fewer than two
// points are left out.
void build_text_mesh(IProgressiveMesh& mesh, const TTextOutline& outline, double depth);

}  // namespace quorix
