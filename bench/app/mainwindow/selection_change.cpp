// A selection change in the 10,000-element project, from the editor's refresh to the window's status
// texts and command states, against the same change with no window listening (no frame asked for).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/mainwindow/main_form_editor.h"
#include "app/mainwindow/main_frm.h"
#include "bench/scene/container/large_project.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"

namespace quorix {
namespace {

void BM_SelectionChange(benchmark::State& state) {
  bench::EnsureApplication();
  MainFiber();
  const CMicroThreadsPump pump;
  CreateDefaultFormatSettings();
  bench::RegisterLargeProjectClasses();
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  SetMainFormEditorFactory(CreatePartsEditorLink);
  {
    TMainForm form;
    form.showNormal();
    TPartsEditor* editor = form.getEditor();
    TContainer* container = editor->getContainer();
    bench::BuildLargeProject(*container);
    editor->update(true, false);
    QApplication::processEvents();
    IEntityList* elements = container->getChildren();
    const std::int32_t count = elements->getCount();
    bench::TRatioTimer timer;
    std::int32_t next = 0;
    for (auto _ : state) {
      TEntity* figure = elements->getItem(next++ % count);
      TEntity* reference = elements->getItem(next++ % count);
      // The refresh without a new frame: the picture is the renderer's, not the window's.
      timer.startFigure();
      container->select(figure, false);
      editor->update(false, false);
      timer.startReference();
      SetEditorHost(nullptr);
      container->select(reference, false);
      editor->update(false, false);
      SetEditorHost(&form);
      timer.stop(state);
      QApplication::processEvents();
    }
    timer.report(state, "with_window_ms", "editor_alone_ms");
  }
  SetMainFormEditorFactory(nullptr);
  renderer_creator()->setFactory(nullptr);
}
BENCHMARK(BM_SelectionChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace quorix
