// The records of a progressive mesh as the plug-in API passes them: vertices, triangles, quads and
// the windows of items that make up one level of detail, and the interface through which plug-ins
// and the renderers read and build meshes.
//
// A vertex index stored bitwise complemented (negative) marks the edge that starts at that vertex
// as visible.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/geometry/math_vector.h"

namespace quorix {

struct TMeshVertex {
  half3 _position;
  half3 _normal;
  half2 _texcoord;

  friend constexpr bool operator==(const TMeshVertex&, const TMeshVertex&) = default;
};

struct TMeshTriangle {
  std::int32_t _vertices[3] = {};

  friend constexpr bool operator==(const TMeshTriangle&, const TMeshTriangle&) = default;
};

struct TMeshQuad {
  std::int32_t _vertices[4] = {};

  friend constexpr bool operator==(const TMeshQuad&, const TMeshQuad&) = default;
};

// An inclusive range of indexes; (0, -1) is empty.
struct TMeshIndexRange {
  std::int32_t _first = 0;
  std::int32_t _last = -1;

  friend constexpr bool operator==(const TMeshIndexRange&, const TMeshIndexRange&) = default;
};

// The items of one level of detail; _lod orders the windows.
struct TMeshWindow {
  TMeshIndexRange _vertices;
  TMeshIndexRange _triangles;
  TMeshIndexRange _quads;
  double _lod = 0;

  friend constexpr bool operator==(const TMeshWindow&, const TMeshWindow&) = default;
};

static_assert(sizeof(TMeshVertex) == 32 && sizeof(TMeshTriangle) == 12 && sizeof(TMeshQuad) == 16);

struct IProgressiveMesh : virtual IInterface {
  static constexpr TGUID iid = "{A4595AAC-1F94-4DA4-96FC-7FD3ECE54043}"_guid;
  virtual std::int32_t getVertexCount() = 0;
  virtual std::int32_t getTriangleCount() = 0;
  virtual std::int32_t getQuadCount() = 0;
  virtual std::int32_t getWindowCount() = 0;
  virtual TMeshVertex getVertex(std::int32_t index) = 0;
  virtual TMeshTriangle getTriangle(std::int32_t index) = 0;
  virtual TMeshQuad getQuad(std::int32_t index) = 0;
  virtual TMeshWindow getWindow(std::int32_t index) = 0;
  virtual void setVertex(std::int32_t index, const TMeshVertex& vertex) = 0;
  virtual void setTriangle(std::int32_t index, const TMeshTriangle& triangle) = 0;
  virtual void setQuad(std::int32_t index, const TMeshQuad& quad) = 0;
  virtual void setWindow(std::int32_t index, const TMeshWindow& window) = 0;
  virtual std::int32_t addVertex(const TMeshVertex& vertex) = 0;
  virtual std::int32_t addTriangle(const TMeshTriangle& triangle) = 0;
  virtual std::int32_t addQuad(const TMeshQuad& quad) = 0;
  virtual std::int32_t addWindow(const TMeshWindow& window) = 0;
  virtual std::int32_t addVertexAt(const half3& position, const half3& normal, const half2& texcoord) = 0;
  // With no windows false, the window untouched. Otherwise the window of the largest _lod (the last
  // of equal ones), or, for a request that is not negative, the window of the smallest _lod not
  // below it (the first of equal ones).
  virtual bool getWindowForLOD(TMeshWindow& window, float lod) = 0;
  // Empties the vertices, triangles, quads and windows.
  virtual void clear() = 0;
};

inline TMeshVertex MakeMeshVertex(const half3& position, const half3& normal, const half2& texcoord) {
  return {position, normal, texcoord};
}
inline TMeshTriangle MakeMeshTriangle(std::int32_t a, std::int32_t b, std::int32_t c) {
  return {{a, b, c}};
}
// Each index complemented when the edge starting at it is visible.
TMeshQuad MakeMeshQuad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, bool visibleA,
                       bool visibleB, bool visibleC, bool visibleD);
// Whether the edge starting at vertex i (taken modulo 128) is visible; ERangeError for a vertex
// the record does not have.
bool IsTriangleEdgeVisible(const TMeshTriangle& triangle, int i);
bool IsQuadEdgeVisible(const TMeshQuad& quad, int i);

inline std::int32_t IndexRangeCount(const TMeshIndexRange& range) {
  return range._last - range._first + 1;
}
inline void SetIndexRange(TMeshIndexRange& range, std::int32_t first, std::int32_t last) {
  range = {first, last};
}
inline TMeshWindow MakeMeshWindow(const TMeshIndexRange& vertices, const TMeshIndexRange& triangles,
                                  const TMeshIndexRange& quads, double lod) {
  return {vertices, triangles, quads, lod};
}
inline void ClearMeshWindow(TMeshWindow& window) {
  window = TMeshWindow{};
}

// Iterators over the triangles or quads of one window of a mesh; they keep the mesh alive and a
// copy of the window.
IPtr<IIterator<TMeshTriangle>> CreateMeshTriangleIterator(IProgressiveMesh* mesh, const TMeshWindow& window);
IPtr<IIterator<TMeshQuad>> CreateMeshQuadIterator(IProgressiveMesh* mesh, const TMeshWindow& window);

}  // namespace quorix
