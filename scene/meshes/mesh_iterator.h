// Walks the triangles and quads of one level of detail of a mesh, with vertex indices relative to
// the level's first vertex, and gives the level's points and normals. The window's ranges are
// clamped to the mesh's arrays as they are when asked, so a damaged or plug-in-built window never
// reads outside them.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_mesh.h"

namespace quorix {

struct IMeshIterator : virtual IInterface {
  static constexpr TGUID iid = "{B4CA15E3-6F45-49B5-A203-C15D2D131D44}"_guid;
  virtual TMeshWindow getWindow() = 0;
  virtual void reset() = 0;
  // False past the window's last triangle; a visible-edge flag survives the shift of an index.
  virtual bool nextTriangle(TMeshTriangle& triangle) = 0;
  virtual bool nextQuad(TMeshQuad& quad) = 0;
  // One point (w = 1) per vertex of the window, in index order.
  virtual TVector4Array getPoints() = 0;
  // One direction (w = 0) per vertex of the window: its normal times the factor.
  virtual TVector4Array getNormals(float factor) = 0;
};

class CMeshIterator : public Implements<TSafeInterfacedObject, IMeshIterator> {
 public:
  CMeshIterator(IProgressiveMesh* mesh, const TMeshWindow& window);

  TMeshWindow getWindow() override;
  void reset() override;
  bool nextTriangle(TMeshTriangle& triangle) override;
  bool nextQuad(TMeshQuad& quad) override;
  TVector4Array getPoints() override;
  TVector4Array getNormals(float factor) override;

 private:
  // The index relative to the window's first vertex, its flag kept.
  std::int32_t relative(std::int32_t stored) const;
  // The next element of the range (clamped to the count) at current, which advances.
  template <class TElement>
  bool next(const TMeshIndexRange& window, std::int32_t count, std::int32_t& current,
            TElement (IProgressiveMesh::*get)(std::int32_t), TElement& element);
  // The field of every vertex of the window, times the factor, with the w given.
  TVector4Array vectors(half3 TMeshVertex::*field, double factor, double w);

  IPtr<IProgressiveMesh> _mesh;
  TMeshWindow _window;
  std::int32_t _current_triangle = 0;
  std::int32_t _current_quad = 0;
};

// An iterator over the level of detail the mesh chooses for lod; over nothing when it has no
// levels.
IPtr<IMeshIterator> CreateMeshIterator(IProgressiveMesh* mesh, float lod);

}  // namespace quorix
