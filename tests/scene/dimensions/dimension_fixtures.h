// Fixtures of the dimension tests, benchmark and fuzz target (no test framework here): an entity
// that is nothing but its box, and a plan view of plain matrices.
#pragma once

#include "core/geometry/dumb3d.h"
#include "core/view/view3d.h"
#include "scene/entities/figures.h"

namespace quorix::dimensions_test {

// An entity with a fixed box (model units) and no project.
class TBoxPart final : public Streamable<TBoxPart, TEntity, "TDimensionTestPart"> {
 public:
  explicit TBoxPart(const TBox& box = {}) : _box(box) {}
  TBox getTransformedBox(const TMatrix_4x4&) override { return _box; }
  TBox getBox() override { return _box; }
  TBox getUnrotatedBox(double, double, double, double, double, double) override { return _box; }

 private:
  TBox _box;
};

// 100 pixels to the metre: plan point (x, z) at pixel (100 x + 500, 100 z + 500), visible within
// 10 m of the origin; arrow width 15 x 0.328 x 0.03.
inline void SetPlanView(TViewInfo& view) {
  view.setZoomScale(0.03);
  TMatrix_4x4 m{};
  m[0] = {0.1, 0, 0, 0};
  m[1] = {0, 0, 0.1, 0};
  m[2] = {0, 0, 0, -0.5};
  m[3] = {0, 0, 0, 1};
  view.obsViewMtx = m;
  TMatrix_4x4 s{};
  s[0] = {1000, 0, 0, 500};
  s[1] = {0, 1000, 0, 500};
  s[2] = {0, 0, 1, 0};
  s[3] = {0, 0, 0, 1};
  view.scaleMtx = s;
}

}  // namespace quorix::dimensions_test
