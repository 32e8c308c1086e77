// A meshed part from any bytes (positions, normals and texture coordinates as raw floats, NaN and
// infinities included, triangle and quad indices of any value, a window of any ranges, any
// placement and mesh flags) scanned into triangles through a parallel and a perspective view at
// 64 x 48, then rasterised: nothing may fail or touch memory outside the mesh or the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/view/view3d.h"
#include "fuzz/render/software/byte_reader.h"
#include "render/data/scan_helpers.h"
#include "render/software/scan_triangles.h"
#include "render/software/scene_scan.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;

using TReader = fuzzing::TByteReader;

}  // namespace

// The input is taken in a fixed order: options, vertices, triangles, quads, window, then the
// matrix. A read added in the middle shifts every later value, so saved inputs would decode to
// something else. Running out of bytes is no error: an empty input gives an empty mesh with a zero
// window and the plain scale matrix.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs once per process, however many inputs follow, and before the first
  // part is made.
  static const bool registered = [] {
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    WallHidingDistance = 0;
    return true;
  }();
  (void)registered;

  TReader in(data, size);
  const std::uint8_t options = in.byte();
  TStreamablePtr<TMeshedShape> part = MakeOwned<TMeshedShape>();
  const IPtr<IProgressiveMesh> mesh = part->getMesh();
  mesh->clear();
  // The remainder keeps a run small: a byte of 200 gives 200 % 32 = 8 vertices, and 31 is the
  // limit.
  const int vertices = in.byte() % 32;
  for (int i = 0; i < vertices; ++i) {
    TMeshVertex v;
    // Braced lists are evaluated left to right, so x, y and z take their bytes in that order.
    v._position = {in.value<float>(), in.value<float>(), in.value<float>()};
    v._normal = {in.value<float>(), in.value<float>(), in.value<float>()};
    v._texcoord = {in.value<float>(), in.value<float>()};
    mesh->addVertex(v);
  }
  const int triangles = in.byte() % 32;
  for (int i = 0; i < triangles; ++i)
    mesh->addTriangle(
        MakeMeshTriangle(in.value<std::int32_t>(), in.value<std::int32_t>(), in.value<std::int32_t>()));
  const int quads = in.byte() % 16;
  for (int i = 0; i < quads; ++i) {
    TMeshQuad quad;
    // Indices stay unreduced on purpose, so negative ones and ones past the last vertex reach the
    // scan.
    for (std::int32_t& index : quad._vertices) index = in.value<std::int32_t>();
    mesh->addQuad(quad);
  }
  TMeshWindow window;
  window._vertices = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._triangles = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._quads = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._lod = in.value<double>();
  mesh->addWindow(window);

  TMatrix_4x4 matrix;
  MakeIdentityMatrix(matrix);
  // Without raw elements, the scale brings small floats to the size of the view box below: 1.5
  // becomes 15000, inside its 20000 limit, while 3 becomes 30000, outside it.
  if (options & 1)
    for (int i = 0; i < 16; ++i) matrix.element(i) = in.value<double>();
  else
    ScaleMatrix(matrix, 10000, 10000, 10000);
  part->setMatrix(matrix);
  part->invalidateBox();
  if (IPropertySet* properties = part->getProperties()) {
    if (options & 2) properties->setValue(".mesh.normals.invert", "1");
    if (options & 4) properties->setValue(".mesh.uv.invert", "1");
    if (options & 8) properties->setValue(".entity.transparency", "0.5");
  }

  for (const TNViewOrientation orientation : {voAxonometry, voCustom}) {
    TViewInfo view;
    view.setBox(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000));
    view.setSize({64, 48});
    view.setOrientation(orientation);
    view.update();
    TTriangleList list;
    TOwnerOrdinals ordinals;
    TScanContext context;
    // The context holds plain pointers to the locals of this pass, which must outlive the scan.
    context.triangles = &list;
    context.view = &view;
    context.useLOD = (options & 16) != 0;
    context.ordinals = &ordinals;
    ScanEntity(*part, context);
    TScanProcess process;
    // The picture has the same 64 x 48 size as the view the triangles were scanned through.
    TDIBHolder picture = CreateDIB(64, 48, 3);
    FillDIB(*picture, 0);
    process.Scan(&list, nullptr, picture.get(), nullptr, nullptr, false, smColors, orientation == voCustom,
                 true, true, true, (options & 32) != 0);
  }
  return 0;
}
