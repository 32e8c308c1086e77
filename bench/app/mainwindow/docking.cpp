// The docking layout's load at creation (nine toolbars, twelve docked windows and the recent
// files, through the stores and the layout file) against a bare restoreState of the same state;
// and rebuilding the views frame's camera row and menus for 200 cameras against filling a bare
// QTabBar with 200 tabs.
#include <benchmark/benchmark.h>

#include <QTabBar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/main_frm_docking.h"
#include "app/mainwindow/views_fme.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// The stores beside a program folder of the run's own.
struct TBenchRoots {
  fs::path root = fs::temp_directory_path() / ("quorix-bench-docking-" + std::to_string(::getpid()));
  TBenchRoots() {
    fs::create_directories(root / "program");
    platform::SetRegistryFolders((root / "machine/").string(), (root / "user/").string());
    platform::SetUserFilesFolder((root / "user-files/").string());
    platform::SetProgramFolder((root / "program/").string());
  }
  ~TBenchRoots() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LoadLayout(benchmark::State& state) {
  bench::EnsureApplication();
  const TBenchRoots roots;
  TMainForm form;
  // The recent files: five entries, saved with the layout and read back by each load.
  for (int i = 0; i < 5; ++i) form.mru()->add("/home/user/project" + std::to_string(i) + ".sto");
  for (int i = 0; i < 12; ++i)
    new TDockerForm(QString("ToolForm%1").arg(i), QString::fromUtf8("Окно %1").arg(i), true);
  form.docking()->save_layout();
  const QByteArray saved = form.saveState();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    form.docking()->load_layout();
    timer.startReference();
    form.restoreState(saved);
    timer.stop(state);
  }
  timer.report(state, "load_layout_ms", "restore_state_ms");
}
BENCHMARK(BM_LoadLayout)->UseManualTime()->Unit(benchmark::kMillisecond);

// Rebuilt over the same list (a reset), or from none (another project becomes current).
void BM_CameraRow(benchmark::State& state) {
  const bool fromNone = state.range(0) != 0;
  bench::EnsureApplication();
  const IPtr<INCameras> cameras = CreateCameras();
  while (cameras->getCount() < 200) cameras->add(cameras->getCurrent().get());
  QMenu outside;
  TViewsFrame frame;
  frame.resize(1200, 30);
  frame.set_menuitem(&outside);
  frame.set_cameras(cameras.get());
  QTabBar bare;
  bare.resize(1200, 30);
  std::vector<QString> names;
  for (std::int32_t i = 0; i < cameras->getCount(); ++i)
    names.push_back(QString::fromStdString(cameras->getItem(i)->getName()));
  bench::TRatioTimer timer;
  for (auto _ : state) {
    if (fromNone) frame.set_cameras(nullptr);
    timer.startFigure();
    if (fromNone) {
      frame.set_cameras(cameras.get());
    } else {
      frame.viewsReset(cameras.get());
    }
    timer.startReference();
    for (const QString& name : names) bare.addTab(name);
    timer.stop(state);
    while (bare.count() > 0) bare.removeTab(bare.count() - 1);
  }
  timer.report(state, "camera_row_ms", "bare_tabbar_ms");
  frame.set_menuitem(nullptr);
}
BENCHMARK(BM_CameraRow)->ArgName("from_none")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
