/*
 * Manages a frame buffer name and the two attachments it holds, depth and colour. setAttachment
 * swaps one of them while the buffer is bound, and check binds it to ask GL whether it is
 * complete, turning any other status into an exception with a readable message. Attachments are
 * held by counted reference, so they live at least as long as they are attached here.
 */
#include "render/gl/platform/gl_fbo.h"

#include <cstdio>

#include "platform/gl/gl_platform.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

CFrameBuffer::CFrameBuffer() {
  glGenFramebuffersEXT(1, &_id);
}

CFrameBuffer::~CFrameBuffer() {
  // Emptied while the name still exists, since detaching binds this frame buffer; it also lowers
  // the attach count of each one held.
  setAttachment(TAttachment::fbaDepth, nullptr);
  setAttachment(TAttachment::fbaColor, nullptr);
  glDeleteFramebuffersEXT(1, &_id);
}

IPtr<IAttachable> CFrameBuffer::getAttachment(TAttachment attachment) {
  return _attachments[static_cast<std::size_t>(attachment)];
}

void CFrameBuffer::setAttachment(TAttachment attachment, const IPtr<IAttachable>& attachable) {
  IPtr<IAttachable>& held = _attachments[static_cast<std::size_t>(attachment)];
  if (held == attachable) return;
  TBindScope bound(*this);
  // Comes before the assignment, which may drop the last reference to the old attachment.
  if (held) held->detach(attachment);
  held = attachable;
  if (held) held->attach(attachment);
}

void CFrameBuffer::check() {
  TBindScope bound(*this);
  CheckFrameBufferStatus();
}

void CFrameBuffer::doBind() {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, _id);
}

void CFrameBuffer::doUnbind() {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, CurrentFrameBuffer());
}

IPtr<IFrameBuffer> NewFrameBuffer() {
  return make<CFrameBuffer>();
}

std::string FrameBufferStatusText(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
      return "Framebuffer incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
      return "Framebuffer incomplete, missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
      return "Framebuffer incomplete, attached images must have same dimensions";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
      return "Framebuffer incomplete, attached images must have same format";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
      return "Framebuffer incomplete, missing draw buffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
      return "Framebuffer incomplete, missing read buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
      return "Unsupported framebuffer format";
    default: {
      // Room enough: 6 characters, at most 8 hex digits for a 32-bit status and the terminator
      // make 15. A status of 0, which GL returns when the query itself fails, reads "Error 0".
      char text[24];
      std::snprintf(text, sizeof text, "Error %X", static_cast<unsigned>(status));
      return text;
    }
  }
}

void CheckFrameBufferStatus() {
  // Asks about whatever is bound now, so a caller other than check must bind its frame buffer
  // first.
  const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) throw EFrameBuffer(FrameBufferStatusText(status));
}

}  // namespace quorix
