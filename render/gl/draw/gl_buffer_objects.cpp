#include "render/gl/draw/gl_buffer_objects.h"

#include <vector>

#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

namespace {

struct TReleased {
  std::uint64_t group = 0;
  std::vector<GLuint> names;
};

// Main thread only, as every GL call of the program. Never destroyed: levels held by other statics
// give their names back at exit.
TReleased& Released() {
  static auto* released = new TReleased;
  return *released;
}

std::int32_t CountOf(IList<std::uint32_t>* indices) {
  return indices ? indices->getCount() : 0;
}

GLuint Upload(GLenum target, const void* data, std::size_t bytes) {
  if (bytes == 0) return 0;
  GLuint name = 0;
  glGenBuffersARB(1, &name);
  glBindBufferARB(target, name);
  glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
  glBindBufferARB(target, 0);
  return name;
}

}  // namespace

TGLBufferObjects::TGLBufferObjects(const TGeometryBuffer& buffer)
    : _source(buffer._vertices.get()),
      _faceMode(buffer._vertices->getKind() == vbQuads ? GL_QUADS : GL_TRIANGLES),
      _counts{buffer._vertices->getCount(), CountOf(buffer._edges.get()), CountOf(buffer._wires.get())},
      _group(UsedRCs().group()) {
  _names[0] = Upload(GL_ARRAY_BUFFER_ARB, buffer._vertices->getData(),
                     static_cast<std::size_t>(_counts[0]) * sizeof(TvbVertex));
  if (_counts[1] > 0)
    _names[1] = Upload(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer._edges->getData(),
                       static_cast<std::size_t>(_counts[1]) * sizeof(std::uint32_t));
  if (_counts[2] > 0)
    _names[2] = Upload(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer._wires->getData(),
                       static_cast<std::size_t>(_counts[2]) * sizeof(std::uint32_t));
}

TGLBufferObjects::~TGLBufferObjects() {
  TReleased& released = Released();
  if (released.group != _group) {
    // Names of a group gone are no names any more.
    if (_group != UsedRCs().group()) return;
    released.group = _group;
    released.names.clear();
  }
  for (const GLuint name : _names)
    if (name != 0) released.names.push_back(name);
}

bool HasBufferObjects() {
  return glGenBuffersARB && glBindBufferARB && glBufferDataARB && glDeleteBuffersARB;
}

const TGLBufferObjects* BufferObjectsOf(const TGeometryBuffer& buffer) {
  if (!buffer._vertices || !HasBufferObjects()) return nullptr;
  auto* objects = static_cast<TGLBufferObjects*>(buffer._driver.get());
  if (!objects || !objects->copies(buffer)) {
    buffer._driver = std::make_shared<TGLBufferObjects>(buffer);
    objects = static_cast<TGLBufferObjects*>(buffer._driver.get());
  }
  return objects;
}

void DeleteReleasedBufferObjects() {
  TReleased& released = Released();
  if (released.names.empty()) return;
  if (released.group == UsedRCs().group() && glDeleteBuffersARB)
    glDeleteBuffersARB(static_cast<GLsizei>(released.names.size()), released.names.data());
  released.names.clear();
}

}  // namespace quorix
