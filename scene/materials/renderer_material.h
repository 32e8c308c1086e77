// The lighting material of a texture or a surface, the slider forms of its specular exponent
// (glossiness) and of its transparency, and its stored forms in an INI section and in a property
// set.
#pragma once

#include <string>

#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

struct IPropertySet;

struct TMaterialInfo {
  TSingleRGB miEmission{0, 0, 0};
  TSingleRGB miAmbient{1, 1, 1};
  TSingleRGB miDiffuse{1, 1, 1};
  TSingleRGB miSpecular{0, 0, 0};
  float miProportion = 0;    // specular proportion
  float miExponent = 1;      // specular exponent
  float miTransparency = 0;  // 0 opaque ... 1
  float miReflectivity = 0;
};

static_assert(sizeof(TMaterialInfo) == 64);

// The default material: black emission and specular, white ambient and diffuse, exponent 1.
inline constexpr TMaterialInfo DefaultMaterialInfo{};

// The gamma of the transparency slider ("display", "transparency.gamma").
extern float TransparencyGamma;
// Binds TransparencyGamma to its setting.
void RegisterMaterialSettings(IConfiguration* configuration);

// log2(max(exponent, 1)) / 12: 0 for an exponent of 1, 1 for 4096.
float GetMaterialGlossiness(const TMaterialInfo& info);
// The exponent 2^(12 g), g clamped to 0 ... 1.
void SetMaterialGlossiness(TMaterialInfo& info, float glossiness);
// The slider position 1 - (1 - transparency)^gamma.
float GetMaterialTransparencyLevel(const TMaterialInfo& info);
// The transparency of a slider position x: 1 - (1 - x)^(1 / gamma).
void SetMaterialTransparencyLevel(TMaterialInfo& info, float level);

// All sixteen values exactly equal.
bool SameMaterialInfo(const TMaterialInfo& a, const TMaterialInfo& b);

// A real of the settings files as a Single: a value that is no number, or none that a Single
// holds, reads as def.
float ReadIniSingle(IINI* ini, const std::string& section, const std::string& key, float def);

// The INI form: every value a real in the key's text form, each read with the value held so far
// as its default, the older keys ("emissionred", "specExponent" as a glossiness,
// "specProportion") before the current ones. A value that is no number keeps the default.
TMaterialInfo read_material_info(IINI* ini, const std::string& section, const TMaterialInfo& defaults);
void write_material_info(const TMaterialInfo& info, IINI* ini, const std::string& section);

// The property form: prefix + ".emission", ".ambient", ".diffuse", ".specular" as colours,
// ".specular.proportion", ".specular.exponent", ".transparency", ".reflectivity" as numbers.
TMaterialInfo ReadMaterialInfoProperties(IPropertySet* properties, const std::string& prefix,
                                         const TMaterialInfo& defaults);

}  // namespace quorix
