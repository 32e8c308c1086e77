/*
 * Gives a part its shape from a list of mesh handles and derives bounds, sizes, points and
 * geometry from them. The list adds a fresh handle whenever a removal or a read leaves it empty,
 * and getMesh relies on that when it clamps the part's index. TMeshFace presents the part through
 * its mesh and part interfaces and forwards calls to it. Reading and writing follow the same order
 * and version tests, so a change to one needs the same change in the other.
 */
#include "scene/meshes/parts_meshed.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/stream/versions.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace quorix {

// ---- CProgressiveMeshList -----------------------------------------------------------------------

CProgressiveMeshList::CProgressiveMeshList() {
  Base::add(CreateMeshProxy());
}

// The argument is an output: whatever it held is replaced by the new handle, which is also the one
// stored.
std::int32_t CProgressiveMeshList::add(IPtr<IProgressiveMesh>& mesh) {
  mesh = CreateMeshProxy();
  return Base::add(mesh);
}

std::int32_t CProgressiveMeshList::insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) {
  mesh = CreateMeshProxy();
  return Base::insert(index, mesh);
}

// Deleting the only mesh takes the count from 1 to 0 and back to 1, with a fresh handle in its
// place.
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

// The base's add is used because the one above needs a variable to return the handle in.
void CProgressiveMeshList::keepOne() {
  if (getCount() == 0) Base::add(CreateMeshProxy());
}

namespace {

IPtr<IProgressiveMesh> ReadHandle(IClassReader& reader) {
  IPtr<IProgressiveMesh> mesh = query<IProgressiveMesh>(reader.readNewInterface(nullptr).get());
  // A stored object that is no mesh stops the read here, so no null handle enters the list.
  if (!mesh) throw EInvalidCast();
  return mesh;
}

}  // namespace

void CProgressiveMeshList::read(IClassReader& reader) {
  if (!IsAtLeast<Version419>(reader)) return;
  // The handles are gathered aside first, so an exception while reading leaves the present list
  // untouched.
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
  // A stored count of 0 would otherwise leave the list empty.
  keepOne();
}

void CProgressiveMeshList::write(IClassWriter& writer) {
  if (!IsAtLeast<Version419>(writer)) return;
  if (IsAtLeast<Version604>(writer)) {
    writer.writeInteger(getCount());
    for (std::int32_t i = 0, n = getCount(); i < n; ++i) writer.writeNewInterface(at(i).get());
  } else {
    // The older format holds a single handle without a count, so the first mesh is written and the
    // others are left out.
    writer.writeNewInterface(at(0).get());
  }
}

// ---- TMeshFace ----------------------------------------------------------------------------------

TMeshFace::TMeshFace(TMeshedShape& part) : TEntityView(part), _part(part) {}

HRESULT TMeshFace::QueryInterface(const TGUID& iid, void** obj) {
  return _part.QueryInterface(iid, obj);
}

// References to the face are counted on the part, so holding the face keeps the part alive.
std::int32_t TMeshFace::_AddRef() {
  return _part._AddRef();
}

std::int32_t TMeshFace::_Release() {
  return _part._Release();
}

INPart& TMeshFace::plain() {
  // The reference cast throws std::bad_cast if the base's entity is not an INPart.
  return dynamic_cast<INPart&>(*_part.TFreeBase::getNEntity());
}

IPtr<INGeometry> TMeshFace::getNGeometry() {
  if (!PartRenderer.nGeometry) return nullptr;
  TNGeometryOrientation orientation = _part.getOrientation();
  // A part whose getCcw is true reports the opposite winding: ccw becomes cw, and anything else
  // known becomes ccw. An unknown orientation has no opposite and passes unchanged.
  if (_part.getCcw() && orientation != orientation_unknown) {
    orientation = orientation == orientation_ccw ? orientation_cw : orientation_ccw;
  }
  return PartRenderer.nGeometry(&_part, orientation);
}

IPtr<INProgressiveMeshList> TMeshFace::getMeshes() {
  return IPtr<INProgressiveMeshList>(&_part.getMeshes());
}

IPtr<IProgressiveMesh> TMeshFace::getMesh() {
  return _part.getMesh();
}

std::int32_t TMeshFace::getMeshIndex() {
  return _part.getMeshIndex();
}

void TMeshFace::setMeshIndex(std::int32_t index) {
  _part.setMeshIndex(index);
}

// ---- TMeshedShape -------------------------------------------------------------------------------

void RegisterMeshedShapeClass() {
  GetStreamableRegistry().registerClass(&TMeshedShape::classInfo);
}

namespace {

// The turn about y of a part made against each face, in the order of TFace.
constexpr std::array<double, 6> FaceTurns = {270, 0, 180, 90, 0, 0};

}  // namespace

