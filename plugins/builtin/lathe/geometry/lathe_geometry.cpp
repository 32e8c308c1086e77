/*
 * Turns a flat outline into a swept surface with optional end caps and stores it in a progressive
 * mesh at eight levels of detail. Property texts are read into TLatheData, from which
 * build_lathe_mesh derives one TLathe whose step count, angle and placement the whole build
 * shares. Its sweep lays down rings of vertices and records them as grids, which Weave joins into
 * quads at a stride equal to the level. Caps are triangulated from the unplaced outline and
 * carried to both ends. Counting and weaving come before the mesh is cleared, so a build refused
 * for its size leaves the old content.
 */
#include "plugins/builtin/lathe/geometry/lathe_geometry.h"

#include <cmath>
#include <numbers>

#include "core/base/rtl_math.h"
#include "core/base/sys_utils.h"
#include "plugins/builtin/common/papi_tools_dot_separator.h"
#include "scene/entities/property_list.h"

namespace quorix {

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;
constexpr std::int32_t LevelCount = 8;

const char* const SegmentsKey = ".lathe.segments";
const char* const StepsKey = ".lathe.steps";
const char* const AngleKey = ".lathe.angle";
const char* const OffsetKey = ".lathe.offset";
const char* const PivotKey = ".lathe.pivot";
const char* const HeightKey = ".lathe.height";
const char* const FlipKey = ".lathe.flip";
const char* const CornerKey = ".lathe.corner";

// The pieces of the text between separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The pieces are views into the text, which has to outlive them. "a;;b" gives "a", "" and "b",
  // so skipping empty pieces is left to the callers.
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

float2 Normalized2(const float2& v) {
  const double r = CheckedReciprocal(std::sqrt(v.x * v.x + v.y * v.y));
  return {v.x * r, v.y * r};
}

float4 Normalized4(const float4& v) {
  const double r = CheckedReciprocal(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w));
  return {v.x * r, v.y * r, v.z * r, v.w * r};
}

