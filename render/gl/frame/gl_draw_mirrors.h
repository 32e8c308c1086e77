// Flat mirrors drawn with the stencil buffer: the mirror surface tags its pixels, the depth there
// is reset to the far value, the scene is drawn again through the mirror's reflection with a clip
// plane just behind it, and the surface is blended over the reflection as glass. The frame gives
// the callbacks that draw the reflected scene and the surface, so one drawer serves every path.
#pragma once

#include <functional>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"
#include "core/runtime/micro_threads.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/renderer_mirrors.h"

namespace quorix {

// Draws the scene seen in a mirror; the modelview already holds the reflection. clipPlane is the
// mirror plane moved just in front of the surface, for shaders that clip by themselves.
using TMirrorSceneCallback = std::function<void(const TMatrix_4x4& reflection, const TVector_4& clipPlane)>;
// Draws the mirror's surface with the given renderer (between its beginDraw and endDraw): first to
// tag the stencil, then, when final, as glass over the reflection. yield may be nullptr.
using TMirrorSurfaceCallback = std::function<void(IYield* yield, const TMirrorRec& mirror, bool final)>;

// Around a switch during a reflection the clip plane is taken away, so that other GL work does
// not draw clipped.
struct IMirrorDrawer : virtual IYieldFrame {
  static constexpr TGUID iid = "{8E793290-5B7A-4B50-9351-DA1C4AA0334C}"_guid;
  // Every mirror in list order. yield (may be nullptr) is asked between the steps, with renderer
  // told around each switch. GL state, matrices and clip plane 0 are as before on every exit.
  virtual void drawMirrors(IMirrorList* mirrors, IGeometryRenderer* renderer, IYield* yield,
                           const TMirrorSceneCallback& scene, const TMirrorSurfaceCallback& surface) = 0;
};

class CMirrorDrawer final : public Implements<TSafeInterfacedObject, IMirrorDrawer> {
 public:
  void beforeSwitch() override;
  void afterSwitch() override;
  void drawMirrors(IMirrorList* mirrors, IGeometryRenderer* renderer, IYield* yield,
                   const TMirrorSceneCallback& scene, const TMirrorSurfaceCallback& surface) override;

 private:
  void drawMirror(const TMirrorRec& mirror, IGeometryRenderer* renderer, IYield* yield,
                  const TMirrorSceneCallback& scene, const TMirrorSurfaceCallback& surface);
  void drawReflection(const TMirrorRec& mirror, IGeometryRenderer* renderer,
                      const TMirrorSceneCallback& scene);

  TVector_4 _clipPlane{};
  bool _active = false;
};

IPtr<IMirrorDrawer> NewMirrorDrawer();

// Fills the mirror's faces from their positions alone, both sides filled, back faces culled: it
// only writes depth inside the tagged pixels.
class CMirrorRenderer final : public CFaceRenderer {
 public:
  CMirrorRenderer() : CFaceRenderer({usePositions}) {}

  void beginDraw() override;
};

}  // namespace quorix
