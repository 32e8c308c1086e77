/*
 * Stores render geometry, counts it, and orders what a frame draws. Vertex and index buffers are
 * locked, filled and unlocked, and it is the unlock that enters their contents in the shared
 * statistics. Buffer lists own such buffers, a part's cached levels hold lists by key, and display
 * lists file entries that refer to lists in groups of one texture and transparency. Changes of the
 * statistics are announced through one lazily made cache object, with brackets that merge the
 * notices of a large destruction. A display list is rewound or cleared, filed into, then read; the
 * first read after a filing builds the ordered index.
 */
#include "render/data/renderer_geometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <span>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"

namespace quorix {

namespace {

constexpr std::int32_t VertexBytes = sizeof(TvbVertex);
constexpr std::int32_t IndexBytes = sizeof(std::uint32_t);

// Plain counters of the GUI thread, constant-initialised so that buffers freed at exit still find them.
constinit TGeometryCacheStatistics Statistics{};
// Lives outside TCacheOwner because it is read after that owner has been destroyed; a plain bool
// stays readable until the process ends.
constinit bool CacheEnded = false;

class TCacheOwner {
 public:
  TCacheOwner() : cache(make<CGeometryCache>()) {}
  ~TCacheOwner() {
    // Set before the reference goes, so that whatever runs while the cache is being destroyed gets
    // nullptr from TheCache and not the dying object.
    CacheEnded = true;
    cache = nullptr;
  }
  IPtr<IGeometryCache> cache;
};

// Gives a borrowed pointer. The owner is a function-local static, so the cache is made by the
// first call, and callers must handle the nullptr they get once the owner is gone.
IGeometryCache* TheCache() {
  if (CacheEnded) return nullptr;
  static TCacheOwner owner;
  return owner.cache.get();
}

// After the cache has ended this does nothing, while the counters themselves go on being updated.
void CacheChanged() {
  if (IGeometryCache* cache = TheCache()) NotifyChanged(cache, 0);
}

// Brackets the changes of one destruction, so that the cache tells of them once.
class TCacheBracket {
 public:
  TCacheBracket() : _cache(TheCache()) {
    if (_cache) BeginUpdateLock(_cache.get());
  }
  ~TCacheBracket() {
    if (_cache) EndUpdateLock(_cache.get());
  }
  TCacheBracket(const TCacheBracket&) = delete;
  TCacheBracket& operator=(const TCacheBracket&) = delete;

