#include "render/gl/shading/gl_perpixel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "core/base/exception_log.h"

namespace quorix {

namespace {

// A colour counts as black within the noise of a light's intensity.
bool IsBlack(const TSingleRGB& colour) {
  constexpr float tolerance = 1e-4f;
  return std::fabs(colour.r) <= tolerance && std::fabs(colour.g) <= tolerance &&
         std::fabs(colour.b) <= tolerance;
}

}  // namespace

TDefineList SettingDefines(std::string_view setting) {
  TDefineList defines;
  while (!setting.empty()) {
    const std::size_t end = setting.find(';');
    const std::string_view piece = setting.substr(0, end);
    setting = end == std::string_view::npos ? std::string_view() : setting.substr(end + 1);
    if (piece.empty()) continue;
    if (IsValidDefine(piece)) {
      defines.emplace_back(piece);
      continue;
    }
    // Asked for on every pass: one line in the log is enough.
    static std::set<std::string, std::less<>> logged;
    if (logged.emplace(piece).second)
      LogException(std::make_exception_ptr(ECgError("The shader define \"" + std::string(piece) +
                                                    "\" of the settings is ignored")),
                   nullptr);
  }
  return defines;
}

TDefineList ShadingDefines(std::string_view setting, const TShadingVariant& variant, const TLightRec& light) {
  TDefineList defines = SettingDefines(setting);
  if (variant.decals) defines.emplace_back("def_decals");
  if (variant.normalmaps) defines.emplace_back("def_normalmaps");
  if (variant.environmentmaps) defines.emplace_back("def_environmentmaps");
  if (variant.emissive) defines.emplace_back("def_emissive");
  if (variant.addEmissive) defines.emplace_back("def_add_emissive");
  if (variant.perspective) defines.emplace_back("def_perspective");
  if (light.lightKind == lkSpotShadow) {
    defines.emplace_back("def_spot");
  } else if (light.lightKind == lkGOD) {
    defines.emplace_back("def_god");
    if (!IsBlack(light.lightColor)) defines.emplace_back("def_sun");
    if (!IsBlack(light.lightCamColor)) defines.emplace_back("def_cam");
  }
  if (variant.mirror) defines.emplace_back("def_mirror");
  if (variant.occlusion) defines.emplace_back("def_ssao");
  if (light.lightGobo) defines.emplace_back("def_gobo");
  return defines;
}

std::int32_t ShadowMapSize(std::int32_t setting, std::int32_t maxTextureSize,
                           std::int32_t maxRenderBufferSize) {
  // "No limit" would take the driver's largest texture: 16384 squared on some drivers, about a
  // gigabyte of depth for every map. 4096 is as sharp as a map needs to be.
  constexpr std::int32_t unlimited = 4096;
  const std::int32_t driver = std::min(maxTextureSize, maxRenderBufferSize);
  return std::min(setting > 0 ? setting : unlimited, driver);
}

}  // namespace quorix
