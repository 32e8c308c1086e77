#include "render/data/renderer_axes.h"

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
  const double g = BoxDiagonal(box) / 5;
  return MakeFloat3(BoxExtent(box, xAxis) + g, BoxExtent(box, yAxis) + g, BoxExtent(box, zAxis) + g);
}

IPtr<IList<TAxesRec>> NewAxesList() {
  return make<CList<TAxesRec>>();
}

}  // namespace quorix
