/*
 * Copies geometry buffers into shared arenas and recycles their room. BufferObjectsOf makes a copy
 * on demand; its constructor takes ranges through Place and writes the data, and its destructor
 * gives them back. When the last copy lets go of an arena, the arena queues its names, and
 * DeleteReleasedBufferObjects deletes them later under a current context. The queue and the arena
 * list are shared without locks, and each carries the context group it belongs to.
 */
#include "render/gl/draw/gl_buffer_objects.h"

#include <algorithm>
#include <vector>

#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

namespace {

// An arena's room: about 3.5 MB of vertices and 1 MB of indices. A larger buffer gets an arena of
// its own size.
constexpr std::uint32_t ArenaVertices = 65536;
constexpr std::uint32_t ArenaIndices = 262144;

struct TReleased {
  // The one group all waiting names belong to; names of two groups never mix here.
  std::uint64_t group = 0;
  std::vector<GLuint> names;
};

// Main thread only, as every GL call of the program. Never destroyed: levels held by other statics
// give their room back at exit.
TReleased& Released() {
  static auto* released = new TReleased;
  return *released;
}

// The arenas of the current group that copies may still go into.
struct TArenas {
  std::uint64_t group = 0;
  std::vector<std::weak_ptr<TGLBufferArena>> arenas;
};

// The list holds its arenas weakly: the copies own them, so an arena can go while it is still
// listed.
TArenas& Arenas() {
  static auto* arenas = new TArenas;
  return *arenas;
}

std::int32_t CountOf(IList<std::uint32_t>* indices) {
  return indices ? indices->getCount() : 0;
}

// Reserves storage without contents, which Write fills piece by piece. Binding 0 again matters:
// with a buffer left bound, GL would read later client array pointers as offsets into it.
GLuint NewObject(GLenum target, std::size_t bytes) {
  GLuint name = 0;
  glGenBuffersARB(1, &name);
  glBindBufferARB(target, name);
  glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), nullptr, GL_STATIC_DRAW_ARB);
  glBindBufferARB(target, 0);
  return name;
}

void Write(GLenum target, GLuint name, std::size_t offset, std::size_t bytes, const void* data) {
  if (bytes == 0) return;
  glBindBufferARB(target, name);
  glBufferSubDataARB(target, static_cast<GLintptrARB>(offset), static_cast<GLsizeiptrARB>(bytes), data);
  glBindBufferARB(target, 0);
}

// An arena of the current group with room for both counts, made when none has it; the starts of
// the room taken in it.
std::shared_ptr<TGLBufferArena> Place(std::uint32_t vertices, std::uint32_t indices,
                                      std::uint32_t& firstVertex, std::uint32_t& firstIndex) {
  TArenas& all = Arenas();
  // Object names hold only within their group, so after a change of group no listed arena may be
  // used. Copies of the old group still own theirs.
  if (all.group != UsedRCs().group()) {
    all.group = UsedRCs().group();
    all.arenas.clear();
  }
  std::erase_if(all.arenas, [](const std::weak_ptr<TGLBufferArena>& arena) { return arena.expired(); });
  const auto take = [&](const std::shared_ptr<TGLBufferArena>& arena) {
    const std::optional<std::uint32_t> v = arena->vertexSpace.take(vertices);
    if (!v) return false;
    const std::optional<std::uint32_t> i = arena->indexSpace.take(indices);
    if (!i) {
      // Both ranges or neither: without this the vertex room would stay taken with no copy to give
      // it back.
      arena->vertexSpace.give(*v, vertices);
      return false;
    }
    firstVertex = *v;
    firstIndex = *i;
    return true;
  };
  // Each lock succeeds, since the expired arenas were just erased and nothing in between lets go
  // of a copy.
  for (const std::weak_ptr<TGLBufferArena>& weak : all.arenas)
    if (std::shared_ptr<TGLBufferArena> arena = weak.lock(); take(arena)) return arena;
  // The larger of request and standard size, for each object by itself: 100000 vertices with 1000
  // indices get room for 100000 and 262144. The take below therefore always fits.
  auto arena =
      std::make_shared<TGLBufferArena>(std::max(vertices, ArenaVertices), std::max(indices, ArenaIndices));
  all.arenas.push_back(arena);
  take(arena);
  return arena;
}

}  // namespace

std::optional<std::uint32_t> TRangeSpace::take(std::uint32_t count) {
  // A request for nothing succeeds even when no room is left, so a buffer without line indices
  // fits an arena whose index space is full.
  if (count == 0) return 0;
  for (auto it = _free.begin(); it != _free.end(); ++it) {
    if (it->second < count) continue;
    // Read before the erase, which invalidates the iterator. Taking 30 from a free range of 100 at
    // 0 returns 0 and leaves 70 at 30.
    const std::uint32_t start = it->first, rest = it->second - count;
    _free.erase(it);
    if (rest > 0) _free.emplace(start + count, rest);
    _taken += count;
    return start;
  }
  return std::nullopt;
}

