#include "render/gl/platform/gl_matrixstack.h"

#include <QtGui/qopengl.h>

namespace quorix {

namespace {

GLenum MatrixModeValue(TMatrixStack kind) {
  constexpr GLenum values[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
  return values[static_cast<int>(kind)];
}

bool IsIdentity(const float4x4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.rows[r][c] != (r == c ? 1.0 : 0.0)) return false;
  return true;
}

}  // namespace

// An identity leaves the stack's top as it is: it is neither pushed nor multiplied on, which
// spares the driver a new matrix for every entry and buffer drawn.
void CCanonicalMatrixStack::push(const float4x4& matrix) {
  glMatrixMode(MatrixModeValue(_kind));
  const bool identity = IsIdentity(matrix);
  _pushed.push_back(!identity);
  if (identity) return;
  glPushMatrix();
  glMultTransposeMatrixd(&matrix.rows[0].x);
}

void CCanonicalMatrixStack::pop() {
  glMatrixMode(MatrixModeValue(_kind));
  const bool pushed = _pushed.empty() || _pushed.back();
  if (!_pushed.empty()) _pushed.pop_back();
  if (pushed) glPopMatrix();
}

IPtr<IMatrixStack> NewMatrixStack(TMatrixStack kind) {
  return make<CCanonicalMatrixStack>(kind);
}

}  // namespace quorix
