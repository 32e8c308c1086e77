// The OpenGL 1.2+ and extension entry points the renderer calls, fetched from the driver, and two
// limits of the implementation. A missing entry point stays nil: the renderer tests for the
// function before using the feature. The pointers carry the functions' own names in this namespace,
// so the renderer's calls read as plain OpenGL.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>
#include <functional>
#include <span>

namespace quorix {

// Drawing.
extern PFNGLDRAWRANGEELEMENTSPROC glDrawRangeElements;
extern PFNGLWINDOWPOS2FPROC glWindowPos2f;
extern PFNGLBLENDCOLORPROC glBlendColor;
extern PFNGLBLENDEQUATIONPROC glBlendEquation;
extern PFNGLSECONDARYCOLORPOINTERPROC glSecondaryColorPointer;
// Buffer objects.
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;
extern PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB;
// Multitexture.
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
extern PFNGLMULTITEXCOORD2DARBPROC glMultiTexCoord2dARB;
// Frame buffers.
extern PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
extern PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
extern PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
extern PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
extern PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
extern PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
extern PFNGLFRAMEBUFFERTEXTURE1DEXTPROC glFramebufferTexture1DEXT;
extern PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
extern PFNGLFRAMEBUFFERTEXTURE3DEXTPROC glFramebufferTexture3DEXT;
extern PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
extern PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
extern PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
extern PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT;
extern PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC glGetRenderbufferParameterivEXT;
extern PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT;
extern PFNGLISRENDERBUFFEREXTPROC glIsRenderbufferEXT;
extern PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
// Programs.
extern PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
extern PFNGLBINDPROGRAMARBPROC glBindProgramARB;
extern PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
// Vertex attributes.
extern PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer;
extern PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray;
extern PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray;

// The largest texture anisotropy (GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT; 1 without the extension) and
// the largest texture side (GL_MAX_TEXTURE_SIZE).
extern float GLMaxAnisotropy;
extern std::int32_t GLMaxTextureSize;

// One entry point: the driver's name for it and the pointer that holds it.
struct TGLEntryPoint {
  const char* name;
  void (**address)();
};
// Every entry point above, in the order above.
std::span<const TGLEntryPoint> GLEntryPoints();

using TGLProcAddress = void (*)();
// Gives the driver's function of that name, or nullptr.
using TGLProcResolver = std::function<TGLProcAddress(const char* name)>;

// Fetches every entry point through resolver (by default the current context's getProcAddress)
// and reads the two limits, all again on each call. Needs a current context: raises EOpenGLError
// without one.
void LoadOpenGLExtensions(const TGLProcResolver& resolver = {});

}  // namespace quorix
