/*
 * Turns the entities of a container into cached vertex and line buffers and files them in display
 * lists for drawing. A scan walks the children depth first, handing state bits, the in-view
 * verdict and the mute down through groups. A part gets a box level and a level of detail from its
 * geometry cache, built on a miss, and both are filed with its material and matrix. Entries an
 * earlier scan kept are filed again while they still match, and the room's walls come last. The
 * same builders serve the accessors that give out single parts and walls.
 */
#include "render/data/scan_geometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/geometry/clip3d.h"
#include "core/runtime/generators.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/pimp_structure_geometry.h"
#include "render/data/scan/gl_tessellator.h"
#include "render/data/scan_helpers.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_links.h"
#include "scene/entities/property_list.h"
#include "scene/materials/pimp_structure_material.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/splines.h"

namespace quorix {
namespace {

// View units per model unit: a length of 25000 in the model is 2.5 in the view. Boxes, placements
// and texture extents are multiplied by it once, so a length already converted must not pass
// through it again.
constexpr double ViewUnits = 0.0001;
constexpr float MaxSpecularExponent = 4096;

// Scan state bits, inherited by a group's children; an entry notes the mute beside them.
enum : std::uint32_t { stSelected = 1, stColliding = 2, stSnapping = 4, stHidden = 8, stMuted = 16 };

bool HasTexture(ITexture* texture) {
  return texture != nullptr;
}

// A number with either decimal separator; 0 for anything else, NaN included.
double ReadTransparency(IPropertySet* properties) {
  if (!properties) return 0;
  std::string text = properties->getValue(".entity.transparency");
  // strtod then meets a point whichever separator was stored: "0,35" gives 0.35. Numbers out of
  // range are clamped below, so "1,7" gives 1 and "-2" gives 0.
  std::replace(text.begin(), text.end(), ',', '.');
  if (text.empty()) return 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

// The mirror flag needs a reflectivity above the transparency: 0.8 against 0.5 is a transparent
// mirror, 0.8 against 0.9 is only transparent. A transparency of 0.1 blends but still casts a
// shadow, while 0.2 and more does not. Alpha in the image makes the material transparent without
// taking its shadow away.
void SetMaterialFlags(TGeometryMaterial& material, double transparency, bool imageAlpha) {
  TMaterialInfo& info = material.gmMaterialInfo;
  if (transparency > 0 || imageAlpha) material.gmFlags.include(mfTransparent);
  if (info.miReflectivity > transparency) material.gmFlags.include(mfMirror);
  if (transparency >= 0.2) material.gmFlags.include(mfNoShadow);
}

bool ImageHasAlpha(ITexture* texture) {
  if (!texture) return false;
  const IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap);
  return image && image->getTransparent();
}

// Lifts the reflectivity to at least 0.8 and keeps a higher one. It has to run before
// SetMaterialFlags, which decides on the mirror flag from this reflectivity.
void MakeMirror(TMaterialInfo& info) {
  info.miReflectivity = std::max(info.miReflectivity, 0.8f);
  info.miExponent = MaxSpecularExponent;
}

// Adds k parts of the tint to the colour and divides by d. With k = 3 and d = 4 a quarter of the
// old colour stays; with k = 1 and d = 4 the weights add up to one half, so the result is darker
// as well: 0.8 tinted with 1 gives 0.45. Nothing is clamped, so a tint component of 4 can push the
// result above 1.
TSingleRGB Tint(const TSingleRGB& c, const TSingleRGB& t, float k, float d) {
  return {(c.r + k * t.r) / d, (c.g + k * t.g) / d, (c.b + k * t.b) / d};
}

// The glue link of the part leads to an entity inside the selection.
bool IsGlued(TPart& part) {
  IEntityLinks* links = part.getLinks();
  if (!links) return false;
  TEntity* target = links->getLink("glue");
  return target && target->getSelected();
}

// The reciprocal of the texture's size on each axis, which turns a texture coordinate given as a
// length into a number of repeats: 3 on a texture 2 wide is 1.5. A missing texture or a zero side
// leaves the coordinate as it is and avoids the division by zero.
float2 TextureScale(ITexture* texture) {
  if (!texture) return {1, 1};
  const float2 size = texture->getOuterSize();
  return {size.x != 0 ? 1 / size.x : 1, size.y != 0 ? 1 / size.y : 1};
}

float2 OuterSize(ITexture* texture) {
  return texture ? texture->getOuterSize() : float2{0, 0};
}

TVector_4 ToVector(const half3& h) {
  return MakeVector(h.x, h.y, h.z);
}

half3 ToHalf3(const TVector_4& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Newell's normal of a polygon, not normalised.
template <class Points>
TVector_4 NewellNormal(const Points& points) {
  // Summing over all edges also works for concave and slightly bent polygons, where the cross
  // product of two edges could mislead. The triangle (0,0,0), (1,0,0), (0,1,0) gives (0,0,1): the
  // length is twice the area, and a counter-clockwise turn seen from above points up. Coinciding
  // or collinear points give zero, which callers must handle before they normalise.
  TVector_4 n = MakeDirection(0, 0, 0);
  const std::size_t count = points.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TVector_4& a = points[i];
    const TVector_4& b = points[(i + 1) % count];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

void AddLine(IIndexBuffer& buffer, std::uint32_t a, std::uint32_t b) {
  buffer.add(a);
  buffer.add(b);
}

// Without a source this does nothing. A yield is also a place where a scan can be stopped by an
// exception, so code around it has to leave its shared state restorable.
void Yield(IYield* source) {
  if (source) source->yield(nullptr);
}

TVector_4 Normalized(const TVector_4& v, const TVector_4& fallback) {
  TVector_4 n;
  return TryNormalizeVector(v, n) ? n : fallback;
}

// dynamic_cast<To*> of an entity, answered by one comparison when its class is exactly one of the
// classes a project is mostly made of: through the many bases of a part's class the cast walks
// them all, and the scan asks it of every entity. Any other class takes the cast itself.
template <class To, class Known>
bool CastKnown(TEntity& e, const std::type_info& type, To*& result) {
  // Comparing addresses can only miss, never mistake one class for another; a miss costs no more
  // than the ordinary cast in EntityAs.
  if (&type != &typeid(Known)) return false;
  // Decided at compile time. When To is no base of Known, an object that is exactly a Known cannot
  // be a To, so the null result is a final answer and the function still returns true.
  if constexpr (std::is_base_of_v<To, Known>) {
    result = static_cast<Known*>(&e);
  } else {
    result = nullptr;
  }
  return true;
}

template <class To>
To* EntityAs(TEntity& e) {
  const std::type_info& type = typeid(e);
  To* result = nullptr;
  if (CastKnown<To, TFlatShape>(e, type, result) || CastKnown<To, TMeshedShape>(e, type, result) ||
      CastKnown<To, TGroup>(e, type, result))
    return result;
  return dynamic_cast<To*>(&e);
}

// ---- Meshed parts -------------------------------------------------------------------------------

class TMeshLevelBuilder {
 public:
  TMeshLevelBuilder(TMeshedShape& part, IProgressiveMesh& mesh, const TMeshWindow& window,
                    IYield* yieldSource)
      : _part(part), _mesh(mesh), _window(window), _yield(yieldSource) {}

  // Reads the settings of the part that hold for all its faces once, then makes one pass for the
  // triangles and one for the quads, since a buffer holds a single kind of face. An empty range
  // gets no buffer at all.
  void build(ILOD& level) {
    const TNGeometryOrientation orientation = _part.getOrientation();
    // Each of the two named orientations leaves out one side; any other value produces both.
    _front = orientation != orientation_ccw;
    _back = orientation != orientation_cw;
    _flags = EntityMeshFlags(_part);
    _scale = TextureScale(_part.getTexture());
    const float4x4 texMatrix = _part.getTxtMatrix();
    if (IndexRangeCount(_window._triangles) > 0) {
      pass<3>(
          level, vbTriangles, texMatrix,
          [this](std::int32_t i) {
            const TMeshTriangle t = _mesh.getTriangle(i);
            return std::array<std::int32_t, 3>{t._vertices[0], t._vertices[1], t._vertices[2]};
          },
          _window._triangles);
    }
    if (IndexRangeCount(_window._quads) > 0) {
      pass<4>(
          level, vbQuads, texMatrix,
          [this](std::int32_t i) {
            const TMeshQuad q = _mesh.getQuad(i);
            return std::array<std::int32_t, 4>{q._vertices[0], q._vertices[1], q._vertices[2],
                                               q._vertices[3]};
          },
          _window._quads);
    }
  }

 private:
  // One output of a pass. The back buffer takes the same faces with the corners in reverse order
  // and the normals negated.
  struct TSide {
    TGeometryBuffer* buffer;
    bool back;
  };

  template <std::size_t N, class Face>
  void pass(ILOD& level, TvbKind kind, const float4x4& texMatrix, Face&& faceAt,
            const TMeshIndexRange& range) {
    const std::int32_t faces = IndexRangeCount(range);
    std::vector<TSide> sides;
    // Pointers to both buffers are held through the pass, so adding the second buffer to the level
    // must leave the first where it is.
    if (_front) sides.push_back({level.add(kind, {}), false});
    if (_back) sides.push_back({level.add(kind, {}), true});
    for (TSide& side : sides) {
      side.buffer->_tex_matrix = texMatrix;
      // The vertices are reserved by faces, the edges and wires by lines. N lines a face is the
      // most there can be, since a face may have edges that are not visible.
      side.buffer->_vertices->lock(faces);
      side.buffer->_edges->lock(faces * static_cast<std::int32_t>(N));
      side.buffer->_wires->lock(faces * static_cast<std::int32_t>(N));
    }
    // Turns true at the first vertex with a coordinate other than zero. A mesh part whose
    // coordinates are all zero is marked vbfNoTexture after the loop.
    bool textured = false;
    bool faceNormalsOnly = (_flags & meshFaceNormals) != 0;
    const std::int32_t first = _window._vertices._first;
    const std::int32_t vertexCount = IndexRangeCount(_window._vertices);
    for (std::int32_t f = range._first; f <= range._last; ++f) {
      const std::array<std::int32_t, N> stored = faceAt(f);
      std::array<TMeshVertex, N> vertices;
      std::array<TVector_4, N> positions;
      bool valid = true;
      for (std::size_t k = 0; k < N && valid; ++k) {
        // A negative index carries two facts: its complement is the vertex, and the edge leaving
        // that vertex is visible. Stored -6 means vertex 5 with a visible edge; in a window that
        // starts at 100 this is mesh vertex 105. The complement of a negative number is never
        // negative, so the upper bound is the only test needed.
        const std::int32_t index = stored[k] < 0 ? ~stored[k] : stored[k];
        valid = index < vertexCount;
        if (valid) {
          vertices[k] = _mesh.getVertex(first + index);
          positions[k] = ToVector(vertices[k]._position);
        }
      }
      // Plug-ins build meshes: a face that points outside the window is left out.
      if (!valid) continue;
      TVector_4 normal = NewellNormal(positions);
      // Turns the normal computed from the corners only; normals stored in the vertices are used
      // as the mesh gives them.
      if (_flags & meshInvertNormals) normal = NegateVector(normal);
      TVector_4 faceNormal;
      const bool hasFaceNormal = TryNormalizeVector(normal, faceNormal);
      // A degenerate face takes its vertex normals; the faces after it are not affected.
      const bool useFace = hasFaceNormal && faceNormalsOnly;
      for (TSide& side : sides) {
        const std::uint32_t base = static_cast<std::uint32_t>(side.buffer->_vertices->getCount());
        for (std::size_t k = 0; k < N; ++k) {
          // Walking the corners backwards reverses the winding: a triangle goes out as 2, 1, 0 for
          // the back.
          const std::size_t v = side.back ? N - 1 - k : k;
          const TMeshVertex& mv = vertices[v];
          TVector_4 n = ToVector(mv._normal);
          TVector_4 unit;
          // A vertex normal of zero length falls back to the face normal, and to a zero vector
          // when the face is degenerate too. The negation for the back side comes afterwards and
          // so applies to whichever normal was chosen.
          if (useFace || !TryNormalizeVector(n, unit))
            unit = hasFaceNormal ? faceNormal : MakeDirection(0, 0, 0);
          if (side.back) unit = NegateVector(unit);
          TvbVertex out{};
          out.vbPosition = mv._position;
          out.vbNormal = ToHalf3(unit);
          // Scaled before the swap below, so each coordinate uses the texture size of its own axis
          // even when the two change places. The second one is negated.
          const float u = mv._texcoord.x * _scale.x;
          const float w = -mv._texcoord.y * _scale.y;
          out.vbTexCoord = (_flags & meshSwapTexture) ? half2{w, u} : half2{u, w};
          if (mv._texcoord.x != 0 || mv._texcoord.y != 0) textured = true;
          side.buffer->_vertices->add(out);
        }
        for (std::size_t k = 0; k < N; ++k) {
          // The stored vertex k of the face sits at position k (front) or N - 1 - k (back).
          const std::size_t at = side.back ? N - 1 - k : k;
          // On the back the next corner of the face lies one position lower. For a triangle with k
          // = 1 the line goes from position 1 to position 0, which holds stored vertex 2, so it is
          // the same edge as on the front. Adding N before the remainder keeps the unsigned value
          // from wrapping at position 0.
          const std::size_t next = side.back ? (at + N - 1) % N : (at + 1) % N;
          // meshHideEdges wins over both the stored mark and meshForceEdges.
          const bool visible = (stored[k] < 0 || (_flags & meshForceEdges)) && !(_flags & meshHideEdges);
          if (visible) AddLine(*side.buffer->_edges, base + at, base + next);
          // The wires take each side of the face, visible or not, and therefore ignore the flags.
          AddLine(*side.buffer->_wires, base + k, base + (k + 1) % N);
        }
      }
      Yield(_yield);
    }
    for (TSide& side : sides) {
      side.buffer->_edges->unlock();
      side.buffer->_wires->unlock();
      side.buffer->_vertices->unlock();
      if (!textured) side.buffer->_flags.include(vbfNoTexture);
      // Marks the back as a repetition only when a front exists as well; a part with a back side
      // alone has its faces just once.
      if (side.back && sides.size() == 2) side.buffer->_flags.include(vbfDuplicated);
    }
  }

  TMeshedShape& _part;
  IProgressiveMesh& _mesh;
  TMeshWindow _window;
  IYield* _yield;
  bool _front = true;
  bool _back = true;
  TMeshFlags _flags = 0;
  float2 _scale{1, 1};
};

// ---- Flat parts ---------------------------------------------------------------------------------

// Collects the tessellator's triangles into a cap buffer with its outline.
class TCapCallbacks final : public Implements<TSafeInterfacedObject, ITessellatorCallbacks> {
 public:
  // Keeps a reference to the buffer, which must stay alive and locked for writing until the
  // polygon has ended.
  TCapCallbacks(TGeometryBuffer& buffer, const TVector_4& normal, bool edges)
      : _buffer(buffer), _normal(ToHalf3(normal)), _edges(edges) {}

  void begin() override { _inTriangle = 0; }
  void end() override {}
  // GLU reports the flag only when it changes, so the value stays in force for the vertices that
  // follow, across triangles too.
  void edgeFlag(bool flag) override { _edgeFlag = flag; }
  // Vertices arrive as independent triangles, three at a time. Lines wait for the third one,
  // because the side that starts there closes the triangle: for the indices 6, 7, 8, first is 6
  // and the flag of k = 2 joins 8 to 6. Sides inside the polygon have a false flag and go neither
  // to the edges nor to the wires, so only the outline is drawn.
  void vertex(const TTessellatorVertex& vertex) override {
    TvbVertex out{};
    out.vbPosition = vertex.position;
    out.vbNormal = _normal;
    out.vbTexCoord = vertex.texCoord;
    const auto index = static_cast<std::uint32_t>(_buffer._vertices->getCount());
    _buffer._vertices->add(out);
    _flags[_inTriangle] = _edgeFlag;
    if (++_inTriangle == 3) {
      const std::uint32_t first = index - 2;
      for (std::uint32_t k = 0; k < 3; ++k) {
        if (!_flags[k]) continue;
        const std::uint32_t a = first + k;
        const std::uint32_t b = first + (k + 1) % 3;
        if (_edges) AddLine(*_buffer._edges, a, b);
        AddLine(*_buffer._wires, a, b);
      }
      _inTriangle = 0;
    }
  }
  // The position comes from GLU's crossing point, and the texture coordinate is the weighted sum
  // over the vertices present: 0.2 and 0.6 at one half each give 0.4. The normal needs no
  // blending, since one normal serves the whole cap.
  TTessellatorVertex combine(const float3& coordinates,
                             const std::array<const TTessellatorVertex*, 4>& vertices,
                             const std::array<float, 4>& weights) override {
    TTessellatorVertex made;
    made.position = {static_cast<float>(coordinates.x), static_cast<float>(coordinates.y),
                     static_cast<float>(coordinates.z)};
    for (std::size_t i = 0; i < 4; ++i) {
      if (!vertices[i]) continue;
      made.texCoord.x += weights[i] * vertices[i]->texCoord.x;
      made.texCoord.y += weights[i] * vertices[i]->texCoord.y;
    }
    return made;
  }

 protected:
  ~TCapCallbacks() override = default;

 private:
  TGeometryBuffer& _buffer;
  half3 _normal;
  bool _edges;
  bool _edgeFlag = true;
  std::array<bool, 3> _flags{};
  std::uint32_t _inTriangle = 0;
};

class TFlatLevelBuilder {
 public:
  // The key's subdivision count is the one the board's own rings take for it.
  TFlatLevelBuilder(TFlatShape& part, float key, IYield* yieldSource)
      : _part(part), _key(key), _yield(yieldSource) {}

  // Asks the part for its bottom and top rings, then makes both caps and the sides from them.
  // Positions come from the rings as delivered, while turned copies serve the caps' texture
  // coordinates alone.
  void build(ILOD& level) {
    TPartGeometry g;
    TMatrix_4x4 identity;
    MakeIdentityMatrix(identity);
    const std::int32_t n = _part.getGeometry(_key, 1, g, identity, false);
    // Fewer than three points enclose nothing. The level stays empty but remains in the cache, so
    // the part is not asked again for this key.
    if (n < 3) return;
    _flags = EntityMeshFlags(_part);
    // The rings turned onto the outline's own axes give the texture coordinates.
    TVector4Array bottomT = g.BottomVertices;
    TVector4Array topT = g.TopVertices;
    TransformVectors(g.Tm, bottomT);
    TransformVectors(g.Tm, topT);
    TBox box = RingBox(bottomT, topT);
    // Exchanging the limits makes the width in cap negative, which mirrors the coordinate without
    // a second formula. With a box from 0 to 10, a point at 2 normally gets 0.2; exchanged it gets
    // (2 - 10) / -10 = 0.8.
    if (_part.getCcw()) std::swap(box.xMin, box.xMax);
    const bool mirrorFlat =
        _part.getProperties() && _part.getProperties()->getValue(".flat.reflections.mirror") == "0";
    // Only the value "0" takes vbfFlat off the caps; without a property set it stays.
    const TvbFlags capFlags = mirrorFlat ? TvbFlags{} : TvbFlags{vbfFlat};
    cap(level, g.BottomVertices, bottomT, box, MakeDirection(0, 0, -1), false, capFlags);
    Yield(_yield);
    // The top ring is fed backwards, because the triangles keep the turn of the contour and the
    // two caps face opposite ways.
    cap(level, g.TopVertices, topT, box, MakeDirection(0, 0, 1), true, capFlags);
    Yield(_yield);
    sides(level, g);
  }

 private:
  static TBox RingBox(const TVector4Array& a, const TVector4Array& b) {
    // Starts at a real point and not at the origin, which would widen the box of a ring lying away
    // from it. The rings must not be empty; build has already turned away fewer than three points.
    TBox box{a[0].x, a[0].y, a[0].z, a[0].x, a[0].y, a[0].z};
    ExtendBoxByPoints(box, a);
    ExtendBoxByPoints(box, b);
    return box;
  }

  // Takes the extents in model units and converts them here; runBuffer, whose lengths are already
  // converted, divides the factor out before calling.
  float4x4 faceTextureMatrix(double width, double height) {
    TTextureMatrix tm = MatrixToTextureMatrix(_part.getTxtMatrix());
    return BuildFaceTextureMatrix(tm, _part.getTextureAlignments(), OuterSize(_part.getTexture()),
                                  float2{width * ViewUnits, height * ViewUnits}, float2{0, 0}, float2{1, 0});
  }

  void cap(ILOD& level, const TVector4Array& ring, const TVector4Array& turned, const TBox& box,
           const TVector_4& normal, bool reversed, TvbFlags flags) {
    TGeometryBuffer& buffer = *level.add(vbTriangles, flags);
    const double width = box.xMax - box.xMin;
    const double height = box.yMax - box.yMin;
    // The matrix needs the true extent, while the sign of a mirrored width matters only to the
    // coordinates below.
    buffer._tex_matrix = faceTextureMatrix(std::fabs(width), height);
    const std::size_t count = ring.size();
    buffer._vertices->lock(static_cast<std::int32_t>(count));
    buffer._edges->lock(static_cast<std::int32_t>(count));
    buffer._wires->lock(static_cast<std::int32_t>(count * 3));
    // Declared before the tessellator, which keeps only a plain pointer to it, so it is also
    // destroyed after the tessellator.
    const IPtr<TCapCallbacks> callbacks = make<TCapCallbacks>(buffer, normal, !(_flags & meshHideEdges));
    const IPtr<ITessellator> tessellator = new_tessellator(callbacks.get());
    tessellator->beginPolygon();
    tessellator->beginContour();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = reversed ? count - 1 - k : k;
      TTessellatorVertex v;
      v.position = ToHalf3(ring[i]);
      // Spreads the texture coordinates over the box from 0 to 1, the second one negated: a point
      // at 5 in a height of 20 gets -0.25. A box without extent on an axis gives 0 there.
      v.texCoord = {static_cast<float>(width != 0 ? (turned[i].x - box.xMin) / width : 0),
                    static_cast<float>(height != 0 ? -(turned[i].y - box.yMin) / height : 0)};
      tessellator->vertex(MakeFloat3(ring[i].x, ring[i].y, ring[i].z), v);
    }
    tessellator->endContour();
    // The triangles are written to the buffer during this call, so the unlocks have to follow it.
    // A polygon that GLU rejects leaves the cap empty, and the rest of the part is still built.
    tessellator->endPolygon();
    buffer._edges->unlock();
    buffer._wires->unlock();
    buffer._vertices->unlock();
  }

  // Works in three steps: a flat normal for each face, then shared normals at the corners that are
  // not sharp, then a division of the ring into smooth runs with a buffer each. The normals must
  // be complete before the first run is written, as a corner's normal depends on the faces on both
  // sides.
  void sides(ILOD& level, const TPartGeometry& g) {
    const std::size_t n = g.BottomVertices.size();
    // Face i joins ring point i to i + 1; it is sharp at its start when point i is a sharp corner.
    std::vector<TVector_4> normals(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const std::array<TVector_4, 4> corners{g.BottomVertices[i], g.BottomVertices[j], g.TopVertices[j],
                                             g.TopVertices[i]};
      // A face without area gets a zero normal. In the smoothing below it adds nothing, and its
      // neighbour's normal is the one that remains.
      normals[i] = Normalized(NewellNormal(corners), MakeDirection(0, 0, 0));
    }
    auto sharpAt = [&](std::size_t point) { return g.PrevUnConforms[point] || g.NextUnConforms[point]; };
    // Normals at both ends of each face.
    std::vector<TVector_4> startNormal(normals), endNormal(normals);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const bool endSharp = g.NextUnConforms[j] || g.PrevUnConforms[j];
      if (endSharp) continue;
      // A zero sum takes the face's own normal.
      const TVector_4 sum = Normalized(AddVectors(normals[i], normals[j]), normals[i]);
      // The end of face i and the start of face j get the same vector, so the shading passes over
      // the corner without a seam. Normals (1,0,0) and (0,1,0) give about (0.71, 0.71, 0) on both.
      endNormal[i] = sum;
      startNormal[j] = sum;
    }
    // Runs start at sharp corners; without any the whole ring is one run.
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (sharpAt(i)) {
        start = i;
        break;
      }
    }
    std::size_t i = 0;
    // Beginning at a sharp corner keeps a run whole across the end of the ring. With six points,
    // sharp at 2 and 5, the runs are 2, 3, 4 and 5, 0, 1; counting from 0 would cut the second one
    // in two.
    while (i < n) {
      std::vector<std::size_t> run;
      // The first face is taken before the test, because a run normally begins at a sharp corner
      // and would otherwise stay empty, leaving the outer loop without progress.
      do {
        run.push_back((start + i) % n);
        ++i;
      } while (i < n && !sharpAt((start + i) % n));
      runBuffer(level, g, run, startNormal, endNormal);
      Yield(_yield);
    }
  }

