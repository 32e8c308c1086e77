// Mesh data: the vertices, triangles, quads and level-of-detail windows of a mesh, held in pooled
// data objects so that equal meshes are stored once and share one cached render geometry. Data is
// changed only through a handle (pimp_structure_mesh.h), which takes a private copy first when the
// data is shared and looks for an equal member of the pool afterwards; shared data never changes.
//
// The process keeps one default mesh, a sphere of radius 0.5 with eight levels of detail, on which
// every new handle starts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/math_vector.h"
#include "core/geometry/papi_mesh.h"
#include "core/stream/class_io.h"
#include "scene/meshes/mesh_pool.h"
#include "scene/shapes/borg.h"

namespace quorix {

struct IMeshBorg : virtual IProgressiveMesh {
  static constexpr TGUID iid = "{0C28659D-9489-4BD8-B68A-871E0DF8BAF3}"_guid;
  // The pool member holding data equal to this one's; this object when there is none.
  virtual IPtr<IMeshBorg> intern() = 0;
  virtual IPtr<IMeshBorg> newEmpty() = 0;
  // This object when it is held once; else a new copy of it (without its cached geometry). The
  // caller must hold no reference beyond its own while asking.
  virtual IPtr<IMeshBorg> makeUnique() = 0;
};

// Element indices outside the arrays raise ERangeError: plug-ins call these operations.
class CMeshBorg : public Implements<TSafeInterfacedObject, IGeometryHolder, IBorg, IStreamable, IStreamableEx,
                                    IMeshBorg, IProgressiveMesh> {
 public:
  // Empty, or a copy of the source's arrays; the cached geometry is never copied.
  explicit CMeshBorg(const CMeshBorg* source = nullptr);
  ~CMeshBorg() override;

  IPtr<ICachedGeometry> getGeometry() override;
  void setGeometry(ICachedGeometry* geometry) override;

  // The same counts and identical bytes in every array, without tolerance.
  bool equals(IBorg* other) override;

  // A count the stream cannot hold fails with the stream's read error before anything is
  // allocated; the data changes only once the whole form has been read.
  void read(IClassReader& reader) override;
  // Before Version551 quads, visible-edge flags and the Double precision of the levels are lost.
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override;

  std::int32_t getVertexCount() override;
  std::int32_t getTriangleCount() override;
  std::int32_t getQuadCount() override;
  std::int32_t getWindowCount() override;
  TMeshVertex getVertex(std::int32_t index) override;
  TMeshTriangle getTriangle(std::int32_t index) override;
  TMeshQuad getQuad(std::int32_t index) override;
  TMeshWindow getWindow(std::int32_t index) override;
  void setVertex(std::int32_t index, const TMeshVertex& vertex) override;
  void setTriangle(std::int32_t index, const TMeshTriangle& triangle) override;
  void setQuad(std::int32_t index, const TMeshQuad& quad) override;
  void setWindow(std::int32_t index, const TMeshWindow& window) override;
  std::int32_t addVertex(const TMeshVertex& vertex) override;
  std::int32_t addTriangle(const TMeshTriangle& triangle) override;
  std::int32_t addQuad(const TMeshQuad& quad) override;
  std::int32_t addWindow(const TMeshWindow& window) override;
  std::int32_t addVertexAt(const half3& position, const half3& normal, const half2& texcoord) override;
  // The chosen level is held as a Single between comparisons, so a request equal to a level's
  // value as a decimal may fall just above it.
  bool getWindowForLOD(TMeshWindow& window, float lod) override;
  // The cached geometry stays.
  void clear() override;

  IPtr<IMeshBorg> intern() override;
  IPtr<IMeshBorg> newEmpty() override;
  IPtr<IMeshBorg> makeUnique() override;

  // The vertices in place, for walks over all of them; valid until the data changes.
  std::span<const TMeshVertex> getVertices() const noexcept { return _vertices.items; }

 private:
  // The four arrays, each with its share of the content hash.
  template <class T>
  struct TArray {
    std::vector<T> items;
    std::uint64_t hash = 0;
  };

  TMeshPoolKey poolKey() const noexcept;
  // Overwrites or appends (index == count) one element, keeping the hash and the pool's file.
  template <class T>
  std::int32_t put(TArray<T>& array, std::uint32_t kind, std::int32_t index, const T& item);
  template <class T>
  static const T& at(const TArray<T>& array, std::int32_t index);
  // After arrays were replaced wholesale.
  void rehash();

  TArray<TMeshVertex> _vertices;
  TArray<TMeshTriangle> _triangles;
  TArray<TMeshQuad> _quads;
  TArray<TMeshWindow> _windows;
  IPtr<ICachedGeometry> _geometry;
  // Kept alive by its members, so a member outliving the shutdown still leaves it safely.
  std::shared_ptr<TMeshDataPool> _pool;
  TMeshPoolKey _filed;
};

// The default mesh. When only the process-wide holder is left it drops its cached geometry, so
// the sphere's render geometry goes as soon as no part shows the sphere.
class CDefaultMeshBorg final : public CMeshBorg {
 public:
  std::int32_t _Release() override;
};

// Appends one level of a sphere of 2n+1 by n+1 vertices, its triangles and its window.
void add_sphere_level(IProgressiveMesh& mesh, std::int32_t n, const half3& centre, float radius);
// Replaces the mesh by the default sphere: levels 3, 4, 5, 6, 7, 8, 12 and 16 of radius 0.5.
void build_sphere_mesh(IProgressiveMesh& mesh);

// The process-wide default mesh, made on first use.
IPtr<IMeshBorg> GetDefaultMeshBorg();
// The number of mesh data objects in the pool (0 when there is none).
std::size_t GetMeshPoolCount();
// Shutdown: the process lets go of the default mesh and the pool. Data still held elsewhere lives
// on and leaves its pool safely; new data after this starts a new pool.
void ReleaseMeshData();

// The factory name mesh data is stored under as a shared interface, and its class factory: an
// empty data object that the stream then fills.
inline constexpr std::string_view MeshDataFactoryName = "TMeshData";
IPtr<IInterface> MeshDataFactory(IInterface* controller);
// Registers the factory; runs when the program starts (again does nothing).
void RegisterMeshDataFactory();

}  // namespace quorix
