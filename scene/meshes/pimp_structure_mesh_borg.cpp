/*
 * Stores mesh arrays together with a running content hash, and files each data object in a shared
 * pool under its counts and hash. Single-element edits go through put(), which adjusts the hash by
 * the one element; read() and clear() replace whole arrays and then call rehash(). Both ways end
 * by refiling the object, which intern() depends on to find equal data. The pool and the default
 * sphere are process-wide, made on first use and let go by ReleaseMeshData().
 */
#include "scene/meshes/pimp_structure_mesh_borg.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/base/exceptions.h"
#include "core/stream/versions.h"

namespace quorix {

// The arrays are stored as raw bytes in the little-endian order of every other field.
static_assert(std::endian::native == std::endian::little);
// Windows are hashed, compared and stored as raw bytes, so their size is part of the stream format
// from Version551.
static_assert(sizeof(TMeshWindow) == 32);

namespace {

// The arrays' kinds in the content hash.
enum : std::uint32_t { kVertices = 1, kTriangles, kQuads, kWindows };

// Bytes of a window before Version551: triangles first and last, vertices first and last, lod.
constexpr std::int64_t kOldWindowSize = 20;

std::shared_ptr<TMeshDataPool>& Pool() {
  static std::shared_ptr<TMeshDataPool> pool;
  return pool;
}

IPtr<IMeshBorg>& DefaultMesh() {
  static IPtr<IMeshBorg> mesh;
  return mesh;
}

// A plain sum lets put() swap one element's share without walking the array. Each share takes the
// index, so order counts, and the kind, so equal bytes in different arrays are told apart.
// Unsigned overflow just wraps.
template <class T>
std::uint64_t HashOf(std::uint32_t kind, const std::vector<T>& items) {
  std::uint64_t hash = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    hash += MeshElementHash(kind, static_cast<std::int32_t>(i), &items[i], sizeof(T));
  }
  return hash;
}

// Compares bytes, not values: 0.0 and -0.0 differ, while identical NaN patterns match. The empty
// test keeps a possibly null data() away from memcmp.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

std::int32_t CountOf(std::size_t size) {
  return static_cast<std::int32_t>(size);
}

// count was checked against the bytes left, so the array is never larger than the stream.
template <class T>
std::vector<T> ReadArray(IClassReader& reader, std::int32_t count) {
  std::vector<T> items(static_cast<std::size_t>(count));
  // The product is formed in 64 bits: 100 million windows of 32 bytes are 3.2 billion bytes,
  // beyond a 32-bit integer.
  reader.readBuffer(items.data(), static_cast<std::int64_t>(count) * std::int64_t{sizeof(T)});
  return items;
}

template <class T>
void WriteArray(IClassWriter& writer, const std::vector<T>& items) {
  writer.writeBuffer(items.data(), static_cast<std::int64_t>(items.size()) * std::int64_t{sizeof(T)});
}

// A flagged index is stored as its bitwise complement, which, unlike a minus sign, can also mark
// index 0. So -1 gives 0 and -6 gives 5.
std::int32_t PlainIndex(std::int32_t index) {
  return index < 0 ? ~index : index;
}

}  // namespace

// The copied arrays bring their hashes along, so no rehash is needed. They must be in place before
// the key is formed, since the object is filed under it at once.
CMeshBorg::CMeshBorg(const CMeshBorg* source) {
  if (source) {
    _vertices = source->_vertices;
    _triangles = source->_triangles;
    _quads = source->_quads;
    _windows = source->_windows;
  }
  std::shared_ptr<TMeshDataPool>& pool = Pool();
  if (!pool) pool = std::make_shared<TMeshDataPool>();
  _pool = pool;
  _filed = poolKey();
  _pool->add(this, _filed);
}

CMeshBorg::~CMeshBorg() {
  // Uses the key the object was last filed under, which is where the pool has it.
  _pool->remove(this, _filed);
}

IPtr<ICachedGeometry> CMeshBorg::getGeometry() {
  return _geometry;
}

void CMeshBorg::setGeometry(ICachedGeometry* geometry) {
  _geometry = geometry;
}

bool CMeshBorg::equals(IBorg* other) {
  // A data object of another implementation counts as different; the default sphere, being derived
  // from this class, can match.
  const auto* mesh = dynamic_cast<const CMeshBorg*>(ImplementingObject(other));
  if (!mesh) return false;
  return SameBytes(_vertices.items, mesh->_vertices.items) &&
         SameBytes(_triangles.items, mesh->_triangles.items) && SameBytes(_quads.items, mesh->_quads.items) &&
         SameBytes(_windows.items, mesh->_windows.items);
}

