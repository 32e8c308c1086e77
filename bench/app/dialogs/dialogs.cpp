// The options dialog's first filling and showing beside a bare dialog with two font combo boxes,
// and the price-list folder listing over 1,000 sub-folders beside a bare folder listing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontComboBox>
#include <QVBoxLayout>
#include <filesystem>
#include <string>

#include "app/dialogs/options_form.h"
#include "app/dialogs/select_prices_form.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "core/stream/versions.h"

namespace quorix {
namespace {

// Each iteration does the measured work between startFigure and startReference and the comparison
// work between startReference and stop, so both sides run under the same conditions. The dialog
// benchmark first registers classes and creates default settings and folders, and releases the
// settings after its last form is gone. The listing benchmark builds its folder tree on disk
// before the loop and deletes it afterwards, outside the timed spans.
void BM_OptionsDialogFirstShow(benchmark::State& state) {
  bench::EnsureApplication();
  RegisterVersionClasses();
  CreateDefaultFormatSettings();
  init_default_folders();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    {
      // The inner block destroys the form before startReference, so its destruction counts in the
      // figure, as the bare dialog's does in the reference.
      TOptionsForm form;
      form.setData({true});
      form.show();
      // show() leaves events queued, and running them here brings their handling into the span.
      QApplication::processEvents();
    }
    timer.startReference();
    {
      QDialog dialog;
      auto* layout = new QVBoxLayout(&dialog);
      layout->addWidget(new QFontComboBox(&dialog));
      layout->addWidget(new QFontComboBox(&dialog));
      dialog.show();
      QApplication::processEvents();
    }
    timer.stop(state);
  }
  timer.report(state, "options_ms", "font_combos_ms");
  ReleaseDefaultFormatSettings();
}
BENCHMARK(BM_OptionsDialogFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PriceListFolders(benchmark::State& state) {
  // The process id in the name keeps two runs at once out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quorix-bench-prices-" + std::to_string(::getpid()));
  for (int i = 0; i < 1000; ++i) std::filesystem::create_directories(root / ("Прайс " + std::to_string(i)));
  bench::TRatioTimer timer;
  // Both listings add their sizes here, and DoNotOptimize then keeps the total in use.
  std::size_t listed = 0;
  for (auto _ : state) {
    timer.startFigure();
    listed += ListPriceListFolders(root.string()).size();
    timer.startReference();
    listed += QDir(QString::fromStdString(root.string()))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase)
                  .size();
    timer.stop(state);
  }
  benchmark::DoNotOptimize(listed);
  timer.report(state, "folders_ms", "qdir_ms");
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_PriceListFolders)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
