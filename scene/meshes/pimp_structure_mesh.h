// The mesh handle: the progressive mesh that meshed parts, plug-ins and the renderers see. It holds
// pooled mesh data (pimp_structure_mesh_borg.h) and wraps every change in a private copy of shared
// data before and a search of the pool for equal data after, so data shared with other handles
// never changes under them and equal meshes end on one data object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/papi_mesh.h"
#include "core/stream/class_io.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"

namespace quorix {

// Asked for IGeometryHolder a handle answers its current data's, so the cached render geometry
// belongs to the shared data.
class CMeshProxy : public Implements<TSafeInterfacedObject, IStreamable, IStreamableEx, IProgressiveMesh> {
 public:
  // On the process-wide default mesh.
  CMeshProxy();

  std::int32_t getVertexCount() override;
  std::int32_t getTriangleCount() override;
  std::int32_t getQuadCount() override;
  std::int32_t getWindowCount() override;
  TMeshVertex getVertex(std::int32_t index) override;
  TMeshTriangle getTriangle(std::int32_t index) override;
  TMeshQuad getQuad(std::int32_t index) override;
  TMeshWindow getWindow(std::int32_t index) override;
  bool getWindowForLOD(TMeshWindow& window, float lod) override;

  // A change that fails (an index outside the array) leaves the handle on data equal to what it had.
  // Data the handle held alone changes in place and loses its cached render geometry.
  void setVertex(std::int32_t index, const TMeshVertex& vertex) override;
  void setTriangle(std::int32_t index, const TMeshTriangle& triangle) override;
  void setQuad(std::int32_t index, const TMeshQuad& quad) override;
  void setWindow(std::int32_t index, const TMeshWindow& window) override;
  std::int32_t addVertex(const TMeshVertex& vertex) override;
  std::int32_t addTriangle(const TMeshTriangle& triangle) override;
  std::int32_t addQuad(const TMeshQuad& quad) override;
  std::int32_t addWindow(const TMeshWindow& window) override;
  std::int32_t addVertexAt(const half3& position, const half3& normal, const half2& texcoord) override;
  void clear() override;

  // From Version501 the data is a shared interface of the stream (its record once, then its
  // index); before that its stored form is inline. The handle moves to the data read only once it
  // has been read whole.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override;

  // The data the handle is on.
  const IPtr<IMeshBorg>& getBorg() const noexcept { return _borg; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  template <class Change>
  auto change(Change&& operation);

  IPtr<IMeshBorg> _borg;
};

// A new handle on the default mesh.
IPtr<IProgressiveMesh> CreateMeshProxy();

// The factory name handles are stored under, and their class factory (a handle on the default mesh).
inline constexpr std::string_view MeshFactoryName = "TMesh";
IPtr<IInterface> MeshFactory(IInterface* controller);
// Registers the factories of handles and of mesh data; runs when the program starts (again does
// nothing).
void RegisterMeshFactories();

}  // namespace quorix