  // Writes one run as a strip of quads in a single buffer, with the texture running on from face
  // to face. The normals are indexed by ring point, not by position in the run.
  void runBuffer(ILOD& level, const TPartGeometry& g, const std::vector<std::size_t>& run,
                 const std::vector<TVector_4>& startNormal, const std::vector<TVector_4>& endNormal) {
    const std::size_t n = g.BottomVertices.size();
    // Running length at the start of each face, with the total as the extra last item. Faces of
    // length 2, 3 and 5 give 0, 2, 5, 10, so the second face spans the texture from 0.2 to 0.5.
    std::vector<double> along(run.size() + 1, 0);
    double height = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::size_t a = run[k];
      const std::size_t b = (a + 1) % n;
      along[k + 1] =
          along[k] + VectorLength(SubtractVectors(g.BottomVertices[b], g.BottomVertices[a])) * ViewUnits;
      height =
          std::max(height, VectorLength(SubtractVectors(g.TopVertices[a], g.BottomVertices[a])) * ViewUnits);
    }
    const double length = along.back();
    TGeometryBuffer& buffer = *level.add(vbQuads, {});
    // Both lengths are in view units already, and faceTextureMatrix multiplies by the factor
    // again, so it is taken out here.
    buffer._tex_matrix = faceTextureMatrix(length / ViewUnits, height / ViewUnits);
    const auto faces = static_cast<std::int32_t>(run.size());
    buffer._vertices->lock(faces);
    buffer._edges->lock(faces);
    buffer._wires->lock(faces);
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::size_t a = run[k];
      const std::size_t b = (a + 1) % n;
      const double u0 = length != 0 ? along[k] / length : 1;
      const double u1 = length != 0 ? along[k + 1] / length : 1;
      // The height at one ring point as a share of the run's height, so a top that slopes cuts the
      // texture off instead of squeezing it. A run without height gives 1 and avoids the division
      // by zero.
      auto v = [&](std::size_t p) {
        const double h = VectorLength(SubtractVectors(g.TopVertices[p], g.BottomVertices[p])) * ViewUnits;
        return height != 0 ? h / height : 1;
      };
      const auto base = static_cast<std::uint32_t>(buffer._vertices->getCount());
      // The order is bottom a, top a, top b, bottom b. Both vertices at a take the start normal of
      // the face and both at b its end normal, which is why corners are not shared between quads.
      const std::array<TvbVertex, 4> quad{
          TvbVertex{
              ToHalf3(g.BottomVertices[a]), ToHalf3(startNormal[a]), {static_cast<float>(u0), 0}, {}, {}},
          TvbVertex{ToHalf3(g.TopVertices[a]),
                    ToHalf3(startNormal[a]),
                    {static_cast<float>(u0), static_cast<float>(-v(a))},
                    {},
                    {}},
          TvbVertex{ToHalf3(g.TopVertices[b]),
                    ToHalf3(endNormal[a]),
                    {static_cast<float>(u1), static_cast<float>(-v(b))},
                    {},
                    {}},
          TvbVertex{ToHalf3(g.BottomVertices[b]), ToHalf3(endNormal[a]), {static_cast<float>(u1), 0}, {}, {}},
      };
      for (const TvbVertex& vertex : quad) buffer._vertices->add(vertex);
      AddLine(*buffer._wires, base + 1, base + 2);
      const bool sharp = g.PrevUnConforms[b] || g.NextUnConforms[b];
      if (sharp && !(_flags & meshHideEdges)) AddLine(*buffer._edges, base + 1, base + 2);
    }
    buffer._edges->unlock();
    buffer._wires->unlock();
    buffer._vertices->unlock();
  }

  TFlatShape& _part;
  float _key;
  IYield* _yield;
  TMeshFlags _flags = 0;
};

