// What the editor's states are told of an input event: the mouse button, the modifier keys and
// buttons held, and the cursor a state shows (a number of the editor's cursor table).
#pragma once

#include <cstdint>

#include "core/base/types.h"

namespace quorix {

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// ssDouble marks the press of a double click.
enum TShiftStateFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TEnumSet<TShiftStateFlag>;

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;

}  // namespace quorix
