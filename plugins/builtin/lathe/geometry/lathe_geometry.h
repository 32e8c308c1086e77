// The lathe: a flat outline turned about an axis into a surface of revolution, optionally rising
// along the axis and closed by flat caps, written into one progressive mesh with eight levels of
// detail. The element's parameters live in its property set, so an element rebuilt from them looks
// the same wherever it is opened; the build therefore follows one fixed order of double operations
// and narrows to single precision only where a vertex is stored.
//
// Lengths are plug-in units (metres); angles in the data are degrees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/geometry/math_rect.h"
#include "core/geometry/papi_mesh.h"
#include "render/data/scan/gl_tessellator.h"

namespace quorix {

struct INEntityProperties;

struct TLatheData {
  // One polyline per segment of the outline, in outline order.
  TPolylines2D _contour;
  // 0: as many steps as 5-degree turns fit, and a smooth surface; otherwise that many flat facets.
  std::int32_t _steps = 0;
  double _angle = 360.0;
  // Distance of the outline's nearest point from the axis.
  double _offset = 0.0;
  // Rotation of the outline in its own plane before the sweep, degrees.
  double _pivot = 0.0;
  // Rise along the axis over the whole sweep.
  double _height = 0.0;
  // Mirror the outline, which also turns the mesh inside out.
  bool _flip = false;
  // Push the inner rings out so that neighbouring facets meet as in a mitred corner.
  bool _corner = false;
};

// A grid of size_m rings of size_n points from vertex start on; point j of ring i is vertex
// start + i size_n + j. With caps the first and last rings' edges are visible.
struct TWeaveRec {
  std::int32_t size_n = 0;
  std::int32_t size_m = 0;
  std::int32_t start = 0;
  bool caps = false;
};

// What the tessellator makes of flat outlines: separate triangles of double points, three vertices
// each, with a flag per vertex telling whether the edge to the next vertex of its triangle lies on
// an outline.
class CTessellation final : public Implements<TSafeInterfacedObject, ITessellatorCallbacks> {
 public:
  std::vector<float2> _vertices;
  std::vector<bool> _edges;
  // The points fed in, then those made where edges cross; a tessellator vertex's tag indexes them.
  std::vector<float2> _points;
  // The edge flag last reported.
  bool _flag = false;

  // Hands the point to the tessellator as (x, y, 0) within the contour it has open.
  void feed(ITessellator& tessellator, const float2& point);

  void begin() override {}
  void end() override {}
  void edgeFlag(bool flag) override { _flag = flag; }
  void vertex(const TTessellatorVertex& vertex) override;
  TTessellatorVertex combine(const float3& coordinates,
                             const std::array<const TTessellatorVertex*, 4>& vertices,
                             const std::array<float, 4>& weights) override;

 protected:
  ~CTessellation() override = default;
};

// One normal per point of a polyline of two or more points (nothing for fewer): the segment
// normals sign (-dy, dx) made unit, the fallback for a segment too short for a direction; then each
// inner point, in order, the unit sum of its normal and the next segment's (the fallback for a zero
// sum). The first point takes its segment's normal, the last keeps its own.
std::vector<float2> polyline_point_normals(const TPolyline2D& polyline, double sign, const float2& fallback);

// Limits on what a property text or a build may ask for; beyond them the text is unreadable or the
// build refused.
inline constexpr std::int32_t MaxLatheContourPoints = 10000;
inline constexpr std::int32_t MaxLatheContourPolylines = 1000;
inline constexpr std::int32_t MaxLatheSteps = 1000;
inline constexpr std::int64_t MaxLatheVertices = 4000000;

// The defaults, then the element's ".lathe." keys. True when the element holds an outline, which
// makes it a lathe element. A step count beyond MaxLatheSteps reads as the default.
bool read_lathe_properties(TLatheData& data, INEntityProperties& properties);
// Zero numbers and False flags are written as empty texts.
void write_lathe_properties(const TLatheData& data, INEntityProperties& properties);

// "x y;x y|x y;...": nothing for a text with a point that is not two finite numbers, or with more
// than MaxLatheContourPoints points or MaxLatheContourPolylines polylines. Empty polylines and
// points are skipped.
std::optional<TPolylines2D> contour_from_text(std::string_view text);
// Each coordinate in the shortest form of at most 15 significant digits, with ".".
std::string contour_to_text(const TPolylines2D& contour);

// Replaces the mesh's content with the lathe surface: the rings of every polyline of two or more
// points, then per level of detail i = 1 .. 8 its quads (every i-th ring and point), its caps and a
// window of lod 2 / i. ERangeError, with the mesh untouched, for a build of more than
// MaxLatheVertices vertices; EZeroDivide where a length or a homogeneous coordinate is zero.
void build_lathe_mesh(const TLatheData& data, IProgressiveMesh& mesh);

// The outline placed as the preview shows it: y down, centred on height 0 vertically, the axis at
// x = 0 with a gap of a tenth of the width when there is an offset.
TPolylines2D normalized_lathe_contour(const TLatheData& data);

// The triangulation of a cap at step a: every a-th point of each polyline of two or more points and
// its last point, as one contour of the unplaced outline.
IPtr<CTessellation> lathe_cap_triangles(const TPolylines2D& contour, std::int32_t step);

// Adds a cap's triangles: the unplaced points through the placement, then the axis exchange after
// the ring matrix; facing sign along the turned z axis; order 0 reverses the winding (the start cap),
// order 1 keeps it (the end cap).
void add_lathe_cap(IProgressiveMesh& mesh, const CTessellation& triangles, const float3x3& placement,
                   const float4x4& ring, double sign, std::int32_t order);

}  // namespace quorix
