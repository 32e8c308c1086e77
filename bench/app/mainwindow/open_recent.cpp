// Opening the 10,000-element project from the recent files to its first frame in the window, against
// loading the same file into a bare container plus a frame of that project, recalculated, by the
// window's own renderer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>

#include "app/mainwindow/main_form_editor.h"
#include "app/mainwindow/main_frm.h"
#include "bench/scene/container/large_project.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/base/byte_stream.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/stream/versions.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"

namespace quorix {
namespace {

// The project is built and saved once, then each iteration opens that file through the
// recent-files menu and waits for the window's frame callback. The reference loads the same file
// into a container of its own and has the window's editor draw again, so it depends on the project
// the first half has just opened. The class registration and both factories must be in place
// before the file is written and the form is made.
std::string WriteLargeProject() {
  const std::string fileName =
      (std::filesystem::temp_directory_path() / ("quorix-bench-open-" + std::to_string(::getpid()) + ".sto"))
          .string();
  TContainer* container = make<TContainer>(false);
  bench::BuildLargeProject(*container);
  {
    // The block closes the stream before the name is returned, so the file is complete when it is
    // first opened.
    TFileStream file(fileName, TFileMode::fmCreate);
    container->saveToStream(file, FileWriteVersion, 0);
  }
  container->free();
  return fileName;
}

void BM_OpenRecentToFirstFrame(benchmark::State& state) {
  bench::EnsureApplication();
  MainFiber();
  const CMicroThreadsPump pump;
  CreateDefaultFormatSettings();
  bench::RegisterLargeProjectClasses();
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  SetMainFormEditorFactory(CreatePartsEditorLink);
  const std::string fileName = WriteLargeProject();
  {
    // The form lives in this block so that it is destroyed before the file is removed and the
    // factories are reset.
    TMainForm form;
    form.showNormal();
    QApplication::processEvents();
    auto* recent = dynamic_cast<CMRU*>(form.mru());
    bench::TRatioTimer timer;
    double loadSeconds = 0;
    for (auto _ : state) {
      // The file is added and the items refreshed before the timer starts, because the trigger
      // below takes whichever item is at the front.
      recent->add(fileName);
      recent->refreshMenuItems();
      bool drawn = false;
      timer.startFigure();
      // Set before the trigger, so a frame drawn while the action is still running is noticed too.
      // The loop then sleeps between events and ends only when the callback comes.
      form.setOnFirstFrame([&] { drawn = true; });
      recent->menuItems().front()->trigger();
      while (!drawn) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      timer.startReference();
      TContainer* container = make<TContainer>(false);
      // Times the load alone, while the reference span also holds making and freeing the container
      // and the redraw.
      const auto loadStart = std::chrono::steady_clock::now();
      container->loadFromFile(fileName, nullptr, nullptr);
      loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
      container->free();
      // The same file's frame by the same renderer, its scene recalculated.
      drawn = false;
      form.getEditor()->update(true, false);
      form.setOnFirstFrame([&] { drawn = true; });
      while (!drawn) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      timer.stop(state);
    }
    timer.report(state, "window_ms", "bare_ms");
    // Mean load time in milliseconds: 1.5 s summed over 5 iterations gives 300.
    state.counters["bare_load_ms"] = loadSeconds / static_cast<double>(state.iterations()) * 1000;
  }
  std::filesystem::remove(fileName);
  SetMainFormEditorFactory(nullptr);
  renderer_creator()->setFactory(nullptr);
}
BENCHMARK(BM_OpenRecentToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorix
