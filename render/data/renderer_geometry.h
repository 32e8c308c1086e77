// Render geometry: vertices and line indices in lockable buffers, render buffers grouped in lists
// (one per level of detail), a part's cached levels keyed by their threshold, the per-frame display
// lists that say what to draw with which matrix and material, and the global cache object that
// counts all of them and batches their change notifications.
//
// Buffers are filled once: made, locked (which reserves their whole size), filled with add and
// unlocked (which trims the spare room, computes the tangents and counts them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/base/types.h"
#include "core/base/update.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"
#include "scene/materials/renderer_material.h"
#include "scene/materials/renderer_textures.h"
#include "scene/shapes/borg.h"

namespace quorix {

class TEntity;

enum TvbKind : std::uint8_t { vbTriangles, vbQuads };

enum TvbFlag : std::uint8_t {
  vbfFlat,
  vbfMirror,
  vbfNoTexture,   // the buffer carries no usable texture coordinates
  vbfDuplicated,  // the back-side copy of the buffer before it
};
using TvbFlags = TEnumSet<TvbFlag, std::uint8_t>;
static_assert(sizeof(TvbFlags) == 1 && vbfDuplicated < 8);

struct TvbVertex {
  half3 vbPosition;  // in the part's own coordinates
  half3 vbNormal;
  half2 vbTexCoord;
  half3 vbTangent;  // texture space, computed at unlock
  half3 vbBinormal;
};

static_assert(sizeof(TvbVertex) == 56, "vertices go to the GPU as they are");
static_assert(offsetof(TvbVertex, vbPosition) == 0 && offsetof(TvbVertex, vbNormal) == 12 &&
              offsetof(TvbVertex, vbTexCoord) == 24 && offsetof(TvbVertex, vbTangent) == 32 &&
              offsetof(TvbVertex, vbBinormal) == 44);

// Vertices of one face of the kind.
constexpr std::int32_t VerticesPerFace(TvbKind kind) {
  return kind == vbQuads ? 4 : 3;
}

struct IVertexBuffer : virtual IList<TvbVertex> {
  static constexpr TGUID iid = "{6688F1F1-26A3-4CAE-AAAB-BECBA15F49AF}"_guid;
  // The first vertex of the contiguous storage; nullptr when there is none.
  virtual TvbVertex* getData() = 0;
  virtual TvbKind getKind() = 0;
  // Reserves room for faces more faces, unless already locked.
  virtual void lock(std::int32_t faces) = 0;
  // Nothing when not locked; else trims the storage, computes tangents and counts the vertices.
  virtual void unlock() = 0;
};

struct IIndexBuffer : virtual IList<std::uint32_t> {
  static constexpr TGUID iid = "{A9C8DAD1-0856-4B39-A70A-B6D979383CC5}"_guid;
  virtual std::uint32_t* getData() = 0;
  // Reserves room for lines more index pairs, unless already locked.
  virtual void lock(std::int32_t lines) = 0;
  virtual void unlock() = 0;
};

// What a renderer keeps of a buffer in the graphics driver; released with the last copy of the
// buffer that holds it.
class TDriverBuffer {
 public:
  virtual ~TDriverBuffer() = default;
};

struct TGeometryBuffer {
  IPtr<IVertexBuffer> _vertices;
  IPtr<IIndexBuffer> _edges;  // visible edges: pairs of vertex indices
  IPtr<IIndexBuffer> _wires;  // every face edge as pairs (wireframe)
  TvbFlags _flags;
  float4x4 _tex_matrix;  // identity when made
  // Made by the renderer on the buffer's first draw, so that a frame sends no vertices: a cache
  // of what the buffers above hold, hence writable through a constant buffer.
  mutable std::shared_ptr<TDriverBuffer> _driver;
};

// The buffers of one level. A record's address stays valid for the list's whole life.
struct IGeometryBufferList : virtual IIterable<TGeometryBuffer*> {
  static constexpr TGUID iid = "{F3A4E12C-DC41-4A2A-8BCB-E34B6CF0925E}"_guid;
  // Appends a buffer with new, empty vertex and index buffers.
  virtual TGeometryBuffer* add(TvbKind kind, TvbFlags flags) = 0;
  // Whether a buffer of the list is flagged vbfNoTexture: known without reading the buffers,
  // which a frame would otherwise visit once per entry.
  virtual bool getNoTexture() = 0;
  // The box, in the list's own coordinates, that holds every vertex of its buffers, when the one
  // who filled the list gave it; nothing otherwise, and nothing again once a buffer is added.
  virtual std::optional<TBox> getBounds() = 0;
  virtual void setBounds(const TBox& bounds) = 0;
};

struct ILOD : virtual IGeometryBufferList {
  static constexpr TGUID iid = "{9BEE7AAD-C0D0-432E-8D9B-CECFFE9E602E}"_guid;
};

// A growable array with the flag that makes lock and unlock happen once each.
template <class T>
class CLockableBuffer : public CList<T> {
 protected:
  TBinaryLock _lock;
};

class CVertexBuffer : public Implements<CLockableBuffer<TvbVertex>, IVertexBuffer> {
 public:
  explicit CVertexBuffer(TvbKind kind);
  ~CVertexBuffer() override;

