// The lighting templates ("materialsScheme.ini" in the material templates folder) and the rules of
// the lighting sliders: which value each of the eight rows shows for a material and what a new
// position stores.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/config/config_intf.h"
#include "scene/materials/renderer_material.h"

namespace quorix {

enum TLightRow : std::uint8_t {
  lrAmbient,
  lrDiffuse,
  lrSpecular,
  lrGlossiness,
  lrEmission,
  lrTransparency,
  lrProportion,
  lrReflectivity,
};
inline constexpr int LightRowCount = lrReflectivity + 1;

inline constexpr std::array<const char*, LightRowCount> kLightRowLabels = {
    "Окружающий свет (ambient)",
    "Рассеивание солнечнного света (diffuse)",
    "Степень отблеска | гладкость поверхности (specular)",
    "Отблеск (gloss)",
    "Свечение (emissive)",
    "Прозрачность (transparency)",
    "Баланс цвета отблеска (specular proportion)",
    "Коэффициент отражения (reflectivity)",
};

// The position 0-100 the row shows for the material.
std::int32_t LightRowValue(const TMaterialInfo& info, TLightRow row);
// The material with the row's position stored.
void StoreLightRow(TMaterialInfo& info, TLightRow row, std::int32_t value);

// Template name to material, names compared byte by byte (ordinal, case-sensitive).
using TMaterialSchemes = std::map<std::string, TMaterialInfo>;

inline constexpr const char* kMaterialSchemesFile = "materialsScheme.ini";

// The templates' file in the material templates folder, which is made when missing.
IPtr<IINI> OpenMaterialSchemes();
// Every section a template (but one with a name no template can have); keys missing or unreadable
// take the default material's values.
TMaterialSchemes LoadMaterialSchemes(IINI* ini);
TMaterialSchemes LoadMaterialSchemes();
// The first template, in name order, whose values equal the material; empty when none does.
std::string MatchingScheme(const TMaterialSchemes& schemes, const TMaterialInfo& info);
// A name the file can hold as a section of its own: not empty, no bracket, no line break.
bool ValidSchemeName(std::string_view name);

}  // namespace quorix
