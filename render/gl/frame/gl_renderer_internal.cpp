#include "render/gl/frame/gl_renderer_internal.h"

#include <algorithm>
#include <cmath>

#include "core/base/rtl_math.h"

namespace quorix {

float ClampEffectStrength(float strength) {
  if (!std::isfinite(strength)) return 0;
  return std::clamp(strength, 0.0f, 1.0f);
}

float FrameAntialiasStrength(const TRenderSettingsRec& settings, float strength) {
  return settings.rsFlags.contains(renderShadowMap) ? strength : 1.0f;
}

std::int32_t AntialiasPasses(const TRenderSettingsRec& settings, float strength) {
  if (!settings.rsFlags.contains(renderAntialias)) return 1;
  // The jitter table has 16 entries: a strength beyond 1 would run past it, one below 0 would leave
  // no pass at all.
  return RoundToInt(15.0 * ClampEffectStrength(strength) - 0.6) + 2;
}

std::int32_t LightPasses(const TRenderSettingsRec& settings, std::int32_t lightCount) {
  return settings.rsFlags.contains(renderShadowMap) && settings.rsQuality != rqWireframe ? lightCount : 1;
}

std::int32_t ShownPasses(std::int32_t AAPasses, std::int32_t lightIndex, std::int32_t aaPass) {
  return std::min(AAPasses, AAPasses * lightIndex + aaPass + 1);
}

std::int32_t ProgressTotal(std::int32_t mirrorCount, std::int32_t passCount) {
  return (mirrorCount + 2) * passCount;
}

}  // namespace quorix
