// The main window's plug-in menus and commands with plug-ins of a test host.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QTest>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/startup/program_settings.h"
#include "core/runtime/papi_plugins.h"
#include "prices/print/page_setup.h"
#include "support/grab_for_review.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

// Plug-ins that record their calls are put into a test host, and the main window is checked to
// list them in its submenus, show or hide its commands by them, and run the right one. The
// fixture's automation slots hand out three separate objects, so a recorded pointer tells which of
// them a plug-in was given. Plug-ins are added before the window is built, and the window is
// destroyed before the slots are emptied.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005u);

// The import and export interfaces share these two signatures, so one class serves both submenus.
template <class T>
class TMenuPlugin final : public Implements<TSafeInterfacedObject, T> {
 public:
  TMenuPlugin(std::string caption, bool failCaption) : _caption(std::move(caption)), _fail(failCaption) {}
  std::vector<IInterface*> runs;
  HRESULT getCaption(std::string& caption) override {
    // Written even when the call fails, so a window that ignored the result would list "broken"
    // and the comparison of entries would show it.
    caption = _caption;
    return _fail ? kFailed : S_OK;
  }
  HRESULT execute(IInterface* project) override {
    runs.push_back(project);
    return S_OK;
  }

 private:
  std::string _caption;
  bool _fail;
};

class TPrintHook final : public Implements<TSafeInterfacedObject, IPrintHook> {
 public:
  explicit TPrintHook(bool answer) : _answer(answer) {}
  std::vector<IInterface*> projects;
  HRESULT pageSetup(IInterface* project, bool& handled) override {
    projects.push_back(project);
    // Written in both cases, so a false can follow an earlier hook's true; the caller has to
    // remember that one hook has already handled the setup.
    handled = _answer;
    return S_OK;
  }

 private:
  bool _answer;
};

class TReportsPlugin final : public Implements<TSafeInterfacedObject, IReportsPlugin> {
 public:
  std::vector<IInterface*> runs;
  HRESULT execute(IInterface* project) override {
    runs.push_back(project);
    return S_OK;
  }
  HRESULT reloadPrices() override { return S_OK; }
};

class TSettingsPlugin final : public Implements<TSafeInterfacedObject, ISettingsChangedPlugin> {
 public:
  std::vector<IInterface*> told;
  HRESULT settingsChanged(IInterface* settings) override {
    told.push_back(settings);
    // The settings are recorded before the result is chosen, so the first call, which makes the
    // size 1, stays in told although it fails.
    return told.size() == 1 ? kFailed : S_OK;
  }
};

// The identifiers the window finds the two command plug-ins by.
struct IExplodeIdentity : virtual IInterface {
  // The interface has no methods. Listing it beside the command interface makes the object answer
  // to this identifier as well.
  static constexpr TGUID iid = ExplodePluginId;
};
struct IUpdateCheckIdentity : virtual IInterface {
  static constexpr TGUID iid = UpdateCheckPluginId;
};

class TExplodePlugin final : public Implements<TSafeInterfacedObject, ICommandHook2, IExplodeIdentity> {
 public:
  bool enabled = false;
  int runs = 0;
  // Fails, yet the action is expected to be visible: whether the command shows does not hang on a
  // caption.
  HRESULT getCaption(std::string&) override { return kFailed; }
  HRESULT execute() override { return ++runs, S_OK; }
  HRESULT getEnabled(bool& value) override {
    // Reads the flag at the moment of the call, so a test can change the plug-in's answer between
    // two updates of the commands.
    value = enabled;
    return S_OK;
  }
};

class TUpdatePlugin final : public Implements<TSafeInterfacedObject, ICommandHook, IUpdateCheckIdentity> {
 public:
  int runs = 0;
  HRESULT getCaption(std::string& caption) override {
    caption = "Проверить обновления";
    return S_OK;
  }
  HRESULT execute() override { return ++runs, S_OK; }
};

class MainFormPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _runner = PageSetupDialogRunner;
    // Stands in for a modal dialog, which would hold up the test. The count tells whether the
    // window fell back to it, and Rejected acts as Cancel.
    PageSetupDialogRunner = [this](QPageSetupDialog&) {
      ++pageSetups;
      return int(QDialog::Rejected);
    };
    TMainFormAutomation automation;
    // Page setup hooks are given wrapper, menu and report plug-ins project, and settings listeners
    // settings. The lambdas read the members at each call.
    automation.projectWrapperOf = [this](TPartsEditor*) { return wrapper; };
    automation.applicationProject = [this] { return project; };
    automation.applicationSettings = [this] { return settings; };
    SetMainFormAutomation(automation);
  }
  void TearDown() override {
    form.reset();
    SetMainFormAutomation({});
    SetMainFormWindows({});
    PageSetupDialogRunner = _runner;
  }

  TMainForm& make_form() {
    form = std::make_unique<TMainForm>();
    return *form;
  }

  // The entries of a plug-in submenu after it opened: caption and tag.
  static std::vector<std::pair<std::string, int>> open(QAction* parent) {
    QMenu* menu = parent->menu();
    // Fills the submenu as opening it would, without putting it on the screen.
    emit menu->aboutToShow();
    std::vector<std::pair<std::string, int>> entries;
    for (QAction* item : menu->actions())
      if (!item->isSeparator()) entries.emplace_back(item->text().toStdString(), item->data().toInt());
    return entries;
  }

  test::THostInstalled host;
  // Three objects of a class that happens to be at hand; they are not in the host, and their
  // addresses alone matter.
  IPtr<IInterface> wrapper = make<TReportsPlugin>();
  IPtr<IInterface> project = make<TReportsPlugin>();
  IPtr<IInterface> settings = make<TReportsPlugin>();
  int pageSetups = 0;
  std::unique_ptr<TMainForm> form;

 private:
  TPageSetupDialogRunner _runner;
};

TEST_F(MainFormPluginsTest, WithoutPluginsTheMenusAreEmptyAndTheCommandsHidden) {
  int reports = 0;
  TMainFormWindows windows;
  windows.showReports = [&] { ++reports; };
  SetMainFormWindows(windows);
  TMainForm& main = make_form();
  EXPECT_TRUE(main.action("FileImport")->isEnabled());
  EXPECT_TRUE(open(main.action("FileImport")).empty());
  EXPECT_TRUE(open(main.action("FileExport")).empty());
  for (const char* name : {"ViewDeatails", "HelpUpdate", "ElementExplode"})
    EXPECT_FALSE(main.action(name)->isVisible()) << name;
  // With no reports plug-in the command goes to the window's own slot, and with no print hook the
  // page setup below goes to the ordinary dialog.
  main.action("ToolsReports")->trigger();
  EXPECT_EQ(reports, 1);
  main.action("FilePageSetup")->trigger();
  EXPECT_EQ(pageSetups, 1);
}

TEST_F(MainFormPluginsTest, AFailingCaptionLeavesAGapAndEachEntryRunsItsOwnPlugin) {
  using TImport = TMenuPlugin<IImportPlugin>;
  const IPtr<TImport> plugins[] = {make<TImport>("DXF", false), make<TImport>("broken", true),
                                   make<TImport>("OBJ", false)};
  const IPtr<TMenuPlugin<IExportPlugin>> exporter = make<TMenuPlugin<IExportPlugin>>("PDF", false);
  for (const IPtr<TImport>& plugin : plugins) host.host->add(plugin.get());
  host.host->add(exporter.get());
  TMainForm& main = make_form();
  // The tag is the plug-in's place among those of its kind, counting the one whose caption failed.
  // OBJ therefore keeps 2, and an entry still runs its own plug-in despite the gap.
  const std::vector<std::pair<std::string, int>> expected{{"DXF", 0}, {"OBJ", 2}};
  EXPECT_EQ(open(main.action("FileImport")), expected);
  // Opened a second time: a menu that added entries without removing the old ones would now show
  // four.
  EXPECT_EQ(open(main.action("FileImport")), expected);
  EXPECT_EQ(open(main.action("FileExport")), (std::vector<std::pair<std::string, int>>{{"PDF", 0}}));
  QMenu* menu = main.action("FileImport")->menu();
  menu->popup({0, 0});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  testing::GrabForReview(*menu, "main_form_import_menu");
  menu->hide();
  const QList<QAction*> items = menu->actions();
  items.back()->trigger();
  EXPECT_TRUE(plugins[0]->runs.empty());
  EXPECT_EQ(plugins[2]->runs, std::vector<IInterface*>{project.get()});
  // Entry 0 is the separator that open leaves out, so 1 is DXF and the last one is OBJ.
  items[1]->trigger();
  EXPECT_EQ(plugins[0]->runs.size(), 1u);
  EXPECT_TRUE(plugins[1]->runs.empty());
}