// Start and count must be those of an earlier take. With 10 free at 0 and 70 free at 30, giving
// back 20 at 10 first joins the range behind to make 90, then the one before, leaving a single
// range of 100 at 0.
void TRangeSpace::give(std::uint32_t start, std::uint32_t count) {
  if (count == 0) return;
  _taken -= count;
  auto next = _free.lower_bound(start);
  std::uint32_t length = count;
  if (next != _free.end() && start + count == next->first) {
    length += next->second;
    next = _free.erase(next);
  }
  if (next != _free.begin()) {
    const auto before = std::prev(next);
    if (before->first + before->second == start) {
      before->second += length;
      return;
    }
  }
  _free.emplace(start, length);
}

bool TRangeSpace::empty() const {
  return _taken == 0;
}

TGLBufferArena::TGLBufferArena(std::uint32_t vertices, std::uint32_t indices)
    : vertexSpace(vertices), indexSpace(indices), _group(UsedRCs().group()) {
  _names[0] = NewObject(GL_ARRAY_BUFFER_ARB, std::size_t{vertices} * sizeof(TvbVertex));
  _names[1] = NewObject(GL_ELEMENT_ARRAY_BUFFER_ARB, std::size_t{indices} * sizeof(std::uint32_t));
}

// Makes no GL call, because the last copy may go while no context is current; the names are only
// queued.
TGLBufferArena::~TGLBufferArena() {
  TReleased& released = Released();
  if (released.group != _group) {
    // Names of a group gone are no names any more.
    if (_group != UsedRCs().group()) return;
    // The arena's group is the current one here, so names still waiting from another group are
    // dropped, not deleted.
    released.group = _group;
    released.names.clear();
  }
  released.names.insert(released.names.end(), std::begin(_names), std::end(_names));
}

TGLBufferObjects::TGLBufferObjects(const TGeometryBuffer& buffer)
    : _source(buffer._vertices.get()),
      _faceMode(buffer._vertices->getKind() == vbQuads ? GL_QUADS : GL_TRIANGLES),
      _counts{buffer._vertices->getCount(), CountOf(buffer._edges.get()), CountOf(buffer._wires.get())},
      _group(UsedRCs().group()) {
  // Such a copy has no arena, yet copies() still accepts it, so it is not made anew at each draw.
  if (_counts[0] == 0) return;
  // Edges and wires share one range, edges first; wireOffset relies on this order.
  const auto indices = static_cast<std::uint32_t>(_counts[1] + _counts[2]);
  _arena = Place(static_cast<std::uint32_t>(_counts[0]), indices, _first[0], _first[1]);
  Write(GL_ARRAY_BUFFER_ARB, _arena->vertexObject(), std::size_t{_first[0]} * sizeof(TvbVertex),
        static_cast<std::size_t>(_counts[0]) * sizeof(TvbVertex), buffer._vertices->getData());
  if (indices == 0) return;
  // The indices count from the arena's start, so that draws need not move the arrays.
  std::vector<std::uint32_t> moved;
  moved.reserve(indices);
  // With the first vertex at 500, a stored index 3 is written as 503.
  for (IIndexBuffer* part : {buffer._edges.get(), buffer._wires.get()})
    if (part)
      for (std::int32_t i = 0; i < part->getCount(); ++i) moved.push_back(part->getData()[i] + _first[0]);
  Write(GL_ELEMENT_ARRAY_BUFFER_ARB, _arena->indexObject(), std::size_t{_first[1]} * sizeof(std::uint32_t),
        moved.size() * sizeof(std::uint32_t), moved.data());
}

// The room goes back before the member _arena is released, so the arena still exists here even for
// its last copy.
TGLBufferObjects::~TGLBufferObjects() {
  if (!_arena) return;
  _arena->vertexSpace.give(_first[0], static_cast<std::uint32_t>(_counts[0]));
  _arena->indexSpace.give(_first[1], static_cast<std::uint32_t>(_counts[1] + _counts[2]));
}

bool HasBufferObjects() {
  return glGenBuffersARB && glBindBufferARB && glBufferDataARB && glBufferSubDataARB && glDeleteBuffersARB;
}

// The casts require that _driver holds no other kind of TDriverBuffer. The result belongs to the
// buffer and is good until its copy is replaced or the buffer goes.
const TGLBufferObjects* BufferObjectsOf(const TGeometryBuffer& buffer) {
  if (!buffer._vertices || !HasBufferObjects()) return nullptr;
  auto* objects = static_cast<TGLBufferObjects*>(buffer._driver.get());
  if (!objects || !objects->copies(buffer)) {
    buffer._driver.reset();  // its room first, for the new copy to take
    buffer._driver = std::make_shared<TGLBufferObjects>(buffer);
    objects = static_cast<TGLBufferObjects*>(buffer._driver.get());
  }
  return objects;
}

void DeleteReleasedBufferObjects() {
  TReleased& released = Released();
  if (released.names.empty()) return;
  // In another group the same numbers may name other objects, so these names are forgotten without
  // a delete.
  if (released.group == UsedRCs().group() && glDeleteBuffersARB)
    glDeleteBuffersARB(static_cast<GLsizei>(released.names.size()), released.names.data());
  released.names.clear();
}

}  // namespace quorix
