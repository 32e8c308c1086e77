/*
 * Turns the flattened outlines of a text into one extruded mesh. The wall vertices are laid down
 * once, before the first level, and a weave record per segment remembers where its vertices start.
 * Each of the eight passes then adds what differs by level: quads between the wall points it
 * keeps, and both caps with vertices of their own. A pass ends with a window over the triangles
 * and quads it has just added, so the counts must be taken before it and no pass may mix with
 * another.
 */
#include "plugins/builtin/text3d/geometry/edit_text_mesh.h"

#include <cmath>

#include "plugins/builtin/lathe/geometry/lathe_geometry.h"
#include "plugins/builtin/text3d/geometry/edit_text_triangulate.h"
#include "plugins/builtin/text3d/geometry/edit_text_weave.h"

namespace quorix {

namespace {

constexpr double FontToPlugin = 0.0001;
constexpr std::int32_t LevelCount = 8;
constexpr double SmoothJunction = 0.8;

half2 Half2Of(double u, double v) {
  return {static_cast<float>(u), static_cast<float>(v)};
}

half3 Half3Of(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Lays the front ring at y = 0, then the back ring at y = depth, p.size() vertices each; weave
// relies on that order. The length restarts with each ring, so facing points share their first
// texture coordinate.
void AddWalls(IProgressiveMesh& mesh, const TPolyline2D& p, const std::vector<float2>& m, double depth) {
  for (const double e : {0.0, depth}) {
    double along = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (k > 0) {
        const double dx = FontToPlugin * p[k].x - FontToPlugin * p[k - 1].x;
        const double dy = FontToPlugin * p[k].y - FontToPlugin * p[k - 1].y;
        along += std::sqrt(dx * dx + dy * dy);
      }
      mesh.addVertexAt(Half3Of(FontToPlugin * p[k].x, e, FontToPlugin * p[k].y),
                       Half3Of(FontToPlugin * m[k].x, 0, FontToPlugin * m[k].y), Half2Of(along, e));
    }
  }
}

// Back face in the tessellator's order, front face reversed with each flag kept on its edge.
void AddCaps(IProgressiveMesh& mesh, const CTessellation& triangles, double depth) {
  const std::vector<float2>& points = triangles._vertices;
  const std::size_t count = points.size() / 3 * 3;
  TMeshTriangle triangle;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t slot = i % 3;
    const float2& p = points[i];
    const std::int32_t index =
        mesh.addVertexAt(Half3Of(FontToPlugin * p.x, depth, FontToPlugin * p.y), Half3Of(0, 1, 0),
                         Half2Of(FontToPlugin * p.x, FontToPlugin * p.y));
    // The complement marks a flagged edge; unlike a minus sign it also works for vertex 0, which
    // becomes -1.
    triangle._vertices[slot] = triangles._edges[i] ? ~index : index;
    if (slot == 2) mesh.addTriangle(triangle);
  }
  bool flags[3] = {};
  for (std::size_t c = 0; c < count; ++c) {
    const std::size_t i = count - 1 - c, slot = c % 3;
    const float2& p = points[i];
    triangle._vertices[slot] =
        mesh.addVertexAt(Half3Of(FontToPlugin * p.x, 0, FontToPlugin * p.y), Half3Of(0, -1, 0),
                         Half2Of(FontToPlugin * p.x, FontToPlugin * p.y));
    // Reversed, a triangle P0 P1 P2 fills the slots as P2 P1 P0, so the flag of edge P1-P2, read
    // with P1 in slot 1, belongs to slot 0. Marking waits for slot 2, when all three flags are
    // known.
    flags[(slot + 2) % 3] = triangles._edges[i];
    if (slot == 2) {
      for (int k = 0; k < 3; ++k)
        if (flags[k]) triangle._vertices[k] = ~triangle._vertices[k];
      mesh.addTriangle(triangle);
    }
  }
}

}  // namespace

std::vector<float2> segment_normals(const TPolyline2D& polyline, double sign) {
  return polyline_point_normals(polyline, sign, {0, 0});
}

void build_text_mesh(IProgressiveMesh& mesh, const TTextOutline& outline, double depth) {
  mesh.clear();
  std::vector<edit_text::TWeaveRec> weaves;
  for (const TGlyphOutline& glyph : outline)
    for (const TContourOutline& contour : glyph) {
      const std::size_t n = contour.size();
      for (std::size_t k = 0; k < n; ++k) {
        const TPolyline2D& segment = contour[k];
        if (segment.size() < 2) continue;
        const std::vector<float2> m = segment_normals(segment, -1);
        const std::vector<float2> next = segment_normals(contour[(k + 1) % n], -1);
        // A right angle gives 0 and is sharp; a turn of 30 degrees gives 0.87 and stays smooth.
        // Only the end of a segment is marked, as the start of the next one is the same edge.
        const bool sharp = next.empty() || DotFloat2(m.back(), next.front()) <= SmoothJunction;
        weaves.push_back({static_cast<std::int32_t>(segment.size()), 2, mesh.getVertexCount(), false, sharp});
        AddWalls(mesh, segment, m, depth);
      }
    }
  for (std::int32_t level = 1; level <= LevelCount; ++level) {
    const std::int32_t t0 = mesh.getTriangleCount(), q0 = mesh.getQuadCount();
    for (const edit_text::TWeaveRec& w : weaves) edit_text::weave(mesh, w, level);
    AddCaps(mesh, *tessellate_outline(outline, level), depth);
    // The vertex range starts at 0 in every window because all levels share the wall vertices at
    // the front.
    mesh.addWindow(MakeMeshWindow({0, mesh.getVertexCount() - 1}, {t0, mesh.getTriangleCount() - 1},
                                  {q0, mesh.getQuadCount() - 1}, 2.0 / level));
  }
}

}  // namespace quorix
