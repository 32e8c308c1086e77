// Colour values of the model (system colours resolved) as Qt colours, for the panel's painting.
#pragma once

#include <QColor>

#include "core/raster/graphics_colors.h"

namespace quorix {

QColor ToQColor(TColor color);

}  // namespace quorix