void CMeshBorg::read(IClassReader& reader) {
  std::vector<TMeshVertex> vertices;
  std::vector<TMeshTriangle> triangles;
  std::vector<TMeshQuad> quads;
  std::vector<TMeshWindow> windows;
  if (IsAtLeast<Version551>(reader)) {
    const std::int32_t v = reader.readCount(sizeof(TMeshVertex));
    const std::int32_t t = reader.readCount(sizeof(TMeshTriangle));
    const std::int32_t q = reader.readCount(sizeof(TMeshQuad));
    const std::int32_t w = reader.readCount(sizeof(TMeshWindow));
    vertices = ReadArray<TMeshVertex>(reader, v);
    triangles = ReadArray<TMeshTriangle>(reader, t);
    quads = ReadArray<TMeshQuad>(reader, q);
    windows = ReadArray<TMeshWindow>(reader, w);
  } else {
    // The older form has no quad count, and its windows are stored field by field with a Single
    // level.
    const std::int32_t v = reader.readCount(sizeof(TMeshVertex));
    const std::int32_t t = reader.readCount(sizeof(TMeshTriangle));
    const std::int32_t w = reader.readCount(kOldWindowSize);
    vertices = ReadArray<TMeshVertex>(reader, v);
    triangles = ReadArray<TMeshTriangle>(reader, t);
    windows.resize(static_cast<std::size_t>(w));
    for (TMeshWindow& window : windows) {
      window._triangles._first = reader.readInteger();
      window._triangles._last = reader.readInteger();
      window._vertices._first = reader.readInteger();
      window._vertices._last = reader.readInteger();
      window._lod = reader.readSingle();
    }
  }
  // Nothing from here to the rehash reads the stream, so a failed read leaves the old arrays
  // whole. For the older form the empty quads replace any present before.
  _vertices.items = std::move(vertices);
  _triangles.items = std::move(triangles);
  _quads.items = std::move(quads);
  _windows.items = std::move(windows);
  rehash();
}

void CMeshBorg::write(IClassWriter& writer) {
  if (IsAtLeast<Version551>(writer)) {
    writer.writeInteger(getVertexCount());
    writer.writeInteger(getTriangleCount());
    writer.writeInteger(getQuadCount());
    writer.writeInteger(getWindowCount());
    WriteArray(writer, _vertices.items);
    WriteArray(writer, _triangles.items);
    WriteArray(writer, _quads.items);
    WriteArray(writer, _windows.items);
    return;
  }
  writer.writeInteger(getVertexCount());
  writer.writeInteger(getTriangleCount());
  writer.writeInteger(getWindowCount());
  WriteArray(writer, _vertices.items);
  // The flags are stripped from a copy, because writing must not alter data that other handles may
  // share.
  std::vector<TMeshTriangle> plain = _triangles.items;
  for (TMeshTriangle& triangle : plain) {
    for (std::int32_t& index : triangle._vertices) index = PlainIndex(index);
  }
  WriteArray(writer, plain);
  for (const TMeshWindow& window : _windows.items) {
    writer.writeInteger(window._triangles._first);
    writer.writeInteger(window._triangles._last);
    writer.writeInteger(window._vertices._first);
    writer.writeInteger(window._vertices._last);
    writer.writeSingle(static_cast<float>(window._lod));
  }
}

std::string CMeshBorg::getFactoryName() {
  return std::string(MeshDataFactoryName);
}

std::int32_t CMeshBorg::getVertexCount() {
  return CountOf(_vertices.items.size());
}

std::int32_t CMeshBorg::getTriangleCount() {
  return CountOf(_triangles.items.size());
}

std::int32_t CMeshBorg::getQuadCount() {
  return CountOf(_quads.items.size());
}

std::int32_t CMeshBorg::getWindowCount() {
  return CountOf(_windows.items.size());
}

template <class T>
const T& CMeshBorg::at(const TArray<T>& array, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= array.items.size()) throw ERangeError();
  return array.items[static_cast<std::size_t>(index)];
}

// Needs 0 <= index <= count, which the callers ensure. Replacing vertex 2 takes the old element's
// share out of the hash and adds the new one's; appending only adds.
template <class T>
std::int32_t CMeshBorg::put(TArray<T>& array, std::uint32_t kind, std::int32_t index, const T& item) {
  const auto place = static_cast<std::size_t>(index);
  if (place == array.items.size()) {
    // Keeps the count within 32 bits, as CountOf relies on.
    if (index == std::numeric_limits<std::int32_t>::max()) throw ERangeError();
    array.items.push_back(item);
  } else {
    // Has to come before the overwrite, while the old bytes are still there to hash.
    array.hash -= MeshElementHash(kind, index, &array.items[place], sizeof(T));
    array.items[place] = item;
  }
  array.hash += MeshElementHash(kind, index, &item, sizeof(T));
  const TMeshPoolKey key = poolKey();
  // The pool needs both the old and the new key, so _filed is updated only afterwards.
  _pool->refile(this, _filed, key);
  _filed = key;
  return index;
}

