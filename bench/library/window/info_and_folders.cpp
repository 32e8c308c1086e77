// Two waits of the library window. A selection change that moves the information page to another
// 50 KB page, against QTextBrowser::setHtml of the same text; and opening the folder drop-down over
// 2,000 folders without quick load, against one listing of the root.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "library/window/dir_combo.h"
#include "library/window/library_info_frame.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Removes what an earlier call left, so the folder starts empty. The path has no slash at its end;
// a caller that needs one adds it.
fs::path TempFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Adds whole paragraphs until 51,200 bytes are reached. The size is in bytes, and a Cyrillic
// letter takes two in UTF-8. The tag is one byte, so pages with different tags differ in text but
// not in length.
std::string Page(char tag) {
  std::string page = "<html><body>";
  while (page.size() < 50 * 1024)
    page += std::string("<p>Описание ") + tag + " шкафа, размеры и материалы.</p>";
  return page + "</body></html>";
}

void BM_SelectionChangeNavigates(benchmark::State& state) {
  bench::EnsureApplication();
  const fs::path folder = TempFolder("quorix-bench-pages");
  const std::string root = folder.string() + "/";
  std::ofstream(folder / "A.html") << Page('A');
  std::ofstream(folder / "B.html") << Page('B');
  // Converted before the loop, so that the reference pays for setHtml alone. Both widgets get the
  // same size and lay the text out for equal widths.
  const QString reference = QString::fromStdString(Page('C'));
  TLibraryInfoFrame frame;
  frame.resize(300, 200);
  QTextBrowser browser;
  browser.resize(300, 200);
  bench::TRatioTimer timer;
  bool second = false;
  for (auto _ : state) {
    timer.startFigure();
    benchmark::DoNotOptimize(frame.navigate(root, root, false, second ? "B.meb" : "A.meb"));
    timer.startReference();
    browser.setHtml(reference);
    timer.stop(state);
    // Every call has to move to another page than the one shown; otherwise it would not measure a
    // change.
    second = !second;
  }
  timer.report(state, "navigate_ms", "setHtml_ms");
  fs::remove_all(folder);
}
BENCHMARK(BM_SelectionChangeNavigates)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DropDownOverManyFolders(benchmark::State& state) {
  bench::EnsureApplication();
  const fs::path folder = TempFolder("quorix-bench-folders");
  for (int i = 0; i < 2000; ++i) fs::create_directory(folder / ("Папка " + std::to_string(i)));
  TDirectoryComboBox combo;
  combo.setQuickLoad(false);
  combo.resize(200, 22);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    // Going to another root and back gives each iteration a newly set root, outside the timed
    // part.
    combo.setRoot("/");
    combo.setRoot(folder.string());
    timer.startFigure();
    combo.dropDown();
    // Hiding counts in the figure and leaves the drop-down closed for the next iteration.
    combo.popupForm()->hide();
    timer.startReference();
    // The count includes "." and "..", 2,002 in all where the file system fills in d_type. It only
    // keeps the loop from being optimized away.
    int count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) count += entry->d_type == DT_DIR;
      ::closedir(dir);
    }
    benchmark::DoNotOptimize(count);
    timer.stop(state);
  }
  timer.report(state, "dropdown_ms", "listing_ms");
  fs::remove_all(folder);
}
BENCHMARK(BM_DropDownOverManyFolders)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
