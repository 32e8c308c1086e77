// The light frames, each figure beside its reference measured in the same iteration (ratio timer):
//   HueDragStep: one step of a drag on the hue bar of a coloured light's frame: the new colour
//                announced, saved into the sun, loaded back, and the field, the bar and the swatch
//                redrawn (the field for its new hue)    against  filling the 100 x 100 field with one colour
//   SpotPreview: the light pool of a spot at 100 x 100   against  the same fill
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_lights_light_frames
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>
#include <memory>

#include "bench/editor/lights/lights_world.h"
#include "bench/support/ratio_timer.h"
#include "core/base/events.h"
#include "core/config/format_settings.h"
#include "core/stream/versions.h"
#include "editor/lights/colored_light_frame.h"
#include "editor/lights/spot_angle_frame.h"
#include "editor/partsed.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/lights/figures_lights.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

// Saves and reloads the frame at its change, as the light list does.
class TSavingListener final : public Implements<TSafeUncountedObject, ILightFrameListener> {
 public:
  TSavingListener(TColoredLightFrame& frame, IInterface* light) : _frame(frame), _light(light) {}
  void frameChanged(IInterface*) override {
    _frame.saveTo(_light);
    _frame.loadFrom(_light);
  }

 private:
  TColoredLightFrame& _frame;
  IInterface* _light;
};

void ReferenceFill(QImage& field, QRgb colour) {
  field.fill(colour);
  benchmark::DoNotOptimize(field.constBits());
}

void HueDragStep(benchmark::State& state) {
  World();
  TClearScrollbox box;
  TPartsEditor editor(&box);
  const TLightTree tree = buildLightTree(editor.getContainer());
  IPtr<ISunLight> sun;
  for (const auto& node : FlattenLightTree(tree.tops.get()))
    if (node->getName() == SunLightName) sun = query<ISunLight>(node.get());
  if (!sun) {
    state.SkipWithError("no sun");
    return;
  }
  sun->setColor({1, 0.4f, 0.2f});
  TColoredLightFrame frame(nullptr);
  frame.loadFrom(sun.get());
  frame.show();
  QApplication::processEvents();
  TSavingListener listener(frame, sun.get());
  ConnectEvents(static_cast<ILightFrame*>(&frame), &listener);
  QWidget* bar = frame.frame_color->image_h->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 9), bar->mapToGlobal(QPointF(10, 9)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  QImage field(100, 100, QImage::Format_RGB32);
  TRatioTimer timer;
  int x = 10;
  for (auto _ : state) {
    x = x == 90 ? 10 : x + 1;
    const QPointF at(x, 9);
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    timer.startFigure();
    QApplication::sendEvent(bar, &move);
    timer.startReference();
    ReferenceFill(field, qRgb(x, 40, 20));
    timer.stop(state);
  }
  timer.report(state, "step_ms", "fill_ms");
  DisconnectEvents(static_cast<ILightFrame*>(&frame), &listener);
}
BENCHMARK(HueDragStep)->UseManualTime()->Unit(benchmark::kMillisecond);

void SpotPreview(benchmark::State& state) {
  World();
  QImage field(100, 100, QImage::Format_RGB32);
  TRatioTimer timer;
  int angle = 40;
  for (auto _ : state) {
    angle = angle == 150 ? 40 : angle + 1;
    timer.startFigure();
    const QImage preview = DrawSpotPreview(100, 100, {1, 0.9f, 0.7f}, angle, angle - 20);
    benchmark::DoNotOptimize(preview.constBits());
    timer.startReference();
    ReferenceFill(field, qRgb(angle, 40, 20));
    timer.stop(state);
  }
  timer.report(state, "preview_ms", "fill_ms");
}
BENCHMARK(SpotPreview)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
