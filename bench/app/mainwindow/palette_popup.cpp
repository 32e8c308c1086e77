// Opening a tool palette of nine buttons until it is on the screen, against showing a bare frameless
// window with nine tool buttons the same way.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/mainwindow/tool_palette.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"

namespace quorix {
namespace {

void BM_PalettePopup(benchmark::State& state) {
  bench::EnsureApplication();
  QWidget owner;
  std::vector<QAction*> actions;
  for (int i = 0; i < 9; ++i) actions.push_back(new QAction(QString("Действие %1").arg(i), &owner));
  TToolPalette* palette = GetToolPalette();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    PopupToolPalette(QPoint(100, 100), actions, 3);
    QApplication::processEvents();
    timer.startReference();
    {
      auto bare = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
      for (int i = 0; i < 9; ++i) {
        auto* button = new QToolButton(bare.get());
        button->setDefaultAction(actions[i]);
        button->setGeometry((i % 3) * 24 + 2, (i / 3) * 23 + 2, 24, 23);
      }
      bare->setGeometry(100, 100, 76, 73);
      bare->show();
      QApplication::processEvents();
    }
    timer.stop(state);
    palette->closeUp();
    QApplication::processEvents();
  }
  timer.report(state, "palette_ms", "bare_window_ms");
}
BENCHMARK(BM_PalettePopup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace quorix