// ---- Levels -------------------------------------------------------------------------------------

// Builds a level made just now; on any failure, a stop included, the level is taken out again so
// that no frame draws it half filled.
template <class Build>
IPtr<ILOD> FillLevel(CCachedGeometry& cached, float key, Build&& build) {
  TLODResult result = cached.getLOD(key);
  // A level found under the key is returned as it is, without calling build; this is what makes
  // repeated scans cheap.
  if (!result.made) return std::move(result.lod);
  try {
    build(*result.lod);
  } catch (...) {
    cached.remove(key);
    throw;
  }
  return std::move(result.lod);
}

// The part of the range that lies within count items; (0, -1) when none does, so that the count
// of a range whose ends lie far apart the wrong way round cannot overflow.
TMeshIndexRange WithinCount(const TMeshIndexRange& range, std::int32_t count) {
  // A range of -3 to 12 over 10 items becomes 0 to 9. A count of 0 makes last -1, so an empty mesh
  // gives the empty range too.
  const std::int32_t first = std::max(range._first, 0);
  const std::int32_t last = std::min(range._last, count - 1);
  return first <= last ? TMeshIndexRange{first, last} : TMeshIndexRange{0, -1};
}

IPtr<ILOD> MeshLevel(TMeshedShape& part, CCachedGeometry& cached, double value, IYield* yieldSource) {
  const IPtr<IProgressiveMesh> mesh = part.getMesh();
  if (!mesh) return nullptr;
  TMeshWindow window;
  if (!mesh->getWindowForLOD(window, static_cast<float>(value))) return nullptr;
  // The key is the level the mesh settled on, not the value asked for, so all values that fall
  // into one window share a cached level. LevelKey depends on the same rule.
  const auto key = static_cast<float>(window._lod);
  // Plug-ins build meshes: a window reaching past what the mesh holds keeps only what it holds.
  window._vertices = WithinCount(window._vertices, mesh->getVertexCount());
  window._triangles = WithinCount(window._triangles, mesh->getTriangleCount());
  window._quads = WithinCount(window._quads, mesh->getQuadCount());
  return FillLevel(cached, key, [&](ILOD& level) {
    IPtr<IInterface> warped;
    for (const IPtr<INWarpHook>& hook : CPlugins<INWarpHook>::plugins()) {
      try {
        warped = hook->warp(part.getNEntity());
      } catch (const std::exception&) {
        // a failing hook is passed over
      }
      if (warped) break;
    }
    TMeshLevelBuilder(part, *mesh, window, yieldSource).build(level);
  });
}

