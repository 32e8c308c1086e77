// A project stream over arbitrary bytes holding one meshed part, read at whatever version its header
// names (the mesh list from Version419, shared data from Version501, the current data form from
// Version551, every handle and the index from Version604). Reading must refuse or succeed, never
// crash or allocate beyond the input; the part must measure itself and walk its levels inside the
// arrays; and once stored in the newest version it must read back with the same meshes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"
#include "scene/meshes/mesh_iterator.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/shapes/shapes.h"

namespace {

using namespace quorix;

bool IsMeshedShape(TStreamable& obj) {
  return dynamic_cast<TMeshedShape*>(&obj);
}

TStreamablePtr<TMeshedShape> ReadPart(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  TStreamablePtr<TStreamable> obj = reader->createObject(IsMeshedShape);
  reader->complete();
  return TStreamablePtr<TMeshedShape>(static_cast<TMeshedShape*>(obj.release()));
}

void Exercise(TMeshedShape& part) {
  part.getBox();
  double length = 0, width = 0, depth = 0;
  part.getBaseSizes(length, width, depth);
  part.getNonvisual();
  const IPtr<IProgressiveMesh> current = part.getMesh();
  if (part.getPoints().size() > static_cast<std::size_t>(current->getVertexCount())) __builtin_trap();
  CProgressiveMeshList& meshes = part.getMeshes();
  for (std::int32_t m = 0; m < meshes.getCount(); ++m) {
    const IPtr<IProgressiveMesh> mesh = meshes.getItem(m);
    for (std::int32_t w = 0; w < mesh->getWindowCount(); ++w) {
      const IPtr<IMeshIterator> iterator = make<CMeshIterator>(mesh.get(), mesh->getWindow(w));
      TMeshTriangle triangle;
      while (iterator->nextTriangle(triangle)) {
      }
      TMeshQuad quad;
      while (iterator->nextQuad(quad)) {
      }
    }
  }
}

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Element by element, bit for bit: the newest form keeps everything.
bool SameMesh(IProgressiveMesh& a, IProgressiveMesh& b) {
  if (a.getVertexCount() != b.getVertexCount() || a.getTriangleCount() != b.getTriangleCount() ||
      a.getQuadCount() != b.getQuadCount() || a.getWindowCount() != b.getWindowCount())
    return false;
  for (std::int32_t i = 0; i < a.getVertexCount(); ++i)
    if (!SameBytes(a.getVertex(i), b.getVertex(i))) return false;
  for (std::int32_t i = 0; i < a.getTriangleCount(); ++i)
    if (!SameBytes(a.getTriangle(i), b.getTriangle(i))) return false;
  for (std::int32_t i = 0; i < a.getQuadCount(); ++i)
    if (!SameBytes(a.getQuad(i), b.getQuad(i))) return false;
  for (std::int32_t i = 0; i < a.getWindowCount(); ++i)
    if (!SameBytes(a.getWindow(i), b.getWindow(i))) return false;
  return true;
}

bool SameMeshes(TMeshedShape& a, TMeshedShape& b) {
  if (a.getMeshes().getCount() != b.getMeshes().getCount() || a.getMeshIndex() != b.getMeshIndex())
    return false;
  for (std::int32_t m = 0; m < a.getMeshes().getCount(); ++m) {
    if (!SameMesh(*a.getMeshes().getItem(m), *b.getMeshes().getItem(m))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterGroupClass();
    RegisterShapeClasses();
    RegisterVersionClasses();
    RegisterPropertySetFactory();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    LoadBuiltinTexturesFromResources();
  });
  TStreamablePtr<TMeshedShape> part;
  try {
    part = ReadPart(std::vector<std::uint8_t>(data, data + size));
  } catch (const Exception&) {
    return 0;
  }
  Exercise(*part);
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  writer->writeHeader();
  writer->writeVersionInfo(part.get());
  writer->complete();
  try {
    const TStreamablePtr<TMeshedShape> back = ReadPart(stream.getBytes());
    if (!SameMeshes(*part, *back)) __builtin_trap();
  } catch (const Exception&) {
    __builtin_trap();
  }
  return 0;
}