half3 ToHalf3(const float4& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

double Length3(const float3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Rows (1, 0, 0), (0, 0, 1), (0, 1, 0): the sweep runs about y, the finished axis is z.
float4x4 AxisMatrix() {
  return {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
}

float4x4 Identity4() {
  float4x4 m;
  MakeIdentityFloat4x4(m);
  return m;
}

float4x4 RotationY(double angle) {
  float4x4 m = Identity4();
  RotateFloat4x4Y(m, angle);
  return m;
}

// The position A M (x, y, 0, 1) divided by its fourth component.
half3 PlacedPosition(const float4x4& am, const float2& q) {
  return Float3ToHalf3(TransformFloat3(am, {q.x, q.y, 0}));
}

std::int32_t VertexIndex(const std::vector<TMeshVertex>& vertices) {
  return static_cast<std::int32_t>(vertices.size());
}

// One build's shared values.
struct TLathe {
  const TLatheData& data;
  double s = 1;  // -1 flipped
  std::int32_t n = 1;
  double phi = 0;  // step angle, radians
  float3x3 placement{};
  float4x4 axes = AxisMatrix();
  bool caps = false;
  bool faceted = false;

  explicit TLathe(const TLatheData& d) : data(d) {
    s = d._flip ? -1 : 1;
    // A smooth sweep takes steps of about 5 degrees: 360 gives 72 and 12 gives 2, while 2 degrees
    // would round to 0 and is raised to 1, because n divides the angle and the height.
    n = d._steps != 0 ? d._steps : std::max(1, RoundToInt(d._angle / 5));
    phi = (d._angle / n) * DegreesToRadians;
    MakeIdentityFloat3x3(placement);
    RotateFloat3x3(placement, -(d._pivot * DegreesToRadians) * s);
    ScaleFloat3x3(placement, s, 1);
    // The bounds are taken after the turn and the mirroring, as the shift depends on their result.
    // With bounds starting at x 2 and y 1 and an offset of 0.5 it is (-1.5, -1): the left edge
    // lands at the offset, the lowest point at height 0.
    const TRect2D bounds = PolylinesBounds(placement, d._contour);
    if (!IsEmptyRect2D(bounds)) TranslateFloat3x3(placement, d._offset - bounds.x1, -bounds.y1);
    // A full turn without rise closes on itself and needs no caps; with a height it still ends in
    // two open outlines, as a partial turn does.
    caps = !(SameValue(d._angle, 360) && IsZero(d._height));
    faceted = d._steps != 0;
  }

  bool cornered() const { return data._corner && n > 1; }

  // The vertices a build adds for its rings.
  std::int64_t ringVertexCount() const {
    // Must agree with the rings sweep adds, since the size limit and the reservation rest on it.
    // Four points make 4 * 73 = 292 vertices at 72 smooth steps, and 4 * 24 = 96 with 12 facets,
    // which have two rings each. A negative step count adds none.
    std::int64_t rings = 0;
    if (!faceted)
      rings = std::int64_t{n} + 1;
    else if (n > 0)
      rings = 2 * std::int64_t{n};
    std::int64_t count = 0;
    for (const TPolyline2D& polyline : data._contour)
      if (polyline.size() >= 2) count += static_cast<std::int64_t>(polyline.size()) * rings;
    return count;
  }

  void addRing(std::vector<TMeshVertex>& vertices, const TPolyline2D& p, const std::vector<float2>& m,
               std::int32_t r, const float4x4& ring, const float4x4& normalTurn) const {
    const float4x4 am = MultiplyFloat4x4(ring, axes);
    // Positions use the ring matrix with its rise, normals a turn of their own: sweep passes the
    // same normalTurn for both rings of a facet, which makes it shade flat.
    const float4x4 ae = MultiplyFloat4x4(normalTurn, axes);
    double corner = 1;
    if (cornered() && r > 0 && r < n) {
      // The first and last rings keep the outline's size, the inner ones grow in x by 1 /
      // cos(phi): 2 for steps of 60 degrees, about 1.41 for 45. At 90 degrees the cosine is
      // practically 0 and the factor stays 1.
      const double c = std::fabs(std::cos(phi));
      corner = c <= DefaultDoubleTolerance ? 1 : 1 / c;
    }
    const float3x3& pl = placement;
    for (std::size_t k = 0; k < p.size(); ++k) {
      float2 q = TransformFloat2(pl, p[k]);
      q.x *= corner;
      const float2 turned =
          Normalized2({pl[0].x * m[k].x + pl[0].y * m[k].y, pl[1].x * m[k].x + pl[1].y * m[k].y});
      const float4 normal = Normalized4(MultiplyFloat4x4ByFloat4(ae, {turned.x, turned.y, 0, 0}));
      // The second texture coordinate follows the unplaced outline, so the offset does not move
      // it: with normal (1, 0) it is -y, with normal (0, 1) it is -x. The first counts eight units
      // to a full turn, -2 at 90 degrees.
      const float2 mh = std::sqrt(m[k].x * m[k].x + m[k].y * m[k].y) == 0 ? float2{1, 0} : Normalized2(m[k]);
      const half2 texcoord{static_cast<float>(-(r * phi * 4 / std::numbers::pi)),
                           static_cast<float>(-(mh.x * p[k].y + mh.y * p[k].x))};
      vertices.push_back({PlacedPosition(am, q), ToHalf3(normal), texcoord});
    }
  }

  void sweep(std::vector<TMeshVertex>& vertices, const TPolyline2D& p, std::vector<TWeaveRec>& weaves) const {
    const std::int32_t count = static_cast<std::int32_t>(p.size());
    const std::vector<float2> m = polyline_point_normals(p, s, {0, 1});
    float4x4 c = Identity4();
    float4x4 r4 = Identity4();
    TranslateFloat4x4(r4, 0, data._height / n, 0);
    RotateFloat4x4Y(r4, phi);
    const float4x4 q4 = RotationY(phi);
    if (!faceted) {
      float4x4 e = Identity4();
      // Recorded before the vertices are added, so that the start index is that of the first
      // ring's first point. Neighbouring steps share the rings of this one grid, and the normals
      // turn with them, which shades it smoothly.
      weaves.push_back({count, n + 1, VertexIndex(vertices), caps});
      for (std::int32_t r = 0; r <= n; ++r) {
        addRing(vertices, p, m, r, c, e);
        c = MultiplyFloat4x4(c, r4);
        e = MultiplyFloat4x4(e, q4);
      }
    } else if (cornered()) {
      float4x4 e = Identity4();
      // The normals of the first and last facets point along rings 0 and n, which are not pushed
      // out; those between point along the middle of their step. With n = 4 and phi = 30 degrees
      // they stand at 0, 45, 75 and 120 degrees.
      const float4x4 half = RotationY(phi / 2);
      for (std::int32_t r = 0; r < n; ++r) {
        weaves.push_back({count, 2, VertexIndex(vertices), true});
        addRing(vertices, p, m, r, c, e);
        c = MultiplyFloat4x4(c, r4);
        addRing(vertices, p, m, r + 1, c, e);
        // With n = 2 both conditions hold in the same pass, and the two halves and the full step
        // add up to 2 * phi, the direction of the last ring.
        if (r == 0) e = MultiplyFloat4x4(e, half);
        if (r == n - 2) e = MultiplyFloat4x4(e, half);
        e = MultiplyFloat4x4(e, q4);
      }
    } else {
      float4x4 e = RotationY(phi / 2);
      for (std::int32_t r = 0; r < n; ++r) {
        weaves.push_back({count, 2, VertexIndex(vertices), true});
        addRing(vertices, p, m, r, c, e);
        c = MultiplyFloat4x4(c, r4);
        addRing(vertices, p, m, r + 1, c, e);
        e = MultiplyFloat4x4(e, q4);
      }
    }
  }
};

// The longer sweep edge spans the full width, the shorter one is centred on it. A quad whose sweep
// edges both have no length (a segment on the axis) gets zero proportions instead of 0 / 0.
void SetTrapezoidTexcoords(std::vector<TMeshVertex>& vertices, const std::int32_t (&v)[4]) {
  float3 at[4];
  for (int i = 0; i < 4; ++i) at[i] = Half3ToFloat3(vertices[static_cast<std::size_t>(v[i])]._position);
  const float3 left{at[3].x - at[0].x, at[3].y - at[0].y, at[3].z - at[0].z};
  const float3 right{at[2].x - at[1].x, at[2].y - at[1].y, at[2].z - at[1].z};
  const float3 ml{at[0].x + left.x / 2, at[0].y + left.y / 2, at[0].z + left.z / 2};
  const float3 mr{at[1].x + right.x / 2, at[1].y + right.y / 2, at[1].z + right.z / 2};
  const double w = Length3({mr.x - ml.x, mr.y - ml.y, mr.z - ml.z});
  const double lengthLeft = Length3(left), lengthRight = Length3(right);
  float2 uv[4];
  // Edges of 4 and 2 at a distance of 3 give k = 4 and h = 0.25, hence (4, 3), (3, 0), (1, 0) and
  // (0, 3). Equal edges take the other branch, where h = 0.5 makes a rectangle.
  if (lengthLeft > lengthRight) {
    const double k = lengthLeft, h = lengthRight / lengthLeft / 2;
    uv[0] = {k, w};
    uv[1] = {k * (0.5 + h), 0};
    uv[2] = {k * (0.5 - h), 0};
    uv[3] = {0, w};
  } else {
    const double k = lengthRight, h = k > 0 ? lengthLeft / lengthRight / 2 : 0;
    uv[0] = {k * (0.5 + h), w};
    uv[1] = {k, 0};
    uv[2] = {0, 0};
    uv[3] = {k * (0.5 - h), w};
  }
  for (int i = 0; i < 4; ++i)
    vertices[static_cast<std::size_t>(v[i])]._texcoord = {static_cast<float>(uv[i].x),
                                                          static_cast<float>(uv[i].y)};
}

// The quads of one grid at step a; faceted grids first give their vertices trapezoid coordinates.
void Weave(std::vector<TMeshVertex>& vertices, const TWeaveRec& w, std::int32_t a, bool faceted,
           std::vector<TMeshQuad>& quads) {
  // Indices past the end are clamped to the last ring or point, so coarse levels still reach the
  // border: 6 points at step 4 make quads from 0 to 4 and from 4 to 5. A facet's two rings stay
  // one row of quads at any step.
  const auto vertex = [&w](std::int32_t j, std::int32_t i) {
    return w.start + std::min(i, w.size_m - 1) * w.size_n + std::min(j, w.size_n - 1);
  };
  for (std::int32_t i = 0; i <= w.size_m - 2; i += a) {
    for (std::int32_t j = 0; j <= w.size_n - 2; j += a) {
      const std::int32_t v[4] = {vertex(j, i), vertex(j + a, i), vertex(j + a, i + a), vertex(j, i + a)};
      if (faceted) SetTrapezoidTexcoords(vertices, v);
      quads.push_back(MakeMeshQuad(v[0], v[1], v[2], v[3], w.caps && i == 0, j + a >= w.size_n - 1,
                                   w.caps && i + a >= w.size_m - 1, j == 0));
    }
  }
}

}  // namespace

std::vector<float2> polyline_point_normals(const TPolyline2D& p, double sign, const float2& fallback) {
  const auto direction = [&fallback](const float2& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    return length <= DefaultDoubleTolerance ? fallback : float2{v.x / length, v.y / length};
  };
  const std::size_t count = p.size();
  if (count < 2) return {};
  std::vector<float2> m(count);
  for (std::size_t k = 1; k < count; ++k) {
    const float2 d{p[k].x - p[k - 1].x, p[k].y - p[k - 1].y};
    m[k] = direction({sign * -d.y, sign * d.x});
  }
  // Copied before the loop below averages m[1], so that the first point keeps the plain normal of
  // its segment.
  m[0] = m[1];
  // Going upwards matters: m[k + 1] still holds its own segment's normal when m[k] is averaged.
  // For (0, 0), (1, 0), (1, 1) with sign 1 the segments give (0, 1) and (-1, 0), and the middle
  // point gets about (-0.71, 0.71).
  for (std::size_t k = 1; k + 1 < count; ++k) m[k] = direction({m[k].x + m[k + 1].x, m[k].y + m[k + 1].y});
  return m;
}

void CTessellation::feed(ITessellator& tessellator, const float2& point) {
  TTessellatorVertex vertex;
  // The tag is the point's index, so it is taken before the push; vertex() uses it to fetch the
  // same point back.
  vertex.tag = static_cast<std::int32_t>(_points.size());
  _points.push_back(point);
  tessellator.vertex({point.x, point.y, 0}, vertex);
}

void CTessellation::vertex(const TTessellatorVertex& vertex) {
  // Both lists grow together, one flag per vertex. The flag is the one last reported through
  // edgeFlag, so it has to arrive before the vertex it describes.
  _vertices.push_back(_points.at(static_cast<std::size_t>(vertex.tag)));
  _edges.push_back(_flag);
}

TTessellatorVertex CTessellation::combine(const float3& coordinates,
                                          const std::array<const TTessellatorVertex*, 4>&,
                                          const std::array<float, 4>&) {
  // A crossing gets a point and a tag of its own, so vertex() treats it like a fed one; the
  // neighbours and weights are not needed for that.
  TTessellatorVertex made;
  made.tag = static_cast<std::int32_t>(_points.size());
  _points.push_back({coordinates.x, coordinates.y});
  return made;
}

bool read_lathe_properties(TLatheData& data, INEntityProperties& properties) {
  data = TLatheData{};
  const CPropertyIO io;
  // An unreadable text becomes an empty outline, which makes the result below false.
  data._contour = contour_from_text(properties.getValue(SegmentsKey)).value_or(TPolylines2D{});
  data._steps = CPropertyIO::strToIntDef(properties.getValue(StepsKey), 0);
  if (data._steps > MaxLatheSteps) data._steps = 0;
  data._angle = static_cast<double>(CPropertyIO::strToFloatDef(properties.getValue(AngleKey), 360));
  data._offset = static_cast<double>(CPropertyIO::strToFloatDef(properties.getValue(OffsetKey), 0));
  data._pivot = static_cast<double>(CPropertyIO::strToFloatDef(properties.getValue(PivotKey), 0));
  data._height = static_cast<double>(CPropertyIO::strToFloatDef(properties.getValue(HeightKey), 0));
  data._flip = CPropertyIO::strToBoolDef(properties.getValue(FlipKey), false);
  data._corner = CPropertyIO::strToBoolDef(properties.getValue(CornerKey), false);
  return !data._contour.empty();
}

void write_lathe_properties(const TLatheData& data, INEntityProperties& properties) {
  const CPropertyIO io;
  properties.setValue(SegmentsKey, contour_to_text(data._contour));
  properties.setValue(StepsKey, CPropertyIO::intToStr(data._steps));
  properties.setValue(AngleKey, CPropertyIO::floatToStr(data._angle));
  properties.setValue(OffsetKey, CPropertyIO::floatToStr(data._offset));
  properties.setValue(PivotKey, CPropertyIO::floatToStr(data._pivot));
  properties.setValue(HeightKey, CPropertyIO::floatToStr(data._height));
  properties.setValue(FlipKey, CPropertyIO::boolToStr(data._flip));
  properties.setValue(CornerKey, CPropertyIO::boolToStr(data._corner));
}

std::optional<TPolylines2D> contour_from_text(std::string_view text) {
  TPolylines2D contour;
  std::int32_t points = 0;
  for (const std::string_view polylineText : Split(text, '|')) {
    if (polylineText.empty()) continue;
    TPolyline2D polyline;
    for (const std::string_view pointText : Split(polylineText, ';')) {
      if (pointText.empty()) continue;
      const std::vector<std::string_view> numbers = Split(pointText, ' ');
      long double x = 0, y = 0;
      // The limit is tested last, so a point counts once both its numbers have parsed, and the
      // 10001st refuses the whole text. Further numbers are ignored: "1 2 3" reads as (1, 2).
      if (numbers.size() < 2 || !CPropertyIO::tryStrToFloat(numbers[0], x) ||
          !CPropertyIO::tryStrToFloat(numbers[1], y) || ++points > MaxLatheContourPoints)
        return std::nullopt;
      polyline.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
    if (polyline.empty()) continue;
    if (contour.size() == MaxLatheContourPolylines) return std::nullopt;
    contour.push_back(std::move(polyline));
  }
  return contour;
}

std::string contour_to_text(const TPolylines2D& contour) {
  std::string text;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    if (i > 0) text += '|';
    for (std::size_t k = 0; k < contour[i].size(); ++k) {
      if (k > 0) text += ';';
      text += FloatToStr(contour[i][k].x, '.');
      text += ' ';
      text += FloatToStr(contour[i][k].y, '.');
    }
  }
  return text;
}

IPtr<CTessellation> lathe_cap_triangles(const TPolylines2D& contour, std::int32_t step) {
  const IPtr<CTessellation> triangles = make<CTessellation>();
  const IPtr<ITessellator> tessellator = new_tessellator(triangles.get());
  tessellator->beginPolygon();
  tessellator->beginContour();
  for (const TPolyline2D& polyline : contour) {
    // The step must be at least 1. The points chosen are those Weave uses at the same level, so
    // cap and sides meet along the same edges: 6 points at step 4 give 0, 4 and 5.
    if (polyline.size() < 2) continue;
    const std::size_t last = polyline.size() - 1;
    for (std::size_t k = 0; k <= last; ++k)
      if (k % static_cast<std::size_t>(step) == 0 || k == last) triangles->feed(*tessellator, polyline[k]);
  }
  tessellator->endContour();
  tessellator->endPolygon();
  return triangles;
}

void add_lathe_cap(IProgressiveMesh& mesh, const CTessellation& triangles, const float3x3& placement,
                   const float4x4& ring, double sign, std::int32_t order) {
  // Exchanging slots 0 and 2 reverses the triangle. A flag belongs to the edge from its vertex to
  // the next, so it cannot simply follow its vertex: reversed, the edge between 0 and 1 starts at
  // vertex 1, in slot 1, and the edge between 1 and 2 starts at vertex 2, in slot 0.
  static constexpr std::int32_t StartSlots[3] = {2, 1, 0}, StartFlagSlots[3] = {1, 0, 2},
                                EndSlots[3] = {0, 1, 2};
  const std::int32_t* slots = order == 0 ? StartSlots : EndSlots;
  const std::int32_t* flagSlots = order == 0 ? StartFlagSlots : EndSlots;
  const float4x4 am = MultiplyFloat4x4(ring, AxisMatrix());
  const half3 normal = ToHalf3(Normalized4(MultiplyFloat4x4ByFloat4(am, {0, 0, sign, 0})));
  TMeshTriangle triangle;
  bool flags[3] = {};
  for (std::size_t i = 0; i + 2 < triangles._vertices.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      const float2& point = triangles._vertices[i + k];
      const half3 position = PlacedPosition(am, TransformFloat2(placement, point));
      const half2 texcoord{static_cast<float>(-point.x), static_cast<float>(-point.y)};
      triangle._vertices[slots[k]] = mesh.addVertex({position, normal, texcoord});
      flags[flagSlots[k]] = triangles._edges[i + k];
    }
    // The complement marks a vertex whose edge lies on the outline. It works for index 0 too: ~0
    // is -1, where a minus sign would change nothing.
    for (int k = 0; k < 3; ++k)
      if (flags[k]) triangle._vertices[k] = ~triangle._vertices[k];
    mesh.addTriangle(triangle);
  }
}

void build_lathe_mesh(const TLatheData& data, IProgressiveMesh& mesh) {
  const TLathe lathe(data);
  // The caps' triangles depend on the level only, not on the mesh: made first, they let the whole
  // build be counted before anything is cleared. One triangulation serves both caps of a level.
  std::vector<IPtr<CTessellation>> capTriangles;
  std::int64_t vertices = lathe.ringVertexCount();
  if (lathe.caps)
    for (std::int32_t level = 1; level <= LevelCount && vertices <= MaxLatheVertices; ++level) {
      // The loop stops triangulating once the limit is passed. The count below is doubled for the
      // two caps and rounded down to whole triangles, since add_lathe_cap drops an incomplete one.
      capTriangles.push_back(lathe_cap_triangles(data._contour, level));
      vertices += 2 * static_cast<std::int64_t>(capTriangles.back()->_vertices.size() / 3 * 3);
    }
  if (vertices > MaxLatheVertices) throw ERangeError();

  // The rings and the quads of every level are made aside: a faceted quad sets the texture
  // coordinates of vertices already made, and each vertex keeps those of the quad woven last.
  std::vector<TMeshVertex> rings;
  rings.reserve(static_cast<std::size_t>(lathe.ringVertexCount()));
  std::vector<TWeaveRec> weaves;
  for (const TPolyline2D& polyline : data._contour)
    if (polyline.size() >= 2) lathe.sweep(rings, polyline, weaves);
  std::vector<TMeshQuad> quads[LevelCount];
  // The upward order decides which texture coordinates stay: in a faceted polyline of 12 points,
  // point 7 is used at levels 1 and 7 and keeps those of level 7.
  for (std::int32_t level = 1; level <= LevelCount; ++level)
    for (const TWeaveRec& w : weaves) Weave(rings, w, level, lathe.faceted, quads[level - 1]);

  mesh.clear();
  // The rings go in first, right after the clear, because the quads address them by their index in
  // this list.
  for (const TMeshVertex& vertex : rings) mesh.addVertex(vertex);
  float4x4 endRing = Identity4();
  TranslateFloat4x4(endRing, 0, data._height, 0);
  RotateFloat4x4Y(endRing, data._angle * DegreesToRadians);
  for (std::int32_t level = 1; level <= LevelCount; ++level) {
    const std::int32_t t0 = mesh.getTriangleCount(), q0 = mesh.getQuadCount();
    for (const TMeshQuad& quad : quads[level - 1]) mesh.addQuad(quad);
    if (lathe.caps) {
      const CTessellation& triangles = *capTriangles[static_cast<std::size_t>(level - 1)];
      add_lathe_cap(mesh, triangles, lathe.placement, Identity4(), -lathe.s, 0);
      add_lathe_cap(mesh, triangles, lathe.placement, endRing, lathe.s, 1);
    }
    // The vertex range starts at 0 at each level because the levels share the rings. A level that
    // adds no triangles gets the empty range from t0 to t0 - 1. The lod falls from 2 at level 1 to
    // 0.25 at level 8.
    mesh.addWindow(MakeMeshWindow({0, mesh.getVertexCount() - 1}, {t0, mesh.getTriangleCount() - 1},
                                  {q0, mesh.getQuadCount() - 1}, 2.0 / level));
  }
}

TPolylines2D normalized_lathe_contour(const TLatheData& data) {
  const double s = data._flip ? -1 : 1;
  float3x3 p;
  MakeIdentityFloat3x3(p);
  RotateFloat3x3(p, -(data._pivot * DegreesToRadians) * s);
  ScaleFloat3x3(p, s, -1);
  TRect2D bounds = PolylinesBounds(p, data._contour);
  if (IsEmptyRect2D(bounds)) return {};
  // Widening the box to the left leaves room for the axis: bounds from x 2 to 12 start at 1
  // instead, and the shift by -1 puts the outline's edge at 1. The gap tells that there is an
  // offset, not how large it is.
  if (data._offset > 0) bounds = UnionRectPoint(bounds, {bounds.x1 - (bounds.x2 - bounds.x1) / 10, 0});
  TranslateFloat3x3(p, -bounds.x1, -(bounds.y1 + bounds.y2) / 2);
  return TransformPolyline(p, data._contour);
}

}  // namespace quorix
