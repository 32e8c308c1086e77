// Meshed parts: the furniture parts whose geometry is a free-form mesh (imported models, meshes
// from modelling tools and plug-ins), and the list of mesh handles each of them keeps.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/geometry/papi_mesh.h"
#include "core/stream/class_io.h"
#include "scene/parts/parts.h"
#include "scene/shapes/borg.h"

namespace quorix {

// The mesh handles of one meshed part as plug-ins see them. The list is never empty: a change
// that would empty it leaves one new handle on the default mesh.
struct INProgressiveMeshList : virtual IIterable<IProgressiveMesh> {
  static constexpr TGUID iid = "{04B9F61A-C026-4765-AE82-440125260356}"_guid;
  // A new handle on the default mesh, appended or inserted; returns its index.
  virtual std::int32_t add(IPtr<IProgressiveMesh>& mesh) = 0;
  virtual std::int32_t insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) = 0;
  virtual void deleteAt(std::int32_t index) = 0;
  virtual void move(std::int32_t from, std::int32_t to) = 0;
  virtual std::int32_t indexOf(const IPtr<IProgressiveMesh>& mesh) = 0;
  virtual bool find(const IPtr<IProgressiveMesh>& mesh, std::int32_t& index) = 0;
  virtual void remove(const IPtr<IProgressiveMesh>& mesh) = 0;
  virtual void clear() = 0;
};

// Stored inline by its owner: from Version604 a count and every handle, from Version419 the first
// handle only, before that nothing (the list keeps its default handle).
class CProgressiveMeshList
    : public Implements<CInterfaceList<IProgressiveMesh>, IStreamable, INProgressiveMeshList> {
  using Base = CInterfaceList<IProgressiveMesh>;

 public:
  // With one handle on the default mesh.
  CProgressiveMeshList();

  // The list's own add and insert of a given handle stay callable beside the plug-ins' ones.
  using Base::add;
  using Base::insert;
  std::int32_t add(IPtr<IProgressiveMesh>& mesh) override;
  std::int32_t insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) override;
  void deleteAt(std::int32_t index) override;
  void move(std::int32_t from, std::int32_t to) override;
  std::int32_t indexOf(const IPtr<IProgressiveMesh>& mesh) override;
  bool find(const IPtr<IProgressiveMesh>& mesh, std::int32_t& index) override;
  void remove(const IPtr<IProgressiveMesh>& mesh) override;
  void clear() override;

  // The handles read replace the list only once all have been read.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 private:
  void keepOne();
};

// A meshed part as plug-ins see it.
struct INMesh : virtual INPart {
  static constexpr TGUID iid = "{32F09014-4405-4B64-B189-6944DD2ACA56}"_guid;
  virtual IPtr<INProgressiveMeshList> getMeshes() = 0;
  // The mesh at the index, the index clamped to the list.
  virtual IPtr<IProgressiveMesh> getMesh() = 0;
  virtual std::int32_t getMeshIndex() = 0;
  // Stored as given; no change is reported.
  virtual void setMeshIndex(std::int32_t index) = 0;
};

// Property keys of meshed parts: the winding of the triangles (0 unknown, 1 counter-clockwise,
// 2 clockwise), a render geometry of the part's own instead of the shared mesh's, dropping it on
// resizing, and the axes reported as length, width and depth.
inline constexpr std::string_view MeshOrientationKey = ".mesh.orientation";
inline constexpr std::string_view MeshCachePerInstanceKey = ".mesh.cache.perinstance";
inline constexpr std::string_view MeshCacheInvalidateOnResizeKey = ".mesh.cache.invalidate.onresize";
inline constexpr std::string_view MapDimensionsKey = ".entity.map.dimensions";

class TMeshedShape;

