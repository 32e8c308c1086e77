// The application's two named format settings: "input" (sizes typed and shown in dialogs and spin
// edits, in millimetres) and "reports" (lengths in reports, in metres), kept in the configuration
// section "units" under the keys input.style, input.units, ... reports.precision.
#pragma once

#include <string>

#include "core/config/config_intf.h"
#include "core/config/conversion_intf.h"

namespace quorix {

struct TSettingsRec {
  std::string srStyle;
  std::string srUnits;
  std::int32_t srPrecision;
  TFormatFlags srFlags;
};

extern const TSettingsRec InputSettingsDefaults;
extern const TSettingsRec ReportSettingsDefaults;

extern IPtr<IFormatSettings> InputFormatSettings;
extern IPtr<IFormatSettings> ReportFormatSettings;
// The lengths shown in the scene, the dimensions and the tool windows: the "input" settings.
extern IPtr<IFormatSettings> DisplayFormatSettings;
// The settings a new unit spin edit takes. The spin edit's unit sets it to the conversion
// manager's default settings; start-up sets it to the "input" settings.
extern IPtr<IFormatSettings> DefaultUnitSpinFormat;

// Start-up, before the configuration is made: creates "input" and "reports" with their defaults.
void CreateDefaultFormatSettings();
// Shutdown, after the configuration was written back.
void ReleaseDefaultFormatSettings();
// Units, style, precision and flags, in this order.
void ApplySettingsRec(const TSettingsRec& record, IFormatSettings* settings);
// Binds "input", then "reports", in the section.
void RegisterFormatSettings(IConfiguration* configuration, const std::string& section);
// Binds the settings under their own name as one entry of kind varSettings.
void BindFormatSettings(IFormatSettings* settings, IConfiguration* configuration, const std::string& section);

}  // namespace quorix
