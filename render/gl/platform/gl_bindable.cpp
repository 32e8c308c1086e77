/*
 * Wraps texture and render buffer names in objects that bind themselves by count and can be
 * attached to a frame buffer. bind and unbind go through the lock, and the virtual doBind and
 * doUnbind make the GL calls at the outermost level. A texture parameter takes one path: a setter
 * compares it with the held value, an apply method records it, and applyParameter sends it to GL
 * inside a bind scope. Constructors and destructors call GL directly, so a suitable context must
 * be current for both.
 */
#include "render/gl/platform/gl_bindable.h"

#include <GL/glu.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

namespace {

// Bytes per pixel of unsigned-byte data in that layout; 0 for a layout not made here.
std::int32_t DataFormatBytes(GLenum dataFormat) {
  switch (dataFormat) {
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB:
    case GL_BGR:
      return 3;
    case GL_RGBA:
    case GL_BGRA:
      return 4;
    default:
      return 0;
  }
}

// The rows of data (padded to 4 bytes) without their padding; empty when they have none.
std::vector<std::uint8_t> TightRows(const void* data, std::int32_t width, std::int32_t height,
                                    std::int32_t bytesPerPixel) {
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes give row 15 and padded 16, so one byte per
  // row is dropped. 4 pixels give 12 and 12, and the empty result tells the caller to use data as
  // it is. A layout with 0 bytes per pixel gives 0 and 0 and ends the same way.
  const std::size_t padded = (row + 3) & ~std::size_t{3};
  if (row == padded || height <= 0) return {};
  std::vector<std::uint8_t> tight(row * static_cast<std::size_t>(height));
  const auto* from = static_cast<const std::uint8_t*>(data);
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(tight.data() + row * static_cast<std::size_t>(y), from + padded * static_cast<std::size_t>(y),
                row);
  return tight;
}

}  // namespace

GLenum AttachmentValue(TAttachment attachment) {
  return attachment == TAttachment::fbaDepth ? GL_DEPTH_ATTACHMENT_EXT : GL_COLOR_ATTACHMENT0_EXT;
}

GLenum MinFilterValue(TMinFilter filter) {
  // Indexed by the enumerator's value, so the order here must follow TMinFilter.
  constexpr GLenum values[] = {GL_NEAREST,
                               GL_LINEAR,
                               GL_NEAREST_MIPMAP_NEAREST,
                               GL_LINEAR_MIPMAP_NEAREST,
                               GL_NEAREST_MIPMAP_LINEAR,
                               GL_LINEAR_MIPMAP_LINEAR};
  return values[static_cast<int>(filter)];
}

GLenum MagFilterValue(TMagFilter filter) {
  return filter == TMagFilter::magNearest ? GL_NEAREST : GL_LINEAR;
}

GLenum WrapModeValue(TWrapMode mode) {
  // Indexed like the table above, in the order of TWrapMode.
  constexpr GLenum values[] = {GL_CLAMP, GL_CLAMP_TO_EDGE, GL_REPEAT};
  return values[static_cast<int>(mode)];
}

void CBindable::bind() {
  if (_lock.lock()) doBind();
}

void CBindable::unbind() {
  if (_lock.unlock()) doUnbind();
}

void CBindable::beforeDestruction() {
  TSafeInterfacedObject::beforeDestruction();
  // unbind reaches the derived class's doUnbind, which needs the whole object still alive; from
  // ~CBindable the call would land on a pure virtual.
  if (isBound()) unbind();
}

void CAttachable::attach(TAttachment attachment) {
  // Acts on whichever frame buffer is bound at the moment, so the caller binds it first, as
  // CFrameBuffer::setAttachment does.
  doAttach(attachment);
  ++_attachCount;
}

void CAttachable::detach(TAttachment attachment) {
  --_attachCount;
  doDetach(attachment);
}

CRenderBuffer::CRenderBuffer(std::int32_t width, std::int32_t height, GLenum componenets)
    : CAttachable(width, height) {
  glGenRenderbuffersEXT(1, &_id);
  // Bound directly, not through the count: nobody else holds it yet.
  doBind();
  // Allocates for the buffer bound to the target, not for a name passed in, which is why the bind
  // must come first.
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, componenets, width, height);
  doUnbind();
}

CRenderBuffer::~CRenderBuffer() {
  glDeleteRenderbuffersEXT(1, &_id);
}

void CRenderBuffer::doBind() {
  CAttachable::doBind();
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, _id);
}

void CRenderBuffer::doUnbind() {
  CAttachable::doUnbind();
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void CRenderBuffer::doAttach(TAttachment attachment) {
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, AttachmentValue(attachment), GL_RENDERBUFFER_EXT, _id);
}

void CRenderBuffer::doDetach(TAttachment attachment) {
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, AttachmentValue(attachment), GL_RENDERBUFFER_EXT, 0);
}

CRenderTarget::CRenderTarget(std::int32_t width, std::int32_t height) : CAttachable(width, height) {
  glGenTextures(1, &_id);
}