IPtr<ILOD> FlatLevel(TFlatShape& part, CCachedGeometry& cached, double value, IYield* yieldSource) {
  // The stored outline as it is: normalising it here would drop the geometry being built.
  const IPtr<IShapeData> outline = query<IShapeData>(part.getInternalShape());
  if (!outline || outline->getCount() == 0) return nullptr;
  // A count of one means that only the box level has been made so far, so callers make that level
  // first. The answer is then kept with the cache and serves the later levels.
  if (cached.getCount() == 1) cached.setSimple(outline->isPolygon());
  // A polygon has no curves to divide, so it always asks for size 0 and one cached level serves it
  // at every distance.
  const TCurveSubdivision subdivision =
      CurveSubdivisionForSize(cached.getSimple() ? 0.0f : static_cast<float>(value));
  return FillLevel(cached, subdivision.step,
                   [&](ILOD& level) { TFlatLevelBuilder(part, subdivision.step, yieldSource).build(level); });
}

// When full detail is not wanted, the box level takes the place of the real one for meshed and
// flat parts. Parts of other classes have no level, and callers must expect null.
IPtr<ILOD> PartLevel(TPart& part, CCachedGeometry& cached, double value, bool full, IYield* yieldSource,
                     const IPtr<ILOD>& boxLevel) {
  if (auto* meshed = EntityAs<TMeshedShape>(part)) {
    return full ? MeshLevel(*meshed, cached, value, yieldSource) : boxLevel;
  }
  if (auto* flat = EntityAs<TFlatShape>(part)) {
    return full ? FlatLevel(*flat, cached, value, yieldSource) : boxLevel;
  }
  return nullptr;
}