TMeshVertex CMeshBorg::getVertex(std::int32_t index) {
  return at(_vertices, index);
}

TMeshTriangle CMeshBorg::getTriangle(std::int32_t index) {
  return at(_triangles, index);
}

TMeshQuad CMeshBorg::getQuad(std::int32_t index) {
  return at(_quads, index);
}

TMeshWindow CMeshBorg::getWindow(std::int32_t index) {
  return at(_windows, index);
}

void CMeshBorg::setVertex(std::int32_t index, const TMeshVertex& vertex) {
  // Called for its range check alone. With 4 vertices, index 4 is refused here, whereas put()
  // would append it as a fifth. The other setters do the same.
  at(_vertices, index);
  put(_vertices, kVertices, index, vertex);
}

void CMeshBorg::setTriangle(std::int32_t index, const TMeshTriangle& triangle) {
  at(_triangles, index);
  put(_triangles, kTriangles, index, triangle);
}

void CMeshBorg::setQuad(std::int32_t index, const TMeshQuad& quad) {
  at(_quads, index);
  put(_quads, kQuads, index, quad);
}

void CMeshBorg::setWindow(std::int32_t index, const TMeshWindow& window) {
  at(_windows, index);
  put(_windows, kWindows, index, window);
}

std::int32_t CMeshBorg::addVertex(const TMeshVertex& vertex) {
  // Passing the count as the index selects the appending branch of put().
  return put(_vertices, kVertices, getVertexCount(), vertex);
}

std::int32_t CMeshBorg::addTriangle(const TMeshTriangle& triangle) {
  return put(_triangles, kTriangles, getTriangleCount(), triangle);
}

std::int32_t CMeshBorg::addQuad(const TMeshQuad& quad) {
  return put(_quads, kQuads, getQuadCount(), quad);
}

std::int32_t CMeshBorg::addWindow(const TMeshWindow& window) {
  return put(_windows, kWindows, getWindowCount(), window);
}

std::int32_t CMeshBorg::addVertexAt(const half3& position, const half3& normal, const half2& texcoord) {
  return addVertex(MakeMeshVertex(position, normal, texcoord));
}

// The first pass finds the highest level, which also answers a negative request or one above every
// level. The second narrows to the lowest level that still reaches the request. On the default
// sphere 0.06 starts at 0.512, passes over 0.018, 0.032 and 0.05, and settles on 0.072. Windows
// may be in any order.
bool CMeshBorg::getWindowForLOD(TMeshWindow& window, float lod) {
  const std::vector<TMeshWindow>& windows = _windows.items;
  if (windows.empty()) return false;
  window = windows.front();
  float best = 0;
  for (const TMeshWindow& w : windows) {
    if (best > w._lod) continue;
    window = w;
    best = static_cast<float>(w._lod);
  }
  if (lod < 0) return true;
  for (const TMeshWindow& w : windows) {
    if (lod > w._lod || w._lod >= best) continue;
    window = w;
    best = static_cast<float>(w._lod);
  }
  return true;
}

void CMeshBorg::clear() {
  _vertices = {};
  _triangles = {};
  _quads = {};
  _windows = {};
  rehash();
}

// Searches under _filed, so it is right only because every change refiles the object first.
IPtr<IMeshBorg> CMeshBorg::intern() {
  IBorg* found = _pool->find(this, _filed);
  // Usually there is no other: answer without a query, as every change of a handle asks.
  if (found == static_cast<IBorg*>(this)) return this;
  return query<IMeshBorg>(found);
}

IPtr<IMeshBorg> CMeshBorg::newEmpty() {
  return make<CMeshBorg>();
}

IPtr<IMeshBorg> CMeshBorg::makeUnique() {
  // Pool membership is not counted as a holder. The default mesh with one handle on it has a count
  // of 2 and is copied.
  if (getRefCount() > 1) return make<CMeshBorg>(this);
  return this;
}

// The four sums can be added together because each element's hash already includes its array's
// kind. A lone triangle with its three vertices has the counts 3, 1, 0, 0.
TMeshPoolKey CMeshBorg::poolKey() const noexcept {
  return {CountOf(_vertices.items.size()), CountOf(_triangles.items.size()), CountOf(_quads.items.size()),
          CountOf(_windows.items.size()), _vertices.hash + _triangles.hash + _quads.hash + _windows.hash};
}

void CMeshBorg::rehash() {
  _vertices.hash = HashOf(kVertices, _vertices.items);
  _triangles.hash = HashOf(kTriangles, _triangles.items);
  _quads.hash = HashOf(kQuads, _quads.items);
  _windows.hash = HashOf(kWindows, _windows.items);
  const TMeshPoolKey key = poolKey();
  _pool->refile(this, _filed, key);
  _filed = key;
}

