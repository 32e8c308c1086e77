// Rebuilding the Import submenu as it opens with 50 import plug-ins, against making 50 menu actions
// in a loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include "app/mainwindow/main_frm.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/papi_plugins.h"
#include "core/runtime/qt/micro_threads_pump.h"

namespace quorix {
namespace {

// A stub host holding stub import plug-ins supplies the submenu with entries, so the benchmark
// times the menu's rebuilding and no real import. The host is installed and filled before the main
// form is made, and it is withdrawn only after the form is destroyed. Each iteration then signals
// the submenu that it is about to open and does a plain refill of a second menu for comparison.
class TImportPlugin final : public Implements<TSafeInterfacedObject, IImportPlugin> {
 public:
  explicit TImportPlugin(int index) : _caption("Импорт " + std::to_string(index)) {}
  HRESULT getCaption(std::string& caption) override {
    caption = _caption;
    return S_OK;
  }
  HRESULT execute(IInterface*) override { return S_OK; }

 private:
  std::string _caption;
};

class THost final : public Implements<TSafeInterfacedObject, IPluginHost> {
 public:
  void add(IInterface* plugin) override { _plugins->add(plugin); }
  void addAll(IIterable<IInterface>* plugins) override {
    for (const IPtr<IInterface>& plugin : *plugins) add(plugin.get());
  }
  void removeAll() override { _plugins->clear(); }
  IPtr<IIterator<IInterface>> getPlugins() override {
    // The iterator gets a counted reference to the list itself, not a copy of its items.
    return make<CListIterator<IInterface>>(IPtr<IIterable<IInterface>>(_plugins));
  }

 private:
  IPtr<IList<IInterface>> _plugins = make<CInterfaceList<IInterface>>();
};

constexpr int kPlugins = 50;

void BM_ImportMenu(benchmark::State& state) {
  bench::EnsureApplication();
  MainFiber();
  const CMicroThreadsPump pump;
  CreateDefaultFormatSettings();
  const IPtr<IPluginHost> host = make<THost>();
  SetPluginHost(host.get());
  for (int i = 0; i < kPlugins; ++i) {
    // This reference ends with each pass, so from then on the host's list keeps the plug-in alive.
    const IPtr<IInterface> plugin = make<TImportPlugin>(i);
    host->add(plugin.get());
  }
  {
    TMainForm form;
    QMenu* menu = form.action("FileImport")->menu();
    QMenu reference;
    bench::TRatioTimer timer;
    for (auto _ : state) {
      timer.startFigure();
      // Emitting the signal directly runs the connected handlers without putting a popup on the
      // screen.
      emit menu->aboutToShow();
      timer.startReference();
      // actions() returns a list of its own, so deleting an item, which also takes it out of the
      // menu, does not disturb the loop. The first pass finds nothing to delete.
      for (QAction* item : reference.actions()) delete item;
      for (int i = 0; i < kPlugins; ++i)
        reference.addAction(QString::fromStdString("Импорт " + std::to_string(i)));
      timer.stop(state);
    }
    // The 50 plug-ins and one further entry make 51. A rebuild that added entries without clearing
    // the old ones would fail this too.
    if (menu->actions().size() != kPlugins + 1) state.SkipWithError("the submenu lost entries");
    timer.report(state, "rebuild_ms", "actions_ms");
  }
  SetPluginHost(nullptr);
}
BENCHMARK(BM_ImportMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace quorix
