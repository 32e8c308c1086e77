// The structure window's rebuild of both trees on the large project with 500 selected boards (it
// runs after every refresh), against a bare walk over the project that reads each entity's name and
// sizes. Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_windows_structure
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "bench/scene/container/large_project.h"
#include "bench/support/ratio_timer.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "editor/windows/structure_form.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

constexpr int kSelected = 500;

// Lives to the end of the process: the application object outlasts every static of the units.
QApplication& Application() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    MainFiber();
    CreateDefaultFormatSettings();
    RegisterLargeProjectClasses();
    return app;
  }();
  return *application;
}

double WalkNamesAndSizes(TEntity& entity) {
  double sum = static_cast<double>(entity.getName().size()) + entity.getLength() + entity.getWidth() +
               entity.getDepth();
  if (auto* group = dynamic_cast<TGroup*>(&entity)) {
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) sum += WalkNamesAndSizes(*group->getChild(i));
  }
  return sum;
}

void BM_StructureRebuild(benchmark::State& state) {
  Application();
  TClearScrollbox box;
  TPartsEditor editor(&box);
  TContainer& container = *editor.getContainer();
  BuildLargeProject(container);
  for (int i = kGroups; i < kGroups + kSelected; ++i) container.addToSelection(container.getChild(i));
  TStructureForm form;
  form.resize(300, 600);
  form.setEditor(&editor);
  form.show();
  QApplication::processEvents();
  TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    form.rebuild();
    timer.startReference();
    double sum = 0;
    for (std::int32_t i = 0; i < container.getChildCount(); ++i)
      sum += WalkNamesAndSizes(*container.getChild(i));
    benchmark::DoNotOptimize(sum);
    timer.stop(state);
  }
  timer.report(state, "rebuild_ms", "walk_ms");
  form.setEditor(nullptr);
}
BENCHMARK(BM_StructureRebuild)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
