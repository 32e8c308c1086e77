// The faces of extruded lettering: every glyph of a text outline triangulated with its holes.
#pragma once

#include <cstdint>

#include "plugins/builtin/lathe/geometry/lathe_geometry.h"
#include "plugins/builtin/text3d/geometry/edit_text_font.h"

namespace quorix {

// One polygon per glyph, one contour per contour of it (odd winding leaves the counters open), each
// fed every a-th point of its segments and every segment's last point. The triangles of all glyphs
// come in one list, with the edge flags of the outline.
IPtr<CTessellation> tessellate_outline(const TTextOutline& outline, std::int32_t a);

}  // namespace quorix
