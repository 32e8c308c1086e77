// A held arrow key on a unit spin edit: each repeat steps, clamps, formats, reads the text back,
// shows it and tells the change. The reference is what no step can do without: formatting each
// value and reading it back through the same settings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/config/format_settings.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

void BM_HeldArrowKey(benchmark::State& state) {
  bench::EnsureApplication();
  CreateDefaultFormatSettings();
  {
    constexpr int Steps = 1000;
    TUnitSpinEdit edit;
    edit.setUseMaxValue(false);
    edit.setMinValue(0);
    std::int64_t changes = 0;
    edit.setOnChange([&](QObject*) { ++changes; });
    bench::TRatioTimer timer;
    for (auto _ : state) {
      edit.setValue(0.5L);
      timer.startFigure();
      for (int i = 0; i < Steps; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&edit, &key);
      }
      timer.startReference();
      // The values the steps visit.
      const long double step = DefaultUnitSpinFormat->roundValue(false);
      long double value = 0.5L, sum = 0;
      for (int i = 0; i < Steps; ++i) {
        value = std::nearbyint((value + step) / step) * step;
        const std::string text = DefaultUnitSpinFormat->formatValue(1, value);
        sum += DefaultUnitSpinFormat->parseValue(text, value);
      }
      benchmark::DoNotOptimize(sum);
      timer.stop(state);
    }
    benchmark::DoNotOptimize(changes);
    timer.report(state, "steps_ms", "format_parse_ms");
  }
  ReleaseDefaultFormatSettings();
}
BENCHMARK(BM_HeldArrowKey)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
