/*
 * Turns the current selection into a list of axis crosses, each a matrix and three lengths. The
 * list is rebuilt from scratch on each call, so it reflects the selection only as of the last
 * call.
 */
#include "render/data/renderer_axes.h"

#include "scene/container/figures_container.h"

namespace quorix {

void TAxesRec::init(const float3& position, const float3& angles, const float3& size) {
  MakeIdentityFloat4x4(_matrix);
  RotateFloat4x4Y(_matrix, angles.y);
  RotateFloat4x4X(_matrix, angles.x);
  RotateFloat4x4Z(_matrix, angles.z);
  TranslateFloat4x4ByVector(_matrix, position);
  ScaleFloat4x4Uniform(_matrix, 0.0001);
  _size = size;
}

float3 AxesSize(const TBox& box) {
  // The added fifth keeps an axis visible on a flat box: extents 300, 400 and 0 have a diagonal of
  // 500, giving lengths 400, 500 and 100.
  const double g = BoxDiagonal(box) / 5;
  return MakeFloat3(BoxExtent(box, xAxis) + g, BoxExtent(box, yAxis) + g, BoxExtent(box, zAxis) + g);
}

IPtr<IList<TAxesRec>> NewAxesList() {
  return make<CList<TAxesRec>>();
}

void BuildSelectionAxes(TContainer& container, TRenderAxes kind, IList<TAxesRec>* axes) {
  // Clearing comes before the kind is tested, so switching to raNone also removes the earlier
  // crosses.
  axes->clear();
  if (kind == raNone) return;
  ISelectedEntityList* selection = container.getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    TEntity* entity = selection->getItem(i);
    TAxesRec record;
    if (kind == raObject) {
      const TVector_4 reference = entity->getReference();
      const TVector_4& angles = entity->getRotation();
      record.init(MakeFloat3(reference.x, reference.y, reference.z), MakeFloat3(angles.x, angles.y, angles.z),
                  AxesSize(entity->get_unrotated_box()));
    } else {
      const TBox box = entity->getBox();
      record.init(MakeFloat3(box.xMin, box.yMin, box.zMin), MakeFloat3(0, 0, 0), AxesSize(box));
    }
    axes->add(record);
  }
}

}  // namespace quorix
