// The eight display lists of one frame, in drawing order of their kinds.
#pragma once

#include <array>
#include <cstdint>

#include "render/data/renderer_geometry.h"

namespace quorix {

enum TDisplayListKind : std::uint8_t {
  dlBoundingBoxes,
  dlGeometry,
  dlSelectionBoxes,
  dlSelectionBox,
  dlSnaps,
  dlSnapBoxes,
  dlHidden,
  dlHiddenSelection,
};

inline constexpr std::size_t DisplayListKinds = 8;

using TDisplayLists = std::array<IPtr<IDisplayList>, DisplayListKinds>;

// Fills the array with new, empty lists.
void create_display_lists(TDisplayLists& lists);
void release_display_lists(TDisplayLists& lists);
// Empties every list of the array.
void clear_display_lists(TDisplayLists& lists);

}  // namespace quorix
