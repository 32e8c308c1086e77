// Label texts as projects carry them through font realisation, measuring and both label layouts,
// and snap planes with their boxes through the clip: the clipped square stays inside its box.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/gl/draw/gl_draw_dimensions.h"
#include "render/gl/draw/gl_draw_labels.h"
#include "render/gl/draw/gl_draw_overlays.h"

#if defined(QUORIX_ASAN)
// What fontconfig keeps of the fonts it knows for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
#endif

namespace {

double TakeDouble(const std::uint8_t*& data, std::size_t& size) {
  double value = 0;
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  return value;
}

quorix::IGLFont& Font(int index) {
  static quorix::IPtr<quorix::IGLFont> fonts[3];
  if (!fonts[index]) {
    fonts[index] = quorix::NewGLFont();
    fonts[index]->setFace("DejaVu Sans");
    fonts[index]->setResolution(96);
    fonts[index]->setHeight(index == 1 ? 8 : 10);
    fonts[index]->setBold(index == 0);
    fonts[index]->setOrientation(index == 2 ? quorix::fo270 : quorix::fo0);
  }
  return *fonts[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size == 0) return 0;
  if (data[0] & 1) {
    TTextLabelRec label;
    label.labelText.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    label.labelPosition = {static_cast<std::int32_t>(size), 40};
    label.labelOrientation = data[0] & 2 ? tloVertical : tloHorizontal;
    const TTextLabelLayout layout = LayoutTextLabel(Font(0), Font(1), label);
    if (layout.r1.Right < layout.r1.Left || layout.r2.Bottom < layout.r2.Top) std::abort();
    const TRect rect = LayoutDimensionLabel(Font(label.labelOrientation == tloVertical ? 2 : 0), label);
    if (rect.Right < rect.Left || rect.Bottom < rect.Top) std::abort();
    return 0;
  }
  ++data;
  --size;
  TSnapPlaneView view;
  view.plane = {TakeDouble(data, size), TakeDouble(data, size), TakeDouble(data, size),
                TakeDouble(data, size)};
  double corners[6];
  for (double& c : corners) c = TakeDouble(data, size);
  view.box = {std::fmin(corners[0], corners[3]), std::fmin(corners[1], corners[4]),
              std::fmin(corners[2], corners[5]), std::fmax(corners[0], corners[3]),
              std::fmax(corners[1], corners[4]), std::fmax(corners[2], corners[5])};
  const TAABB& box = view.box;
  for (const float3& p : ClipSnapPlane(view)) {
    // Interpolation may round across a bound by a few units of the last place.
    const auto slack = [](double a, double b) { return 1e-9 * (std::fabs(a) + std::fabs(b) + 1); };
    if (!(p.x >= box.left - slack(box.left, p.x) && p.x <= box.right + slack(box.right, p.x) &&
          p.y >= box.bottom - slack(box.bottom, p.y) && p.y <= box.top + slack(box.top, p.y) &&
          p.z >= box.back - slack(box.back, p.z) && p.z <= box.front + slack(box.front, p.z)))
      std::abort();
  }
  return 0;
}
