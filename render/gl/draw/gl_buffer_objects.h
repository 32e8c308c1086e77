// A geometry buffer's vertices and line indices kept in buffer objects of the driver, so that a
// frame sends no vertex data: made on the buffer's first draw and released with it. Names given
// back while no context of the group is current wait for the next draw that has one; after every
// context of the group went, the names mean nothing, are forgotten, and the copies are made again.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>

#include "render/data/renderer_geometry.h"
#include "render/gl/platform/gl_context.h"

namespace quorix {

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

  GLuint vertices() const { return _names[0]; }
  GLuint edges() const { return _names[1]; }
  GLuint wires() const { return _names[2]; }
  GLenum faceMode() const { return _faceMode; }
  std::int32_t vertexCount() const { return _counts[0]; }
  std::int32_t edgeCount() const { return _counts[1]; }
  std::int32_t wireCount() const { return _counts[2]; }
  std::uint64_t group() const { return _group; }

 private:
  GLuint _names[3] = {0, 0, 0};  // 0 for an empty part
  const IVertexBuffer* _source;
  GLenum _faceMode;
  std::int32_t _counts[3];  // vertices, edge and wire indices
  std::uint64_t _group;
};

// Whether the driver keeps buffer objects (the entry points are there).
bool HasBufferObjects();
// The buffer's copy, made (again) when it has none or the one it has is stale; nullptr without
// buffer objects. A context of the group must be current.
const TGLBufferObjects* BufferObjectsOf(const TGeometryBuffer& buffer);
// Deletes the names of copies released since the last call, when their group is current.
void DeleteReleasedBufferObjects();

}  // namespace quorix