// The plug-in face of a meshed part; its counting and queries are the part's.
class TMeshFace final : public virtual INMesh, public TEntityView {
 public:
  explicit TMeshFace(TMeshedShape& part);

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  std::uint32_t getMaterialFlags() override { return plain().getMaterialFlags(); }
  IPtr<INMaterial> getNMaterial() override { return plain().getNMaterial(); }
  IPtr<INTexture> getNTexture() override { return plain().getNTexture(); }
  float4x4 getTextureMatrix() override { return plain().getTextureMatrix(); }
  float4x4 getMatrix() override { return plain().getMatrix(); }
  // In the mesh's own winding, exchanged for a mirrored part.
  IPtr<INGeometry> getNGeometry() override;
  IPtr<IInterface> getNLight() override { return plain().getNLight(); }
  void setTextureMatrix(const float4x4& value) override { plain().setTextureMatrix(value); }
  void setMatrix(const float4x4& value) override { plain().setMatrix(value); }
  TTextureAlignments getTextureAlignments() override { return plain().getTextureAlignments(); }
  void setTextureAlignments(const TTextureAlignments& value) override { plain().setTextureAlignments(value); }
  bool getTransparent() override { return plain().getTransparent(); }
  bool getIsMirror() override { return plain().getIsMirror(); }
  bool getIsLight() override { return plain().getIsLight(); }
  void setTransparent(bool value) override { plain().setTransparent(value); }
  void setIsMirror(bool value) override { plain().setIsMirror(value); }
  void setIsLight(bool value) override { plain().setIsLight(value); }

  IPtr<INProgressiveMeshList> getMeshes() override;
  IPtr<IProgressiveMesh> getMesh() override;
  std::int32_t getMeshIndex() override;
  void setMeshIndex(std::int32_t index) override;

 private:
  // The face every free part has.
  INPart& plain();

  TMeshedShape& _part;
};

class TMeshedShapeClass : public TPartClass {
 public:
  using TPartClass::TPartClass;
  // Scaled to model units and turned to face the point's face.
  TPart* createAt(double X, double Y, double Z, TFace face) const override;
};

// A part whose geometry is a free-form mesh, in plug-in units placed by the matrix (which carries
// the factor to model units). Its box covers every level of every mesh in its list.
class TMeshedShape : public Implements<Streamable<TMeshedShape, TFreeBase, "TMeshedShape", TMeshedShapeClass>,
                                       IGeometryHolder> {
 public:
  // One mesh, the default sphere; not in the cut list.
  TMeshedShape();

  // After the free placement: the mesh list, and from Version604 the current index.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  TBox getTransformedBox(const TMatrix_4x4& matrix) override;
  void fitToBox(const TBox& box) override;
  void clear() override;
  bool getNonvisual() override;
  void doAccept(INVisitor* visitor) override;
  void getBaseSizes(double& length, double& width, double& depth) override;
  TMatrix_4x4 getLightMtx(double Scale) override;
  INEntity* getNEntity() noexcept override { return &_nmesh; }

  // The shared mesh's render geometry, or with ".mesh.cache.perinstance" the part's own.
  IPtr<ICachedGeometry> getGeometry() override;
  void setGeometry(ICachedGeometry* geometry) override;

  CProgressiveMeshList& getMeshes() const noexcept { return *_meshes; }
  IPtr<IProgressiveMesh> getMesh();
  std::int32_t getMeshIndex() const noexcept { return _mesh_index; }
  void setMeshIndex(std::int32_t index) noexcept { _mesh_index = index; }
  TNGeometryOrientation getOrientation();
  // The finest level's vertices placed by the matrix; empty for a mesh without levels.
  TVector4Array getPoints();
  // Readies a part made through the plug-in API for filling: an empty mesh, scaled to model
  // units, at the minimum corner of the owner's working box.
  void prepareForCOM();

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  bool hasProperty(std::string_view key);

  IPtr<ICachedGeometry> _geometry;
  IPtr<CProgressiveMeshList> _meshes;
  std::int32_t _mesh_index = 0;
  TMeshFace _nmesh{*this};
};

// Registers the meshed part's class for streams; runs when the program starts.
void RegisterMeshedShapeClass();

}  // namespace quorix
