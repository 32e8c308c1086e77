// The lighting templates' file over any bytes: every template loads with finite values, and the
// material of each template matches a template of the same values.
#include "editor/forms/material_schemes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/config/config_impl.h"
#include "core/config/ini_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  auto file = std::make_unique<TMemIniFile>("");
  file->setBytes(std::span<const std::uint8_t>(data, size));
  const IPtr<IINI> ini = make<CCustomINI>(std::move(file));
  const TMaterialSchemes schemes = LoadMaterialSchemes(ini.get());
  for (const auto& [name, info] : schemes) {
    const float* values = &info.miEmission.r;
    for (int n = 0; n < 16; ++n)
      if (!std::isfinite(values[n])) std::abort();
    const std::string match = MatchingScheme(schemes, info);
    if (!ValidSchemeName(name) || match.empty() || !SameMaterialInfo(schemes.at(match), info)) std::abort();
    for (int row = 0; row < LightRowCount; ++row) {
      const std::int32_t value = LightRowValue(info, TLightRow(row));
      TMaterialInfo copy = info;
      StoreLightRow(copy, TLightRow(row), value);
    }
  }
  return 0;
}
