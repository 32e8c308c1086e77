/*
 * Creates the two named settings objects, fills them from constant records and binds them to a
 * configuration. The four globals refer to only two objects after creation, so a change made
 * through one input alias shows in the others. Creation has to come before registration, which
 * passes on the pointers held in the globals.
 */
#include "core/config/format_settings.h"

#include "core/config/conversion_impl.h"

namespace quorix {

// The fields are style, units, precision and flags, so this is whole millimetres without the unit
// text flag.
const TSettingsRec InputSettingsDefaults = {"decimal", "mm", 0, ffTruncate | ffUpround};
const TSettingsRec ReportSettingsDefaults = {"decimal", "m", 2, ffUnits | ffTruncate | ffUpround};

IPtr<IFormatSettings> InputFormatSettings;
IPtr<IFormatSettings> ReportFormatSettings;
IPtr<IFormatSettings> DisplayFormatSettings;
IPtr<IFormatSettings> DefaultUnitSpinFormat;

void CreateDefaultFormatSettings() {
  const IPtr<IConversionManager> manager = GetConversionManager();
  InputFormatSettings = manager->createSettings("input", "Размеры");
  ApplySettingsRec(InputSettingsDefaults, InputFormatSettings.get());
  ReportFormatSettings = manager->createSettings("reports", "Отчёты");
  ApplySettingsRec(ReportSettingsDefaults, ReportFormatSettings.get());
  // Shares the object instead of copying it: display and spin edits follow later changes to the
  // input settings.
  DisplayFormatSettings = InputFormatSettings;
  DefaultUnitSpinFormat = InputFormatSettings;
}

void ReleaseDefaultFormatSettings() {
  DefaultUnitSpinFormat = nullptr;
  ReportFormatSettings = nullptr;
  InputFormatSettings = nullptr;
  DisplayFormatSettings = nullptr;
}

void ApplySettingsRec(const TSettingsRec& record, IFormatSettings* settings) {
  settings->setUnitsName(record.srUnits);
  settings->setStyleName(record.srStyle);
  settings->setPrecision(record.srPrecision);
  settings->setFlags(record.srFlags);
}

void RegisterFormatSettings(IConfiguration* configuration, const std::string& section) {
  BindFormatSettings(InputFormatSettings.get(), configuration, section);
  BindFormatSettings(ReportFormatSettings.get(), configuration, section);
}

void BindFormatSettings(IFormatSettings* settings, IConfiguration* configuration,
                        const std::string& section) {
  // The settings' own name is the key, which keeps both objects apart within one section.
  Bind(configuration, *settings, section, settings->getName());
}

}  // namespace quorix
