// A run that raised a GL error may have drawn nothing, and its time would mean nothing: the
// benchmarks check after their runs, the raw references too.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdio>
#include <cstdlib>

namespace quorix::bench {

// Stops the run, naming what raised the error, when the current context has one.
inline void ExpectNoGLError(const char* what) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  std::fprintf(stderr, "%s raised GL error 0x%x\n", what, error);
  std::abort();
}

}  // namespace quorix::bench
