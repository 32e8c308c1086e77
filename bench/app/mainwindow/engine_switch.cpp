// Switching the engine of the main window over the 10,000-element project, until the new engine's
// first finished frame, against making that engine's control renderer for the same project from
// cold on a fresh scroll box of the same size and drawing its first frame. Run under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_app_mainwindow_engine_switch
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <memory>

#include "app/mainwindow/main_form_editor.h"
#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/render_engine.h"
#include "app/startup/program_settings.h"
#include "bench/scene/container/large_project.h"
#include "bench/support/gl_bench_main.h"
#include "bench/support/ratio_timer.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"
#include "ui/forms/clr_sbox.h"

namespace quorix {
namespace {

constexpr int kWaitMs = 20000;

// Runs the event loop until done says so; false when it took longer than kWaitMs.
template <class Done>
bool Await(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > kWaitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A cold control renderer of the current engine on a new scroll box of the size, painted as the
// editor paints it: made, sized and drawn once.
bool ColdFirstFrame(TContainer* container, IRenderSettings* settings, QSize size) {
  TClearScrollbox box;
  box.resize(size);
  box.show();
  if (!Await([&box] { return box.handleAllocated(); })) return false;
  if (auto* gl = qobject_cast<QOpenGLWidget*>(box.surface()); gl && !Await([gl] { return gl->isValid(); }))
    return false;
  const IPtr<IRenderSettings> own = new_render_settings();
  own->setSettings(settings->getSettings());
  IPtr<IControlRenderer> renderer =
      renderer_creator()->getFactory()->createControlRenderer(container, box.surface(), own.get());
  box.onPaint = [&renderer](QObject*) {
    if (renderer) renderer->paint();
  };
  renderer->setSize(size.width(), size.height());
  bool done = false;
  renderer->setOnDone([&done](IControlRenderer*) { done = true; });
  renderer->render(true, true, false, false, false);
  const bool finished = Await([&done] { return done; });
  box.onPaint = nullptr;
  renderer = nullptr;
  return finished;
}

void BM_EngineSwitch(benchmark::State& state) {
  const bool toOpenGL = state.range(0) != 0;
  MainFiber();
  const CMicroThreadsPump pump;
  CreateDefaultFormatSettings();
  bench::RegisterLargeProjectClasses();
  InstallOpenGLSurfaceFactory(GetOpenGLRendererFactory());
  ProgramSettings.display.openglShow = true;
  renderer_creator()->setFactory(toOpenGL ? GetSoftwareRendererFactory() : GetOpenGLRendererFactory());
  SetMainFormEditorFactory(CreatePartsEditorLink);
  {
    TMainForm form;
    form.resize(1280, 900);
    form.showNormal();
    TPartsEditor* editor = form.getEditor();
    TContainer* container = editor->getContainer();
    bench::BuildLargeProject(*container);
    editor->update(true, true);
    IMainFormEditor* link = form.editor();
    if (!Await([link] { return link->controlRenderer() != nullptr; })) state.SkipWithError("no renderer");
    const QSize size = form.scrollBox()->viewport()->size();
    CRendererFactoryClass back = toOpenGL ? GetSoftwareRendererFactory() : GetOpenGLRendererFactory();
    bench::TRatioTimer timer;
    for (auto _ : state) {
      bool framed = false;
      timer.startFigure();
      SetMainFormOpenGL(form, toOpenGL);
      form.setOnFirstFrame([&framed] { framed = true; });
      editor->update(true, true);
      const bool switched = Await([&framed] { return framed; });
      timer.startReference();
      const bool cold = ColdFirstFrame(container, link->renderSettings(), size);
      timer.stop(state);
      if (!switched || !cold) {
        state.SkipWithError(switched ? "the cold renderer's first frame did not come"
                                     : "the switched engine's first frame did not come");
        break;
      }
      // Back to the engine the next switch starts from, outside the timing.
      SwitchRenderer(form, back);
      Await([link] { return link->controlRenderer() != nullptr; });
    }
    timer.report(state, "switch_ms", "cold_renderer_ms");
  }
  SetMainFormEditorFactory(nullptr);
  InstallOpenGLSurfaceFactory(nullptr);
  renderer_creator()->setFactory(nullptr);
}
BENCHMARK(BM_EngineSwitch)
    ->ArgName("to_opengl")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks<QApplication>(argc, argv,
                                                      [](const quorix::bench::TRatioReporter&) {});
}
