// Screen effects after a lit pass, at half the frame's resolution in a pair of colour textures
// used alternately: glow blurs the bright parts of the finished frame and adds them back; light
// bloom renders the light's own body over a black scene, blurs it, smears it away from the light's
// place on screen and adds that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/renderer_geometry.h"
#include "render/data/renderer_lights.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/platform/gl_fbo.h"
#include "render/gl/shading/gl_cg_shaders.h"

namespace quorix {

// Two colour textures of one size, each pass reading the one written last and writing the other.
// Each texture has a frame buffer of its own, attached and checked once when made: changing a
// frame buffer's attachments between passes makes the driver flush what was drawn so far.
class CPingPongBuffers : public TSafeInterfacedObject {
 public:
  // Nothing when the size is unchanged; otherwise new GL objects of that size. Raises EFrameBuffer
  // when they make no complete frame buffer, leaving none.
  void resize(std::int32_t width, std::int32_t height);
  // Renders into the target written next; unbind flips the targets.
  void bind();
  void unbind();
  // The target written last.
  IPtr<IRenderTarget> getSource() const { return _targets[!_current]; }
  // One full-screen pass of program from source into the next target.
  void applyPass(IShaderCombo& program, IRenderTarget& source);
  // Five vertical and five horizontal Gaussian passes.
  void blur();
  // Adds the last target, times alpha, onto the frame bound outside.
  void compositeAdditive(float alpha);

  std::int32_t getWidth() const { return _width; }
  std::int32_t getHeight() const { return _height; }
  const std::array<IPtr<IRenderTarget>, 2>& getTargets() const { return _targets; }

 protected:
  // The viewport over the buffers while it lives; the caller's again afterwards, also when a
  // pass raises.
  class TViewportScope {
   public:
    explicit TViewportScope(const CPingPongBuffers& buffers);
    ~TViewportScope();
    TViewportScope(const TViewportScope&) = delete;
    TViewportScope& operator=(const TViewportScope&) = delete;
  };

 private:
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::array<IPtr<IFrameBuffer>, 2> _frames;
  IPtr<IRenderBuffer> _depth;
  std::array<IPtr<IRenderTarget>, 2> _targets;
  bool _current = false;
};

class CPingPongEffects : public CPingPongBuffers {};

struct ICachedBloom : virtual IInterface {
  static constexpr TGUID iid = "{5B1E2A94-C3D7-4F60-8E2B-91A6D4F07C35}"_guid;
  // Adds the bloom of light, of strength, onto the frame bound now, of width x height pixels; the
  // scene is lists drawn with the current matrices. A frame under 2 pixels either way, or a light
  // in the eye plane (w = 0 after the view transform), gets no bloom.
  virtual void render(std::int32_t width, std::int32_t height, float strength, const TViewInfo& view,
                      const TLightRec& light, IDisplayList* lists, IYield* yield) = 0;
};

// The radial smear's parameters for a light.
struct TRadialParameters {
  float u = 0, t = 0;  // the light's place on screen, 0..1 across
  float distance = 0;
  // false when the light lies in the eye plane and has no place on screen
  bool onScreen = false;
};
TRadialParameters RadialParameters(const TViewInfo& view, const TLightRec& light);

// One unit of x and of y on screen, the longer side being 1.
TCgVector2d SourcePixelSize(std::int32_t width, std::int32_t height);

class CBloom final : public Implements<CPingPongEffects, ICachedBloom> {
 public:
  void render(std::int32_t width, std::int32_t height, float strength, const TViewInfo& view,
              const TLightRec& light, IDisplayList* lists, IYield* yield) override;
};

// The bloom scene: the light's own body in its colour, everything else black and covering it by its
// opacity.
class CBloomRenderer final : public CFaceRenderer {
 public:
  explicit CBloomRenderer(const TLightRec& light) : CFaceRenderer({usePositions}), _light(light) {}

  void beginDraw() override;
  void beginEntry(TDisplayListRec& entry) override;

 private:
  TLightRec _light;
};

// Without GL objects; they appear on the first render.
IPtr<ICachedBloom> NewBloom();

struct IGlow : virtual IInterface {
  static constexpr TGUID iid = "{300DEC6E-8A38-46FF-BDE4-4D1331F1BB65}"_guid;
  // Adds the glow of the frame bound now, of width x height pixels, with that alpha. A frame
  // under 2 pixels either way has no half-size buffers and gets no glow.
  virtual void render(std::int32_t width, std::int32_t height, float alpha) = 0;
};

class CGlow final : public Implements<CPingPongEffects, IGlow> {
 public:
  void render(std::int32_t width, std::int32_t height, float alpha) override;

  // The copy of the frame, nil before the first render.
  const IPtr<IRenderTarget>& getSourceCopy() const { return _source; }

 private:
  IPtr<IRenderTarget> _source;
};

// Without GL objects; they appear on the first render.
IPtr<IGlow> NewGlow();

// Runs glow or bloom, for which a program that does not compile only leaves the effect out of the
// frame: its ECgError is swallowed and logged the first time that failure is met (the shader cache
// raises the same one on every pass until flushed). Other exceptions pass.
void RunScreenEffect(const std::function<void()>& effect);

}  // namespace quorix
