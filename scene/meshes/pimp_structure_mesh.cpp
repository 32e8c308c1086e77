/*
 * Gives each handle value-like behaviour over data that several handles may share. Getters forward
 * straight to the current data object, while every setter, add and clear goes through change(),
 * which may put the handle on another object both before and after the edit. Reading a stored mesh
 * also ends in the pool search. A pointer or reference to the data taken before an edit may
 * therefore no longer be the handle's data after it.
 */
#include "scene/meshes/pimp_structure_mesh.h"

#include <utility>

#include "core/base/exceptions.h"
#include "core/stream/versions.h"

namespace quorix {

CMeshProxy::CMeshProxy() : _borg(GetDefaultMeshBorg()) {}

// Stands above its callers because its return type is deduced from the body. Example: a handle on
// the default sphere, which the process holds too, sees a count of at least 2, so the edit goes to
// a copy and the sphere stays as it was.
template <class Change>
auto CMeshProxy::change(Change&& operation) {
  // The data's count is tested here: no reference beyond the handle's own may be held meanwhile.
  _borg = _borg->makeUnique();
  // Data this handle held alone changes in place, so the render geometry built from it goes (a
  // copy has none).
  query<IGeometryHolder>(_borg.get())->setGeometry(nullptr);
  try {
    // A void result cannot be kept in a variable, so setters and adds need separate branches.
    if constexpr (std::is_void_v<decltype(operation(*_borg))>) {
      operation(*_borg);
      _borg = _borg->intern();
    } else {
      // The index is taken before the pool search. It stays valid if the handle then moves, since
      // equal data has the same elements at the same places.
      auto result = operation(*_borg);
      _borg = _borg->intern();
      return result;
    }
  } catch (...) {
    // A refused change left the copy as it was, so the handle goes back to data equal to it.
    _borg = _borg->intern();
    throw;
  }
}

std::int32_t CMeshProxy::getVertexCount() {
  return _borg->getVertexCount();
}

std::int32_t CMeshProxy::getTriangleCount() {
  return _borg->getTriangleCount();
}

std::int32_t CMeshProxy::getQuadCount() {
  return _borg->getQuadCount();
}

std::int32_t CMeshProxy::getWindowCount() {
  return _borg->getWindowCount();
}

TMeshVertex CMeshProxy::getVertex(std::int32_t index) {
  return _borg->getVertex(index);
}

TMeshTriangle CMeshProxy::getTriangle(std::int32_t index) {
  return _borg->getTriangle(index);
}

TMeshQuad CMeshProxy::getQuad(std::int32_t index) {
  return _borg->getQuad(index);
}

TMeshWindow CMeshProxy::getWindow(std::int32_t index) {
  return _borg->getWindow(index);
}

bool CMeshProxy::getWindowForLOD(TMeshWindow& window, float lod) {
  return _borg->getWindowForLOD(window, lod);
}

void CMeshProxy::setVertex(std::int32_t index, const TMeshVertex& vertex) {
  change([&](IMeshBorg& borg) { borg.setVertex(index, vertex); });
}

void CMeshProxy::setTriangle(std::int32_t index, const TMeshTriangle& triangle) {
  change([&](IMeshBorg& borg) { borg.setTriangle(index, triangle); });
}

void CMeshProxy::setQuad(std::int32_t index, const TMeshQuad& quad) {
  change([&](IMeshBorg& borg) { borg.setQuad(index, quad); });
}

void CMeshProxy::setWindow(std::int32_t index, const TMeshWindow& window) {
  change([&](IMeshBorg& borg) { borg.setWindow(index, window); });
}

std::int32_t CMeshProxy::addVertex(const TMeshVertex& vertex) {
  return change([&](IMeshBorg& borg) { return borg.addVertex(vertex); });
}

std::int32_t CMeshProxy::addTriangle(const TMeshTriangle& triangle) {
  return change([&](IMeshBorg& borg) { return borg.addTriangle(triangle); });
}

std::int32_t CMeshProxy::addQuad(const TMeshQuad& quad) {
  return change([&](IMeshBorg& borg) { return borg.addQuad(quad); });
}

std::int32_t CMeshProxy::addWindow(const TMeshWindow& window) {
  return change([&](IMeshBorg& borg) { return borg.addWindow(window); });
}

std::int32_t CMeshProxy::addVertexAt(const half3& position, const half3& normal, const half2& texcoord) {
  return change([&](IMeshBorg& borg) { return borg.addVertexAt(position, normal, texcoord); });
}

void CMeshProxy::clear() {
  change([](IMeshBorg& borg) { borg.clear(); });
}

void CMeshProxy::read(IClassReader& reader) {
  IPtr<IMeshBorg> borg;
  if (IsAtLeast<Version501>(reader)) {
    borg = query<IMeshBorg>(reader.readInterface().get());
    if (!borg) throw EInvalidCast();
  } else {
    // The inline form is read into a fresh object, because the current one may be shared with
    // other handles.
    borg = _borg->newEmpty();
    query<IStreamable>(borg.get())->read(reader);
  }
  _borg = borg->intern();
}

void CMeshProxy::write(IClassWriter& writer) {
  if (IsAtLeast<Version501>(writer)) {
    writer.writeInterface(_borg.get());
  } else {
    query<IStreamable>(_borg.get())->write(writer);
  }
}

std::string CMeshProxy::getFactoryName() {
  return std::string(MeshFactoryName);
}

// The holder returned belongs to the data current at this moment. After an edit that moves the
// handle, callers have to ask again to reach the new data's geometry.
bool CMeshProxy::getInterface(const TGUID& iid, void** obj) {
  if (iid == IGeometryHolder::iid) return _borg->QueryInterface(iid, obj) == S_OK;
  return Implements::getInterface(iid, obj);
}

IPtr<IProgressiveMesh> CreateMeshProxy() {
  return make<CMeshProxy>();
}

IPtr<IInterface> MeshFactory(IInterface* /*controller*/) {
  return IPtr<IInterface>(static_cast<IProgressiveMesh*>(make<CMeshProxy>()));
}

// Both factories are needed to load a handle: from Version501 its data is a separate object in the
// stream with its own factory name.
void RegisterMeshFactories() {
  RegisterMeshDataFactory();
  GetClassFactoryRegistry().registerFactory(MeshFactory, MeshFactoryName);
}

}  // namespace quorix
