// Mesh handles read from arbitrary bytes after a stream header, as elements and projects hold them:
// shared data from Version501, inline before, the current form from Version551. Reading must refuse
// or succeed, never crash or allocate beyond the input; every level must iterate inside the arrays;
// and what was read, once stored, must read back to the same data when stored and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/meshes/mesh_iterator.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;

constexpr int kMaxHandles = 4;

std::vector<std::uint8_t> Stored(const TVersionInfoClass& version,
                                 const std::vector<IPtr<IProgressiveMesh>>& meshes) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, SelectionSignature);
  writer->writeHeader();
  for (const IPtr<IProgressiveMesh>& mesh : meshes) query<IStreamable>(mesh.get())->write(*writer);
  return stream.getBytes();
}

std::vector<IPtr<IProgressiveMesh>> Loaded(const std::vector<std::uint8_t>& bytes, std::size_t count,
                                           const TVersionInfoClass** version) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  reader->readHeader();
  if (version) *version = &static_cast<const TVersionInfoClass&>(reader->getVersionInfo()->getClass());
  std::vector<IPtr<IProgressiveMesh>> meshes;
  for (std::size_t i = 0; i < count && stream.remaining() > 0; ++i) {
    meshes.push_back(CreateMeshProxy());
    query<IStreamable>(meshes.back().get())->read(*reader);
  }
  return meshes;
}

bool SameData(IProgressiveMesh* a, IProgressiveMesh* b) {
  const IPtr<IBorg> x = query<IBorg>(dynamic_cast<CMeshProxy&>(*ImplementingObject(a)).getBorg().get());
  const IPtr<IBorg> y = query<IBorg>(dynamic_cast<CMeshProxy&>(*ImplementingObject(b)).getBorg().get());
  return x->equals(y.get());
}

void Iterate(IProgressiveMesh* mesh) {
  for (std::int32_t i = 0; i < mesh->getWindowCount(); ++i) {
    const IPtr<IMeshIterator> iterator = make<CMeshIterator>(mesh, mesh->getWindow(i));
    TMeshTriangle triangle;
    while (iterator->nextTriangle(triangle)) {
    }
    TMeshQuad quad;
    while (iterator->nextQuad(quad)) {
    }
    if (iterator->getPoints().size() > static_cast<std::size_t>(mesh->getVertexCount())) __builtin_trap();
  }
  CreateMeshIterator(mesh, 0.05f)->getNormals(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (RegisterVersionClasses(), RegisterMeshFactories(), true);
  (void)registered;
  const std::vector<std::uint8_t> bytes(data, data + size);
  try {
    const TVersionInfoClass* version = nullptr;
    const std::vector<IPtr<IProgressiveMesh>> meshes = Loaded(bytes, kMaxHandles, &version);
    for (const IPtr<IProgressiveMesh>& mesh : meshes) Iterate(mesh.get());
    // The first store may drop what the version cannot hold; after that nothing may change.
    const std::vector<IPtr<IProgressiveMesh>> stored =
        Loaded(Stored(*version, meshes), meshes.size(), nullptr);
    const std::vector<IPtr<IProgressiveMesh>> again =
        Loaded(Stored(*version, stored), meshes.size(), nullptr);
    if (stored.size() != meshes.size() || again.size() != meshes.size()) __builtin_trap();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (!SameData(stored[i].get(), again[i].get())) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
