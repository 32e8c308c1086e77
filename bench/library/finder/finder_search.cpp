// The finder over a generated library of 20,000 element files in 200 folders: the time to the
// first hit and the whole search, against a bare recursive walk of the same tree; and how long a
// keystroke takes to stop a running search (the budget of a search step is 50 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/config/paths.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "library/finder/finder_form.h"
#include "library/window/thread_form.h"
#include "ui/docking/tool_dockers.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

class TBenchDocker final : public Implements<TSafeInterfacedObject, IDocker> {
 public:
  // The form does the work. Each method of this class hands one value to or from it and answers
  // S_OK.
  TToolDocker form;
  HRESULT getCaption(std::u16string& caption) override {
    caption = form.caption().toStdU16String();
    return S_OK;
  }
  HRESULT getVisible(std::int16_t& visible) override {
    // COM's boolean is -1 for true and 0 for false. setVisible is wider and takes any value but 0
    // as true.
    visible = form.docker_visible() ? -1 : 0;
    return S_OK;
  }
  HRESULT getClientHandle(TWindowHandle& window) override {
    window = form.client_handle();
    return S_OK;
  }
  HRESULT getSiteHandle(TWindowHandle& window) override {
    window = form.site_handle();
    return S_OK;
  }
  HRESULT setCaption(const std::u16string& caption) override {
    form.setCaption(QString::fromStdU16String(caption));
    return S_OK;
  }
  HRESULT setVisible(std::int16_t visible) override {
    form.set_docker_visible(visible != 0);
    return S_OK;
  }
  HRESULT setClientHandle(TWindowHandle window) override {
    form.set_client_handle(window);
    return S_OK;
  }
};

class TBenchApplication final
    : public Implements<TSafeInterfacedObject, IApplication, IUserInterface, IDockerList> {
 public:
  IPtr<TBenchDocker> last;
  // S_OK with a null pointer says that there is no project, so a caller has to test the pointer
  // and not only the result.
  HRESULT getProject(IPtr<IInterface>& project) override {
    project = nullptr;
    return S_OK;
  }
  HRESULT getUserInterface(IPtr<IUserInterface>& ui) override {
    // One object plays the application, its user interface and the docker list, so the path from
    // getUserInterface through getDockers to add stays on this instance.
    ui = this;
    return S_OK;
  }
  HRESULT getDockers(IPtr<IDockerList>& dockers) override {
    dockers = this;
    return S_OK;
  }
  HRESULT add(IPtr<IDocker>& docker) override {
    last = make<TBenchDocker>();
    docker = last;
    return S_OK;
  }
  // No docker is ever found by name, and that is no error: the result is S_OK with null. New
  // dockers come from add alone.
  HRESULT find(const std::u16string&, IPtr<IDocker>& docker) override {
    docker = nullptr;
    return S_OK;
  }
};

// A yield that never switches and notes when the first entry appeared.
class TTimingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  explicit TTimingYield(QTreeWidget* list) : _list(list) {}
  // The time is taken at the first yield after the first group has a child, so it is late by up to
  // the gap between two yields. Only the first hit is kept, which is why every run needs a new
  // object. The pattern must hit something, as firstHit otherwise stays at the clock's epoch.
  bool yield(IYieldFrame*) override {
    if (!_hit && _list->topLevelItemCount() > 0 && _list->topLevelItem(0)->childCount() > 0) {
      _hit = true;
      firstHit = Clock::now();
    }
    return false;
  }
  Clock::time_point firstHit{};

 private:
  // Borrowed: the form that holds the list has to outlive the yield.
  QTreeWidget* _list;
  bool _hit = false;
};