// The part's cached geometry, made and handed to the part when it has none. The caller holds it
// for the build, since the part may drop it meanwhile.
IPtr<ICachedGeometry> CachedGeometryOfPart(TPart& part) {
  const IPtr<IGeometryHolder> holder = query<IGeometryHolder>(&part);
  if (!holder) return nullptr;
  IPtr<ICachedGeometry> geometry = holder->getGeometry();
  if (!geometry) {
    geometry = new_cached_geometry();
    holder->setGeometry(geometry.get());
  }
  return geometry;
}

IPtr<ILOD> BoxLevel(TFreeBase& part, CCachedGeometry& cached) {
  return FillLevel(cached, BoxLevelKey,
                   [&](ILOD& level) { add_box_geometry(&level, part.getGeometryBox()); });
}

// ---- The walk -----------------------------------------------------------------------------------

struct TScan {
  TDisplayLists& lists;
  const TViewInfo& view;
  const TScanGeometryOptions& options;

  // Visits one entity and, for a group, its children. The arguments are copies, so what a group
  // adds reaches its descendants but not its siblings. Once inside is true an ancestor's whole box
  // lies in view, and the descendants are spared their own box test.
  void entity(TEntity& e, std::uint32_t state, bool inside, bool muted) {
    if (e.getHidden()) state |= stHidden;
    if (e.flags.contains(entityCollides)) state |= stColliding;
    if (e.getSelected()) state |= stSelected;
    if (e.flags.contains(entitySnap)) state |= stSnapping;
    muted = muted || e.getMute();
    auto* group = EntityAs<TGroup>(e);
    bool inView = true;
    if (!inside) {
      if (const std::optional<TBox> box = group ? groupBox(*group) : BoxOf(e)) {
        std::array<TVector_4, 8> corners = GetBoxCorners(*box, ViewUnits);
        // The corners are already in view units, as the two matrices expect; the observer matrix
        // must be applied before the view matrix.
        for (TVector_4& c : corners) c = TransformVector(view.viewMtx, TransformVector(view.observerMtx, c));
        bool allInside = false;
        inView = IsBoxVisible(corners, allInside);
        inside = inView && allInside;
      } else {
        // A part whose box cannot be made is drawn nowhere; a group's children are tested alone.
        inView = group != nullptr;
      }
    }
    // While walls are being hidden, only entities flagged as thrown and selected ones stay. The
    // selection may come from a group further up, since the state bits are inherited.
    const bool shown =
        inView && (!WallHidingEnabled() || e.flags.contains(entityThrown) || (state & stSelected) != 0);
    if (shown) {
      e.flags.include(entityVisible);
    } else {
      e.flags.exclude(entityVisible);
    }
    if (inside) {
      e.flags.exclude(entityClipped);
    } else {
      e.flags.include(entityClipped);
    }
    // With scanAll an entity that is not shown is still filed, but its entries lack dlfVisible.
    // Otherwise the walk ends here, for a group together with all its children.
    if (!shown && !options.scanAll) return;
    if (group) {
      for (std::int32_t i = 0; i < group->getChildCount(); ++i) {
        entity(*group->getChild(i), state, inside, muted);
        Yield(options.yieldSource);
      }
      return;
    }
    // A part whose geometry the geometry routines refuse keeps the entries made so far and the
    // frame goes on; a stop passes.
    try {
      // Without computeLOD the value left in the entity is used as it stands, so whoever turns
      // this off has to have set it.
      if (options.computeLOD) e.LOD = EntityLevelOfDetail(e, view) * options.lodFactor;
      if (auto* part = EntityAs<TFreeBase>(e)) {
        // Tried first, because a success needs neither the geometry cache nor a new material.
        if (keepsEntries() && refile(*part, state, muted, shown)) return;
        if (const IPtr<ICachedGeometry> cached = CachedGeometryOfPart(*part))
          this->part(*part, *CachedGeometryOf(cached.get()), state, muted, shown);
      }
    } catch (const EDumb3DError&) {
    } catch (const EZeroDivide&) {
    }
  }

  // A group's box walks every member: the box kept of it serves while the caller keeps it.
  std::optional<TBox> groupBox(TGroup& group) {
    // With a map the box is computed once and found there by later scans; the caller must drop the
    // entry when a member moves or changes. Without a map it is computed on each visit.
    if (!options.groupBoxes) return BoxOf(group);
    if (const auto found = options.groupBoxes->find(&group); found != options.groupBoxes->end())
      return found->second;
    const std::optional<TBox> box = BoxOf(group);
    // A box that could not be made is not remembered, so the next visit tries again.
    if (box) options.groupBoxes->emplace(&group, *box);
    return box;
  }

  // Turns the two failures expected of geometry into an empty result; any other exception passes
  // on to the caller.
  static std::optional<TBox> BoxOf(TEntity& e) {
    try {
      return e.getBox();
    } catch (const EDumb3DError&) {
    } catch (const EZeroDivide&) {
    }
    return std::nullopt;
  }