TPart* TMeshedShapeClass::createAt(double X, double Y, double Z, TFace face) const {
  // The cast is unchecked, so the base must have created a TMeshedShape.
  auto* part = static_cast<TMeshedShape*>(TPartClass::createAt(X, Y, Z, face));
  TMatrix_4x4 m = part->getMatrix();
  // Scaling, turning and moving do not commute, so this order fixes where the part ends up. A face
  // with the value 2 is turned by 180 degrees about y.
  ScaleMatrix(m, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit);
  RotateMatrixZDeg(m, 0);
  RotateMatrixYDeg(m, FaceTurns[static_cast<int>(face)]);
  TranslateMatrix(m, X, Y, Z);
  part->setMatrix(m);
  part->invalidateBox();
  return part;
}

TMeshedShape::TMeshedShape() : _meshes(make<CProgressiveMeshList>()) {
  setCutList(false);
}

bool TMeshedShape::getInterface(const TGUID& iid, void** obj) {
  // The face is asked before the base, so these two interfaces come from _nmesh even if the base
  // could answer them.
  return AnswerFace<INMesh>(&_nmesh, iid, obj) || AnswerFace<INPart>(&_nmesh, iid, obj) ||
         Implements::getInterface(iid, obj);
}

void TMeshedShape::read(IClassReader& reader) {
  TFreeBase::read(reader);
  _meshes->read(reader);
  // Older streams carry no index and select the first mesh. The value is stored as read; getMesh
  // brings it into range.
  _mesh_index = IsAtLeast<Version604>(reader) ? reader.readInteger() : 0;
  invalidateBox();
}

void TMeshedShape::write(IClassWriter& writer) {
  TFreeBase::write(writer);
  _meshes->write(writer);
  if (IsAtLeast<Version604>(writer)) writer.writeInteger(_mesh_index);
}

namespace {

// The vertices of the data behind a handle, read in place; empty for a mesh of another kind.
std::span<const TMeshVertex> VerticesInPlace(IProgressiveMesh* mesh) {
  // Both casts must succeed: the handle to a CMeshProxy and its data to a CMeshBorg. The span
  // points into that data, so it must be used before the mesh changes.
  const auto* handle = dynamic_cast<const CMeshProxy*>(ImplementingObject(mesh));
  const auto* data =
      handle ? dynamic_cast<const CMeshBorg*>(ImplementingObject(handle->getBorg().get())) : nullptr;
  return data ? data->getVertices() : std::span<const TMeshVertex>();
}

// The box extended by the positions placed by m, in their order. Box and matrix are copies, so
// the loop keeps them in registers.
TBox ExtendedByPositions(TBox box, const TMatrix_4x4 m, std::span<const TMeshVertex> vertices) {
  for (const TMeshVertex& vertex : vertices) {
    const half3& p = vertex._position;
    const TVector_4 v = TransformVector(m, MakeVector(p.x, p.y, p.z));
    box.xMin = std::min(box.xMin, v.x);
    box.yMin = std::min(box.yMin, v.y);
    box.zMin = std::min(box.zMin, v.z);
    box.xMax = std::max(box.xMax, v.x);
    box.yMax = std::max(box.yMax, v.y);
    box.zMax = std::max(box.zMax, v.z);
  }
  return box;
}

}  // namespace

// The box covers every mesh in the list, not just the chosen one. Without any vertices it stays
// all zeros.
TBox TMeshedShape::getTransformedBox(const TMatrix_4x4& matrix) {
  TBox box{};
  bool first = true;
  for (std::int32_t m = 0, meshes = _meshes->getCount(); m < meshes; ++m) {
    IProgressiveMesh* mesh = _meshes->at(m).get();
    const std::int32_t count = mesh->getVertexCount();
    if (count == 0) continue;
    // The first vertex seeds the box, because starting from zeros would draw the origin in: a lone
    // vertex at x = 5 would give 0 to 5 instead of 5 to 5.
    if (first) {
      const half3 p = mesh->getVertex(0)._position;
      const TVector_4 v = TransformVector(matrix, MakeVector(p.x, p.y, p.z));
      box = {v.x, v.y, v.z, v.x, v.y, v.z};
      first = false;
    }
    // The handles' data is walked in place: asking each vertex through the interface costs calls.
    if (const std::span<const TMeshVertex> vertices = VerticesInPlace(mesh); !vertices.empty()) {
      box = ExtendedByPositions(box, matrix, vertices);
    } else {
      for (std::int32_t i = 0; i < count; ++i) {
        // The copy outlives the one-element span made from it, which is used up within the next
        // call.
        const TMeshVertex vertex = mesh->getVertex(i);
        box = ExtendedByPositions(box, matrix, {&vertex, 1});
      }
    }
  }
  return box;
}

void TMeshedShape::fitToBox(const TBox& box) {
  // The cached geometry is dropped before the size changes, and only for parts that ask for it by
  // property.
  if (hasProperty(MeshCacheInvalidateOnResizeKey)) drop_cached_geometry();
  TFreeBase::fitToBox(box);
}

void TMeshedShape::clear() {
  TFreeBase::clear();
  // One fresh handle remains afterwards, so getMesh still has something to return.
  _meshes->clear();
}

bool TMeshedShape::getNonvisual() {
  // Only the chosen mesh counts here; a part can be nonvisual while other meshes in its list have
  // faces.
  const IPtr<IProgressiveMesh> mesh = getMesh();
  return mesh->getTriangleCount() == 0 && mesh->getQuadCount() == 0;
}

