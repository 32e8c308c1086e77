/*
 * Fixed-function OpenGL helpers for lights, projections, picking, screen quads and copying frames
 * to and from bitmaps. Matrices are stored by rows and are transposed on their way to OpenGL.
 * Helpers that switch the matrix mode do so inside a scope that restores it, so callers keep their
 * mode while the matrix changes themselves remain. PushMatrices and BeginOrtho2D leave both stacks
 * one level deeper, and each needs its matching PopMatrices or EndOrtho2D.
 */
#include "render/gl/platform/gl_tools.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_hitbuffer.h"
#include "render/gl/platform/gl_scopes.h"

namespace quorix {

namespace {

struct TLightValues {
  GLfloat ambient[4];
  GLfloat diffuse[4];
  GLfloat specular[4];
  GLfloat position[4];
};

// A fourth position component of 0 makes a light directional. The second light shines exactly
// opposite to the first, with the same colours.
constexpr TLightValues kLights[4] = {
    {{0.1f, 0.1f, 0.1f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.15f, 0.4f, 0.6f, 0}},
    {{0.1f, 0.1f, 0.1f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 1}, {-0.15f, -0.4f, -0.6f, 0}},
    {{0, 0, 0, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.4f, 0.3f, 0.5f, 0}},
    {{0, 0, 0, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 1}, {-0.5f, -0.6f, -0.3f, 0}},
};

void SetupLight(int index, bool enabled) {
  const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
  const TLightValues& values = kLights[index];
  glLightfv(light, GL_AMBIENT, values.ambient);
  glLightfv(light, GL_DIFFUSE, values.diffuse);
  glLightfv(light, GL_SPECULAR, values.specular);
  // OpenGL transforms the position by the modelview matrix current at this call, so the matrix
  // loaded beforehand decides whether the lights stay fixed to the eye or to the scene.
  glLightfv(light, GL_POSITION, values.position);
  if (enabled) {
    glEnable(light);
  } else {
    glDisable(light);
  }
}

void MultTransposed(const float4x4& m) {
  const float4x4 t = TransposeFloat4x4(m);
  glMultMatrixd(&t.rows[0].x);
}

// Converts pixels to normalized device units, where the whole view is 2 wide: half a pixel of 800
// gives 2 * 0.5 / 800 = 0.00125. A size of 0 yields infinity or NaN, which the check turns into an
// exception.
double Shift(double pixels, std::int32_t size) {
  const double shift = 2 * pixels / size;
  if (!std::isfinite(shift)) throw EZeroDivide();
  return shift;
}

// Frames are read and drawn as 3-byte bitmaps only.
void RequireFrameDIB(const TDIB& dib) {
  if (dib.dibByteCount != 3) throw EInvalidGraphic("A frame is read into a bitmap of 3 bytes per pixel only");
}

}  // namespace

void SetupDefaultLights() {
  // The global ambient light is black, so ambient light comes from the single lights alone.
  const GLfloat ambient[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  SetupLight0();
  SetupLight1();
  SetupLight2();
  SetupLight3();
}

void SetupLight0() {
  SetupLight(0, true);
}

void SetupLight1() {
  SetupLight(1, true);
}

void SetupLight2() {
  SetupLight(2, false);
}

void SetupLight3() {
  SetupLight(3, false);
}

void SetTextureDefaults() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter reads the mipmap levels, so the bound texture needs a full set of them; without it
  // OpenGL treats the texture as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

void ResetViewport(std::int32_t width, std::int32_t height) {
  glViewport(0, 0, width, height);
  // The scope covers the matrix mode only. The viewport and both identity matrices stay in force
  // after the return.
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void MultProjection(const TMatrix_4x4& matrix) {
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  MultTransposed(matrix);
}

void JitteredProjection(const TMatrix_4x4& matrix, std::int32_t width, std::int32_t height, double dx,
                        double dy) {
  // Both shifts are computed before any GL state is touched, so a zero size throws with the
  // projection unchanged.
  const double tx = Shift(dx, width);
  const double ty = Shift(dy, height);
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  // Multiplied on ahead of the matrix, the translation acts on points already projected. It adds
  // tx * w to x, which the division by w turns into the same shift at every depth.
  glTranslated(tx, ty, 0);
  MultTransposed(matrix);
}

// Narrows the view to a rectangle given with y downwards, and must come before the projection is
// multiplied on. In an 800 x 600 viewport at the origin, the rectangle 100..120 by 50..70 has its
// centre at x 110 and, flipped, y 540. The translation is (800 - 220) / 20 = 29 and (600 - 1080) /
// 20 = -24, the scale 40 and 30.
void PickMatrix(const TRect& rect) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double x = (rect.Left + rect.Right) / 2;
  const double y = viewport[3] - (rect.Top + rect.Bottom) / 2;
  const double width = rect.Right - rect.Left;
  const double height = rect.Bottom - rect.Top;
  // An empty or inverted rectangle leaves the projection as it was, which also keeps the divisions
  // below from meeting a zero.
  if (width <= 0 || height <= 0) return;
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  // The region's centre to the middle of the view and its size to the whole view.
  glTranslated((viewport[2] - 2 * (x - viewport[0])) / width, (viewport[3] - 2 * (y - viewport[1])) / height,
               0);
  glScaled(viewport[2] / width, viewport[3] / height, 1);
}

void PushMatrices() {
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void PopMatrices() {
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

void BeginOrtho2D(std::int32_t width, std::int32_t height) {
  TGLAttribScope transform(GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom is height and top is 0, so y runs downwards with one unit per pixel when the viewport
  // has the same size.
  glOrtho(0, width, height, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void EndOrtho2D() {
  PopMatrices();
}

// Nothing is saved here: the state stays set until the caller changes or restores it.
void SetPlainFaceState() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
}

void DrawScreenQuad(float alpha) {
  // Declared before the matrix scopes, so it is undone after them. Their destructors switch the
  // matrix mode to pop, and this one then brings back the caller's mode.
  TGLAttribScope attributes(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_1D);
  glDepthMask(GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  TGLMatrixScope projection(GL_PROJECTION);
  glLoadIdentity();
  TGLMatrixScope modelview(GL_MODELVIEW);
  // With both matrices at identity the corners at -1 and 1 fill the viewport whatever its size,
  // and the bound 2D texture is stretched once across it.
  glLoadIdentity();
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, alpha);
  glTexCoord2f(0, 0);
  glVertex4f(-1, -1, 0, 1);
  glTexCoord2f(1, 0);
  glVertex4f(1, -1, 0, 1);
  glTexCoord2f(1, 1);
  glVertex4f(1, 1, 0, 1);
  glTexCoord2f(0, 1);
  glVertex4f(-1, 1, 0, 1);
  glEnd();
}

void MultMatrixFloat4x4(const float4x4& m) {
  MultTransposed(m);
}

void MultMatrix(const TMatrix_4x4& m) {
  MultTransposed(m);
}

void LoadMatrix(const TMatrix_4x4& m) {
  const float4x4 t = TransposeFloat4x4(m);
  glLoadMatrixd(&t.rows[0].x);
}

float2 JitterOffset(std::int32_t index, double scale) {
  const auto table = JitterTable();
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) throw ERangeError();
  const float2& sample = table[static_cast<std::size_t>(index)];
  // The picture moves against the sample, bringing the sampled point to the pixel centre. Entry 1
  // at scale 1 gives (0.5 - 0.282571, 0.5 - 0.023957) = (0.217429, 0.476043); entry 0 gives no
  // shift.
  return {(0.5 - sample.x) * scale, (0.5 - sample.y) * scale};
}

void ReadPixelsIntoDIB(TDIB& dib, GLenum buffer) {
  RequireFrameDIB(dib);
  // The pixel mode bit includes the read buffer, so the caller's choice returns when the scope
  // ends.
  TGLAttribScope attributes(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT);
  TDIBPixelStoreScope store;
  glDisable(GL_TEXTURE_2D);
  glReadBuffer(CurrentColorBuffer(buffer));
  glReadPixels(0, 0, dib.dibWidth, dib.dibHeight, GL_BGR, GL_UNSIGNED_BYTE, dib.dibData);
}

void DrawPixelsFromDIB(const TDIB& dib, GLenum buffer) {
  RequireFrameDIB(dib);
  TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
  TDIBPixelStoreScope store;
  TGLMatrixScope projection(GL_PROJECTION);
  glLoadIdentity();
  TGLMatrixScope modelview(GL_MODELVIEW);
  glLoadIdentity();
  // Pixels drawn by glDrawPixels pass through texturing and the depth test like other fragments,
  // so both are turned off to copy the colours unaltered.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDrawBuffer(CurrentColorBuffer(buffer));
  // Under identity matrices this is the viewport's lower left corner. Rows are drawn from there
  // upwards, the order in which glReadPixels stores them.
  glRasterPos2s(-1, -1);
  glDrawPixels(dib.dibWidth, dib.dibHeight, GL_BGR, GL_UNSIGNED_BYTE, dib.dibData);
}

void ReadFrameIntoDIB(TDIB& dib, bool backBuffer) {
  ReadPixelsIntoDIB(dib, backBuffer ? GL_BACK : GL_FRONT);
}

void DrawDIBToFrame(const TDIB& dib, bool backBuffer) {
  DrawPixelsFromDIB(dib, backBuffer ? GL_BACK : GL_FRONT);
}

}  // namespace quorix
