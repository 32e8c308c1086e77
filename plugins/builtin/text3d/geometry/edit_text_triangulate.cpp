/*
 * Thins each segment by the step and feeds it to a tessellator whose triangles, for all glyphs,
 * gather in the returned object.
 */
#include "plugins/builtin/text3d/geometry/edit_text_triangulate.h"

namespace quorix {

IPtr<CTessellation> tessellate_outline(const TTextOutline& outline, std::int32_t a) {
  const IPtr<CTessellation> triangles = make<CTessellation>();
  const IPtr<ITessellator> tessellator = new_tessellator(triangles.get());
  for (const TGlyphOutline& glyph : outline) {
    tessellator->beginPolygon();
    for (const TContourOutline& contour : glyph) {
      tessellator->beginContour();
      for (const TPolyline2D& segment : contour) {
        const std::size_t count = segment.size();
        // Six points with a = 4 feed points 0, 4 and 5, the same ones weave uses, so caps and
        // walls share their corners. The step must be at least 1.
        for (std::size_t k = 0; k < count; ++k)
          if (k % static_cast<std::size_t>(a) == 0 || k + 1 == count)
            triangles->feed(*tessellator, segment[k]);
      }
      tessellator->endContour();
    }
    tessellator->endPolygon();
  }
  return triangles;
}

}  // namespace quorix
