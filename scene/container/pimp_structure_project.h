// The plug-in view of a project: INEntity's operations as every entity has them, and the project's
// own (its selection, cameras, lights and effects, renderer, walls, and new parts and groups).
#pragma once

#include <cstdint>

#include "core/geometry/papi_structure.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix {

class TContainer;

// The container's INProject face; its counting and queries are the container's.
class TProjectFace final : public virtual INProject, public TEntityView {
 public:
  explicit TProjectFace(TContainer& container);

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  IPtr<INDimensions> getNdimensions() override;
  IPtr<INSelection> getSelection() override;
  IPtr<INCameras> getCameras() override;
  IPtr<INCamera> getCamera() override;
  IPtr<IIterator<INLight>> getLights() override;
  // Asks the first IRendererRequest target connected to the project.
  IPtr<INRenderer> getRenderer() override;
  IPtr<IIterator<INEffect>> getEffects() override;
  // Through the renderer's answers about the walls; nil until a renderer installed them.
  IPtr<INMaterial> getWallMaterial(TNWall wall) override;
  IPtr<INTexture> getWallTexture(TNWall wall) override;
  IPtr<INGeometry> getWallGeometry(TNWall wall) override;
  IPtr<INMesh> addMesh() override;
  IPtr<INFlat> addFlat() override;
  IPtr<INGroup> addGroup() override;

 private:
  TContainer& _container;
};

}  // namespace quorix
