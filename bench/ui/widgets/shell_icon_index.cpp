// The system image list's index of every file of a large folder: 10,000 files of 20 kinds. The
// reference is the least any index by kind must do, the bare mime type of each file.
#include <benchmark/benchmark.h>

#include <QMimeDatabase>
#include <QString>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "ui/widgets/desktop.h"

namespace quorix {
namespace {

void BM_ShellIconIndex(benchmark::State& state) {
  bench::EnsureApplication();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorix-bench-icons-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const char* kinds[] = {"sto", "jpg", "png", "bmp", "txt",  "ini", "html", "pdf", "zip", "xml",
                         "shp", "gif", "svg", "csv", "json", "mp3", "wav",  "ods", "odt", "tif"};
  std::vector<QString> files;
  for (int i = 0; i < 10000; ++i) {
    const std::filesystem::path file = folder / ("item" + std::to_string(i) + "." + kinds[i % 20]);
    std::ofstream(file) << i;
    files.push_back(QString::fromStdString(file.string()));
  }
  const QMimeDatabase mimes;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    std::int64_t indexes = 0;
    for (const QString& file : files) indexes += GetShellIconIndex(file, false, true, false);
    timer.startReference();
    std::int64_t names = 0;
    for (const QString& file : files) names += mimes.mimeTypeForFile(file).name().size();
    timer.stop(state);
    benchmark::DoNotOptimize(indexes);
    benchmark::DoNotOptimize(names);
  }
  timer.report(state, "icon_index_ms", "mime_type_ms");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ShellIconIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
