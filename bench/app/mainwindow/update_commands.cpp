// Refreshing the window's command states (the valid-command table and the context menu) against a
// loop that enables the same actions directly, alternating a full and an empty set so that every
// action changes state in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/mainwindow/main_frm.h"
#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"

namespace quorix {
namespace {

void BM_UpdateCommands(benchmark::State& state) {
  bench::EnsureApplication();
  TMainForm form;
  const TValidCommands all{vcSelectAll, vcDelete,    vcCopy, vcPaste, vcGroup,     vcUngroup, vcHide,
                           vcUnhide,    vcUnhideAll, vcUndo, vcRedo,  vcEditShape, vcComplex, vcDimensions};
  // The reference: the actions the table names and the context menu's items, set one by one.
  std::vector<QAction*> actions;
  for (const TMainActionRow& row : MainActionRows()) actions.push_back(form.action(row.name));
  const QList<QAction*> items = form.popupMenu()->actions();
  bench::TRatioTimer timer;
  bool full = false;
  for (auto _ : state) {
    full = !full;
    timer.startFigure();
    form.update_commands(full ? all : TValidCommands{});
    timer.startReference();
    for (QAction* each : actions) each->setEnabled(full);
    for (QAction* each : items) each->setVisible(full);
    timer.stop(state);
  }
  timer.report(state, "update_commands_ms", "set_enabled_ms");
}
BENCHMARK(BM_UpdateCommands)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
