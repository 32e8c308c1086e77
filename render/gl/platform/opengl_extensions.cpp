/*
 * Defines the entry-point pointers and a table that pairs each driver name with the address of its
 * pointer. LoadOpenGLExtensions walks that table, stores what the resolver returns through each
 * address, then reads the two limits from the current context. The pointers are shared by the
 * whole program rather than kept per context, so a later load replaces them for every caller. A
 * new entry point needs its declaration, its definition and a table row; without the row it stays
 * null.
 */
#include "render/gl/platform/opengl_extensions.h"

#include <QOpenGLContext>

#include "platform/gl/gl_platform.h"

namespace quorix {

// These start as null and are filled in by LoadOpenGLExtensions; calling through one before that
// is a call through a null pointer.
PFNGLDRAWRANGEELEMENTSPROC glDrawRangeElements = nullptr;
PFNGLWINDOWPOS2FPROC glWindowPos2f = nullptr;
PFNGLBLENDCOLORPROC glBlendColor = nullptr;
PFNGLBLENDEQUATIONPROC glBlendEquation = nullptr;
PFNGLSECONDARYCOLORPOINTERPROC glSecondaryColorPointer = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = nullptr;
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD2DARBPROC glMultiTexCoord2dARB = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE1DEXTPROC glFramebufferTexture1DEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE3DEXTPROC glFramebufferTexture3DEXT = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT = nullptr;
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT = nullptr;
PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC glGetRenderbufferParameterivEXT = nullptr;
PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT = nullptr;
PFNGLISRENDERBUFFEREXTPROC glIsRenderbufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLGENPROGRAMSARBPROC glGenProgramsARB = nullptr;
PFNGLBINDPROGRAMARBPROC glBindProgramARB = nullptr;
PFNGLPROGRAMSTRINGARBPROC glProgramStringARB = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray = nullptr;

// Until the first load these read as no anisotropy and a largest side of 0, so code that sizes
// textures by them must run after it.
float GLMaxAnisotropy = 1.0f;
std::int32_t GLMaxTextureSize = 0;

namespace {

template <class F>
TGLEntryPoint Entry(const char* name, F& pointer) {
  // The functions have different signatures, so each pointer's address is cast to one common type
  // to fit a single table. F is deduced from the variable, which spares the rows from naming their
  // types.
  return {name, reinterpret_cast<void (**)()>(&pointer)};
}

// The rows hold addresses of the pointers, not their values, so the table stays right however
// often they are reloaded.
const TGLEntryPoint kEntryPoints[] = {
    Entry("glDrawRangeElements", glDrawRangeElements),
    Entry("glWindowPos2f", glWindowPos2f),
    Entry("glBlendColor", glBlendColor),
    Entry("glBlendEquation", glBlendEquation),
    Entry("glSecondaryColorPointer", glSecondaryColorPointer),
    Entry("glGenBuffersARB", glGenBuffersARB),
    Entry("glDeleteBuffersARB", glDeleteBuffersARB),
    Entry("glBindBufferARB", glBindBufferARB),
    Entry("glBufferDataARB", glBufferDataARB),
    Entry("glBufferSubDataARB", glBufferSubDataARB),
    Entry("glActiveTextureARB", glActiveTextureARB),
    Entry("glClientActiveTextureARB", glClientActiveTextureARB),
    Entry("glMultiTexCoord2dARB", glMultiTexCoord2dARB),
    Entry("glBindFramebufferEXT", glBindFramebufferEXT),
    Entry("glBindRenderbufferEXT", glBindRenderbufferEXT),
    Entry("glCheckFramebufferStatusEXT", glCheckFramebufferStatusEXT),
    Entry("glDeleteFramebuffersEXT", glDeleteFramebuffersEXT),
    Entry("glDeleteRenderbuffersEXT", glDeleteRenderbuffersEXT),
    Entry("glFramebufferRenderbufferEXT", glFramebufferRenderbufferEXT),
    Entry("glFramebufferTexture1DEXT", glFramebufferTexture1DEXT),
    Entry("glFramebufferTexture2DEXT", glFramebufferTexture2DEXT),
    Entry("glFramebufferTexture3DEXT", glFramebufferTexture3DEXT),
    Entry("glGenFramebuffersEXT", glGenFramebuffersEXT),
    Entry("glGenRenderbuffersEXT", glGenRenderbuffersEXT),
    Entry("glGenerateMipmapEXT", glGenerateMipmapEXT),
    Entry("glGetFramebufferAttachmentParameterivEXT", glGetFramebufferAttachmentParameterivEXT),
    Entry("glGetRenderbufferParameterivEXT", glGetRenderbufferParameterivEXT),
    Entry("glIsFramebufferEXT", glIsFramebufferEXT),
    Entry("glIsRenderbufferEXT", glIsRenderbufferEXT),
    Entry("glRenderbufferStorageEXT", glRenderbufferStorageEXT),
    Entry("glGenProgramsARB", glGenProgramsARB),
    Entry("glBindProgramARB", glBindProgramARB),
    Entry("glProgramStringARB", glProgramStringARB),
    Entry("glVertexAttribPointer", glVertexAttribPointer),
    Entry("glEnableVertexAttribArray", glEnableVertexAttribArray),
    Entry("glDisableVertexAttribArray", glDisableVertexAttribArray),
};

}  // namespace

std::span<const TGLEntryPoint> GLEntryPoints() {
  // The span views a static array, so it needs no owner. Its entries are const, but the pointers
  // they lead to can still be written through address.
  return kEntryPoints;
}

void LoadOpenGLExtensions(const TGLProcResolver& resolver) {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  // Checked before anything is written, so a call without a context leaves the pointers and limits
  // of an earlier load as they were.
  if (!current) throw EOpenGLError("The OpenGL entry points need a current context");
  // An empty std::function tests false and selects the context's own lookup. Either way the result
  // is a temporary whose life the const reference extends to the end of this function, and the
  // captured context is used no longer than that.
  const TGLProcResolver& resolve =
      resolver ? resolver : [current](const char* name) { return current->getProcAddress(name); };
  // A null answer is stored as well, so loading again clears a pointer that the new lookup does
  // not find.
  for (const TGLEntryPoint& entry : kEntryPoints) *entry.address = resolve(entry.name);

  GLfloat anisotropy = 1.0f;
  // The query is valid only with the extension; without it the local keeps 1, and a reload brings
  // the limit back to 1.
  if (current->hasExtension("GL_EXT_texture_filter_anisotropic"))
    ::glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  GLMaxAnisotropy = anisotropy;
  GLint size = 0;
  ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  GLMaxTextureSize = size;
}

}  // namespace quorix