  bool keepsEntries() const {
    // A stamp of 0 turns keeping off. The two hooks may answer differently in each frame, so what
    // they influence cannot be reused either.
    return options.entryStamp != 0 && !options.showDetails && !options.customMatrix;
  }

  static TDisplayListKind KindOf(std::uint32_t state) {
    // Selection matters only for hidden parts: a selected part that is not hidden goes to
    // dlGeometry like the others.
    return !(state & stHidden) ? dlGeometry : (state & stSelected) ? dlHiddenSelection : dlHidden;
  }

  // The part's entry in the list from the scan before, made under this stamp and state.
  TDisplayListRec* kept(TDisplayListKind kind, TFreeBase& p, std::uint32_t made) {
    TDisplayListRec* entry = lists[kind]->findKept(&p, options.entryStamp);
    return entry && entry->dlState == made ? entry : nullptr;
  }

  // The key of the level the part takes at its level of detail, as PartLevel finds it, or NaN when
  // only the cached geometry can tell; a simple outline takes the coarsest level.
  static float LevelKey(TFreeBase& p, bool simpleOutline) {
    if (EntityAs<TFlatShape>(p))
      return CurveSubdivisionForSize(simpleOutline ? 0.0f : static_cast<float>(p.LOD)).step;
    if (auto* meshed = EntityAs<TMeshedShape>(p)) {
      TMeshWindow window;
      const IPtr<IProgressiveMesh> mesh = meshed->getMesh();
      if (mesh && mesh->getWindowForLOD(window, static_cast<float>(p.LOD)))
        return static_cast<float>(window._lod);
    }
    return std::numeric_limits<float>::quiet_NaN();
  }

  // The kept entry draws the level this scan would take.
  static bool sameLevel(TFreeBase& p, TDisplayListRec& entry) {
    // The common case of an unchanged view ends here without asking the mesh for its window.
    if (SameBits(entry.dlLevelValue, p.LOD)) return true;
    const float key = LevelKey(p, entry.dlSimpleOutline);
    // Written as a negated equality so that NaN, which equals nothing, has the entry made anew.
    if (!(key == entry.dlLevelKey)) return false;
    // Remembers the new value, since it leads to the same level; the next scan at this value then
    // takes the short way above.
    entry.dlLevelValue = p.LOD;
    return true;
  }

  // Files the part's entries from the scan before again when every one of them is still what this
  // scan would make; false when one must be made anew.
  bool refile(TFreeBase& p, std::uint32_t state, bool muted, bool shown) {
    // The mute is part of what is compared, because a muted part has no box entry. All the checks
    // come before the first filing, so a false result leaves nothing filed twice when part() makes
    // the entries again.
    const std::uint32_t made = muted ? state | stMuted : state;
    TDisplayListRec* box = nullptr;
    if (!muted && !(box = kept(dlBoundingBoxes, p, made))) return false;
    const TDisplayListKind kind = KindOf(state);
    TDisplayListRec* const level = kept(kind, p, made);
    if (!level || !sameLevel(p, *level)) return false;
    TDisplayListRec* snap = nullptr;
    if ((state & stSnapping) && (!(snap = kept(dlSnaps, p, made)) || !sameLevel(p, *snap))) return false;
    // Visibility follows the view and is not among the compared bits, so it is brought up to date
    // on the reused entries here.
    for (TDisplayListRec* entry : {box, level, snap}) {
      if (!entry) continue;
      if (shown) {
        entry->dlFlags.include(dlfVisible);
      } else {
        entry->dlFlags.exclude(dlfVisible);
      }
    }
    if (box) lists[dlBoundingBoxes]->refile(box);
    lists[kind]->refile(level);
    if (snap) lists[dlSnaps]->refile(snap);
    return true;
  }

  // Files up to three entries for a part: its box unless muted, its level in the list chosen by
  // the state, and the same level again for snapping. Material and matrix are settled first, as
  // all three share them.
  void part(TFreeBase& p, CCachedGeometry& cached, std::uint32_t state, bool muted, bool shown) {
    const bool keeping = keepsEntries();
    const std::uint32_t made = muted ? state | stMuted : state;
    const TDisplayListKind kind = KindOf(state);
    // An entry kept under this stamp and state was made from the same material and placement;
    // only the level differs.
    TDisplayListRec* const prior = keeping ? kept(kind, p, made) : nullptr;
    Yield(options.yieldSource);
    const TGeometryMaterial material =
        prior ? prior->dlMaterial
              : BuildPartMaterial(p, options.showSelection && (state & stColliding),
                                  options.showSelection && (state & stSelected));
    Yield(options.yieldSource);
    TDisplayListRecFlags flags;
    if (p.getCcw()) flags.include(dlfCCW);
    if (shown) flags.include(dlfVisible);
    float4x4 matrix;
    if (prior) {
      matrix = prior->dlMatrix;
    } else {
      // The part's placement is in model units; the frame draws in view units, as hooks see it.
      float4x4 placement = p.getMatrix();
      ScaleFloat4x4Uniform(placement, ViewUnits);
      matrix = placement;
      if (options.customMatrix) {
        try {
          options.customMatrix->execute(p.getNEntity(), matrix);
        } catch (const std::exception&) {
          // A hook that throws may already have changed the matrix, so the plain placement is put
          // back.
          matrix = placement;
        }
      }
    }
    // Parts pass identity as the texture matrix of the entry, because each of their buffers
    // carries its own; walls do it the other way round.
    float4x4 identity;
    MakeIdentityMatrix(static_cast<TMatrix_4x4&>(identity));
    const auto file = [&](TDisplayListKind into, IGeometryBufferList* buffers) {
      if (!keeping) {
        lists[into]->addBuffers(buffers, matrix, identity, material, flags, &p);
        return;
      }
      TDisplayListRec& entry =
          lists[into]->addKept(buffers, matrix, identity, material, flags, &p, options.entryStamp);
      // These fields are what kept() and sameLevel() compare in the next scan. The level key is
      // worked out from the part as it is now, and the box entry has a fixed key because it does
      // not depend on the level of detail.
      entry.dlState = made;
      entry.dlLevelValue = p.LOD;
      entry.dlSimpleOutline = cached.getSimple();
      entry.dlLevelKey = into == dlBoundingBoxes ? BoxLevelKey : LevelKey(p, entry.dlSimpleOutline);
    };
    // Made even for a muted part, which files no box: PartLevel may need it as a substitute, and
    // FlatLevel relies on it being the first level in the cache.
    const IPtr<ILOD> box = BoxLevel(p, cached);
    if (!muted) file(dlBoundingBoxes, box.get());
    Yield(options.yieldSource);
    bool full = true;
    if (box && options.showDetails) {
      try {
        full = options.showDetails->execute(p.getNEntity(), options.details, p.LOD);
      } catch (const std::exception&) {
        // A hook that fails costs no detail: the part is drawn in full.
        full = true;
      }
    }
    const IPtr<ILOD> level = PartLevel(p, cached, p.LOD, full, options.yieldSource, box);
    // The box entry filed above stays, so such a part still has its box in the list.
    if (!level) return;
    file(kind, level.get());
    if (state & stSnapping) file(dlSnaps, level.get());
  }
};

