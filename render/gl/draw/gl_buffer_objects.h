// Geometry buffers' vertices and line indices kept in buffer objects of the driver, so that a frame
// sends no vertex data. The copies of many buffers share one pair of large buffer objects, an
// arena, so that a frame binds and points the arrays once per arena instead of once per buffer and
// the driver touches few objects of its own. A copy is made on its buffer's first draw and gives
// its room back when the buffer goes; an arena goes with its last copy. Names given back while no
// context of the group is current wait for the next draw; after every context of the group went,
// the names mean nothing, are forgotten, and the copies are made again.
#pragma once

#include <QtGui/qopengl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "render/data/renderer_geometry.h"
#include "render/gl/platform/gl_context.h"

namespace quorix {

// Room in units (vertices or indices), taken first fit and given back with its neighbours merged.
class TRangeSpace {
 public:
  explicit TRangeSpace(std::uint32_t size) : _free{{0, size}} {}
  // The start of count units; nothing when no free range holds them.
  std::optional<std::uint32_t> take(std::uint32_t count);
  void give(std::uint32_t start, std::uint32_t count);
  bool empty() const;  // nothing taken

 private:
  std::map<std::uint32_t, std::uint32_t> _free;  // start -> length
  std::uint32_t _taken = 0;
};

// One vertex and one index buffer object of fixed sizes.
class TGLBufferArena {
 public:
  TGLBufferArena(std::uint32_t vertices, std::uint32_t indices);
  ~TGLBufferArena();
  TGLBufferArena(const TGLBufferArena&) = delete;
  TGLBufferArena& operator=(const TGLBufferArena&) = delete;

  GLuint vertexObject() const { return _names[0]; }
  GLuint indexObject() const { return _names[1]; }
  std::uint64_t group() const { return _group; }

  TRangeSpace vertexSpace, indexSpace;

 private:
  GLuint _names[2] = {0, 0};
  std::uint64_t _group;
};

class TGLBufferObjects final : public TDriverBuffer {
 public:
  explicit TGLBufferObjects(const TGeometryBuffer& buffer);
  ~TGLBufferObjects() override;
  TGLBufferObjects(const TGLBufferObjects&) = delete;
  TGLBufferObjects& operator=(const TGLBufferObjects&) = delete;

  // Whether these copy the buffer's vertices in the current sharing group. A buffer is filled
  // before it is drawn and never again, so its sizes are not asked: a frame reads none of the
  // buffers' own storage.
  bool copies(const TGeometryBuffer& buffer) const {
    return _source == buffer._vertices.get() && _group == UsedRCs().group();
  }

  // nullptr for a buffer without vertices.
  const TGLBufferArena* arena() const { return _arena.get(); }
  GLenum faceMode() const { return _faceMode; }
  // The first vertex in the arena's vertex object; the indices count from its start.
  GLint firstVertex() const { return static_cast<GLint>(_first[0]); }
  std::int32_t vertexCount() const { return _counts[0]; }
  std::int32_t edgeCount() const { return _counts[1]; }
  std::int32_t wireCount() const { return _counts[2]; }
  // Where the edge and wire indices start in the arena's index object, in bytes.
  const void* edgeOffset() const { return IndexOffset(_first[1]); }
  const void* wireOffset() const { return IndexOffset(_first[1] + static_cast<std::uint32_t>(_counts[1])); }
  std::uint64_t group() const { return _group; }

 private:
  static const void* IndexOffset(std::uint32_t index) {
    return reinterpret_cast<const void*>(std::uintptr_t{index} * sizeof(std::uint32_t));
  }

  const IVertexBuffer* _source;
  GLenum _faceMode;
  std::int32_t _counts[3];    // vertices, edge and wire indices
  std::uint32_t _first[2]{};  // the first vertex and the first index in the arena
  std::uint64_t _group;
  std::shared_ptr<TGLBufferArena> _arena;
};

// Whether the driver keeps buffer objects (the entry points are there).
bool HasBufferObjects();
// The buffer's copy, made (again) when it has none or the one it has is stale; nullptr without
// buffer objects. A context of the group must be current.
const TGLBufferObjects* BufferObjectsOf(const TGeometryBuffer& buffer);
// Deletes the names of arenas gone since the last call, when their group is current.
void DeleteReleasedBufferObjects();

}  // namespace quorix