  TvbVertex* getData() override { return data(); }
  TvbKind getKind() override { return _kind; }
  void lock(std::int32_t faces) override;
  void unlock() override;

 private:
  void computeTangents();

  TvbKind _kind;
  std::int32_t _counted = 0;  // vertices in the statistics
};

class CIndexBuffer : public Implements<CLockableBuffer<std::uint32_t>, IIndexBuffer> {
 public:
  CIndexBuffer() = default;
  ~CIndexBuffer() override;

  std::uint32_t* getData() override { return data(); }
  void lock(std::int32_t lines) override;
  void unlock() override;

 private:
  std::int32_t _counted = 0;  // indices in the statistics
};

// The buffer list of one level, answering the interfaces listed (a level of detail adds ILOD).
template <class... Intfs>
class TGeometryBufferList : public Implements<TSafeInterfacedObject, Intfs...> {
 public:
  TGeometryBufferList();
  ~TGeometryBufferList() override;

  IPtr<IIterator<TGeometryBuffer*>> getEnumerator() override;
  std::int32_t getCount() override { return static_cast<std::int32_t>(_buffers.size()); }
  TGeometryBuffer* getItem(std::int32_t index) override {
    return &_buffers.at(static_cast<std::size_t>(index));
  }
  TGeometryBuffer* add(TvbKind kind, TvbFlags flags) override;
  bool getNoTexture() override { return _noTexture; }
  std::optional<TBox> getBounds() override { return _bounds; }
  void setBounds(const TBox& bounds) override { _bounds = bounds; }

 private:
  std::deque<TGeometryBuffer> _buffers;  // a deque keeps every record in place as it grows
  bool _noTexture = false;               // a buffer's flags are set once, when it is added
  std::optional<TBox> _bounds;
};

extern template class TGeometryBufferList<IGeometryBufferList>;
extern template class TGeometryBufferList<IGeometryBufferList, ILOD>;

class CGeometryBufferList : public TGeometryBufferList<IGeometryBufferList> {};
class CLOD : public TGeometryBufferList<IGeometryBufferList, ILOD> {};

// A level and whether getLOD made it.
struct TLODResult {
  IPtr<ILOD> lod;
  bool made = false;
};

// A part's levels of detail, ascending by their threshold. The model knows it only as the opaque
// ICachedGeometry; the renderer reaches the class through CachedGeometryOf.
class CCachedGeometry : public Implements<CDictionary<float, ILOD>, ICachedGeometry> {
 public:
  CCachedGeometry();
  ~CCachedGeometry() override;

  // Every change of the dictionary passes through these, which keep the key index in step.
  void setValue(const Key& key, const Value& value) override;
  std::int32_t add(const Key& key, const Value& value) override;
  void remove(const Key& key) override;
  void clear() override;
  std::int32_t getCount() override;