// The constructor writes the files and points the six global folder paths at them. The benchmarks
// build it before the form, so the paths are set when the form reads its roots, and the form is
// gone before the destructor deletes the files.
struct TLibraryTree {
  fs::path root;
  TLibraryTree() {
    root = fs::temp_directory_path() / ("quorix-bench-finder-" + std::to_string(::getpid()));
    for (int folder = 0; folder < kFolders; ++folder) {
      // Twenty folders share a section, which makes ten sections: folder 45 goes into section 2,
      // folder 199 into section 9.
      const fs::path dir =
          root / "Мебель" / ("Раздел " + std::to_string(folder / 20)) / ("Папка " + std::to_string(folder));
      fs::create_directories(dir);
      // The numbers run through all folders without a repeat, from 0 to 19999: file 5 of folder
      // 199 is 19905. The temporary stream creates an empty file and closes it at once.
      for (int file = 0; file < kFilesPerFolder; ++file)
        std::ofstream(dir / ("Элемент " + std::to_string(folder * kFilesPerFolder + file) + ".meb"));
    }
    // These five roots stay empty, so all hits come from the furniture folder, the one that the
    // bare walk reads too.
    for (const char* other : {"Элементы", "Другое", "Материалы", "Проекты", "Шаблоны"})
      fs::create_directories(root / other);
    FurnitureFolder = (root / "Мебель").string() + "/";
    ElementsFolder = (root / "Элементы").string() + "/";
    VariaFolder = (root / "Другое").string() + "/";
    MaterialsFolder = (root / "Материалы").string() + "/";
    ProjectsFolder = (root / "Проекты").string() + "/";
    TemplatesFolder = (root / "Шаблоны").string() + "/";
  }
  ~TLibraryTree() { fs::remove_all(root); }
};

void Setup() {
  // Google Benchmark may call a benchmark function several times while it looks for an iteration
  // count, and both functions here call Setup, so the work is done on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  bench::EnsureApplication();
  MainFiber();
  new CMicroThreadsPump();
  LibraryAutoRefresh = false;
  GetThreadForm()->setDirTabs(0x3F);
}

// The error code replaces exceptions when the walk opens or enters a folder: a missing folder
// gives 0, and a folder that fails midway ends the walk with the count so far.
std::size_t BareWalk(const std::string& folder) {
  std::size_t files = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    files += entry->is_regular_file();
  return files;
}

// The search's body over the whole tree, with a pattern of about a hundred hits.
void BM_FinderSearch(benchmark::State& state) {
  Setup();
  const TLibraryTree tree;
  const IPtr<TBenchApplication> application = make<TBenchApplication>();
  TFinderForm form(application.get());
  // The form starts a search when its edit's text changes, as the keystroke benchmark relies on.
  // With the signals blocked the text is set silently, and the only search is the one that execute
  // runs below.
  const QSignalBlocker quiet(form.Edit());
  // Case aside, the names that begin with this text are 199, 1990 to 1999 and 19900 to 19999: 111
  // files, lying in folders 1, 19 and 199.
  form.Edit()->setText("элемент 199");
  form.updateRoots();
  bench::TRatioTimer timer;
  double firstHitMs = 0;
  for (auto _ : state) {
    const IPtr<TTimingYield> yield = make<TTimingYield>(form.ListView());
    timer.startFigure();
    const Clock::time_point start = Clock::now();
    form.execute(yield.get());
    firstHitMs += std::chrono::duration<double, std::milli>(yield->firstHit - start).count();
    timer.startReference();
    benchmark::DoNotOptimize(BareWalk(FurnitureFolder));
    timer.stop(state);
  }
  timer.report(state, "search_ms", "bare_walk_ms");
  // firstHitMs is a sum over the iterations, hence the division. The hits below are the children
  // left by the last run, not a sum.
  state.counters["first_hit_ms"] = firstHitMs / static_cast<double>(state.iterations());
  state.counters["hits"] = form.group(TLibraryTabKind::ltFurniture)->childCount();
}
BENCHMARK(BM_FinderSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

// A keystroke while a search runs: the time the new pattern takes to stop the old search.
void BM_KeystrokeStopsTheSearch(benchmark::State& state) {
  Setup();
  const TLibraryTree tree;
  const IPtr<TBenchApplication> application = make<TBenchApplication>();
  TFinderForm form(application.get());
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // This text is in each of the 20,000 names. It also differs from the one that the previous
    // iteration left, without which QLineEdit would emit no textChanged and no search would start.
    form.Edit()->setText("элемент");
    while (!form.searching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    // setText emits textChanged before it returns, so the measured time covers all that the form
    // does in answer to the key.
    form.Edit()->setText("элемент 1");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    worstMs = std::max(worstMs, ms);
    // No events have run since the key, so a new search has had no chance to start from the event
    // loop: one still running here is the old one.
    if (form.searching()) state.SkipWithError("the old search went on");
  }
  // The worst of the 20 keystrokes and not their mean, since the budget is a limit for each of
  // them.
  state.counters["worst_stop_ms"] = worstMs;
  state.counters["budget_ms"] = TFinderForm::SearchBudget;
}
BENCHMARK(BM_KeystrokeStopsTheSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace quorix
