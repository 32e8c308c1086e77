/*
 * Sets a size field's minimum to one rounding step, taken from InputFormatSettings when it exists
 * and otherwise from the field itself.
 */
#include "editor/forms/size_spins.h"

#include "core/config/format_settings.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

long double InputRoundingStep(TUnitSpinEdit& spin) {
  if (InputFormatSettings) return InputFormatSettings->roundValue(false);
  return spin.roundValue(false);
}

void SetSizeLowerLimit(TUnitSpinEdit& spin) {
  spin.setMinValue(InputRoundingStep(spin));
  spin.setUseMinValue(true);
}

}  // namespace quorix
