// The sun's perspective shadow projection is computed without the graphics library; here it is held
// against what the library's own matrix calls give for the same steps.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "render/data/renderer_lights.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {
namespace {

TMatrix_4x4 ReadModelview() {
  std::array<GLdouble, 16> values{};
  glGetDoublev(GL_MODELVIEW_MATRIX, values.data());
  TMatrix_4x4 m;
  for (int i = 0; i < 16; ++i) m.element(i) = values[std::size_t(i)];
  return TransposeMatrix(m);
}

// The projection built step by step with the library's calls.
TMatrix_4x4 LibraryMatrix(const TMatrix_4x4& camera, const TVector_4& direction) {
  const TVector_4 v = TransformVector(camera, NegateVector(direction));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  bool mirrored = false;
  if (std::abs(v.w) < 1e-8) {
    const double s = std::sqrt(2.0);
    glScalef(1, 1, -1);
    glOrtho(-s, s, -s, s, -s, s);
    gluLookAt(0, 0, 0, -v.x, -v.y, -v.z, 0, 0, 1);
  } else {
    if (v.w < 0) glScalef(1, 1, -1);
    const TVector_4 p = MakeDirection(v.x / v.w, v.y / v.w, v.z / v.w);
    const double r = std::sqrt(3.0);
    const double d = VectorLength(p);
    gluPerspective(2 * std::atan(r / d) * 180 / 3.141592, 1, d - r > 0.001 ? d - r : 0.001, d + r);
    gluLookAt(p.x, p.y, p.z, 0, 0, 0, 0, 1, 0);
    mirrored = true;
  }
  const TMatrix_4x4 l = ReadModelview();
  glPopMatrix();
  TMatrix_4x4 result = MultiplyMatrices(camera, l);
  if (mirrored) ScaleMatrix(result, -1, 1, 1);
  return result;
}

TEST(LightProjection, ThePerspectiveSunMatrixEqualsTheLibrarysProducts) {
  const IPtr<IGLSurface> surface = NewPBufferSurface(16, 16);
  surface->getContext()->makeCurrent();

  TViewInfo view;
  view.setBox({-20000, 0, -20000, 20000, 30000, 20000});
  view.setSize({400, 300});
  view.update();
  TMatrix_4x4 flat;  // a camera that keeps w at 0 for every direction
  MakeIdentityMatrix(flat);
  TMatrix_4x4 behind = view.obsViewMtx;  // w negated: the light lands behind the eye
  for (int j = 0; j < 4; ++j) behind[3][j] = -behind[3][j];
  const struct {
    const TMatrix_4x4* camera;
    TVector_4 direction;
  } cases[] = {
      {&view.obsViewMtx, NormalizeVector(MakeDirection(1, -2, 0.5))},
      {&view.obsViewMtx, NormalizeVector(MakeDirection(-0.3, -1, -2))},
      {&behind, NormalizeVector(MakeDirection(1, -2, 0.5))},
      {&flat, NormalizeVector(MakeDirection(0.2, -1, 0.4))},
  };
  for (const auto& c : cases) {
    const TMatrix_4x4 ours = PerspectiveSunMatrix(*c.camera, c.direction);
    const TMatrix_4x4 library = LibraryMatrix(*c.camera, c.direction);
    // The library works in single precision.
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(ours.element(i), library.element(i), 1e-5 * (1 + std::abs(library.element(i))))
          << "element " << i << " for the direction " << c.direction.x << ", " << c.direction.y << ", "
          << c.direction.z;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace quorix
