/*
 * Makes an ambient-occlusion map in three passes: the scene's depth, the occlusion computed from
 * that depth and a noise texture, then a blur of the result. Each pass writes to attachments that
 * it does not read, and the output of one is the input of the next. The buffers are made anew for
 * every render. The random numbers that vary the occlusion pass come from one generator shared by
 * the whole process.
 */
#include "render/gl/shading/gl_ssao.h"

#include <random>

#include "core/base/exceptions.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"
#include "render/gl/shading/gl_cg_shaders.h"

namespace quorix {

namespace {

// The buffers bound for one pass; unbound also when the pass raises.
class TPassScope {
 public:
  // If bind raises, this destructor never runs, which is why bind cleans up after itself.
  TPassScope(CBuffers& buffers, int pass) : _buffers(buffers) { _buffers.bind(pass); }
  ~TPassScope() { _buffers.unbind(); }
  TPassScope(const TPassScope&) = delete;
  TPassScope& operator=(const TPassScope&) = delete;

 private:
  CBuffers& _buffers;
};

std::mt19937& Generator() {
  // Default constructed, so every run of the program gets the same sequence until
  // SeedShadingRandom is called.
  static std::mt19937 generator;
  return generator;
}

void DrawDepth(IDisplayList* lists, IYield* yield) {
  const TGLAttribScope attributes(GL_ALL_ATTRIB_BITS);
  const TGLMatrixScope projection(GL_PROJECTION);
  const TGLMatrixScope modelview(GL_MODELVIEW);
  // The occlusion program reads the usual depth, nearer smaller and the background 1. A frame that
  // draws with reversed depth (larger nearer, test GL_GREATER) gets its depth range turned round.
  GLint test = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &test);
  // With clip depths -1..1, a near point at 0.8 is stored as 0.1 and a far one at -0.8 as 0.9. The
  // clear value is not changed by the range, so the background stays 1.
  if (test == GL_GREATER) glDepthRange(1, 0);
  glDepthFunc(GL_LESS);
  glClearDepth(1);
  // glClear obeys the depth mask, so writing must be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  SetPlainFaceState();
  glDisable(GL_COLOR_MATERIAL);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Depth is written only where it is tested.
  glEnable(GL_DEPTH_TEST);
  // Without lists the map is still cleared and holds only background.
  if (lists)
    DrawDisplayList(lists, MakeDepthRenderer().get(), yield, false,
                    drawOpaque | drawTransparent | drawMirrors | drawNoShadowLights);
}

}  // namespace

CBuffers::CBuffers(std::int32_t width, std::int32_t height)
    : col_first(NewRenderTarget(width, height, GL_RGBA, false, nullptr, GL_RGBA)),
      col_second(NewRenderTarget(width, height, GL_RGBA, false, nullptr, GL_RGBA)),
      depth_first(NewRenderTarget(width, height, GL_DEPTH_COMPONENT, false, nullptr, GL_DEPTH_COMPONENT)),
      depth_second(NewRenderBuffer(width, height, GL_DEPTH_COMPONENT)),
      buffer(NewFrameBuffer()) {}

// Pass 0 fills depth_first, pass 1 reads it and writes col_first, pass 2 reads col_first and
// writes col_second. Passes 1 and 2 use depth_second, so the depth texture is not attached while
// the occlusion program samples it.
void CBuffers::bind(int pass) {
  if (pass < 0 || pass > 2) throw ERangeError();
  buffer->setAttachment(TAttachment::fbaColor, pass == 2 ? col_second : col_first);
  if (pass == 0)
    buffer->setAttachment(TAttachment::fbaDepth, depth_first);
  else
    buffer->setAttachment(TAttachment::fbaDepth, depth_second);
  buffer->bind();
  try {
    buffer->check();
  } catch (...) {
    unbind();
    throw;
  }
}

void CBuffers::unbind() {
  buffer->unbind();
  buffer->setAttachment(TAttachment::fbaColor, nullptr);
  buffer->setAttachment(TAttachment::fbaDepth, nullptr);
}

IPtr<IRenderTarget> CCachedAO::render(std::int32_t width, std::int32_t height, IDisplayList* lists,
                                      IYield* yield) {
  // The old buffers go first, even when the size is then found too small and no map is returned.
  _buffers.reset();
  if (width < 2 || height < 2) return nullptr;
  _buffers = std::make_unique<CBuffers>(width, height);
  ++_buffersMade;
  CBuffers& buffers = *_buffers;
  const TCgVector2d screen{static_cast<double>(width), static_cast<double>(height)};
  {
    const TPassScope pass(buffers, 0);
    DrawDepth(lists, yield);
  }
  {
    const auto program = MakePlainShaderCombo("ssao_vertex", "ssao_fragment");
    const auto fragment = program->getFragmentShader();
    const auto noise = GetResourceTexture(ResourceSSAONoise);
    const float a = ShadingRandom(), b = ShadingRandom(), c = ShadingRandom();
    fragment->setSampler("depth", buffers.depth_first->getId());
    fragment->setParameter("screen_size", TCgParameter(screen));
    fragment->setParameter("offset", TCgParameter(TCgVector3f{a, b, c}));
    fragment->setSampler("noise", noise->getId());
    fragment->setParameter("noise_size", TCgParameter(TCgVector2d{static_cast<double>(noise->getWidth()),
                                                                  static_cast<double>(noise->getHeight())}));
    const TPassScope pass(buffers, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const TBindScope bound(*program);
    DrawScreenQuad(1);
  }
  // The block above has ended, so its program and frame buffer are unbound before other work may
  // run here.
  if (yield) yield->yield(nullptr);
  {
    const auto program = MakePlainShaderCombo("ssao_blur_vertex", "ssao_blur_fragment");
    const auto fragment = program->getFragmentShader();
    fragment->setParameter("screen_size", TCgParameter(screen));
    fragment->setSampler("ao", buffers.col_first->getId());
    const TPassScope pass(buffers, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    const TBindScope bound(*program);
    DrawScreenQuad(1);
  }
  if (yield) yield->yield(nullptr);
  return buffers.col_second;
}

IPtr<ICachedAO> NewCachedAO() {
  return make<CCachedAO>();
}

float ShadingRandom() {
  // 24 random bits: every value a float holds exactly, and never 1.
  return static_cast<float>(Generator()() >> 8) * 0x1p-24f;
}

void SeedShadingRandom(std::uint32_t seed) {
  // Restarts the sequence: each occlusion render takes the next three numbers as its offset, so
  // equal seeds repeat the same offsets.
  Generator().seed(seed);
}

}  // namespace quorix