void TMeshedShape::doAccept(INVisitor* visitor) {
  // leaveMesh is called only when visitMesh returned true.
  if (visitor->visitMesh(&_nmesh)) visitor->leaveMesh(&_nmesh);
}

// The sizes are measured with the part's rotation taken out, then assigned by a three-letter map
// that names the axis for length, width and depth in turn. With extents of 10, 20 and 30 along x,
// y and z, the default XZY gives length 10, width 30 and depth 20.
void TMeshedShape::getBaseSizes(double& length, double& width, double& depth) {
  const TBox box = getBox();
  const TVector_4 c = BoxCenter(box);
  const TVector_4& a = getRotation();
  const TBox unrotated = getUnrotatedBox(c.x, c.y, c.z, a.x, a.y, a.z);
  const std::array<double, 3> extents = {BoxExtent(unrotated, xAxis), BoxExtent(unrotated, yAxis),
                                         BoxExtent(unrotated, zAxis)};
  std::string map = getProperties() ? getProperties()->getValue(MapDimensionsKey) : std::string();
  // The cast to unsigned char is needed because toupper is undefined for most negative values.
  for (char& ch : map) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (map.empty()) map = "XZY";
  std::array<double, 3> sizes = extents;
  // A map of another length leaves the sizes in x, y, z order. A letter outside X to Z keeps the
  // extent of its own position, so X?Y gives 10, 20 and 20 for the extents above.
  if (map.size() == 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (map[k] >= 'X' && map[k] <= 'Z') sizes[k] = extents[static_cast<std::size_t>(map[k] - 'X')];
    }
  }
  length = sizes[0];
  width = sizes[1];
  depth = sizes[2];
}

TMatrix_4x4 TMeshedShape::getLightMtx(double) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

// With the per-instance property the part holds its own geometry; otherwise the geometry belongs
// to the chosen mesh, which must implement IGeometryHolder. setGeometry makes the same choice, so
// both have to test the same key.
IPtr<ICachedGeometry> TMeshedShape::getGeometry() {
  if (hasProperty(MeshCachePerInstanceKey)) return _geometry;
  return query<IGeometryHolder>(getMesh().get())->getGeometry();
}

void TMeshedShape::setGeometry(ICachedGeometry* geometry) {
  // A part without a property list stores nothing, neither in itself nor in the mesh.
  if (!getProperties()) return;
  if (hasProperty(MeshCachePerInstanceKey)) {
    _geometry = IPtr<ICachedGeometry>(geometry);
  } else {
    query<IGeometryHolder>(getMesh().get())->setGeometry(geometry);
  }
}

IPtr<IProgressiveMesh> TMeshedShape::getMesh() {
  // With 3 meshes an index of 5 selects the last and -1 the first. std::clamp needs an upper bound
  // not below the lower one, which holds because the list is never empty.
  return _meshes->at(std::clamp(_mesh_index, 0, _meshes->getCount() - 1));
}

TNGeometryOrientation TMeshedShape::getOrientation() {
  if (!getProperties()) return orientation_unknown;
  const std::string text = getProperties()->getValue(MeshOrientationKey);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one integer: an empty text or 1a gives unknown. A number out of range
  // is clamped instead, so 7 counts as 2.
  if (error != std::errc() || end != text.data() + text.size()) return orientation_unknown;
  return static_cast<TNGeometryOrientation>(std::clamp(value, 0, 2));
}

// The points are those of the window the mesh gives for a level of -1, placed by the part's
// matrix. No window means no points.
TVector4Array TMeshedShape::getPoints() {
  TVector4Array points;
  const IPtr<IProgressiveMesh> mesh = getMesh();
  TMeshWindow window;
  if (!mesh->getWindowForLOD(window, -1)) return points;
  // A window built by a plug-in or read from a damaged file may reach past the vertices.
  const std::int32_t first = std::max(window._vertices._first, 0);
  // A window of 4 to 9 over 6 vertices yields vertices 4 and 5.
  const std::int32_t last = std::min(window._vertices._last, mesh->getVertexCount() - 1);
  for (std::int32_t i = first; i <= last; ++i) {
    const half3 p = mesh->getVertex(i)._position;
    points.push_back(TransformVector(_matrix, MakeVector(p.x, p.y, p.z)));
  }
  return points;
}

void TMeshedShape::prepareForCOM() {
  // Only the chosen mesh is emptied; the others in the list stay.
  getMesh()->clear();
  ScaleMatrix(_matrix, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit, ModelUnitsPerViewUnit);
  // A part with an owner is moved by the minimum corner of the owner's working box; without one it
  // is only scaled.
  if (TEntityOwner* owner = getOwner()) {
    const TBox work = owner->getWorkingBox();
    TranslateMatrix(_matrix, work.xMin, work.yMin, work.zMin);
  }
  // The matrix was changed in place, so the box has to be invalidated here.
  invalidateBox();
}

bool TMeshedShape::hasProperty(std::string_view key) {
  // Any non-empty value switches the property on, even 0; a part without a property list has none.
  return getProperties() && !getProperties()->getValue(key).empty();
}

}  // namespace quorix
