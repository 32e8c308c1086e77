/*
 * Answers plug-in calls on a project by forwarding them to the container, its services or the
 * installed wall renderer. Reference counting and interface queries go to the underlying entity,
 * so the face has no lifetime of its own. New meshes, flats and groups are first added to the
 * container, and only then is their plug-in interface handed out. Missing cameras or renderers
 * give nil, while a wall out of range raises an error.
 */
#include "scene/container/pimp_structure_project.h"

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "scene/container/figures_container.h"
#include "scene/lights/pimp_structure_lights.h"
#include "scene/materials/pimp_structure_material.h"
#include "scene/materials/renderer_textures.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

namespace {

// Valid walls lie below WallCount. Callers check before looking at the renderer, so a bad wall
// raises ERangeError even when no renderer is installed.
TNWall CheckedWall(TNWall wall) {
  if (wall >= WallCount) throw ERangeError();
  return wall;
}

// The new entity joins the project at the top level; it goes again when that fails.
template <class T>
T* AddNew(TContainer& container, T* entity) {
  try {
    container.add(entity);
  } catch (...) {
    // Frees the entity before rethrowing, so the caller gets the exception and never a pointer to
    // it.
    entity->free();
    throw;
  }
  return entity;
}

}  // namespace

TProjectFace::TProjectFace(TContainer& container) : TEntityView(container), _container(container) {}

HRESULT TProjectFace::QueryInterface(const TGUID& iid, void** obj) {
  return _entity.QueryInterface(iid, obj);
}

std::int32_t TProjectFace::_AddRef() {
  return _entity._AddRef();
}

std::int32_t TProjectFace::_Release() {
  return _entity._Release();
}

IPtr<INDimensions> TProjectFace::getNdimensions() {
  return IPtr<INDimensions>(_container.getNdimensions());
}

IPtr<INSelection> TProjectFace::getSelection() {
  return IPtr<INSelection>(_container.getNSelection());
}

IPtr<INCameras> TProjectFace::getCameras() {
  return IPtr<INCameras>(_container.getCameras());
}

IPtr<INCamera> TProjectFace::getCamera() {
  INCameras* cameras = _container.getCameras();
  // The current camera is asked for its INCamera interface; a project without a camera list gives
  // nil.
  return cameras ? query<INCamera>(cameras->getCurrent().get()) : nullptr;
}

IPtr<IIterator<INLight>> TProjectFace::getLights() {
  return collectPluginLights(&_container);
}

IPtr<INRenderer> TProjectFace::getRenderer() {
  // The loop returns on its first pass, so later targets are not asked even if the first answers
  // nil.
  for (const IPtr<IRendererRequest>& target : EventTargets<IRendererRequest>(&_container))
    return target->getRenderer(this);
  return nullptr;
}

IPtr<IIterator<INEffect>> TProjectFace::getEffects() {
  return collectPluginEffects(&_container);
}

IPtr<INMaterial> TProjectFace::getWallMaterial(TNWall wall) {
  CheckedWall(wall);
  return RoomWallRenderer.nMaterial ? RoomWallRenderer.nMaterial(&_container, wall) : nullptr;
}

IPtr<INTexture> TProjectFace::getWallTexture(TNWall wall) {
  CheckedWall(wall);
  return RoomWallRenderer.nTexture ? RoomWallRenderer.nTexture(&_container, wall) : nullptr;
}

IPtr<INGeometry> TProjectFace::getWallGeometry(TNWall wall) {
  CheckedWall(wall);
  return RoomWallRenderer.nGeometry ? RoomWallRenderer.nGeometry(&_container, wall) : nullptr;
}

IPtr<INMesh> TProjectFace::addMesh() {
  TMeshedShape* part = AddNew(_container, make<TMeshedShape>());
  // Runs once the part has joined the project and before a plug-in receives its interface.
  part->prepareForCOM();
  return query<INMesh>(part->getNEntity());
}

IPtr<INFlat> TProjectFace::addFlat() {
  // The flat starts at the origin on the Front face; placing it is left to the plug-in.
  TPart* part = AddNew(_container, TFlatShape::classInfo.createAt(0, 0, 0, TFace::Front));
  return query<INFlat>(part->getNEntity());
}

IPtr<INGroup> TProjectFace::addGroup() {
  TGroup* group = AddNew(_container, make<TGroup>());
  return IPtr<INGroup>(group->getNGroup());
}

}  // namespace quorix
