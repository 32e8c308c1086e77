// A board with an outline from any bytes (duplicate points, crossing segments, lines, curves and
// arcs with any handles and angles, huge and not-a-number coordinates, any thickness and
// placement) and a meshed part with faces of any indices, scanned into display lists at a
// level of detail from the input and built at their finest: nothing may fail, and every face and
// every edge and wire index of every buffer must lie within its vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/geometry/dumb3d.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "fuzz/render/software/byte_reader.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "scene/container/figures_container.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace {

using namespace quorix;

using TReader = fuzzing::TByteReader;

// A coordinate: mostly a small whole number of millimetres, so that points repeat and segments
// cross; with raw, any double as it lies in the input.
double Coordinate(TReader& in, bool raw) {
  return raw ? in.real() : in.value<std::int16_t>() * 10.0;
}

void CheckIndices(IIndexBuffer& indices, std::int32_t vertices) {
  if (indices.getCount() % 2 != 0) std::abort();
  for (std::int32_t i = 0; i < indices.getCount(); ++i)
    if (indices.getItem(i) >= static_cast<std::uint32_t>(vertices)) std::abort();
}

void CheckLevel(IGeometryBufferList& level) {
  for (std::int32_t b = 0; b < level.getCount(); ++b) {
    TGeometryBuffer& buffer = *level.getItem(b);
    const std::int32_t vertices = buffer._vertices->getCount();
    if (vertices % VerticesPerFace(buffer._vertices->getKind()) != 0) std::abort();
    CheckIndices(*buffer._edges, vertices);
    CheckIndices(*buffer._wires, vertices);
  }
}

void FillOutline(TReader& in, IShapeData& outline) {
  outline.clear();
  const int points = in.byte() % 40;
  for (int i = 0; i < points; ++i) {
    const std::uint8_t kind = in.byte();
    TShapePoint p;
    const bool raw = (kind & 0x80) != 0;
    p.X = Coordinate(in, raw);
    p.Y = Coordinate(in, raw);
    p.spType = static_cast<TPointType>(kind % 3);
    p.spConformity = static_cast<TConformityType>((kind >> 2) % 3);
    p.spArcConvex = (kind & 0x10) != 0;
    if (p.spType == ptArc) {
      p.spArcAngle() = (kind & 0x20) ? in.real() : in.value<std::int8_t>() * 0.05;
    } else if (p.spType == ptCurve) {
      for (float2& handle : p.spHandles) handle = {Coordinate(in, raw), Coordinate(in, raw)};
    }
    outline.add(p);
  }
}

void FillMesh(TReader& in, IProgressiveMesh& mesh) {
  mesh.clear();
  const int vertices = in.byte() % 24;
  for (int i = 0; i < vertices; ++i) {
    TMeshVertex v;
    v._position = {in.value<float>(), in.value<float>(), in.value<float>()};
    v._normal = {in.value<float>(), in.value<float>(), in.value<float>()};
    v._texcoord = {in.value<float>(), in.value<float>()};
    mesh.addVertex(v);
  }
  const int triangles = in.byte() % 24;
  for (int i = 0; i < triangles; ++i)
    mesh.addTriangle(
        MakeMeshTriangle(in.value<std::int32_t>(), in.value<std::int32_t>(), in.value<std::int32_t>()));
  const int quads = in.byte() % 12;
  for (int i = 0; i < quads; ++i) {
    TMeshQuad quad;
    for (std::int32_t& index : quad._vertices) index = in.value<std::int32_t>();
    mesh.addQuad(quad);
  }
  TMeshWindow window;
  window._vertices = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._triangles = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._quads = {in.value<std::int32_t>(), in.value<std::int32_t>()};
  window._lod = in.value<double>();
  mesh.addWindow(window);
}

TMatrix_4x4 Placement(TReader& in, bool raw) {
  TMatrix_4x4 matrix;
  MakeIdentityMatrix(matrix);
  if (raw) {
    for (int i = 0; i < 16; ++i) matrix.element(i) = in.real();
  } else {
    TranslateMatrix(matrix, Coordinate(in, false), Coordinate(in, false), Coordinate(in, false));
  }
  return matrix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    RegisterVersionClasses();
    RegisterShapeClasses();
    RegisterFlatShapeClass();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    RegisterPropertySetFactory();
    WallHidingDistance = 0;
    return true;
  }();
  (void)registered;

  TReader in(data, size);
  const std::uint8_t options = in.byte();
  TContainer* project = make<TContainer>(false);

  auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.create());
  project->add(board);
  FillOutline(in, *query<IShapeData>(board->getInternalShape()));
  board->setThin((options & 1) ? in.real() : in.value<std::uint16_t>());
  TMatrix_4x4 placement = Placement(in, (options & 4) != 0);
  if (options & 2) ScaleMatrix(placement, -1, 1, 1);  // a mirrored board runs the other way round
  board->setMatrix(placement);
  board->invalidateBox();
  if (IPropertySet* properties = board->getProperties()) {
    if (options & 8) properties->setValue(".flat.reflections.mirror", "0");
    if (options & 16) properties->setValue(".mesh.edges.hide", "1");
  }

  auto* meshed = static_cast<TMeshedShape*>(TMeshedShape::classInfo.create());
  project->add(meshed);
  FillMesh(in, *meshed->getMesh());
  meshed->setMatrix(Placement(in, (options & 4) != 0));
  meshed->invalidateBox();
  if (IPropertySet* properties = meshed->getProperties()) {
    if (options & 16) properties->setValue(".mesh.edges.force", "1");
    if (options & 32) properties->setValue(".mesh.normals.nosmooth", "1");
  }

  TViewInfo view;
  view.setBox(MakeBox(-50000, -50000, -50000, 50000, 50000, 50000));
  view.setSize({64, 48});
  view.setOrientation((options & 64) ? voCustom : voAxonometry);
  view.update();

  TDisplayLists lists;
  create_display_lists(lists);
  TScanGeometryOptions scan;
  scan.scanAll = true;
  scan.lodFactor = in.value<float>();
  // Two scans at different levels build a second level beside the first.
  for (int pass = 0; pass < 2; ++pass) {
    clear_display_lists(lists);
    ScanContainerGeometry(lists, *project, view, scan);
    for (const IPtr<IDisplayList>& list : lists)
      for (std::int32_t i = 0; i < list->getCount(); ++i) CheckLevel(*list->getItem(i)->dlBuffers);
    scan.lodFactor *= 8;
  }
  release_display_lists(lists);
  for (TPart* part : {static_cast<TPart*>(board), static_cast<TPart*>(meshed)})
    if (const IPtr<ILOD> finest = BuildFinestPartGeometry(*part)) CheckLevel(*finest);

  project->free();
  return 0;
}
