// The main window's plug-in hooks: the Import and Export submenus, the reports, the page setup,
// the settings-change notice and the commands of the update-check and explode plug-ins. Every call
// into a plug-in runs in a guard of its own: a failure is logged and the window goes on.
#include <QMenu>
#include <QTimer>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_init.h"
#include "core/base/exception_log.h"
#include "core/runtime/fibers.h"
#include "core/runtime/generators.h"
#include "core/runtime/papi_plugins.h"
#include "editor/hooks/partsed_hooks.h"
#include "editor/partsed.h"
#include "prices/model/price_inf.h"
#include "prices/print/page_setup.h"
#include "prices/print/print_preview_impl.h"
#include "scene/container/figures_container.h"

namespace quorix {

namespace {

template <class Call>
void Guard(Call&& call) {
  try {
    call();
  } catch (const EStopFiber&) {
    throw;
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

IPtr<IInterface> ApplicationProject() {
  const TMainFormAutomation& automation = MainFormAutomation();
  return automation.applicationProject ? automation.applicationProject() : nullptr;
}

IPtr<IInterface> ApplicationSettings() {
  const TMainFormAutomation& automation = MainFormAutomation();
  return automation.applicationSettings ? automation.applicationSettings() : nullptr;
}

// Rebuilds a plug-in submenu: the first item stays; each plug-in's entry carries its position, so
// a plug-in whose caption failed leaves a gap.
template <Interface T>
void FillPluginMenu(QMenu* menu) {
  const QList<QAction*> items = menu->actions();
  for (qsizetype i = items.size() - 1; i >= 1; --i) delete items[i];
  int position = 0;
  for (const IPtr<T>& plugin : CPlugins<T>::plugins()) {
    const int tag = position++;
    Guard([&] {
      std::string caption;
      OleCheck(plugin->getCaption(caption));
      QAction* item = menu->addAction(QString::fromStdString(caption));
      item->setData(tag);
      QObject::connect(item, &QAction::triggered, item, [tag] {
        int each = 0;
        for (const IPtr<T>& chosen : CPlugins<T>::plugins()) {
          if (each++ != tag) continue;
          Guard([&] { OleCheck(chosen->execute(ApplicationProject().get())); });
          break;
        }
      });
    });
  }
}

// The submenu of a parent action, with the first item the rebuilding keeps.
QMenu* PluginMenu(QAction* parent) {
  QMenu* menu = parent->menu();
  if (menu && menu->actions().isEmpty()) menu->addSeparator();
  return menu;
}

}  // namespace

void TMainForm::bindPluginMenus() {
  action("ViewDeatails")->setVisible(CPlugins<INHook_show_details>::getPlugin() != nullptr);
  if (QMenu* menu = PluginMenu(action("FileImport")))
    connect(menu, &QMenu::aboutToShow, this, [this] { FileImportExecute(); });
  if (QMenu* menu = PluginMenu(action("FileExport")))
    connect(menu, &QMenu::aboutToShow, this, [this] { FileExportExecute(); });
  HelpUpdateUpdate();
  ElementExplodeUpdate();
}

void TMainForm::FileImportExecute() {
  if (QMenu* menu = action("FileImport")->menu()) FillPluginMenu<IImportPlugin>(menu);
}

void TMainForm::FileExportExecute() {
  if (QMenu* menu = action("FileExport")->menu()) FillPluginMenu<IExportPlugin>(menu);
}

void TMainForm::FilePageSetupExecute(QAction*) {
  // Every hook is asked; the project object is fetched once, for the first.
  IPtr<IInterface> project;
  bool fetched = false;
  const bool handled = CallHooksOr<IPrintHook>([&](IPrintHook* hook) {
    if (!std::exchange(fetched, true)) {
      const TMainFormAutomation& automation = MainFormAutomation();
      if (automation.projectWrapperOf)
        project = automation.projectWrapperOf(_editor ? _editor->partsEditor() : nullptr);
    }
    bool answer = false;
    OleCheck(hook->pageSetup(project.get(), answer));
    return answer;
  });
  if (!handled) ExecutePageSetup(ProgramSettings.printPageSetup, CurrentPrinter());
}

void TMainForm::ToolsRaportsExecute(QAction*) {
  if (const IPtr<IReportsPlugin> plugin = CPlugins<IReportsPlugin>::getPlugin()) {
    Guard([&] { OleCheck(plugin->execute(ApplicationProject().get())); });
    return;
  }
  const TMainFormWindows& windows = MainFormWindows();
  if (!windows.showReports) return;
  TPartsEditor* editor = _editor ? _editor->partsEditor() : nullptr;
  if (windows.fillReports) {
    // The hourglass shows while the window is filled.
    if (editor) editor->beginLongOperation();
    try {
      windows.fillReports(editor);
    } catch (...) {
      if (editor) editor->endLongOperation();
      throw;
    }
    if (editor) editor->endLongOperation();
  }
  windows.showReports();
  if (!editor) return;
  auto* prices = dynamic_cast<TPriceInfo*>(editor->getContainer()->getPriceInfo());
  if (prices && prices->getModified()) editor->saveUndo(true, true);
}

void TMainForm::ToolsOptionsExecute(QAction*) {
  const TMainFormWindows& windows = MainFormWindows();
  if (windows.options) windows.options(grid(), [this](bool showGrid) { apply_options(showGrid); });
}

void TMainForm::apply_options(bool showGrid) {
  setGrid(showGrid);
  setSnap(ProgramSettings.edit.snapToGrid);
  _autoSaveTimer->setInterval(ProgramSettings.general.autosaveInterval * 60000);
  // Applied from the modal dialog: the timer starts once the window is active again.
  autoSaveFollowState();
  NotifySettingsChanged();
  if (_editor) _editor->update(true, true);
}

void TMainForm::ToolsReloadPricesExecute(QAction*) {
  LoadSupplierPriceTables();
  if (const IPtr<IReportsPlugin> plugin = CPlugins<IReportsPlugin>::getPlugin())
    Guard([&] { OleCheck(plugin->reloadPrices()); });
}

void TMainForm::NotifySettingsChanged() {
  CallHooks<ISettingsChangedPlugin>(
      [](ISettingsChangedPlugin* plugin) { return plugin->settingsChanged(ApplicationSettings().get()); });
}

void TMainForm::HelpUpdateUpdate() {
  // Without the plug-in the action stays as the window made it: hidden.
  const IPtr<ICommandHook> plugin = CPlugins<ICommandHook>::getPlugin(UpdateCheckPluginId);
  if (!plugin) return;
  QAction* update = action("HelpUpdate");
  Guard([&] {
    std::string caption;
    OleCheck(plugin->getCaption(caption));
    update->setText(QString::fromStdString(caption));
    update->setEnabled(true);
    update->setVisible(true);
  });
}

void TMainForm::HelpUpdateExecute(QAction*) {
  if (const IPtr<ICommandHook> plugin = CPlugins<ICommandHook>::getPlugin(UpdateCheckPluginId))
    Guard([&] { OleCheck(plugin->execute()); });
}

void TMainForm::ElementExplodeUpdate() {
  const IPtr<ICommandHook2> plugin = CPlugins<ICommandHook2>::getPlugin(ExplodePluginId);
  if (!plugin) return;
  QAction* explode = action("ElementExplode");
  Guard([&] {
    bool enabled = false;
    OleCheck(plugin->getEnabled(enabled));
    explode->setEnabled(enabled);
    // The selection strip shows its button once the action is visible.
    explode->setVisible(true);
  });
}

void TMainForm::ElementExplodeExecute(QAction*) {
  if (const IPtr<ICommandHook2> plugin = CPlugins<ICommandHook2>::getPlugin(ExplodePluginId))
    Guard([&] { OleCheck(plugin->execute()); });
}

}  // namespace quorix