 private:
  // An owning reference, so that the end goes to the same object as the begin even if the global
  // reference is dropped in between.
  IPtr<IGeometryCache> _cache;
};

// Takes a signed change. 24 vertices of a quad buffer add 6 quads and 24 * 56 = 1344 bytes; -24
// takes the same amounts away again.
void CountVertices(TvbKind kind, std::int32_t vertices) {
  Statistics.vertices += vertices;
  (kind == vbQuads ? Statistics.quads : Statistics.triangles) += vertices / VerticesPerFace(kind);
  Statistics.bytes += vertices * VertexBytes;
}

// Also signed, with two indices to a line: 24 indices are 12 lines and 96 bytes.
void CountIndices(std::int32_t indices) {
  Statistics.lines += indices / 2;
  Statistics.bytes += indices * IndexBytes;
}

half3 Difference(const half3& a, const half3& b) {
  return MakeHalf3(a.x - b.x, a.y - b.y, a.z - b.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CVertexBuffer::CVertexBuffer(TvbKind kind) : _kind(kind) {
  ++Statistics.vertexBuffers;
  CacheChanged();
}

CVertexBuffer::~CVertexBuffer() {
  --Statistics.vertexBuffers;
  // Takes back what unlock counted and not the current size, since vertices added after the last
  // unlock never entered the statistics.
  CountVertices(_kind, -_counted);
  CacheChanged();
}

// The room is added to what the buffer already holds: 6 faces on a quad buffer with 24 vertices
// reserve 48. A second lock before the unlock returns early and reserves nothing more.
void CVertexBuffer::lock(std::int32_t faces) {
  if (_lock.locked()) return;
  _lock._locked = true;
  reserve(getCount() + faces * VerticesPerFace(_kind));
}

void CVertexBuffer::unlock() {
  if (!_lock.locked()) return;
  _lock._locked = false;
  reserve(getCount());
  // Runs after the trim, because reserve may move the storage and computeTangents takes its own
  // pointer to it.
  computeTangents();
  // Only the growth since the last unlock is counted, so a buffer filled in two rounds of 24
  // vertices adds 24 each time and not 24 and then 48.
  CountVertices(_kind, getCount() - _counted);
  _counted = getCount();
  CacheChanged();
}

// Gives all vertices of a face one basis, worked out from its first three corners; a quad's fourth
// corner has no part in it. It solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B. With e1 =
// (2, 0, 0), e2 = (0, 3, 0) and texture steps (1, 0) and (0, 1), r is 1, the tangent (2, 0, 0) and
// the binormal (0, 3, 0): the results are not normalised.
void CVertexBuffer::computeTangents() {
  const std::int32_t perFace = VerticesPerFace(_kind);
  const std::int32_t count = getCount();
  TvbVertex* const vertices = data();
  for (std::int32_t first = 0; first < count; first += perFace) {
    TvbVertex* const face = vertices + first;
    const std::int32_t size = std::min(perFace, count - first);
    half3 tangent = MakeHalf3(1, 1, 1);
    half3 binormal = tangent;
    // A face cut short by a stopped build keeps the neutral basis rather than reading past the end.
    if (size == perFace) {
      const TvbVertex& a = face[0];
      const TvbVertex& b = face[1];
      const TvbVertex& c = face[2];
      const half3 e1 = Difference(b.vbPosition, a.vbPosition);
      const half3 e2 = Difference(c.vbPosition, a.vbPosition);
      const float du1 = b.vbTexCoord.x - a.vbTexCoord.x;
      const float dv1 = b.vbTexCoord.y - a.vbTexCoord.y;
      const float du2 = c.vbTexCoord.x - a.vbTexCoord.x;
      const float dv2 = c.vbTexCoord.y - a.vbTexCoord.y;
      const float r = du1 * dv2 - du2 * dv1;
      // r is zero when the three texture coordinates span no area, as when all are equal; the
      // division is skipped and the face keeps (1, 1, 1) for both vectors.
      if (!IsZero(r)) {
        tangent = MakeHalf3((dv2 * e1.x - dv1 * e2.x) / r, (dv2 * e1.y - dv1 * e2.y) / r,
                            (dv2 * e1.z - dv1 * e2.z) / r);
        binormal = MakeHalf3((du1 * e2.x - du2 * e1.x) / r, (du1 * e2.y - du2 * e1.y) / r,
                             (du1 * e2.z - du2 * e1.z) / r);
      }
    }
    for (std::int32_t i = 0; i < size; ++i) {
      face[i].vbTangent = tangent;
      face[i].vbBinormal = binormal;
    }
  }
}

// ---------------------------------------------------------------------------------------------

CIndexBuffer::~CIndexBuffer() {
  CountIndices(-_counted);
  CacheChanged();
}

void CIndexBuffer::lock(std::int32_t lines) {
  if (_lock.locked()) return;
  _lock._locked = true;
  // A line is a pair of indices, hence the factor: 12 lines reserve room for 24 more.
  reserve(getCount() + 2 * lines);
}

void CIndexBuffer::unlock() {
  if (!_lock.locked()) return;
  _lock._locked = false;
  reserve(getCount());
  CountIndices(getCount() - _counted);
  _counted = getCount();
  CacheChanged();
}

// ---------------------------------------------------------------------------------------------

template <class... Intfs>
TGeometryBufferList<Intfs...>::TGeometryBufferList() {
  ++Statistics.bufferLists;
  CacheChanged();
}

template <class... Intfs>
TGeometryBufferList<Intfs...>::~TGeometryBufferList() {
  const TCacheBracket bracket;
  // Emptied by hand while the bracket is open. Left to the member's own destructor, the buffers
  // would go after the bracket had closed and each would send its own notice.
  _buffers.clear();
  --Statistics.bufferLists;
  CacheChanged();
}

template <class... Intfs>
IPtr<IIterator<TGeometryBuffer*>> TGeometryBufferList<Intfs...>::getEnumerator() {
  IGeometryBufferList* self = this;
  // The iterator is given an owning pointer, so the list cannot go away while someone still walks
  // it.
  return make<CListIterator<TGeometryBuffer*>>(IPtr<IIterable<TGeometryBuffer*>>(self));
}

template <class... Intfs>
TGeometryBuffer* TGeometryBufferList<Intfs...>::add(TvbKind kind, TvbFlags flags) {
  TGeometryBuffer buffer;
  buffer._vertices = make<CVertexBuffer>(kind);
  buffer._edges = make<CIndexBuffer>();
  buffer._wires = make<CIndexBuffer>();
  buffer._flags = flags;
  MakeIdentityFloat4x4(buffer._tex_matrix);
  // The address is taken from the element inside the deque, after the move, since the local record
  // ends with this call.
  TGeometryBuffer* const added = &_buffers.emplace_back(std::move(buffer));
  // One flagged buffer marks the whole list, and a later buffer without the flag does not unmark
  // it.
  _noTexture = _noTexture || flags.contains(vbfNoTexture);
  _bounds.reset();  // they hold no new buffer
  return added;
}

// The member definitions above are visible in this file alone, and the header declares these two
// instantiations extern. A list with another set of interfaces needs its own line here, or it will
// not link.
template class TGeometryBufferList<IGeometryBufferList>;
template class TGeometryBufferList<IGeometryBufferList, ILOD>;

// ---------------------------------------------------------------------------------------------

namespace {

// The dictionary keeps its greatest key first; comparing the other way round makes it ascending.
std::int32_t CompareKeysDescending(const float& a, const float& b) {
  // For a = 1 and b = 2 this gives 1, the reverse of the usual sign. A NaN on either side fails
  // both tests and gives 0.
  return a < b ? 1 : a > b ? -1 : 0;
}

std::atomic<std::uint64_t> LevelDrops{0};

void CountLevelDrop() noexcept {
  // Relaxed order is enough for the number itself; the counter does not publish any other data to
  // the thread that reads it.
  LevelDrops.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// getFinest relies on the ascending order this comparison brings about: with keys 0.5 and 2, entry
// 0 is 0.5 and the last entry is 2.
CCachedGeometry::CCachedGeometry() : Implements(CompareKeysDescending, true) {
  ++Statistics.cachedGeometries;
  CacheChanged();
}

CCachedGeometry::~CCachedGeometry() {
  const TCacheBracket bracket;
  // Called while the bracket is open, so the levels' notices are merged; it also counts a level
  // drop, which is how holders of kept lists learn that these levels went.
  clear();
  --Statistics.cachedGeometries;
  CacheChanged();
}

// Each change turns the index off first, so that a change or a copy cut short by an exception
// leaves the dictionary answering alone.
void CCachedGeometry::setValue(const Key& key, const Value& value) {
  // Counted before the change and whether or not the key was there, so a rise of the count means
  // that a level may have gone, not that one surely did.
  CountLevelDrop();
  _indexed = -1;
  Dictionary::setValue(key, value);
  reindex();
}

// Counts no level drop, because adding takes no level away from anyone who holds one.
std::int32_t CCachedGeometry::add(const Key& key, const Value& value) {
  _indexed = -1;
  const std::int32_t index = Dictionary::add(key, value);
  reindex();
  return index;
}

void CCachedGeometry::remove(const Key& key) {
  CountLevelDrop();
  _indexed = -1;
  Dictionary::remove(key);
  reindex();
}

void CCachedGeometry::clear() {
  CountLevelDrop();
  _indexed = -1;
  Dictionary::clear();
  reindex();
}

// During a change _indexed is -1, so a call made in the middle of it gets the dictionary's own
// count and not a stale one.
std::int32_t CCachedGeometry::getCount() {
  return _indexed >= 0 ? _indexed : Dictionary::getCount();
}

// A NaN key compares equal to every key, which leaves the dictionary's order to its search alone:
// with one, the index stays off. Without, the keys are strictly ascending and a key's entry is the
// one equal to it.
void CCachedGeometry::reindex() {
  const std::int32_t count = Dictionary::getCount();
  // Leaves _indexed at the -1 the caller set. A fifth level thus sends lookups to the dictionary,
  // and removing one of the five turns the index on again.
  if (count > IndexedLevels) return;
  // Emptied, not least by the destructor: nothing to copy, and no walk to make.
  if (count == 0) {
    _indexed = 0;
    return;
  }
  std::int32_t i = 0;
  for (const IPtr<IIterator<float>> keys = getKeys(); keys->moveNext();) {
    const float key = keys->getCurrent();
    if (std::isnan(key)) return;
    _indexKeys[static_cast<std::size_t>(i++)] = key;
  }
  // The second walk visits the entries in the same order as the first, so slot i of both arrays
  // belongs to one entry.
  i = 0;
  for (const IPtr<IIterator<ILOD>> levels = getValues(); levels->moveNext();)
    _indexLevels[static_cast<std::size_t>(i++)] = levels->getCurrent().get();
  // Set last, so that neither an early return nor an exception in the walks can leave a
  // half-filled index switched on.
  _indexed = count;
}

IPtr<ILOD> CCachedGeometry::getFinest() {
  const std::int32_t count = getCount();
  if (count == 0) return nullptr;
  // Keys ascend, so the last entry has the largest one.
  return getValue(getKey(count - 1));
}

TLODResult CCachedGeometry::getLOD(float key) {
  TLODResult result;
  // With the index on, it holds every key, so a miss here proves that the level does not exist and
  // the dictionary is not asked. A NaN key, or an index that is off, takes the dictionary's search
  // instead.
  if (_indexed >= 0 && !std::isnan(key)) {
    const auto keys = std::span(_indexKeys).first(static_cast<std::size_t>(_indexed));
    if (const auto found = std::find(keys.begin(), keys.end(), key); found != keys.end()) {
      result.lod = _indexLevels[static_cast<std::size_t>(found - keys.begin())];
      return result;
    }
  } else if (tryGetValue(key, result.lod)) {
    return result;
  }
  result.lod = make<CLOD>();
  result.made = true;
  // This reindexes too: when four levels were indexed, the new one is the fifth and switches the
  // index off.
  add(key, result.lod);
  return result;
}

CDisplayList::~CDisplayList() {
  release();
}

IPtr<IIterator<TDisplayListRec*>> CDisplayList::getEnumerator() {
  IDisplayList* self = this;
  return make<CListIterator<TDisplayListRec*>>(IPtr<IIterable<TDisplayListRec*>>(self));
}

TDisplayListRec* CDisplayList::getItem(std::int32_t index) {
  // Filing only marks the index stale, so any number of entries filed in a row cost one rebuild,
  // at the next read.
  if (!_indexed) buildIndex();
  // The check in at() also catches a negative index, which the cast turns into a huge one; both
  // cases throw std::out_of_range.
  return _index.at(static_cast<std::size_t>(index));
}

IPtr<IGeometryBufferList> CDisplayList::add(const float4x4& matrix, const float4x4& txtMatrix,
                                            const TGeometryMaterial& material, TDisplayListRecFlags flags,
                                            TEntity* entity) {
  IPtr<IGeometryBufferList> buffers(make<CGeometryBufferList>());
  addBuffers(buffers.get(), matrix, txtMatrix, material, flags, entity);
  // The record holds one reference to the new list and the caller gets another to fill it through.
  return buffers;
}

void CDisplayList::addBuffers(IGeometryBufferList* buffers, const float4x4& matrix, const float4x4& txtMatrix,
                              const TGeometryMaterial& material, TDisplayListRecFlags flags,
                              TEntity* entity) {
  // Records are taken over from earlier fillings before new ones are made: after a filling of 100,
  // one of 120 reuses 100 and appends 20.
  if (_used == _records.size()) _records.emplace_back();
  TDisplayListRec& record = _records[_used++];
  fill(record, buffers, matrix, txtMatrix, material, flags, entity);
  record.dlStamp = 0;
  file(record);
}

TDisplayListRec& CDisplayList::addKept(IGeometryBufferList* buffers, const float4x4& matrix,
                                       const float4x4& txtMatrix, const TGeometryMaterial& material,
                                       TDisplayListRecFlags flags, TEntity* entity, std::uint64_t stamp) {
  // An entity's entry is made anew in place, unless this filling filed it already.
  TDisplayListRec*& kept = _kept[entity];
  // kept is a reference to the map's slot, so the assignment updates the map. An entity filed
  // twice in one filling gets a second record, and the map then finds the later one while the
  // earlier stays filed.
  if (!kept || kept->dlPass == _pass) kept = &_keptRecords.emplace_back();
  TDisplayListRec& record = *kept;
  // fill must leave dlNextKept alone: for an entry made anew in place, fileKept still reads the
  // old link from it.
  fill(record, buffers, matrix, txtMatrix, material, flags, entity);
  record.dlStamp = stamp;
  fileKept(record);
  return record;
}

// Tries the entry that followed last time before it asks the map. If A, B and C were filed, a
// rewind points _nextKept at A, and refiling A moves it to B. When the scan then asks for C, the
// guess fails and the map finds it.
TDisplayListRec* CDisplayList::findKept(const TEntity* entity, std::uint64_t stamp) {
  TDisplayListRec* record = _nextKept;
  if (!record || record->dlObj != entity) {
    const auto found = _kept.find(entity);
    if (found == _kept.end()) return nullptr;
    record = found->second;
  }
  // An entry with another stamp, or one already filed in this pass, counts as not found, so the
  // caller makes a new one and no record is filed twice.
  return record->dlStamp == stamp && record->dlPass != _pass ? record : nullptr;
}

void CDisplayList::refile(TDisplayListRec* entry) {
  // Its mirror marks stay: whoever marks mirrors clears every entry's marks first.
  fileKept(*entry);
}

void CDisplayList::fileKept(TDisplayListRec& record) {
  // The old link is read before the entry filed next overwrites it.
  _nextKept = record.dlNextKept;
  // The entries lie far apart: what the next look reads is fetched while the scan works out
  // where the next part lies.
  if (_nextKept) __builtin_prefetch(_nextKept);
  if (_lastKept) {
    _lastKept->dlNextKept = &record;
  } else {
    _firstKept = &record;
  }
  // Ends the new chain here; the link of the previous filling would otherwise lead on into the old
  // order.
  record.dlNextKept = nullptr;
  _lastKept = &record;
  file(record);
}

void CDisplayList::fill(TDisplayListRec& record, IGeometryBufferList* buffers, const float4x4& matrix,
                        const float4x4& txtMatrix, const TGeometryMaterial& material,
                        TDisplayListRecFlags flags, TEntity* entity) {
  record.dlBuffers = buffers;
  record.dlMatrix = matrix;
  record.dlTxtMatrix = txtMatrix;
  record.dlMaterial = material;
  record.dlMaterial.gmTexColor = MakeSingleRGB(1, 1, 1);
  // A borrowed copy of the pointer, kept valid by the reference in dlMaterial, so that grouping
  // need not read the material.
  record.dlTexture = material.gmTexture.get();
  record.dlTransparent = material.gmFlags.contains(mfTransparent);
  record.dlFlags = flags;
  record.dlObj = entity;
  // A copy made now: bounds set on the list later reach this entry only when it is filled anew.
  record.dlBounds = buffers->getBounds();
  // A reused record still carries the mirror marks of its last use.
  record.dlMirrors.clear();
  if (buffers->getNoTexture()) record.dlFlags.include(dlfNoTexture);
}

void CDisplayList::file(TDisplayListRec& record) {
  // Marks the record as filed in this pass, which is what findKept and addKept test.
  record.dlPass = _pass;
  groupOf(record.dlTexture, record.dlTransparent).entries.push_back(&record);
  ++_count;
  _indexed = false;
}

void CDisplayList::rewind() {
  // Saved before the count is reset, since the limit on kept records further down is derived from
  // it.
  const std::size_t filed = _count;
  // The groups of the last filling stay, emptied: a scan files mostly the materials the one
  // before filed.
  const TCacheBracket bracket;
  // Drops the groups the last filling left unused, so the test must come before the survivors are
  // emptied. A texture filed in the first filling but not in the second keeps its group at the
  // rewind between them and loses it at the next.
  std::erase_if(_groups, [this](const std::unique_ptr<TMaterialGroup>& group) {
    if (!group->entries.empty()) return false;
    // The map holds plain pointers to the groups, so its entry must go before the group does.
    _groupOf.erase({group->texture, group->transparent});
    return true;
  });
  for (const auto& group : _groups) group->entries.clear();
  // It may point at a group that was just erased.
  _lastGroup = nullptr;
  _index.clear();
  _count = 0;
  _used = 0;
  _indexed = true;
  _nextKept = _firstKept;
  _firstKept = nullptr;
  _lastKept = nullptr;
  // Entries of entities gone from the list pile up; past twice what it held they all go.
  if (_keptRecords.size() > 2 * filed + 1024) {
    // With 1000 entries filed, the limit is 3024 records. _nextKept and the map point into the
    // records, so they are reset before those go, and the following scan has to make its entries
    // anew.
    _nextKept = nullptr;
    _kept.clear();
    _keptRecords.clear();
  }
  // 0 is the dlPass of a record never filed, so a counter that wraps steps from 4294967295 to 1.
  if (++_pass == 0) ++_pass;
}

void CDisplayList::clear() {
  release();
  // release has destroyed the records this map points at but left _count and the pass as they
  // were; rewind resets those.
  _kept.clear();
  rewind();
}

void CDisplayList::release() {
  const TCacheBracket bracket;
  _firstKept = _lastKept = _nextKept = nullptr;
  _lastGroup = nullptr;
  _groupOf.clear();
  _groups.clear();
  _index.clear();
  // The records stay for the next frame; what they hold goes now, inside the bracket.
  for (std::size_t i = 0; i < _used; ++i) {
    _records[i].dlBuffers = nullptr;
    _records[i].dlMaterial.gmTexture = nullptr;
  }
  _used = 0;
  _keptRecords.clear();
}

std::size_t CDisplayList::TGroupKeyHash::operator()(const std::pair<ITexture*, bool>& key) const noexcept {
  // The exclusive or flips the lowest bit for a transparent group, so the two groups of one
  // texture get different hashes.
  return std::hash<ITexture*>()(key.first) ^ static_cast<std::size_t>(key.second);
}

// Looks at the last group used, then in the map, and makes a group only when both miss.
CDisplayList::TMaterialGroup& CDisplayList::groupOf(ITexture* texture, bool transparent) {
  if (_lastGroup && _lastGroup->texture == texture && _lastGroup->transparent == transparent)
    return *_lastGroup;
  if (const auto found = _groupOf.find({texture, transparent}); found != _groupOf.end()) {
    _lastGroup = found->second;
    return *found->second;
  }

  auto group = std::make_unique<TMaterialGroup>(
      TMaterialGroup{transparent, texture ? texture->getName() : std::string(), texture, {}, texture});
  // Opaque first, no texture first, then by name; the address only parts two textures of one name.
  const auto before = [](const std::unique_ptr<TMaterialGroup>& a, const TMaterialGroup& b) {
    if (a->transparent != b.transparent) return !a->transparent;
    if ((a->texture == nullptr) != (b.texture == nullptr)) return a->texture == nullptr;
    if (const int order = a->name.compare(b.name); order != 0) return order < 0;
    return std::less<ITexture*>()(a->texture, b.texture);
  };
  // Binary search works because groups enter _groups only here, at their sorted place. A sorted
  // run could be: opaque without texture, opaque "brick", opaque "wood", transparent without
  // texture.
  const auto place = std::lower_bound(_groups.begin(), _groups.end(), *group, before);
  // The insertion moves the owning pointers but not the groups, so the addresses in _groupOf and
  // _lastGroup stay valid.
  TMaterialGroup* const made = _groups.insert(place, std::move(group))->get();
  _groupOf.emplace(std::pair(texture, transparent), made);
  _lastGroup = made;
  return *made;
}

// Walks the groups in order and each group's entries backwards, which puts the newest first: A, B
// and C filed in one group are read as C, B, A.
void CDisplayList::buildIndex() {
  _index.clear();
  _index.reserve(_count);
  for (const auto& group : _groups)
    _index.insert(_index.end(), group->entries.rbegin(), group->entries.rend());
  _indexed = true;
}

IPtr<IDisplayList> new_display_list() {
  return make<CDisplayList>();
}

// The result is borrowed: the caller's reference to the geometry has to outlast its use.
CCachedGeometry* CachedGeometryOf(ICachedGeometry* geometry) {
  if (!geometry) return nullptr;
  auto* cached = dynamic_cast<CCachedGeometry*>(ImplementingObject(geometry));
  if (!cached) throw EInvalidCast();
  return cached;
}

std::uint64_t CachedLevelDrops() noexcept {
  return LevelDrops.load(std::memory_order_relaxed);
}

IPtr<ICachedGeometry> new_cached_geometry() {
  return make<CCachedGeometry>();
}

// ---------------------------------------------------------------------------------------------

CGeometryCache::CGeometryCache() : _updateLock(CreateUpdateLock(static_cast<IGeometryCache*>(this))) {}

CGeometryCache::~CGeometryCache() {
  // Names this object as the event source through the same interface that notifications are sent
  // on.
  DisconnectEventSource(static_cast<IGeometryCache*>(this));
}

TGeometryCacheStatistics CGeometryCache::getStatistics() {
  return Statistics;
}

bool CGeometryCache::getInterface(const TGUID& iid, void** obj) {
  // The update lock is a separate object, made in the constructor; handing it out here lets
  // BeginUpdateLock and EndUpdateLock work when given the cache.
  if (iid == IUpdateLock::iid) return _updateLock->QueryInterface(iid, obj) == S_OK;
  return Implements::getInterface(iid, obj);
}

// Each call needs its endUpdateGlobal; both do nothing once the cache has ended.
void CGeometryCache::beginUpdateGlobal() {
  if (IGeometryCache* cache = TheCache()) BeginUpdateLock(cache);
}

void CGeometryCache::endUpdateGlobal() {
  if (IGeometryCache* cache = TheCache()) EndUpdateLock(cache);
}

void CGeometryCache::changedGlobal() {
  CacheChanged();
}

IPtr<IGeometryCache> geometry_cache() {
  return TheCache();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Unlocks a buffer however filling ends.
template <class B>
class TUnlockGuard {
 public:
  // Made right after the lock it answers for; the buffer is borrowed and must outlive the guard.
  explicit TUnlockGuard(B* buffer) : _buffer(buffer) {}
  ~TUnlockGuard() { _buffer->unlock(); }
  TUnlockGuard(const TUnlockGuard&) = delete;
  TUnlockGuard& operator=(const TUnlockGuard&) = delete;

 private:
  B* _buffer;
};

struct TBoxFace {
  std::array<std::int32_t, 4> corners;
  half3 normal;
};

// Corners are numbers into the array of GetBoxCorners. Every corner lies on three faces and needs
// a normal for each, hence 24 vertices and not 8. BoxWires depends on this order of rows and
// corners: offset 14 is the third corner of the fourth row, corner 3, so its line {0, 14} runs
// from corner 0 to corner 3.
constexpr std::array<TBoxFace, 6> BoxFaces = {{
    {{0, 4, 5, 1}, {-1, 0, 0}},
    {{0, 1, 2, 3}, {0, -1, 0}},
    {{0, 3, 7, 4}, {0, 0, -1}},
    {{6, 7, 3, 2}, {1, 0, 0}},
    {{6, 5, 4, 7}, {0, 1, 0}},
    {{6, 2, 1, 5}, {0, 0, 1}},
}};

// Wire lines as offsets from the buffer's first new vertex: the loops of the -x and +x faces and
// the four edges between them.
constexpr std::array<std::array<std::uint32_t, 2>, 12> BoxWires = {{
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
    {12, 13},
    {13, 14},
    {14, 15},
    {15, 12},
    {0, 14},
    {1, 13},
    {2, 12},
    {3, 15},
}};

}  // namespace

void add_box_geometry(IGeometryBufferList* buffers, const TBox& box) {
  // Asked before the add below, which raises the count and resets the list's bounds; a list that
  // already had buffers is left without bounds.
  const bool alone = buffers->getCount() == 0;
  TGeometryBuffer* buffer = buffers->add(vbQuads, {});
  IVertexBuffer* vertices = buffer->_vertices.get();
  IIndexBuffer* wires = buffer->_wires.get();
  vertices->lock(6);
  // The guards end in reverse order, wires first, and also when adding the faces throws, so both
  // buffers are trimmed and counted either way.
  const TUnlockGuard vertexGuard(vertices);
  wires->lock(12);
  const TUnlockGuard wireGuard(wires);
  add_box_faces(*buffer, box);
  // The list's only buffer: the box bounds the list.
  if (alone) buffers->setBounds(box);
}

void add_box_faces(TGeometryBuffer& buffer, const TBox& box) {
  IVertexBuffer* vertices = buffer._vertices.get();
  IIndexBuffer* wires = buffer._wires.get();
  const auto corners = GetBoxCorners(box, 1);
  // Read before any vertex is added, because the wire offsets count from it: in a buffer that
  // already holds 24 vertices, the line {0, 14} becomes 24 and 38.
  const auto first = static_cast<std::uint32_t>(vertices->getCount());
  for (const TBoxFace& face : BoxFaces) {
    for (std::int32_t corner : face.corners) {
      const TVector_4& p = corners[static_cast<std::size_t>(corner)];
      TvbVertex vertex;
      vertex.vbPosition =
          MakeHalf3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
      vertex.vbNormal = face.normal;
      // With one texture coordinate for all corners the faces have no texture area, so unlock
      // gives them the neutral basis.
      vertex.vbTexCoord = MakeHalf2(0, 1);
      vertices->add(vertex);
    }
  }
  for (const auto& wire : BoxWires) {
    wires->add(first + wire[0]);
    wires->add(first + wire[1]);
  }
}

}  // namespace quorix