  // The level with the largest key; nullptr when there is none.
  IPtr<ILOD> getFinest();
  bool getSimple() const { return _simple; }
  void setSimple(bool simple) { _simple = simple; }
  // The level of the key, made and inserted in key order when there is none.
  TLODResult getLOD(float key);

 private:
  using Dictionary = CDictionary<float, ILOD>;

  // Copies the dictionary's few entries into the index; leaves it off when there are more.
  void reindex();

  // A frame looks up two levels of every part it files. The dictionary's entries lie two
  // allocations away from it; a part seldom has more than a few levels, and those are copied
  // here, in entry order, so that a lookup reads this object alone.
  static constexpr std::int32_t IndexedLevels = 4;
  std::array<float, IndexedLevels> _indexKeys{};
  std::array<ILOD*, IndexedLevels> _indexLevels{};  // the dictionary holds their references
  std::int32_t _indexed = 0;                        // entries in the index; -1: not indexed
  bool _simple = false;
};

// The class behind a cached geometry; nullptr for nullptr, EInvalidCast for any other object.
CCachedGeometry* CachedGeometryOf(ICachedGeometry* geometry);

// Levels taken out of or replaced in any cached geometry, also by its end, since the program
// started: lists kept between frames hold levels, and this count tells them that one went.
std::uint64_t CachedLevelDrops() noexcept;

enum TGeometryMaterialFlag : std::uint8_t { mfTransparent, mfMirror, mfNoShadow, mfLight };
using TGeometryMaterialFlags = TEnumSet<TGeometryMaterialFlag, std::uint8_t>;
static_assert(sizeof(TGeometryMaterialFlags) == 1 && mfLight < 8);

struct TGeometryMaterial {
  TMaterialInfo gmMaterialInfo;
  IPtr<ITexture> gmTexture;  // nullptr: no texture
  TSingleRGB gmTexColor{1, 1, 1};
  TSingleRGB gmSpecial{1, 1, 1};  // tint: white unless highlighted
  TSingleRGB gmFrame{0, 0, 0};    // frame colour: black unless highlighted
  TGeometryMaterialFlags gmFlags;
};

enum TDisplayListRecFlag : std::uint8_t {
  dlfCCW,      // faces wind counter-clockwise
  dlfVisible,  // the entity lies in the view
  dlfNoTexture,
};
using TDisplayListRecFlags = TEnumSet<TDisplayListRecFlag, std::uint8_t>;
static_assert(sizeof(TDisplayListRecFlags) == 1 && dlfNoTexture < 8);

// What a pick reads of every entry comes first, on adjacent cache lines; the first line also holds
// all that a scan reads to file a kept entry again.
struct alignas(64) TDisplayListRec {
  IPtr<IGeometryBufferList> dlBuffers;
  TDisplayListRecFlags dlFlags;
  // The material group the entry was filed in: its texture and transparency.
  bool dlTransparent = false;
  bool dlSimpleOutline = false;  // the part's outline is a polygon: its coarsest level serves
  std::uint32_t dlState = 0;     // the entity's scan state
  TEntity* dlObj = nullptr;      // the part drawn, not owned; nullptr for walls
  ITexture* dlTexture = nullptr;
  // What the scan made a kept entry from (see IDisplayList::addKept): its stamp, the entity's
  // level-of-detail value and the key of the level drawn (a value that gives the same key draws
  // that level too).
  std::uint64_t dlStamp = 0;
  double dlLevelValue = 0;
  float dlLevelKey = 0;
  std::uint32_t dlPass = 0;               // the list's filling in which it was filed last
  TDisplayListRec* dlNextKept = nullptr;  // the kept entry filed after it then
  float4x4 dlMatrix;
  // The buffers' bounds, in their own coordinates, as their list gives them: what picking tests
  // before it draws the entry.
  std::optional<TBox> dlBounds;
  float4x4 dlTxtMatrix;
  TGeometryMaterial dlMaterial;  // its gmTexColor is always white
  // The buffers, by index, that are mirrors of this entry in the current frame. The mark is kept
  // here and not on the buffers, which identical parts share.
  std::vector<bool> dlMirrors;

