// The lights panel, each figure beside its reference measured in the same run:
//   RefreshLights: refresh_lights twice (as every editor refresh runs it), 200 light parts
//                                                      against  buildLightTree alone
//   PaintSlider: one row's slider through the cached images  against  a plain fillRect of the cell
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_lights_lights
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "bench/editor/lights/lights_world.h"
#include "core/config/format_settings.h"
#include "core/stream/versions.h"
#include "editor/lights/light_list_frame.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

// The list over an editor whose project holds 200 light parts.
struct TListOnLights {
  // World() runs before any widget is made. The box, the editor and the list are then built in
  // that order, since each later one is given a pointer to the one before.
  TListOnLights() {
    World();
    box = std::make_unique<TClearScrollbox>();
    editor = std::make_unique<TPartsEditor>(box.get());
    TContainer& c = *editor->getContainer();
    for (int i = 0; i < 200; ++i) {
      auto* lamp = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
      c.add(lamp);
      // The lamps stand in a row with gaps of 1000 between them: lamp 0 spans 0 to 1000 and lamp
      // 199 spans 398000 to 399000, so none overlap.
      lamp->setBox(TBox{i * 2000.0, 0, 0, i * 2000.0 + 1000, 1000, 180});
      lamp->setIsLight(true);
    }
    list = std::make_unique<TLightListFrame>(nullptr);
    list->set_editor(editor.get());
    list->resize(420, 640);
    list->show();
    QApplication::processEvents();
    // The first filling happens here, so the timed refreshes start from a list that already has
    // its rows.
    list->refresh_lights();
  }
  // Reverse order of construction: the list refers to the editor, and the editor to the box.
  ~TListOnLights() {
    list.reset();
    editor.reset();
    box.reset();
  }

  std::unique_ptr<TClearScrollbox> box;
  std::unique_ptr<TPartsEditor> editor;
  std::unique_ptr<TLightListFrame> list;
};

// One iteration holds two refreshes, so halve the time to compare a single refresh with the single
// tree build of the reference.
void RefreshLights(benchmark::State& state) {
  TListOnLights world;
  for (auto _ : state) {
    world.list->refresh_lights();
    world.list->refresh_lights();
  }
  std::int64_t rows = 0;
  // Walks the tree with an explicit stack and adds up the children, so the root itself is not
  // counted: a root with three children, one of which has two, gives 5.
  std::vector<const TLightNode*> pending{&world.list->model()->root()};
  while (!pending.empty()) {
    const TLightNode* node = pending.back();
    pending.pop_back();
    rows += static_cast<std::int64_t>(node->children.size());
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(RefreshLights)->Unit(benchmark::kMillisecond);

void RefreshLightsReference(benchmark::State& state) {
  TListOnLights world;
  // The tree is a temporary that dies at the end of the statement, so freeing it is timed along
  // with building it.
  for (auto _ : state) benchmark::DoNotOptimize(buildLightTree(world.editor->getContainer()).tops.get());
}
BENCHMARK(RefreshLightsReference)->Unit(benchmark::kMillisecond);

void PaintSlider(benchmark::State& state) {
  TListOnLights world;
  QImage image(420, 40, QImage::Format_ARGB32_Premultiplied);
  // Declared after the image so that it is destroyed first; a painter must end before its paint
  // device goes.
  QPainter painter(&image);
  const TLightNode* sun = nullptr;
  std::vector<const TLightNode*> pending{&world.list->model()->root()};
  // The same walk, ending once the sun's row is found. Nodes may have no light, so that is tested
  // before the name is read.
  while (!pending.empty() && !sun) {
    const TLightNode* node = pending.back();
    pending.pop_back();
    if (node->light && node->light->getName() == SunLightName) sun = node;
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  if (!sun) {
    state.SkipWithError("no sun row");
    return;
  }
  // The node belongs to the list's model; no refresh runs during the loop, so the pointer stays
  // good.
  for (auto _ : state) world.list->drawSlider(&painter, sun, QRect(180, 0, 160, 18));
}
BENCHMARK(PaintSlider)->Unit(benchmark::kMicrosecond);

void PaintSliderReference(benchmark::State& state) {
  World();
  QImage image(420, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // The same 160 x 18 rectangle as the slider's cell, so both benchmarks cover 2880 pixels.
  for (auto _ : state) painter.fillRect(QRect(180, 0, 160, 18), QColor(200, 200, 200));
}
BENCHMARK(PaintSliderReference)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorix::bench
