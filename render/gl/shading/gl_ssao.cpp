#include "render/gl/shading/gl_ssao.h"

#include "core/base/exceptions.h"

namespace quorix {

CBuffers::CBuffers(std::int32_t width, std::int32_t height)
    : col_first(NewRenderTarget(width, height, GL_RGBA, false, nullptr, GL_RGBA)),
      col_second(NewRenderTarget(width, height, GL_RGBA, false, nullptr, GL_RGBA)),
      depth_first(NewRenderTarget(width, height, GL_DEPTH_COMPONENT, false, nullptr, GL_DEPTH_COMPONENT)),
      depth_second(NewRenderBuffer(width, height, GL_DEPTH_COMPONENT)),
      buffer(NewFrameBuffer()) {}

void CBuffers::bind(int pass) {
  if (pass < 0 || pass > 2) throw ERangeError();
  buffer->setAttachment(TAttachment::fbaColor, pass == 2 ? col_second : col_first);
  if (pass == 0)
    buffer->setAttachment(TAttachment::fbaDepth, depth_first);
  else
    buffer->setAttachment(TAttachment::fbaDepth, depth_second);
  buffer->bind();
  try {
    buffer->check();
  } catch (...) {
    unbind();
    throw;
  }
}

void CBuffers::unbind() {
  buffer->unbind();
  buffer->setAttachment(TAttachment::fbaColor, nullptr);
  buffer->setAttachment(TAttachment::fbaDepth, nullptr);
}

}  // namespace quorix