  bool isMirror(std::size_t buffer) const { return buffer < dlMirrors.size() && dlMirrors[buffer]; }
};

// What one frame draws, in material order: opaque entries before transparent ones, grouped by
// texture (no texture first, then by texture name), a new entry before the equal ones already
// there. A record's address stays valid until the list is cleared.
struct IDisplayList : virtual IIterable<TDisplayListRec*> {
  static constexpr TGUID iid = "{EC0E16D3-F6FC-472C-8BB2-2BAE27CD7A93}"_guid;
  // Adds an entry over a new, empty buffer list and gives that list back to be filled.
  virtual IPtr<IGeometryBufferList> add(const float4x4& matrix, const float4x4& txtMatrix,
                                        const TGeometryMaterial& material, TDisplayListRecFlags flags,
                                        TEntity* entity) = 0;
  virtual void addBuffers(IGeometryBufferList* buffers, const float4x4& matrix, const float4x4& txtMatrix,
                          const TGeometryMaterial& material, TDisplayListRecFlags flags, TEntity* entity) = 0;
  virtual void clear() = 0;

  // A scan that files mostly what the one before filed keeps each entity's entry between them: it
  // rewinds the list, finds the entry the entity had under the scan's stamp and files it again as
  // it stands, and makes an entry anew only where it must.
  // addBuffers for an entry kept for the entity (not nullptr) under the stamp (not 0) past the
  // next rewind; the entry comes back for the caller to note what it was made from.
  virtual TDisplayListRec& addKept(IGeometryBufferList* buffers, const float4x4& matrix,
                                   const float4x4& txtMatrix, const TGeometryMaterial& material,
                                   TDisplayListRecFlags flags, TEntity* entity, std::uint64_t stamp) = 0;
  // The entry addKept made for the entity under the stamp and not filed since the last rewind;
  // nullptr when there is none.
  virtual TDisplayListRec* findKept(const TEntity* entity, std::uint64_t stamp) = 0;
  // Files an entry findKept gave, as it stands.
  virtual void refile(TDisplayListRec* entry) = 0;
  // Empties the list as clear does, but keeps the entries addKept made and what they hold.
  virtual void rewind() = 0;
};

class CDisplayList : public Implements<TSafeInterfacedObject, IDisplayList> {
 public:
  ~CDisplayList() override;

  IPtr<IIterator<TDisplayListRec*>> getEnumerator() override;
  std::int32_t getCount() override { return static_cast<std::int32_t>(_count); }
  TDisplayListRec* getItem(std::int32_t index) override;
  IPtr<IGeometryBufferList> add(const float4x4& matrix, const float4x4& txtMatrix,
                                const TGeometryMaterial& material, TDisplayListRecFlags flags,
                                TEntity* entity) override;
  void addBuffers(IGeometryBufferList* buffers, const float4x4& matrix, const float4x4& txtMatrix,
                  const TGeometryMaterial& material, TDisplayListRecFlags flags, TEntity* entity) override;
  void clear() override;
  TDisplayListRec& addKept(IGeometryBufferList* buffers, const float4x4& matrix, const float4x4& txtMatrix,
                           const TGeometryMaterial& material, TDisplayListRecFlags flags, TEntity* entity,
                           std::uint64_t stamp) override;
  TDisplayListRec* findKept(const TEntity* entity, std::uint64_t stamp) override;
  void refile(TDisplayListRec* entry) override;
  void rewind() override;

 private:
  // The entries of one transparency and texture, in the order they came.
  struct TMaterialGroup {
    bool transparent;
    std::string name;  // the texture's cache name, the stable part of the order
    ITexture* texture;
    std::vector<TDisplayListRec*> entries;
    IPtr<ITexture> held;  // groups stay past a rewind: the address they are found by stays taken
  };

