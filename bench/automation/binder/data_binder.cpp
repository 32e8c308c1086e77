// A tool window's refresh on a selection of 1,000 objects: a binding over 20 controls that merges
// one value per control and object, then shows the merged values (budget 5 ms, once per selection
// change). The merging alone is held against a std::map keyed by the control doing the same merges.
#include "automation/binder/data_binder.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <map>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "ui/widgets/spins.h"

namespace quorix {
namespace {

constexpr int Controls = 20;
constexpr int Objects = 1000;

// Five controls of each kind a tool window has most; the values agree for three controls in four.
struct TToolWindow {
  TToolWindow() {
    for (int i = 0; i < Controls; ++i) {
      QWidget* control = nullptr;
      switch (i % 4) {
        case 0: {
          auto* spin = new TFloatSpinEdit(&window);
          spin->setUseMaxValue(false);
          control = spin;
          break;
        }
        case 1: {
          auto* spin = new TIntSpinEdit(&window);
          spin->setUseMaxValue(false);
          control = spin;
          break;
        }
        case 2:
          control = new QCheckBox(&window);
          break;
        default: {
          auto* combo = new QComboBox(&window);
          combo->addItems({"a", "b", "c"});
          control = combo;
          break;
        }
      }
      controls.push_back(control);
    }
    for (int object = 0; object < Objects; ++object) {
      for (int i = 0; i < Controls; ++i) {
        const int mixed = i % 5 == 4 ? object : 0;
        switch (i % 4) {
          case 0:
            values.push_back(TValue::fromExtended(1.25L + mixed));
            break;
          case 1:
            values.push_back(TValue::fromInteger(7 + mixed));
            break;
          case 2:
            values.push_back(TValue::fromBoolean(mixed % 2 == 1));
            break;
          default:
            values.push_back(TValue::fromInteger(mixed % 3));
            break;
        }
      }
    }
  }

  void merge(IDataBinder& binder) const {
    binder.lock(nullptr);
    for (QWidget* control : controls) binder.addControl(control);
    for (int object = 0; object < Objects; ++object)
      for (int i = 0; i < Controls; ++i) binder.setValue(controls[i], values[object * Controls + i]);
  }

  // The application and the assigners come before the first control.
  const bool _ready = [] {
    bench::EnsureApplication();
    static const bool registered = (RegisterDataBinderAssigners(), true);
    return registered;
  }();
  QWidget window;
  std::vector<QWidget*> controls;
  std::vector<TValue> values;
};

void BM_WindowRefresh(benchmark::State& state) {
  TToolWindow window;
  const IPtr<IDataBinder> binder = CreateDataBinder();
  for (auto _ : state) {
    window.merge(*binder);
    binder->unlock(nullptr);
  }
}
BENCHMARK(BM_WindowRefresh)->Unit(benchmark::kMillisecond);

void BM_MergingAgainstStdMap(benchmark::State& state) {
  TToolWindow window;
  const IPtr<IDataBinder> binder = CreateDataBinder();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    window.merge(*binder);
    timer.startReference();
    std::map<QWidget*, TValueEntry> table;
    for (QWidget* control : window.controls) table.emplace(control, TValueEntry{});
    for (int object = 0; object < Objects; ++object) {
      for (int i = 0; i < Controls; ++i) {
        TValueEntry& entry = table.at(window.controls[i]);
        const TValue& value = window.values[object * Controls + i];
        if (entry._empty) {
          entry._empty = false;
          entry._value = value;
        } else if (!SameBoundValue(entry._value, value)) {
          entry._value = TValue();
        }
      }
    }
    benchmark::DoNotOptimize(table);
    timer.stop(state);
    binder->unlock(nullptr);
  }
  timer.report(state, "binder_ms", "std_map_ms");
}
BENCHMARK(BM_MergingAgainstStdMap)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