CRenderTarget::CRenderTarget(std::int32_t width, std::int32_t height, GLint components, GLenum dataFormat,
                             const void* data, bool mipmaps)
    : CRenderTarget(width, height) {
  // Held for the whole body, so the scopes inside the apply calls only move the count from 1 to 2
  // and back, without rebinding. If the body throws, this scope unbinds first; then the destructor
  // runs, because the delegated constructor has already completed, and it deletes the texture
  // name.
  TBindScope bound(*this);
  TDIBPixelStoreScope store;
  if (mipmaps) {
    if (!data) throw EOpenGLError("A mipmapped texture needs its pixels");
    // GLU keeps its smaller levels packed tightly but uploads them at the caller's alignment, reading
    // past their end where rows are padded: it gets tight rows at alignment 1.
    const std::vector<std::uint8_t> tight = TightRows(data, width, height, DataFormatBytes(dataFormat));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint error = gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, dataFormat,
                                          GL_UNSIGNED_BYTE, tight.empty() ? data : tight.data());
    if (error != 0) {
      throw EOpenGLError("A texture of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels cannot be made: " + reinterpret_cast<const char*>(gluErrorString(error)));
    }
    applyMinFilter(TMinFilter::minLinearMipmapLinear);
    applyMagFilter(TMagFilter::magLinear);
    applyAnisotropy(GLMaxAnisotropy);
    applyWrapS(TWrapMode::wmRepeat);
    applyWrapT(TWrapMode::wmRepeat);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, dataFormat, GL_UNSIGNED_BYTE, data);
    // The apply methods are used here because the setters would skip values equal to the fields'
    // defaults. A new texture starts in GL with a mipmapped minifying filter, while _minFilter
    // starts as minNearest: setMinFilter(minNearest) would send nothing, and a texture with level
    // 0 alone would stay incomplete.
    applyMinFilter(TMinFilter::minNearest);
    applyMagFilter(TMagFilter::magNearest);
    applyAnisotropy(1.0f);
    applyWrapS(TWrapMode::wmClampToEdge);
    applyWrapT(TWrapMode::wmClampToEdge);
  }
}

CRenderTarget::~CRenderTarget() {
  glDeleteTextures(1, &_id);
}

void CRenderTarget::setMinFilter(TMinFilter filter) {
  if (filter != _minFilter) applyMinFilter(filter);
}

void CRenderTarget::setMagFilter(TMagFilter filter) {
  if (filter != _magFilter) applyMagFilter(filter);
}

void CRenderTarget::setWrapS(TWrapMode mode) {
  if (mode != _wrapS) applyWrapS(mode);
}

void CRenderTarget::setWrapT(TWrapMode mode) {
  if (mode != _wrapT) applyWrapT(mode);
}

void CRenderTarget::setFilters(TMinFilter min, TMagFilter mag) {
  // Returns before binding when nothing changes; otherwise one binding serves both setters.
  if (min == _minFilter && mag == _magFilter) return;
  TBindScope bound(*this);
  setMinFilter(min);
  setMagFilter(mag);
}

void CRenderTarget::copyFromFrame() {
  TBindScope bound(*this);
  // Replaces texels in storage that must already exist, so level 0 has to have been allocated at
  // this size or larger. Smaller mipmap levels keep their old contents.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, _width, _height);
}

void CRenderTarget::doBind() {
  CAttachable::doBind();
  glBindTexture(GL_TEXTURE_2D, _id);
}

void CRenderTarget::doUnbind() {
  CAttachable::doUnbind();
  // Goes back to name 0, not to the texture bound before, so a bracket of another texture placed
  // inside this one leaves 0 bound for the rest of the outer bracket.
  glBindTexture(GL_TEXTURE_2D, 0);
}

void CRenderTarget::doAttach(TAttachment attachment) {
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, AttachmentValue(attachment), GL_TEXTURE_2D, _id, 0);
}

void CRenderTarget::doDetach(TAttachment attachment) {
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, AttachmentValue(attachment), GL_TEXTURE_2D, 0, 0);
}

void CRenderTarget::applyMinFilter(TMinFilter filter) {
  _minFilter = filter;
  // The enum travels as a float so that filters, wraps and anisotropy share one call; values this
  // small convert exactly.
  applyParameter(GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(MinFilterValue(filter)));
}

void CRenderTarget::applyMagFilter(TMagFilter filter) {
  _magFilter = filter;
  applyParameter(GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(MagFilterValue(filter)));
}

void CRenderTarget::applyWrapS(TWrapMode mode) {
  _wrapS = mode;
  applyParameter(GL_TEXTURE_WRAP_S, static_cast<GLfloat>(WrapModeValue(mode)));
}

void CRenderTarget::applyWrapT(TWrapMode mode) {
  _wrapT = mode;
  applyParameter(GL_TEXTURE_WRAP_T, static_cast<GLfloat>(WrapModeValue(mode)));
}

void CRenderTarget::applyAnisotropy(float anisotropy) {
  _anisotropy = anisotropy;
  applyParameter(GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

void CRenderTarget::applyParameter(GLenum name, GLfloat value) {
  // glTexParameterf changes the bound texture, so a setter may be called whether or not this one
  // is bound already.
  TBindScope bound(*this);
  glTexParameterf(GL_TEXTURE_2D, name, value);
}

IPtr<IRenderBuffer> NewRenderBuffer(std::int32_t width, std::int32_t height, GLenum components) {
  return make<CRenderBuffer>(width, height, components);
}

IPtr<IRenderTarget> NewRenderTarget(std::int32_t width, std::int32_t height, GLint components, bool mipmaps,
                                    const void* data, GLenum dataFormat) {
  // The constructor takes the last three arguments in another order than this function does.
  return make<CRenderTarget>(width, height, components, dataFormat, data, mipmaps);
}

}  // namespace quorix