  TMaterialGroup& groupOf(ITexture* texture, bool transparent);
  struct TGroupKeyHash {
    std::size_t operator()(const std::pair<ITexture*, bool>& key) const noexcept;
  };

  void fill(TDisplayListRec& record, IGeometryBufferList* buffers, const float4x4& matrix,
            const float4x4& txtMatrix, const TGeometryMaterial& material, TDisplayListRecFlags flags,
            TEntity* entity);
  void file(TDisplayListRec& record);
  void fileKept(TDisplayListRec& record);
  void buildIndex();
  // Lets go of every entry and what it holds, inside the cache's bracket.
  void release();

  // The group of the entry before: a scan files the parts of one material one after another.
  TMaterialGroup* _lastGroup = nullptr;

  // The entries addBuffers made: refilled from the first every time the list is emptied, so that a
  // frame reuses the storage of the one before (a deque keeps them in place).
  std::deque<TDisplayListRec> _records;
  std::size_t _used = 0;  // records of _records filed since the list was last emptied
  // The entries addKept made, by their entity; they stay until clear.
  std::deque<TDisplayListRec> _keptRecords;
  std::unordered_map<const TEntity*, TDisplayListRec*> _kept;
  // A scan mostly files the kept entries in the order it filed them before: the entry after the
  // one filed last is looked at before the map.
  TDisplayListRec* _firstKept = nullptr;  // of this filling
  TDisplayListRec* _lastKept = nullptr;
  TDisplayListRec* _nextKept = nullptr;
  std::size_t _count = 0;  // entries filed
  std::uint32_t _pass = 1;
  std::vector<std::unique_ptr<TMaterialGroup>> _groups;  // in material order
  std::unordered_map<std::pair<ITexture*, bool>, TMaterialGroup*, TGroupKeyHash> _groupOf;
  std::vector<TDisplayListRec*> _index;  // the entries in material order, built on first read
  bool _indexed = true;
};

IPtr<IDisplayList> new_display_list();

struct TGeometryCacheStatistics {
  std::int32_t cachedGeometries = 0;
  std::int32_t bufferLists = 0;  // levels of detail included
  std::int32_t vertexBuffers = 0;
  std::int32_t vertices = 0;
  std::int32_t triangles = 0;
  std::int32_t quads = 0;
  std::int32_t lines = 0;  // index pairs of every index buffer
  std::int32_t bytes = 0;  // 56 a vertex, 4 an index

  friend constexpr bool operator==(const TGeometryCacheStatistics&,
                                   const TGeometryCacheStatistics&) = default;
};

struct IGeometryCache : virtual IInterface {
  static constexpr TGUID iid = "{28622793-FB7A-4D7E-8626-652674531C80}"_guid;
  virtual TGeometryCacheStatistics getStatistics() = 0;
};

// Counts the render geometry and tells its connected IChangeEvents targets of changes, once per
// update bracket. Its update lock is reached with BeginUpdateLock and the like on the cache.
class CGeometryCache : public Implements<TSafeInterfacedObject, IGeometryCache> {
 public:
  CGeometryCache();
  ~CGeometryCache() override;

  TGeometryCacheStatistics getStatistics() override;

  // The update bracket of the global cache.
  static void beginUpdateGlobal();
  static void endUpdateGlobal();
  static void changedGlobal();

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  IPtr<IInterface> _updateLock;
};

// The program's cache, made on first use; nullptr once the program has ended.
IPtr<IGeometryCache> geometry_cache();
IPtr<ICachedGeometry> new_cached_geometry();

// Adds one quad buffer with the six faces and twelve wire lines of the box (model units), texture
// coordinates (0, 1) and no edges.
void add_box_geometry(IGeometryBufferList* buffers, const TBox& box);
// Adds the box's 24 vertices, six quads and twelve wire lines to a quad buffer the caller has
// locked.
void add_box_faces(TGeometryBuffer& buffer, const TBox& box);

}  // namespace quorix
