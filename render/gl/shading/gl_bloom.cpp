#include "render/gl/shading/gl_bloom.h"

#include <set>
#include <string>

#include "core/base/exception_log.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

namespace {

// The buffers bound for one pass; unbound (and flipped) also when the pass raises.
class TPassScope {
 public:
  explicit TPassScope(CPingPongBuffers& buffers) : _buffers(buffers) { _buffers.bind(); }
  ~TPassScope() { _buffers.unbind(); }
  TPassScope(const TPassScope&) = delete;
  TPassScope& operator=(const TPassScope&) = delete;

 private:
  CPingPongBuffers& _buffers;
};

}  // namespace

void CPingPongBuffers::resize(std::int32_t width, std::int32_t height) {
  if (width == _width && height == _height && _buffer) return;
  _buffer = nullptr;
  _depth = nullptr;
  _targets = {};
  _width = width;
  _height = height;
  _buffer = NewFrameBuffer();
  _depth = NewRenderBuffer(width, height, GL_DEPTH_COMPONENT);
  for (auto& target : _targets) target = NewRenderTarget(width, height, GL_RGB, false, nullptr, GL_RGB);
  _buffer->setAttachment(TAttachment::fbaDepth, _depth);
}

void CPingPongBuffers::bind() {
  _buffer->bind();
  try {
    _buffer->setAttachment(TAttachment::fbaColor, _targets[_current]);
    _buffer->check();
  } catch (...) {
    _buffer->setAttachment(TAttachment::fbaColor, nullptr);
    _buffer->unbind();
    throw;
  }
}

void CPingPongBuffers::unbind() {
  _buffer->setAttachment(TAttachment::fbaColor, nullptr);
  _buffer->unbind();
  _current = !_current;
}

void CPingPongBuffers::applyPass(IShaderCombo& program, IRenderTarget& source) {
  source.setFilters(TMinFilter::minLinear, TMagFilter::magLinear);
  program.getFragmentShader()->setSampler("source", source.getId());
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
  if (width / 2 == 0 || height / 2 == 0) return;
  if (!_source || _source->getWidth() != width || _source->getHeight() != height)
    _source = NewRenderTarget(width, height, GL_RGB, false, nullptr, GL_RGB);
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

void RunScreenEffect(const std::function<void()>& effect) {
  try {
    effect();
  } catch (const ECgError& error) {
    static std::set<std::string> logged;
    if (logged.insert(error.getMessage()).second) LogException(std::current_exception(), nullptr);
  }
}

IPtr<IGlow> NewGlow() {
  return make<CGlow>();
}

}  // namespace quorix
