// The size spin edits of the element and room dialogs: no size below the last digit the "input"
// format shows, so that no part or room of zero extent can be typed.
#pragma once

namespace quorix {

class TUnitSpinEdit;

// The rounding step of the "input" format in metres; the spin edit's own step before start-up
// made the format.
long double InputRoundingStep(TUnitSpinEdit& spin);
// The lower limit of a size: the rounding step.
void SetSizeLowerLimit(TUnitSpinEdit& spin);

}  // namespace quorix
