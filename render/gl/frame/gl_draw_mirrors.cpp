/*
 * Draws the mirrors of a frame one after another with the help of the stencil buffer. drawMirror
 * tags the visible pixels of the surface, sets their depth back to far, draws the scene reflected
 * into them and then the surface over it. Each step builds on the stencil and depth values of the
 * one before, so their order is fixed. While the reflected scene is drawn, _active and _clipPlane
 * let beforeSwitch set the clip plane aside for other work and afterSwitch put it back.
 */
#include "render/gl/frame/gl_draw_mirrors.h"

#include <QtGui/qopengl.h>

#include <utility>

#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

namespace {

constexpr GLbitfield MirrorAttributes =
    GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

// Runs its action when the scope ends, also when an exception passes.
template <typename F>
class TOnExit {
 public:
  explicit TOnExit(F action) : _action(std::move(action)) {}
  ~TOnExit() { _action(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F _action;
};

void Yield(IYield* yield, IYieldFrame* frame = nullptr) {
  if (yield) yield->yield(frame);
}

void SetClipPlane0(const TVector_4& plane) {
  const GLdouble equation[4] = {plane.x, plane.y, plane.z, plane.w};
  glClipPlane(GL_CLIP_PLANE0, equation);
}

void ClearClipPlane0() {
  SetClipPlane0(TVector_4{});
  glDisable(GL_CLIP_PLANE0);
}

// The surface drawn by the frame's callback between the renderer's beginDraw and endDraw.
void DrawSurface(IGeometryRenderer* renderer, const TMirrorSurfaceCallback& surface, IYield* yield,
                 const TMirrorRec& mirror, bool final) {
  renderer->beginDraw();
  const TOnExit endDraw([renderer] { renderer->endDraw(); });
  surface(yield, mirror, final);
}

// The mirror's own buffers at the depth the frame's state gives, colour writes being off.
void DrawMirrorDepth(const TMirrorRec& mirror, IYield* yield) {
  const IPtr<CMirrorRenderer> renderer = make<CMirrorRenderer>();
  renderer->beginDraw();
  const TOnExit endDraw([&renderer] { renderer->endDraw(); });
  // Each entry is a copy, since beginEntry may change it.
  for (TDisplayListRec entry : *mirror.mirrorDisplayRec) {
    renderer->beginEntry(entry);
    const TOnExit endEntry([&renderer] { renderer->endEntry(); });
    if (!entry.dlBuffers) continue;
    std::size_t index = 0;
    for (TGeometryBuffer* buffer : *entry.dlBuffers) {
      // The index counts the other buffers too, because the marks go by position in the list.
      if (!entry.isMirror(index++)) continue;
      Yield(yield, renderer.get());
      renderer->drawBuffer(*buffer);
    }
  }
}

}  // namespace

void CMirrorDrawer::beforeSwitch() {
  if (!_active) return;
  // Saved before the plane is cleared, so that glPopAttrib in afterSwitch brings back the clip
  // plane and the matrix mode.
  glPushAttrib(GL_TRANSFORM_BIT);
  ClearClipPlane0();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void CMirrorDrawer::afterSwitch() {
  if (!_active) return;
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // glClipPlane transforms the equation by the current modelview matrix, so the reflected matrix
  // has to be back first.
  SetClipPlane0(_clipPlane);
  glEnable(GL_CLIP_PLANE0);
  glPopAttrib();
}

void CMirrorDrawer::drawMirrors(IMirrorList* mirrors, IGeometryRenderer* renderer, IYield* yield,
                                const TMirrorSceneCallback& scene, const TMirrorSurfaceCallback& surface) {
  const IPtr<IYield> wrapped = CreateYieldWrapper(yield, renderer);
  for (std::int32_t i = 0; i < mirrors->getCount(); ++i)
    drawMirror(mirrors->getItem(i), renderer, wrapped.get(), scene, surface);
}

void CMirrorDrawer::drawMirror(const TMirrorRec& mirror, IGeometryRenderer* renderer, IYield* yield,
                               const TMirrorSceneCallback& scene, const TMirrorSurfaceCallback& surface) {
  const TGLAttribScope attributes(MirrorAttributes);
  glEnable(GL_STENCIL_TEST);
  // Only fragments that pass the depth test write 1, so parts of the mirror hidden behind other
  // geometry stay untagged.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilFunc(GL_ALWAYS, 1, 1);
  DrawSurface(renderer, surface, yield, mirror, false);
  Yield(yield);

  // Inside the tagged pixels the depth goes back to the far value of the reversed depth range.
  glDepthRange(0, 0);
  // Every fragment now has depth 0, which would fail GL_GEQUAL against the nearer depth already
  // stored.
  glDepthFunc(GL_ALWAYS);
  glStencilFunc(GL_EQUAL, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  DrawMirrorDepth(mirror, yield);
  Yield(yield);

  glDepthRange(0, 1);
  glDepthFunc(GL_GEQUAL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  drawReflection(mirror, renderer, scene);
  Yield(yield);

  // With the test still at equal to 1, a drawn pixel returns to 0: it is painted once even where
  // faces overlap, and the next mirror does not find it tagged.
  glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
  DrawSurface(renderer, surface, yield, mirror, true);
  Yield(yield);
}

void CMirrorDrawer::drawReflection(const TMirrorRec& mirror, IGeometryRenderer* renderer,
                                   const TMirrorSceneCallback& scene) {
  const std::optional<TVector_4> below = MirrorClipPlaneBelow(mirror.mirrorPlane);
  const std::optional<TVector_4> above = MirrorClipPlaneAbove(mirror.mirrorPlane);
  // A plane without a normal reflects nothing; its pixels keep the far depth until the glass.
  if (!below || !above) return;
  const TGLMatrixScope modelview(GL_MODELVIEW);
  const TMatrix_4x4 reflection = MirrorMatrixOfPlane(mirror.mirrorPlane);
  MultMatrix(reflection);
  _clipPlane = *below;
  // Set under the reflected matrix, the plane cuts the scene as it was before reflection; what
  // lies behind the mirror would otherwise appear in front of it.
  SetClipPlane0(_clipPlane);
  glEnable(GL_CLIP_PLANE0);
  _active = true;
  const TOnExit inactive([this] {
    _active = false;
    ClearClipPlane0();
  });
  // A reflection reverses the winding of every face, so front and back have to trade places for
  // this pass.
  renderer->setInvertFaces(true);
  const TOnExit faces([renderer] { renderer->setInvertFaces(false); });
  scene(reflection, *above);
}

IPtr<IMirrorDrawer> NewMirrorDrawer() {
  return make<CMirrorDrawer>();
}

void CMirrorRenderer::beginDraw() {
  // The base goes first, so that the settings below hold whatever it sets.
  CFaceRenderer::beginDraw();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

}  // namespace quorix