void FillWallBuffer(TGeometryBuffer& buffer, const TBox& workingBox, TFace face) {
  // Indexed by the number of the face, so the order must match TFace. Entries three apart are
  // opposites.
  static constexpr std::array<std::array<double, 3>, 6> Normals{
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  static constexpr std::array<half2, 4> TexCoords{half2{0, 0}, half2{0, 1}, half2{1, 1}, half2{1, 0}};
  const std::array<TVector_4, 4> corners = BoxFaceCorners(workingBox, face);
  const auto& n = Normals[static_cast<std::size_t>(face)];
  buffer._vertices->lock(1);
  for (std::size_t k = 0; k < 4; ++k) {
    TvbVertex v{};
    v.vbPosition = ToHalf3(corners[k]);
    v.vbNormal = {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
    v.vbTexCoord = TexCoords[k];
    buffer._vertices->add(v);
  }
  buffer._vertices->unlock();
}

// The reverse of WallFace, and the two must stay so: the wall accessors go from wall to face, and
// the material builder comes back from face to wall. The default branch takes the front face.
TNWall FaceWall(TFace face) {
  switch (face) {
    case TFace::Left:
      return wallW;
    case TFace::Bottom:
      return wallFloor;
    case TFace::Back:
      return wallN;
    case TFace::Right:
      return wallE;
    case TFace::Top:
      return wallCeil;
    default:
      return wallS;
  }
}

void ScanWalls(TDisplayLists& lists, TEntityOwner& container, TFaces wallEdges) {
  if (!container.getRoom()) return;
  const TBox box = container.getWorkingBox();
  for (std::int32_t f = 0; f < 6; ++f) {
    const auto face = static_cast<TFace>(f);
    TGeometryMaterial material;
    float4x4 texMatrix;
    // A face without a texture gets no entry, so the room is open on that side.
    if (!BuildRoomWallEntry(container, face, material, texMatrix)) continue;
    float4x4 identity;
    MakeIdentityMatrix(static_cast<TMatrix_4x4&>(identity));
    // Seen from inside the room, the corners of a wall turn counter-clockwise, as parts' do.
    TDisplayListRecFlags flags;
    flags.include(dlfVisible);
    flags.include(dlfCCW);
    // The last argument is null because a wall belongs to no entity; code that reads the entries
    // has to allow for that.
    const IPtr<IGeometryBufferList> buffers =
        lists[dlGeometry]->add(identity, texMatrix, material, flags, nullptr);
    TGeometryBuffer& buffer = *buffers->add(vbQuads, {vbfFlat});
    FillWallBuffer(buffer, box, face);
    if (wallEdges.contains(face)) {
      buffer._edges->lock(4);
      buffer._wires->lock(4);
      for (std::uint32_t k = 0; k < 4; ++k) {
        // Indices 0 to 3 are the corners FillWallBuffer has just written, and the remainder joins
        // corner 3 back to corner 0.
        AddLine(*buffer._edges, k, (k + 1) % 4);
        AddLine(*buffer._wires, k, (k + 1) % 4);
      }
      buffer._edges->unlock();
      buffer._wires->unlock();
    }
  }
}

}  // namespace

TFace WallFace(TNWall wall) {
  static constexpr std::array<TFace, WallCount> Faces{TFace::Back, TFace::Front,  TFace::Right,
                                                      TFace::Left, TFace::Bottom, TFace::Top};
  // The bounds-checked access throws std::out_of_range for a number that names no wall.
  return Faces.at(wall);
}

// Estimates how large the entity appears. In perspective a size of 20000 model units, 2 in the
// view, at distance 8 with focus 1.5 gives 2 / 8 * 1.5 * 2 = 0.75. In a parallel view only the
// drawing scale counts: size 2 at scale 50 gives 0.4.
double EntityLevelOfDetail(TEntity& entity, const TViewInfo& view) {
  const double size = entity.getLODSize() * ViewUnits;
  double value;
  if (view.getPerspect()) {
    const TVector_4 centre = ScaleVector(BoxCenter(entity.getBox()), ViewUnits);
    const float3 eye = view.getLocation();
    const double distance = std::hypot(centre.x - eye.x, centre.y - eye.y, centre.z - eye.z);
    value = distance > 0 ? size / distance * view.getFocus() * 2 : 0;
  } else {
    value = size * 10 / view.getDrawScale();
  }
  // The comparison is false for NaN, so NaN, negative and infinite results all become 0, and so no
  // such value reaches the level lookup.
  return value >= 0 && std::isfinite(value) ? value : 0;
}

namespace {
// A bare count that guards no other data, which is why relaxed ordering is enough on both sides.
std::atomic<std::uint64_t> ScanCount{0};
}  // namespace

std::uint64_t ScansBegun() noexcept {
  return ScanCount.load(std::memory_order_relaxed);
}

void NoteScanBegun() noexcept {
  ScanCount.fetch_add(1, std::memory_order_relaxed);
}

// Brackets the whole scan with the begin and end of a cache update. The end is called on the way
// out of an exception too, a stop included, since each begin needs exactly one.
void ScanContainerGeometry(TDisplayLists& lists, TEntityOwner& container, const TViewInfo& view,
                           const TScanGeometryOptions& options) {
  NoteScanBegun();
  CGeometryCache::beginUpdateGlobal();
  try {
    container.flags.include(entityVisible);
    TScan scan{lists, view, options};
    // The children start with no state bits, so a hidden or selected container does not pass this
    // on to them.
    for (std::int32_t i = 0; i < container.getChildCount(); ++i)
      scan.entity(*container.getChild(i), 0, false, false);
    ScanWalls(lists, container, options.wallEdges);
  } catch (...) {
    CGeometryCache::endUpdateGlobal();
    throw;
  }
  CGeometryCache::endUpdateGlobal();
}

// The order of the steps counts: the texture supplies the base values, the part's own properties
// override them, the flags are derived from the result, and the highlight tints come last because
// no flag depends on them.
TGeometryMaterial BuildPartMaterial(TPart& part, bool colliding, bool selected) {
  TGeometryMaterial m;
  // Most parts carry no properties, and an empty set answers every key with its default: the
  // lookups by key, each building its key text, are then left out.
  IPropertySet* const properties = part.getProperties();
  const bool ownProperties = properties && properties->getCount() > 0;
  m.gmTexture = part.getTexture();
  if (m.gmTexture) m.gmMaterialInfo = m.gmTexture->getMaterial();
  if (ownProperties && m.gmTexture && m.gmTexture == DefaultTexture) {
    // The properties are read twice. This first reading, against the fixed defaults, only tells
    // whether the part has values of its own; the second falls back on the material of the texture
    // for each value not given.
    const TMaterialInfo own =
        ReadMaterialInfoProperties(properties, ".material.default", DefaultMaterialInfo);
    if (!SameMaterialInfo(own, DefaultMaterialInfo)) {
      if (WhiteTexture) m.gmTexture = WhiteTexture;
      m.gmMaterialInfo = ReadMaterialInfoProperties(properties, ".material.default", m.gmMaterialInfo);
    }
  }
  TMaterialInfo& info = m.gmMaterialInfo;
  // The highest demand wins: 0.1 from the texture and "0,3" from the property give 0.3, and a part
  // marked transparent is raised to at least 0.8.
  double transparency =
      std::max<double>(info.miTransparency, ownProperties ? ReadTransparency(properties) : 0.0);
  if (part.getIsTransparent()) transparency = std::max(transparency, 0.8);
  info.miTransparency = static_cast<float>(transparency);
  if (ownProperties && part.getIsMirror()) MakeMirror(info);
  SetMaterialFlags(m, transparency, ImageHasAlpha(m.gmTexture.get()));
  if (ownProperties && part.getIsLight()) {
    m.gmFlags.include(mfNoShadow);
    m.gmFlags.include(mfLight);
  }
  // The tints build on one another, so the last one dominates. After collision and selection 1/16
  // of the original colour is left, and after the glue tint 1/112.
  if (colliding) {
    m.gmSpecial = Tint(m.gmSpecial, {1, 0.25f, 0.25f}, 1, 4);
    m.gmFrame = Tint(m.gmFrame, {1, 0.25f, 0.25f}, 1, 4);
  }
  if (selected) {
    m.gmSpecial = Tint(m.gmSpecial, {0.0025f, 0.0025f, 4}, 3, 4);
    m.gmFrame = Tint(m.gmFrame, {0.25f, 0.25f, 2}, 3, 4);
  }
  if (IsGlued(part)) {
    m.gmSpecial = Tint(m.gmSpecial, {0.25f, 1, 0.25f}, 6, 7);
    m.gmFrame = Tint(m.gmFrame, {0.25f, 1, 0.25f}, 6, 7);
  }
  return m;
}

bool BuildRoomWallMaterial(TEntityOwner& container, TFace face, TGeometryMaterial& material) {
  TRoom* room = container.getRoom();
  if (!room) return false;
  const TNWall wall = FaceWall(face);
  ITexture* texture = room->getTexture(wall);
  if (!HasTexture(texture)) return false;
  // Assigned only after both checks, so a false result leaves the caller's material untouched.
  material = TGeometryMaterial{};
  material.gmTexture = texture;
  material.gmMaterialInfo = texture->getMaterial();
  TMaterialInfo& info = material.gmMaterialInfo;
  if (room->getTransparent(wall)) info.miTransparency = std::max(info.miTransparency, 0.8f);
  if (room->getMirror(wall)) MakeMirror(info);
  SetMaterialFlags(material, info.miTransparency, ImageHasAlpha(texture));
  return true;
}

bool BuildRoomWallEntry(TEntityOwner& container, TFace face, TGeometryMaterial& material,
                        float4x4& texMatrix) {
  if (!BuildRoomWallMaterial(container, face, material)) return false;
  // Cannot be null here, because the material was built only after finding a room.
  TRoom* room = container.getRoom();
  const TNWall wall = FaceWall(face);
  const TBox box = container.getWorkingBox();
  const TBoxFaceInfo& info = BoxFaceTable[static_cast<std::size_t>(face)];
  TMaterialData data = room->getMaterialData(wall);
  // BoxFaceTable names the two axes along which the wall extends; the extents go to the matrix in
  // view units, as for parts.
  const float2 extent{BoxExtent(box, info.wallExtents[0]) * ViewUnits,
                      BoxExtent(box, info.wallExtents[1]) * ViewUnits};
  texMatrix = BuildFaceTextureMatrix(data.matrix, room->getAlignments(wall),
                                     OuterSize(room->getTexture(wall)), extent, {0, 0}, {1, 0});
  return true;
}

// The list serves only to create the buffer and goes away at the end; the caller gets a copy.
TGeometryBuffer BuildRoomWallBuffer(TEntityOwner& container, TFace face) {
  const IPtr<CGeometryBufferList> list = make<CGeometryBufferList>();
  TGeometryBuffer& buffer = *list->add(vbQuads, {vbfFlat});
  FillWallBuffer(buffer, container.getWorkingBox(), face);
  return buffer;
}

// Builds or finds the most detailed level outside a scan, without yielding. The cache update is
// closed exactly once on each path: before the return, after the two geometry failures, or before
// rethrowing anything else.
IPtr<ILOD> BuildFinestPartGeometry(TPart& part) {
  const IPtr<ICachedGeometry> held = CachedGeometryOfPart(part);
  CCachedGeometry* cached = CachedGeometryOf(held.get());
  if (!cached) return nullptr;
  CGeometryCache::beginUpdateGlobal();
  try {
    IPtr<ILOD> box;
    // Made first because FlatLevel recognises a cache without outline levels by its single box
    // level.
    if (auto* free = dynamic_cast<TFreeBase*>(&part)) box = BoxLevel(*free, *cached);
    IPtr<ILOD> level = PartLevel(part, *cached, FinestLevelValue, true, nullptr, box);
    CGeometryCache::endUpdateGlobal();
    return level;
  } catch (const EDumb3DError&) {
    // geometry the geometry routines refuse: the part has none
  } catch (const EZeroDivide&) {
  } catch (...) {
    CGeometryCache::endUpdateGlobal();
    throw;
  }
  CGeometryCache::endUpdateGlobal();
  return nullptr;
}

IPtr<INGeometry> GetPartNGeometry(TFreeBase* part, TNGeometryOrientation orientation) {
  if (!part) return nullptr;
  IPtr<ILOD> level = BuildFinestPartGeometry(*part);
  if (!level) return nullptr;
  // The cast to a reference throws std::bad_cast when the plug-in side of the part does not offer
  // INPart.
  const float4x4 matrix = dynamic_cast<INPart&>(*part->getNEntity()).getMatrix();
  return make<CNGeometry>(std::move(level), matrix, orientation);
}

IPtr<INMaterial> GetPartNMaterial(TPart* part) {
  if (!part) return nullptr;
  // Built without highlights. The glue tint may still apply, but it changes only the special and
  // frame colours, which are not passed on.
  return CreateNMaterial(BuildPartMaterial(*part, false, false).gmMaterialInfo);
}

IPtr<INTexture> GetPartNTexture(TPart* part) {
  if (!part) return nullptr;
  // This is the texture actually drawn: a part with the default texture and material values of its
  // own may give WhiteTexture here.
  return BuildPartMaterial(*part, false, false).gmTexture;
}

std::uint32_t GetPartMaterialFlags(TPart* part) {
  if (!part) return 0;
  const TGeometryMaterialFlags flags = BuildPartMaterial(*part, false, false).gmFlags;
  std::uint32_t bits = 0;
  for (const TGeometryMaterialFlag flag : {mfTransparent, mfMirror, mfNoShadow, mfLight}) {
    // The number of the flag is its bit position, so renumbering the enumerators changes the
    // values that callers receive.
    if (flags.contains(flag)) bits |= 1u << flag;
  }
  return bits;
}

IPtr<INMaterial> GetRoomWallNMaterial(TEntityOwner* container, TNWall wall) {
  TGeometryMaterial material;
  if (!container || !BuildRoomWallMaterial(*container, WallFace(wall), material)) return nullptr;
  return CreateNMaterial(material.gmMaterialInfo);
}

IPtr<INTexture> GetRoomWallNTexture(TEntityOwner* container, TNWall wall) {
  TGeometryMaterial material;
  if (!container || !BuildRoomWallMaterial(*container, WallFace(wall), material)) return nullptr;
  return material.gmTexture;
}

IPtr<INGeometry> GetRoomWallNGeometry(TEntityOwner* container, TNWall wall) {
  TGeometryMaterial material;
  // The material itself is not used; building it tests whether the wall is drawn at all, so
  // geometry exists exactly where a material does.
  if (!container || !BuildRoomWallMaterial(*container, WallFace(wall), material)) return nullptr;
  return make<CNSimpleGeometry>(BuildRoomWallBuffer(*container, WallFace(wall)));
}

// Fills the two shared tables of function pointers through which other code reaches the renderer.
// It has to run before anyone calls through them; running it again writes the same values.
void InstallRenderGeometryAccess() {
  PartRenderer.materialFlags = GetPartMaterialFlags;
  PartRenderer.nMaterial = GetPartNMaterial;
  PartRenderer.nTexture = GetPartNTexture;
  PartRenderer.nGeometry = GetPartNGeometry;
  RoomWallRenderer.nMaterial = GetRoomWallNMaterial;
  RoomWallRenderer.nTexture = GetRoomWallNTexture;
  RoomWallRenderer.nGeometry = GetRoomWallNGeometry;
}

}  // namespace quorix
