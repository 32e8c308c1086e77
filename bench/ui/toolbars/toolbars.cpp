// The toolbar system's figures, each beside its reference in the same run:
// - a full repaint of a strip of 80 blended buttons with one hot, against a strip of 80 tool
//   buttons painting the same images as icons;
// - the arrangements each dock runs for one resize of its window (counted);
// - a dock's arrangement of 20 strips, against a bare loop of 20 setGeometry calls.
#include "ui/toolbars/toolbars.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "ui/toolbars/blended_image_list.h"

namespace quorix {
namespace {

constexpr int ButtonCount = 80;

QImage Artwork(int i) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 2; y < 14; ++y) {
    for (int x = 2; x < 14; ++x) image.setPixel(x, y, qRgb((i * 37) & 255, (x * 16) & 255, (y * 16) & 255));
  }
  return image;
}

void BM_BlendedButtonsRepaint(benchmark::State& state) {
  bench::EnsureApplication();
  TActionList actions;
  TBlendedImageList images(16, 16);
  actions.setImages(&images);
  TToolbarRibbon strip;
  QWidget reference;
  for (int i = 0; i < ButtonCount; ++i) {
    images.add(Artwork(i));
    auto* action = new QAction("Кнопка", &actions);
    SetImageIndex(action, i);
    auto* button = new TToolbarButtonEx(&strip);
    button->move(i, 0);
    button->setAction(action);
    auto* plain = new QToolButton(&reference);
    plain->setAutoRaise(true);
    plain->setIcon(QIcon(QPixmap::fromImage(Artwork(i))));
    plain->setGeometry(10 + 26 * i, 2, 26, 26);
  }
  strip.loaded();
  strip.show();
  reference.resize(strip.size());
  reference.show();
  QCoreApplication::processEvents();
  // One button is hot, as under the mouse.
  QWidget* hot = strip.alignList()[ButtonCount / 2];
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(hot, &enter);
  QImage target(strip.size(), QImage::Format_ARGB32_Premultiplied);
  strip.render(&target);  // fills the cache of drawn images
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    strip.render(&target);
    timer.startReference();
    reference.render(&target);
    timer.stop(state);
  }
  timer.report(state, "blended_ms", "icons_ms");
}
BENCHMARK(BM_BlendedButtonsRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// A window with a dock on each edge holding strips.
struct TDockedWindow {
  TDockedWindow(int stripsPerDock) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    top = new TToolbarDock(&window, TAlign::alTop);
    bottom = new TToolbarDock(&window, TAlign::alBottom);
    left = new TToolbarDock(&window, TAlign::alLeft);
    auto* row = new QHBoxLayout();
    row->addWidget(left);
    row->addWidget(new QWidget(&window), 1);
    column->addWidget(top);
    column->addLayout(row, 1);
    column->addWidget(bottom);
    for (TToolbarDock* dock : {top, bottom, left}) {
      for (int s = 0; s < stripsPerDock; ++s) {
        auto* strip = new TToolbarRibbon(dock);
        for (int b = 0; b < 4; ++b) new TToolbarButtonEx(strip);
        strip->move(s * 150, 0);
        strip->loaded();
        strips.push_back(strip);
      }
    }
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
  }
  QWidget window;
  TToolbarDock *top, *bottom, *left;
  std::vector<TToolbarRibbon*> strips;
};

void BM_WindowResizeArrangements(benchmark::State& state) {
  bench::EnsureApplication();
  TDockedWindow w(5);
  std::uint64_t worst = 0, resizes = 0;
  int width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 700 : 1000;
    const std::uint64_t before[3] = {w.top->arrangements(), w.bottom->arrangements(), w.left->arrangements()};
    w.window.resize(width, 700 + width / 100);
    QCoreApplication::processEvents();
    const std::uint64_t after[3] = {w.top->arrangements(), w.bottom->arrangements(), w.left->arrangements()};
    for (int i = 0; i < 3; ++i) worst = std::max(worst, after[i] - before[i]);
    ++resizes;
  }
  state.counters["most_arrangements_per_resize"] = static_cast<double>(worst);
  state.counters["resizes"] = static_cast<double>(resizes);
}
BENCHMARK(BM_WindowResizeArrangements)->Unit(benchmark::kMillisecond);

void BM_ArrangeTwentyStrips(benchmark::State& state) {
  bench::EnsureApplication();
  TDockedWindow w(20);
  std::vector<TToolbarRibbon*> top(w.strips.begin(), w.strips.begin() + 20);
  std::vector<QRect> arranged;
  for (TToolbarRibbon* strip : top) arranged.push_back(strip->geometry());
  bench::TRatioTimer timer;
  int shift = 1;
  for (auto _ : state) {
    // Every strip a pixel or two below its row, so that the arrangement moves each of them back.
    shift = 3 - shift;
    for (std::size_t i = 0; i < top.size(); ++i) top[i]->move(arranged[i].topLeft() + QPoint(0, shift));
    timer.startFigure();
    w.top->alignControls();
    timer.startReference();
    for (std::size_t i = 0; i < top.size(); ++i) top[i]->setGeometry(arranged[i].translated(0, 3 - shift));
    timer.stop(state);
  }
  timer.report(state, "arrangement_ms", "set_geometry_ms");
}
BENCHMARK(BM_ArrangeTwentyStrips)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
