/*
 * Converts the lighting material between its stored values, the slider forms of exponent and
 * transparency, and its INI and property forms. The colour tables drive the reading and writing of
 * the colours, so both use the same key names. Reading starts from a set of defaults and replaces
 * just what the source supplies, which lets callers layer several sources by passing each result
 * on as the next defaults.
 */
#include "scene/materials/renderer_material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "scene/entities/property_list.h"

namespace quorix {

float TransparencyGamma = 1.5f;

void RegisterMaterialSettings(IConfiguration* configuration) {
  Bind(configuration, TransparencyGamma, "display", "transparency.gamma");
}

float GetMaterialGlossiness(const TMaterialInfo& info) {
  // An exponent of 64 gives 6 / 12 = 0.5. Exponents below 1 count as 1, so the logarithm is never
  // negative or undefined.
  return std::log2(std::max(info.miExponent, 1.0f)) / 12.0f;
}

void SetMaterialGlossiness(TMaterialInfo& info, float glossiness) {
  info.miExponent = std::exp2(12.0f * std::clamp(glossiness, 0.0f, 1.0f));
}

float GetMaterialTransparencyLevel(const TMaterialInfo& info) {
  // With a gamma of 1.5 a transparency of 0.75 gives 1 - 0.25^1.5 = 0.875. The transparency must
  // not exceed 1, or the power of a negative base is NaN.
  return 1.0f - std::pow(1.0f - info.miTransparency, TransparencyGamma);
}

void SetMaterialTransparencyLevel(TMaterialInfo& info, float level) {
  // The inverse of GetMaterialTransparencyLevel: 0.875 goes back to 1 - 0.125^(2/3) = 0.75. The
  // level must not exceed 1 and the gamma must not be 0.
  info.miTransparency = 1.0f - std::pow(1.0f - level, 1.0f / TransparencyGamma);
}

bool SameMaterialInfo(const TMaterialInfo& a, const TMaterialInfo& b) {
  // Singles compared as values: 0 and -0 are the same material, a NaN is never the same.
  const auto values = [](const TMaterialInfo& m) {
    return std::array<float, 16>{m.miEmission.r, m.miEmission.g, m.miEmission.b,   m.miAmbient.r,
                                 m.miAmbient.g,  m.miAmbient.b,  m.miDiffuse.r,    m.miDiffuse.g,
                                 m.miDiffuse.b,  m.miSpecular.r, m.miSpecular.g,   m.miSpecular.b,
                                 m.miProportion, m.miExponent,   m.miTransparency, m.miReflectivity};
  };
  return values(a) == values(b);
}

namespace {

struct TColorItem {
  std::string_view name;
  TSingleRGB TMaterialInfo::*field;
};

constexpr std::array<TColorItem, 4> ColorItems{{{"emission", &TMaterialInfo::miEmission},
                                                {"ambient", &TMaterialInfo::miAmbient},
                                                {"diffuse", &TMaterialInfo::miDiffuse},
                                                {"specular", &TMaterialInfo::miSpecular}}};
// In the index order of TSingleRGB, since the loops use one index for both the name and the
// channel.
constexpr std::array<std::string_view, 3> Channels{"red", "green", "blue"};

}  // namespace

float ReadIniSingle(IINI* ini, const std::string& section, const std::string& key, float def) {
  const float value = static_cast<float>(ini->readFloat(section, key, def));
  // A double too large for a single becomes infinite in the cast, so this one test catches it
  // together with NaN.
  return std::isfinite(value) ? value : def;
}

TMaterialInfo read_material_info(IINI* ini, const std::string& section, const TMaterialInfo& defaults) {
  TMaterialInfo info = defaults;
  for (const TColorItem& item : ColorItems) {
    TSingleRGB& color = info.*item.field;
    for (int c = 0; c < 3; ++c) {
      const std::string legacy = std::string(item.name) + std::string(Channels[c]);
      const std::string current = std::string(item.name) + "." + std::string(Channels[c]);
      // The older key is read first and its result is the default of the current one: with
      // emissionred = 0.2 and emission.red = 0.5 the value is 0.5.
      color[c] = ReadIniSingle(ini, section, legacy, color[c]);
      color[c] = ReadIniSingle(ini, section, current, color[c]);
    }
  }
  // Only a key that is there: the glossiness round trip would move an exponent it does not set.
  if (!ini->readString(section, "specExponent", std::string()).empty()) {
    // The exponent becomes at least 1 here, as the clamped glossiness cannot go below 0. A
    // specular.exponent read next still overrides it.
    SetMaterialGlossiness(info, ReadIniSingle(ini, section, "specExponent", GetMaterialGlossiness(info)));
  }
  info.miExponent = ReadIniSingle(ini, section, "specular.exponent", info.miExponent);
  info.miProportion = ReadIniSingle(ini, section, "specProportion", info.miProportion);
  info.miProportion = ReadIniSingle(ini, section, "specular.proportion", info.miProportion);
  info.miTransparency = ReadIniSingle(ini, section, "transparency", info.miTransparency);
  info.miReflectivity = ReadIniSingle(ini, section, "reflectivity", info.miReflectivity);
  return info;
}

// Writes the current keys only. Older keys already in the section stay there unless the caller
// erases the section first, as save_texture_data does.
void write_material_info(const TMaterialInfo& info, IINI* ini, const std::string& section) {
  for (const TColorItem& item : ColorItems) {
    const TSingleRGB& color = info.*item.field;
    for (int c = 0; c < 3; ++c) {
      ini->writeFloat(section, std::string(item.name) + "." + std::string(Channels[c]), color[c]);
    }
  }
  ini->writeFloat(section, "specular.exponent", info.miExponent);
  ini->writeFloat(section, "specular.proportion", info.miProportion);
  ini->writeFloat(section, "transparency", info.miTransparency);
  ini->writeFloat(section, "reflectivity", info.miReflectivity);
}

TMaterialInfo ReadMaterialInfoProperties(IPropertySet* properties, const std::string& prefix,
                                         const TMaterialInfo& defaults) {
  TMaterialInfo info = defaults;
  for (const TColorItem& item : ColorItems) {
    // A property that is absent falls back to its own default, so a set may name just some of the
    // values. Unlike the INI form, no test for finite numbers is made here.
    info.*item.field = properties->getColor(prefix + "." + std::string(item.name), defaults.*item.field);
  }
  const auto number = [&](const char* key, float def) {
    return static_cast<float>(properties->getFloat(prefix + key, def));
  };
  info.miProportion = number(".specular.proportion", defaults.miProportion);
  info.miExponent = number(".specular.exponent", defaults.miExponent);
  info.miTransparency = number(".transparency", defaults.miTransparency);
  info.miReflectivity = number(".reflectivity", defaults.miReflectivity);
  return info;
}

}  // namespace quorix
