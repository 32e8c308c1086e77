// How a quantity of material is measured: by the piece, the running metre, the square metre or the
// cubic metre. Material price categories are priced by it and parts say by it how the use list
// counts them; both store it as one byte, the order of the enumeration.
#pragma once

#include <cstdint>

namespace quorix {

enum TMeasure : std::uint8_t { maCount, maLength, maArea, maVolume };

}  // namespace quorix
