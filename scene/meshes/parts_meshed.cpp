#include "scene/meshes/parts_meshed.h"

#include <vector>

#include "core/base/exceptions.h"
#include "core/stream/versions.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace quorix {

// ---- CProgressiveMeshList -----------------------------------------------------------------------

CProgressiveMeshList::CProgressiveMeshList() {
  Base::add(CreateMeshProxy());
}

std::int32_t CProgressiveMeshList::add(IPtr<IProgressiveMesh>& mesh) {
  mesh = CreateMeshProxy();
  return Base::add(mesh);
}

std::int32_t CProgressiveMeshList::insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) {
  mesh = CreateMeshProxy();
  return Base::insert(index, mesh);
}

void CProgressiveMeshList::deleteAt(std::int32_t index) {
  Base::deleteAt(index);
  keepOne();
}

void CProgressiveMeshList::move(std::int32_t from, std::int32_t to) {
  Base::move(from, to);
}

std::int32_t CProgressiveMeshList::indexOf(const IPtr<IProgressiveMesh>& mesh) {
  return Base::indexOf(mesh);
}

bool CProgressiveMeshList::find(const IPtr<IProgressiveMesh>& mesh, std::int32_t& index) {
  return Base::find(mesh, index);
}

void CProgressiveMeshList::remove(const IPtr<IProgressiveMesh>& mesh) {
  Base::remove(mesh);
  keepOne();
}

void CProgressiveMeshList::clear() {
  Base::clear();
  keepOne();
}

void CProgressiveMeshList::keepOne() {
  if (getCount() == 0) Base::add(CreateMeshProxy());
}

namespace {

IPtr<IProgressiveMesh> ReadHandle(IClassReader& reader) {
  IPtr<IProgressiveMesh> mesh = query<IProgressiveMesh>(reader.readNewInterface(nullptr).get());
  if (!mesh) throw EInvalidCast();
  return mesh;
}

}  // namespace

void CProgressiveMeshList::read(IClassReader& reader) {
  if (!IsAtLeast<Version419>(reader)) return;
  std::vector<IPtr<IProgressiveMesh>> meshes;
  if (IsAtLeast<Version604>(reader)) {
    // A handle's record holds at least its factory name's length.
    const std::int32_t count = reader.readCount(4);
    meshes.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) meshes.push_back(ReadHandle(reader));
  } else {
    meshes.push_back(ReadHandle(reader));
  }
  Base::clear();
  reserve(static_cast<std::int32_t>(meshes.size()));
  for (IPtr<IProgressiveMesh>& mesh : meshes) Base::add(mesh);
  keepOne();
}

void CProgressiveMeshList::write(IClassWriter& writer) {
  if (!IsAtLeast<Version419>(writer)) return;
  if (IsAtLeast<Version604>(writer)) {
    writer.writeInteger(getCount());
    for (std::int32_t i = 0, n = getCount(); i < n; ++i) writer.writeNewInterface(at(i).get());
  } else {
    writer.writeNewInterface(at(0).get());
  }
}

}  // namespace quorix
