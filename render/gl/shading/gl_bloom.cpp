/*
 * Runs shader passes between two textures: each pass reads the target written last, draws into the
 * other, and flips _current as it ends. CGlow starts the chain from a copy of the caller's frame,
 * CBloom from the scene drawn by CBloomRenderer, and both finish with compositeAdditive. resize
 * must come before any pass. The composite must come after the viewport scope has closed, so that
 * its quad covers the caller's whole viewport and not just the half-size area.
 */
#include "render/gl/shading/gl_bloom.h"

#include <cmath>
#include <set>
#include <string>

#include "core/base/exception_log.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"
#include "scene/parts/parts.h"

namespace quorix {

namespace {

// The buffers bound for one pass; unbound (and flipped) also when the pass raises.
class TPassScope {
 public:
  // If bind itself raises, the destructor does not run and the targets are not flipped.
  explicit TPassScope(CPingPongBuffers& buffers) : _buffers(buffers) { _buffers.bind(); }
  ~TPassScope() { _buffers.unbind(); }
  TPassScope(const TPassScope&) = delete;
  TPassScope& operator=(const TPassScope&) = delete;

 private:
  CPingPongBuffers& _buffers;
};

}  // namespace

void CPingPongBuffers::resize(std::int32_t width, std::int32_t height) {
  // _frames is filled only after both frame buffers pass their check, so a size that failed before
  // is tried again instead of being taken as unchanged.
  if (width == _width && height == _height && _frames[0]) return;
  _frames = {};
  _depth = nullptr;
  _targets = {};
  _width = width;
  _height = height;
  _depth = NewRenderBuffer(width, height, GL_DEPTH_COMPONENT);
  std::array<IPtr<IFrameBuffer>, 2> frames;
  for (std::size_t i = 0; i < 2; ++i) {
    _targets[i] = NewRenderTarget(width, height, GL_RGB, false, nullptr, GL_RGB);
    frames[i] = NewFrameBuffer();
    frames[i]->setAttachment(TAttachment::fbaColor, _targets[i]);
    // Both frame buffers share one depth buffer, since only one of them is drawn into at a time.
    frames[i]->setAttachment(TAttachment::fbaDepth, _depth);
    frames[i]->check();
  }
  _frames = std::move(frames);
}

void CPingPongBuffers::bind() {
  _frames[_current]->bind();
}

void CPingPongBuffers::unbind() {
  _frames[_current]->unbind();
  // With _current false, bind draws into target 0 while getSource gives target 1; after this flip
  // getSource gives target 0, the one just drawn.
  _current = !_current;
}

void CPingPongBuffers::applyPass(IShaderCombo& program, IRenderTarget& source) {
  source.setFilters(TMinFilter::minLinear, TMagFilter::magLinear);
  program.getFragmentShader()->setSampler("source", source.getId());
  // Declared before the program's scope and so destroyed after it: the program is unbound first,
  // then the buffers are unbound and flipped.
  TPassScope pass(*this);
  TBindScope bound(program);
  DrawScreenQuad(1);
}

void CPingPongBuffers::blur() {
  const auto program = MakePlainShaderCombo("glow_vertex", "glow_gauss_fragment");
  const auto fragment = program->getFragmentShader();
  // Callers never blur empty buffers: a frame under 2 pixels has no effects.
  const float down = 1.0f / static_cast<float>(_height);
  const float across = 1.0f / static_cast<float>(_width);
  // The steps are one texel in texture coordinates: for 200 x 150 buffers, 1/150 down and 1/200
  // across. getSource is asked again for each pass because every pass flips the targets. Ten
  // passes are an even number of flips, so the result lands in the target that held the input.
  for (int i = 0; i < 5; ++i) {
    fragment->setParameter("step", TCgParameter(TCgVector2f{0, down}));
    applyPass(*program, *getSource());
    fragment->setParameter("step", TCgParameter(TCgVector2f{across, 0}));
    applyPass(*program, *getSource());
  }
}

void CPingPongBuffers::compositeAdditive(float alpha) {
  TGLAttribScope attributes(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // The frame keeps its full value and gains the source times alpha: 0.5 in the frame plus 0.4 at
  // alpha 0.5 gives 0.7.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  const auto source = getSource();
  TBindScope bound(*source);
  source->setFilters(TMinFilter::minLinear, TMagFilter::magLinear);
  DrawScreenQuad(alpha);
}

CPingPongBuffers::TViewportScope::TViewportScope(const CPingPongBuffers& buffers) {
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, buffers._width, buffers._height);
}

CPingPongBuffers::TViewportScope::~TViewportScope() {
  glPopAttrib();
}

void CGlow::render(std::int32_t width, std::int32_t height, float alpha) {
  // Halving rounds down, so a side of 1 would give buffers of size 0 and a division by zero in
  // blur.
  if (width / 2 == 0 || height / 2 == 0) return;
  if (!_source || _source->getWidth() != width || _source->getHeight() != height)
    _source = NewRenderTarget(width, height, GL_RGB, false, nullptr, GL_RGB);
  // Copied before any pass binds its own buffers, while the caller's frame is still the bound one.
  _source->copyFromFrame();
  resize(width / 2, height / 2);
  {
    TViewportScope viewport(*this);
    applyPass(*MakePlainShaderCombo("glow_vertex", "glow_preprocess_fragment"), *_source);
    blur();
    applyPass(*MakePlainShaderCombo("glow_vertex", "glow_postprocess_fragment"), *getSource());
  }
  compositeAdditive(alpha);
}

TRadialParameters RadialParameters(const TViewInfo& view, const TLightRec& light) {
  TRadialParameters radial;
  // A parallel view has no eye point to measure from, so its distance follows the zoom scale
  // instead.
  if (view.getPerspect()) {
    const float3 eye = view.getLocation();
    const TVector_4& p = light.lightPosition;
    radial.distance = static_cast<float>(std::hypot(p.x - eye.x, p.y - eye.y, p.z - eye.z));
  } else {
    radial.distance = static_cast<float>(view.getZoomScale() * 1000);
  }
  const TVector_4 q = TransformVector(view.obsViewMtx, light.lightPosition);
  // Dividing by w gives -1..1 across the screen, mapped here to 0..1: x = 1 with w = 2 gives 0.75.
  // A light past the screen's edge gives a value outside 0..1 and still counts as onScreen, which
  // tests only for finite results.
  const double u = (q.x / q.w + 1) / 2;
  const double t = (q.y / q.w + 1) / 2;
  // A light in the eye plane has no place on screen.
  radial.onScreen = std::isfinite(u) && std::isfinite(t);
  if (radial.onScreen) {
    radial.u = static_cast<float>(u);
    radial.t = static_cast<float>(t);
  }
  return radial;
}

TCgVector2d SourcePixelSize(std::int32_t width, std::int32_t height) {
  // 800 x 400 gives (1, 0.5) and 400 x 800 gives (0.5, 1); equal sides give (1, 1).
  if (width > height) return {1, static_cast<double>(height) / width};
  return {static_cast<double>(width) / height, 1};
}

void CBloomRenderer::beginDraw() {
  CFaceRenderer::beginDraw();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetPlainFaceState();
  // Bodies in front of the light cover it by their opacity only.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CBloomRenderer::beginEntry(TDisplayListRec& entry) {
  CFaceRenderer::beginEntry(entry);
  // The null test keeps entries without an object from matching a light that has no body.
  if (entry.dlObj && entry.dlObj == static_cast<TEntity*>(_light.lightObj)) {
    glColor4f(_light.lightColor.r, _light.lightColor.g, _light.lightColor.b, 1);
  } else {
    // A transparency of 0.25 draws black at alpha 0.75, leaving a quarter of the light behind it.
    glColor4f(0, 0, 0, 1 - entry.dlMaterial.gmMaterialInfo.miTransparency);
  }
}

void CBloom::render(std::int32_t width, std::int32_t height, float strength, const TViewInfo& view,
                    const TLightRec& light, IDisplayList* lists, IYield* yield) {
  if (width / 2 == 0 || height / 2 == 0) return;
  const TRadialParameters radial = RadialParameters(view, light);
  resize(width / 2, height / 2);
  {
    TViewportScope viewport(*this);
    {
      // Outlives the pass scope below, so the caller's state returns only after the buffers are
      // unbound.
      const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT |
                                      GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
      TPassScope pass(*this);
      const IPtr<IGeometryRenderer> renderer = make<CBloomRenderer>(light);
      if (lists) DrawDisplayList(lists, renderer.get(), yield, true, drawEverything);
    }
    blur();
    if (radial.onScreen) {
      const auto program = MakePlainShaderCombo("bloom_radial_vertex", "bloom_radial_fragment");
      const auto fragment = program->getFragmentShader();
      const auto noise = GetResourceTexture(ResourceNoise);
      fragment->setParameter("light_pos", TCgParameter(TCgVector2f{radial.u, radial.t}));
      fragment->setParameter("light_distance", TCgParameter(radial.distance));
      fragment->setParameter("strength", TCgParameter(strength));
      fragment->setSampler("noise", noise->getId());
      fragment->setParameter("noise_pixel_size",
                             TCgParameter(TCgVector2d{1.0 / noise->getWidth(), 1.0 / noise->getHeight()}));
      fragment->setParameter("source_pixel_size", TCgParameter(SourcePixelSize(getWidth(), getHeight())));
      applyPass(*program, *getSource());
    }
    blur();
  }
  // Alpha is 1 because strength has already gone into the radial program.
  compositeAdditive(1);
}

void RunScreenEffect(const std::function<void()>& effect) {
  try {
    effect();
  } catch (const ECgError& error) {
    static std::set<std::string> logged;
    // insert reports true only for a message not yet in the set, which lasts for the whole run and
    // is shared by all effects.
    if (logged.insert(error.getMessage()).second) LogException(std::current_exception(), nullptr);
  }
}

IPtr<ICachedBloom> NewBloom() {
  return make<CBloom>();
}

IPtr<IGlow> NewGlow() {
  return make<CGlow>();
}

}  // namespace quorix