std::int32_t CDefaultMeshBorg::_Release() {
  // A count of 2 before the release leaves one holder after it. The geometry is dropped first
  // because the object may not be touched once the base call has given up the reference.
  if (getRefCount() == 2) setGeometry(nullptr);
  return CMeshBorg::_Release();
}

void add_sphere_level(IProgressiveMesh& mesh, std::int32_t n, const half3& centre, float radius) {
  // Levels share the same arrays, so the indices of this one are offset by what is already there.
  const std::int32_t bv = mesh.getVertexCount();
  const std::int32_t bt = mesh.getTriangleCount();
  const double pi = std::numbers::pi;
  // The last column repeats the first one's positions, since the seam needs texture coordinate 0
  // on one side and 1 on the other. For n = 3 that makes 7 columns of 4, or 28 vertices.
  for (std::int32_t i = 0; i <= 2 * n; ++i) {
    const double phi = i * pi / n;
    for (std::int32_t j = 0; j <= n; ++j) {
      const double theta = j * pi / n;
      // A unit vector from pole to pole, so it serves as the normal unchanged and as the position
      // once scaled and moved.
      const double d[3] = {-std::sin(phi) * std::sin(theta), std::cos(theta),
                           -std::cos(phi) * std::sin(theta)};
      const half3 normal{float(d[0]), float(d[1]), float(d[2])};
      const half3 position{float(centre.x + radius * d[0]), float(centre.y + radius * d[1]),
                           float(centre.z + radius * d[2])};
      mesh.addVertexAt(position, normal, {float(phi / (2 * pi)), float(theta / pi)});
    }
  }
  for (std::int32_t i = 0; i < 2 * n; ++i) {
    // Here a and b are the top vertices of two neighbouring columns. In an empty mesh with n = 3
    // the first strip has a = 0 and b = 4, giving the triangles (0,5,1), (5,2,1), (5,6,2) and
    // (3,2,6). At the poles both columns meet in one point, so one triangle is enough there.
    const std::int32_t a = bv + i * (n + 1);
    const std::int32_t b = bv + (i + 1) * (n + 1);
    mesh.addTriangle(MakeMeshTriangle(a, b + 1, a + 1));
    for (std::int32_t k = 1; k <= n - 2; ++k) {
      mesh.addTriangle(MakeMeshTriangle(b + k, a + k + 1, a + k));
      mesh.addTriangle(MakeMeshTriangle(b + k, b + k + 1, a + k + 1));
    }
    mesh.addTriangle(MakeMeshTriangle(a + n, a + n - 1, b + n - 1));
  }
  // Comes last because the ranges end at the final counts. Both ends are inclusive, so {0, -1} is
  // an empty quad range. For n = 3 on an empty mesh: vertices 0 to 27, triangles 0 to 23, level 36
  // / 2000 = 0.018; for n = 16 the level is 0.512.
  mesh.addWindow(MakeMeshWindow({bv, mesh.getVertexCount() - 1}, {bt, mesh.getTriangleCount() - 1}, {0, -1},
                                4.0 * n * n / 2000));
}

void build_sphere_mesh(IProgressiveMesh& mesh) {
  mesh.clear();
  for (const std::int32_t n : {3, 4, 5, 6, 7, 8, 12, 16}) add_sphere_level(mesh, n, {0, 0, 0}, 0.5f);
}

IPtr<IMeshBorg> GetDefaultMeshBorg() {
  IPtr<IMeshBorg>& mesh = DefaultMesh();
  if (!mesh) {
    // Built on the data directly, as a handle's constructor would ask for this very mesh. The
    // static is set only when the sphere is complete, so a failure midway leaves it null and the
    // next call starts again.
    IPtr<IMeshBorg> sphere(make<CDefaultMeshBorg>());
    build_sphere_mesh(*sphere);
    mesh = sphere;
  }
  return mesh;
}

std::size_t GetMeshPoolCount() {
  return Pool() ? Pool()->getCount() : 0;
}

// Data that outlives this call keeps its old pool, so it is no longer matched with equal data made
// later.
void ReleaseMeshData() {
  DefaultMesh() = nullptr;
  Pool().reset();
}

IPtr<IInterface> MeshDataFactory(IInterface* /*controller*/) {
  return IPtr<IInterface>(static_cast<IMeshBorg*>(make<CMeshBorg>()));
}

// Uses the same name getFactoryName() answers, which ties stored data to this factory.
void RegisterMeshDataFactory() {
  GetClassFactoryRegistry().registerFactory(MeshDataFactory, MeshDataFactoryName);
}

}  // namespace quorix
