#include "render/gl/platform/gl_matrixstack.h"

#include <QtGui/qopengl.h>

namespace quorix {

namespace {

GLenum MatrixModeValue(TMatrixStack kind) {
  constexpr GLenum values[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
  return values[static_cast<int>(kind)];
}

}  // namespace

void CCanonicalMatrixStack::push(const float4x4& matrix) {
  glMatrixMode(MatrixModeValue(_kind));
  glPushMatrix();
  const float4x4 columns = TransposeFloat4x4(matrix);
  glMultMatrixd(&columns.rows[0].x);
}

void CCanonicalMatrixStack::pop() {
  glMatrixMode(MatrixModeValue(_kind));
  glPopMatrix();
}

IPtr<IMatrixStack> NewMatrixStack(TMatrixStack kind) {
  return make<CCanonicalMatrixStack>(kind);
}

}  // namespace quorix
