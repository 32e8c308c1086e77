/*
 * Draws the scene's depth from a light into a square texture and keeps the matrix it used, so that
 * later lookups can find the same points in the map. Each render rebuilds that matrix, fits the GL
 * objects to the size and lets the drawer fill the depth. Scope objects undo the GL state on
 * return and on exceptions alike.
 */
#include "render/gl/shading/gl_shadowmap.h"

#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

namespace {

class TMatricesScope {
 public:
  TMatricesScope() { PushMatrices(); }
  ~TMatricesScope() { PopMatrices(); }
  TMatricesScope(const TMatricesScope&) = delete;
  TMatricesScope& operator=(const TMatricesScope&) = delete;
};

// Takes the depth texture off the frame buffer on the way out; the colour buffer stays attached.
class TDepthDetachScope {
 public:
  explicit TDepthDetachScope(IFrameBuffer& frame) : _frame(frame) {}
  ~TDepthDetachScope() { _frame.setAttachment(TAttachment::fbaDepth, nullptr); }
  TDepthDetachScope(const TDepthDetachScope&) = delete;
  TDepthDetachScope& operator=(const TDepthDetachScope&) = delete;

 private:
  IFrameBuffer& _frame;
};

}  // namespace

TMatrix_4x4 CCachedShadow::getTextureMatrix() {
  // The bias comes last because it works on clip coordinates: -1 becomes 0.5 * -1 + 0.5 = 0, and 1
  // becomes 1.
  return MultiplyMatrices(_matrix, ShadowBiasMatrix);
}

void CCachedShadow::ensureResources(std::int32_t size) {
  // A new size drops all three objects. After a plain release the size still matches, so the null
  // checks below do the remaking.
  if (size != _size) {
    _size = size;
    release();
  }
  if (!_depth) _depth = NewRenderTarget(size, size, GL_DEPTH_COMPONENT, false, nullptr, GL_DEPTH_COMPONENT);
  if (!_color) _color = NewRenderBuffer(size, size, GL_RGBA);
  if (!_frame) _frame = NewFrameBuffer();
}

IPtr<IRenderTarget> CCachedShadow::render(std::int32_t size, IShadowDrawer* drawer, const TVector_4& offset,
                                          const TLightRec& light) {
  const double offsetMul = light.lightOffsetMul;
  MakeIdentityMatrix(_matrix);
  TranslateMatrix(_matrix, offset.x * offsetMul, offset.y * offsetMul, offset.z * offsetMul);
  _matrix = MultiplyMatrices(_matrix, light.lightMatrix);
  ensureResources(size);

  TBindScope bound(*_frame);
  // Declared after the binding, so on the way out the depth texture is detached before the frame
  // buffer is unbound.
  const TDepthDetachScope detach(*_frame);
  _frame->setAttachment(TAttachment::fbaColor, _color);
  _frame->setAttachment(TAttachment::fbaDepth, _depth);
  _frame->check();
  {
    const TGLAttribScope attributes(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, size, size);
    const TMatricesScope matrices;
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    LoadMatrix(_matrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (drawer) drawer->drawShadowCasters();
  }
  return _depth;
}

void CCachedShadow::release() {
  _frame = nullptr;
  _color = nullptr;
  _depth = nullptr;
}

IPtr<ICachedShadow> NewCachedShadow() {
  return make<CCachedShadow>();
}

}  // namespace quorix