TEST_F(MainFormPluginsTest, EveryPageSetupHookIsAskedWithOneProjectObject) {
  const IPtr<TPrintHook> first = make<TPrintHook>(true);
  const IPtr<TPrintHook> second = make<TPrintHook>(false);
  host.host->add(first.get());
  host.host->add(second.get());
  int fetched = 0;
  TMainFormAutomation automation;
  // Counts the fetches: both hooks must be given one and the same object, obtained once per
  // command.
  automation.projectWrapperOf = [&](TPartsEditor*) { return ++fetched, wrapper; };
  SetMainFormAutomation(automation);
  TMainForm& main = make_form();
  main.action("FilePageSetup")->trigger();
  EXPECT_EQ(second->projects, std::vector<IInterface*>{wrapper.get()});
  EXPECT_EQ(first->projects, second->projects);
  EXPECT_EQ(fetched, 1);
  // The first hook handled the setup, so the dialog stays away even though the second, asked
  // later, answered false.
  EXPECT_EQ(pageSetups, 0);
}

TEST_F(MainFormPluginsTest, AReportsPluginReplacesTheWindowAndSettingsChangesReachEveryPlugin) {
  const IPtr<TReportsPlugin> reports = make<TReportsPlugin>();
  const IPtr<TSettingsPlugin> failing = make<TSettingsPlugin>();
  const IPtr<TSettingsPlugin> listening = make<TSettingsPlugin>();
  for (IInterface* plugin : std::initializer_list<IInterface*>{reports.get(), failing.get(), listening.get()})
    host.host->add(plugin);
  int windows = 0;
  TMainFormWindows shown;
  shown.showReports = [&] { ++windows; };
  SetMainFormWindows(shown);
  TMainForm& main = make_form();
  main.action("ToolsReports")->trigger();
  EXPECT_EQ(reports->runs, std::vector<IInterface*>{project.get()});
  EXPECT_EQ(windows, 0);
  main.NotifySettingsChanged();
  // Both listeners return a failure on this first call, and still the second is reached and both
  // hold the settings object.
  EXPECT_EQ(failing->told, std::vector<IInterface*>{settings.get()});
  EXPECT_EQ(listening->told, std::vector<IInterface*>{settings.get()});
}

TEST_F(MainFormPluginsTest, TheUpdateAndExplodeCommandsFollowTheirPlugins) {
  const IPtr<TExplodePlugin> explode = make<TExplodePlugin>();
  const IPtr<TUpdatePlugin> update = make<TUpdatePlugin>();
  host.host->add(explode.get());
  host.host->add(update.get());
  TMainForm& main = make_form();
  QAction* help = main.action("HelpUpdate");
  QAction* element = main.action("ElementExplode");
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->text().toStdString(), "Проверить обновления");
  EXPECT_TRUE(element->isVisible());
  EXPECT_FALSE(element->isEnabled());
  // The flag alone does not change the action; update_commands has to ask the plug-in again. It is
  // given an empty command set, so the new state can come from the plug-in alone.
  explode->enabled = true;
  main.update_commands({});
  ASSERT_TRUE(element->isEnabled());
  element->trigger();
  help->trigger();
  EXPECT_EQ(explode->runs, 1);
  EXPECT_EQ(update->runs, 1);
}

}  // namespace
}  // namespace quorix
