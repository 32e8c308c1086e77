// The item list over a folder of 1,000 element files: the time from the start of a full scan to
// the end of its listing (no pictures), with the longest time the list kept the program busy in
// one go, against a bare readdir and stat of the folder. Then the rescans that 500 files copied
// into a watched folder cause.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/base/events.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "library/list/library_list_frame.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The benchmarks learn of a finished listing by watching the counter move. The object is not
// reference counted and lives on the stack, so it has to be disconnected from the frame before it
// goes out of scope.
class TListener final : public Implements<TSafeUncountedObject, ILibraryViewEvents> {
 public:
  void refresh(ILibraryView*) override {}
  void listLoaded(ILibraryView*) override { ++loaded; }
  void itemSelected(ILibraryView*, TLibraryItem*) override {}
  void itemOpened(ILibraryView*, TLibraryItem*) override {}
  void itemRenamed(ILibraryView*, TLibraryItem*, bool&, std::string&) override {}
  bool dragStarting(ILibraryView*, QWidget*, std::unique_ptr<CDragObject>&) override { return false; }
  bool acceptsDrag(ILibraryView*, IDragObject*) override { return false; }
  bool filterItem(ILibraryView*, TLibraryItem*) override { return true; }
  void keyPressed(ILibraryView*, std::uint16_t&, Qt::KeyboardModifiers) override {}
  int loaded = 0;
};

// Runs its body once per process, however often the benchmarks are called. The classes must be
// registered before ElementFolder creates a board and saves it.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  bench::EnsureApplication();
  MainFiber();
  new CMicroThreadsPump();
  RegisterVersionClasses();
  RegisterViewClasses();
  RegisterPropertySetFactory();
  RegisterShapeClasses();
  RegisterFlatShapeClass();
  RegisterGroupClass();
}

// A folder of count copies of one board's element file.
fs::path ElementFolder(const std::string& name, int count) {
  // The process id keeps two runs at the same time apart. copy_file throws when its target exists,
  // so each benchmark has to remove its folder at the end, before a further call builds it again.
  const fs::path folder = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path first = folder / "element0.meb";
  {
    TStreamablePtr<TContainer> container(make<TContainer>(false));
    TPart* part = TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom);
    part->setOwner(container.get());
    part->setParent(container.get());
    // Only the selection is saved, so without this the board would not be in the file.
    container->selectAll();
    container->saveSelectsToFile(first.string(), false);
  }
  // Starts at 1 because element0 is the saved original: a count of 1000 gives element0 to
  // element999, all with the same bytes.
  for (int i = 1; i < count; ++i) fs::copy_file(first, folder / ("element" + std::to_string(i) + ".meb"));
  return folder;
}

void BM_ListFolder(benchmark::State& state) {
  Setup();
  const fs::path folder = ElementFolder("quorix-bench-list-", 1000);
  TLibraryListFrame frame;
  TListener listener;
  ConnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  frame.setDirectory(folder.string() + "/");
  // Ends whatever scan setDirectory may have begun, so that the first measured refresh starts from
  // rest.
  frame.stop(true);
  bench::TRatioTimer timer;
  // The longest single pass of the event loop over all iterations, which is how long the window
  // would not have answered. The call to refresh itself counts in listing_ms but not here.
  double longestSlice = 0;
  for (auto _ : state) {
    const int before = listener.loaded;
    timer.startFigure();
    frame.refresh(true);
    while (listener.loaded == before) {
      const Clock::time_point start = Clock::now();
      // Without WaitForMoreEvents the call returns as soon as nothing is pending, so a slice holds
      // work and no idle waiting.
      QApplication::processEvents(QEventLoop::AllEvents);
      longestSlice =
          std::max(longestSlice, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    timer.startReference();
    std::int64_t bytes = 0;
    if (DIR* dir = opendir(folder.c_str())) {
      // readdir also gives "." and "..", so the reference makes 1,002 stat calls for 1,000 files.
      // An entry that cannot be read adds nothing to the sum.
      while (const dirent* entry = readdir(dir)) {
        struct stat info {};
        if (stat((folder / entry->d_name).c_str(), &info) == 0) bytes += info.st_size;
      }
      closedir(dir);
    }
    timer.stop(state);
    benchmark::DoNotOptimize(bytes);
    // Outside both timed parts: what the frame still does after its listing must not run into the
    // next iteration.
    frame.stop(true);
  }
  timer.report(state, "listing_ms", "readdir_stat_ms");
  state.counters["longest_slice_ms"] = longestSlice;
  DisconnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  fs::remove_all(folder);
}
BENCHMARK(BM_ListFolder)->UseManualTime()->Unit(benchmark::kMillisecond);

// The result is the rescans counter. The time reported beside it includes the closing second of
// silence and says little about the list.
void BM_CopyIntoWatchedFolder(benchmark::State& state) {
  Setup();
  const fs::path source = ElementFolder("quorix-bench-source-", 500);
  const fs::path folder = fs::temp_directory_path() / ("quorix-bench-watched-" + std::to_string(::getpid()));
  int rescans = 0;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    TLibraryListFrame frame;
    TListener listener;
    ConnectEvents(static_cast<ILibraryView*>(&frame), &listener);
    frame.setNotify(true);
    frame.setDirectory(folder.string() + "/");
    // Both are tested because a further scan can be scheduled when the current one is done. The
    // listing of the empty folder has to be over, or it would count as a rescan.
    while (frame.getScanStage() != TScanStage::ssDone || frame.getScheduled() != TScanStage::ssDone)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int before = listener.loaded;
    // No events are processed while the files are copied, so the list answers the whole burst in
    // the loop below.
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
      fs::copy_file(entry.path(), folder / entry.path().filename());
    // Until a second passes without a new listing.
    QElapsedTimer quiet;
    quiet.start();
    int seen = listener.loaded;
    // Each new listing starts the second again: with listings at 200 ms and 900 ms the loop ends
    // at about 1,900 ms.
    while (quiet.elapsed() < 1000) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      if (listener.loaded != seen) {
        seen = listener.loaded;
        quiet.restart();
      }
    }
    rescans = listener.loaded - before;
    // Frame and listener belong to this iteration, so they are parted here and not after the loop.
    DisconnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  }
  state.counters["rescans"] = rescans;
  fs::remove_all(folder);
  fs::remove_all(source);
}
BENCHMARK(BM_CopyIntoWatchedFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
