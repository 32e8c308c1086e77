/*
 * Converts between material values and slider positions of 0 to 100, and reads the lighting
 * templates from their INI file into a map ordered by name. LightRowValue and StoreLightRow are
 * the two directions of the conversion and must treat each row alike.
 */
#include "editor/forms/material_schemes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/config/config_impl.h"
#include "core/config/paths.h"

namespace quorix {

namespace {

// Null means that the row is a single number, not a colour; both callers branch on that.
TSingleRGB* RowColor(TMaterialInfo& info, TLightRow row) {
  switch (row) {
    case lrAmbient:
      return &info.miAmbient;
    case lrDiffuse:
      return &info.miDiffuse;
    case lrSpecular:
      return &info.miSpecular;
    case lrEmission:
      return &info.miEmission;
    default:
      return nullptr;
  }
}

// The track bar's position of a value: 0 to 100, whatever the stored value.
std::int32_t Percent(double x) {
  // Written as a negation so that NaN gives 0 as well.
  if (!(x > 0)) return 0;
  return static_cast<std::int32_t>(std::lround(100 * std::min(x, 1.0)));
}

}  // namespace

std::int32_t LightRowValue(const TMaterialInfo& info, TLightRow row) {
  // RowColor needs a material it may change, so a copy serves for reading.
  TMaterialInfo copy = info;
  if (const TSingleRGB* color = RowColor(copy, row)) {
    // A colour shows as the mean of its channels: 0.2, 0.4 and 0.9 give 0.5, position 50.
    return Percent((double(color->r) + color->g + color->b) / 3);
  }
  switch (row) {
    case lrGlossiness:
      return Percent(GetMaterialGlossiness(info));
    case lrTransparency:
      return Percent(GetMaterialTransparencyLevel(info));
    case lrProportion:
      return Percent(info.miProportion);
    default:
      return Percent(info.miReflectivity);
  }
}

void StoreLightRow(TMaterialInfo& info, TLightRow row, std::int32_t value) {
  // Position 50 stores 0.5. On a colour row all three channels get it, so a tinted colour becomes
  // gray.
  const float v = float(value) / 100;
  if (TSingleRGB* color = RowColor(info, row)) {
    *color = {v, v, v};
    return;
  }
  switch (row) {
    case lrGlossiness:
      SetMaterialGlossiness(info, v);
      break;
    case lrTransparency:
      SetMaterialTransparencyLevel(info, v);
      break;
    case lrProportion:
      info.miProportion = v;
      break;
    default:
      info.miReflectivity = v;
      break;
  }
}

IPtr<IINI> OpenMaterialSchemes() {
  // create_directories fails on an empty path, hence the test.
  if (!MaterialTemplatesFolder.empty()) std::filesystem::create_directories(MaterialTemplatesFolder);
  return CreateFileINI(MaterialTemplatesFolder + kMaterialSchemesFile);
}

TMaterialSchemes LoadMaterialSchemes(IINI* ini) {
  TMaterialSchemes schemes;
  for (const std::string& section : ini->readSections()) {
    // A section no template could have been saved under (an empty name) is no template.
    if (ValidSchemeName(section)) schemes[section] = read_material_info(ini, section, DefaultMaterialInfo);
  }
  return schemes;
}

TMaterialSchemes LoadMaterialSchemes() {
  return LoadMaterialSchemes(OpenMaterialSchemes().get());
}

std::string MatchingScheme(const TMaterialSchemes& schemes, const TMaterialInfo& info) {
  for (const auto& [name, scheme] : schemes) {
    if (SameMaterialInfo(scheme, info)) return name;
  }
  return {};
}

bool ValidSchemeName(std::string_view name) {
  // An INI section name stands between brackets on one line, so these characters would break the
  // file's structure.
  return !name.empty() && name.find_first_of("[]\r\n") == std::string_view::npos;
}

}  // namespace quorix
