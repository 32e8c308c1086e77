// The main window's docks and toolbars: layouts saved at destruction come back at the next
// creation, in the files or in the user store; damaged files leave the designed layout; plug-in
// dockers and strips join the window's menus.
#include "app/mainwindow/main_frm_docking.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/mru.h"
#include "app/startup/program_settings.h"
#include "core/config/config_impl.h"
#include "editor/windows/structure_form.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "prices/windows/prices_frm.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "ui/docking/tool_dockers.h"
#include "ui/docking/window_handles.h"
#include "ui/forms/mbox.h"
#include "ui/toolbars/toolbars.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// The files beside the program and the user store in a folder of the test's own.
class TOwnRoots {
 public:
  // The process-wide folders are read in the initialiser list, before the body redirects them.
  // Otherwise the destructor would put back the test's own paths.
  TOwnRoots()
      : _machine(platform::MachineRegistryFolder()),
        _user(platform::UserRegistryFolder()),
        _userFiles(platform::UserFilesFolder()),
        _program(platform::ProgramFolder()) {
    fs::create_directories(folder.path() / "program");
    platform::SetRegistryFolders(folder.file("machine/"), folder.file("user/"));
    platform::SetUserFilesFolder(folder.file("user-files/"));
    platform::SetProgramFolder(folder.file("program/"));
  }
  ~TOwnRoots() {
    platform::SetRegistryFolders(_machine, _user);
    platform::SetUserFilesFolder(_userFiles);
    platform::SetProgramFolder(_program);
  }
  fs::path program(const char* name) const { return folder.path() / "program" / name; }
  // Every file of the user store.
  std::vector<fs::path> userStore() const {
    std::vector<fs::path> files;
    // The constructor creates only the program folder. The user folder may not exist until
    // something is stored, and iterating over a missing folder would throw.
    if (fs::exists(folder.path() / "user"))
      for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "user"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }

  testing::TTempFolder folder;

 private:
  std::string _machine, _user, _userFiles, _program;
};

// A docker of a plug-in over a real tool docker, as the automation layer gives one.
class TPluginDocker final : public Implements<TSafeInterfacedObject, IDocker> {
 public:
  explicit TPluginDocker(TToolDocker* form) : _form(form) {}
  HRESULT getCaption(std::u16string&) override { return S_OK; }
  HRESULT getVisible(std::int16_t&) override { return S_OK; }
  HRESULT getClientHandle(TWindowHandle&) override { return S_OK; }
  HRESULT getSiteHandle(TWindowHandle& window) override {
    // The site handle is the one value this docker supplies; the other getters leave their
    // argument untouched. A form that is already deleted gives 0.
    window = _form ? _form->site_handle() : 0;
    return S_OK;
  }
  HRESULT setCaption(const std::u16string&) override { return S_OK; }
  HRESULT setVisible(std::int16_t) override { return S_OK; }
  HRESULT setClientHandle(TWindowHandle) override { return S_OK; }

 private:
  // A guarded pointer, since the plug-in may outlive the window; it turns null when the window is
  // deleted.
  QPointer<TToolDocker> _form;
};

// A plug-in with a tool window; with an identifier it answers that one too; raising, getDocker raises.
class TDockerPlugin final : public Implements<TSafeInterfacedObject, IDockerHook> {
 public:
  TDockerPlugin(TToolDocker* form, std::optional<TGUID> id, bool raises = false)
      : _docker(make<TPluginDocker>(form)), _id(id), _raises(raises) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // The plug-in's own identifier is answered with its IDockerHook interface. A null obj merely
    // asks whether the identifier is known, so S_OK is enough.
    if (_id && iid == *_id) {
      if (obj) return Implements::QueryInterface(IDockerHook::iid, obj);
      return S_OK;
    }
    return Implements::QueryInterface(iid, obj);
  }
  HRESULT getDocker(IPtr<IDocker>& docker) override {
    // The failure comes as a C++ exception, not as an HRESULT, so the caller must catch it to go
    // on with the next plug-in.
    if (_raises) throw Exception("the plug-in failed");
    docker = _docker;
    return S_OK;
  }

 private:
  IPtr<IDocker> _docker;
  std::optional<TGUID> _id;
  bool _raises;
};

class MainFormDockingTest : public ::testing::Test {
 protected:
  // The slots and the step probe must be in place before make_form, because the window uses them
  // while it is being built. No window is made here, so a test can still change settings,
  // withRibbon or the probe first.
  void SetUp() override {
    _savedSettings = ProgramSettings;
    // Message boxes are answered with 1 at once, so none can hold up a test.
    _answerer = SetMessageBoxAnswerer([](const std::string&, const std::string&, int) { return 1; });
    TMainFormSlots services;
    AddDockingSlots(services);
    SetMainFormSlots(services);
    // The shell's three docked windows come at creation, before the layout loads.
    SetMainFormStepProbe([this](const char* phase, int step) {
      // The probe hears of other phases and steps too. The string_view compares the characters;
      // comparing the bare pointers would compare addresses.
      if (std::string_view(phase) != "create" || step != 21) return;
      library = new TDockerForm("LibraryForm", "Библиотека", true);
      structure = GetStructureForm();
      prices = GetPricesForm();
      // Read while the window is being built, so a test must set withRibbon before it calls
      // make_form.
      if (withRibbon) {
        ribbon = new TToolbarRibbon;
        ribbon->setObjectName("PluginStrip");
        ribbon->setCaption("Модуль");
        ribbon->resize(120, 26);
        GetMainForm()->addToolbar(ribbon);
      }
    });
  }
  void TearDown() override {
    // The window goes first, because its destructor still saves the layout and depends on the
    // slots and settings that are withdrawn below. The redirected folders last longer still: roots
    // is a member and is destroyed after TearDown.
    form.reset();
    SetMainFormStepProbe(nullptr);
    SetMainFormSlots({});
    SetMessageBoxAnswerer(_answerer);
    ProgramSettings = _savedSettings;
  }

  TMainForm& make_form() {
    // Tests that make a second window reset form first. The assignment alone would build the new
    // window before the old one was destroyed and had saved its layout.
    form = std::make_unique<TMainForm>();
    // A maximised or full-screen window would not take the size set next.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1000, 700);
    return *form;
  }

  TOwnRoots roots;
  std::unique_ptr<TMainForm> form;
  // Each creation that runs the fixture's probe fills these again, and they turn null when their
  // window is deleted, so after a reset they do not dangle.
  QPointer<TDockerForm> library, structure, prices;
  QPointer<TToolbarRibbon> ribbon;
  bool withRibbon = false;

 private:
  TProgramSettings _savedSettings;
  TMessageBoxAnswerer _answerer;
};

struct TDockState {
  Qt::DockWidgetArea area;
  bool floating;
  bool hidden;
  friend bool operator==(const TDockState&, const TDockState&) = default;
};

// Uses isHidden, not isVisible: a dock in a window that is not shown yet is invisible without
// having been hidden itself.
TDockState StateOf(TMainForm& form, TDockerForm* docker) {
  QDockWidget* dock = docker->control();
  return {form.dockWidgetArea(dock), dock->isFloating(), dock->isHidden()};
}

TEST_F(MainFormDockingTest, SavedLayoutComesBackAtTheNextCreation) {
  for (const bool useRegistry : {false, true}) {
    SCOPED_TRACE(useRegistry ? "registry" : "files");
    // Set before the window is made and left alone until it is destroyed, so that loading and
    // saving use the same place.
    ProgramSettings.features.useRegistry = useRegistry;
    TMainForm& first = make_form();
    ASSERT_TRUE(library && structure && prices);
    EXPECT_EQ(first.scrollBox()->parentWidget(), first.centralWidget());
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // Taking a dock out of the window also hides it, which is why the structure window is made
    // visible again after it is added on the left.
    first.removeDockWidget(structure->control());
    first.addDockWidget(Qt::LeftDockWidgetArea, structure->control());
    structure->set_docker_visible(true);
    library->set_docker_visible(true);
    library->control()->setFloating(true);
    prices->set_docker_visible(false);
    first.addToolBar(Qt::BottomToolBarArea, first.toolbar("MoveToolbar"));
    first.toolbar("AlignToolbar")->hide();
    first.mru()->add("/home/user/kitchen.sto");
    first.mru()->add("/home/user/hall.sto");
    // Taken while the first window lives. After the reset and the next creation the same three
    // pointers lead to the second window's docks.
    const TDockState libraryState = StateOf(first, library), structureState = StateOf(first, structure),
                     pricesState = StateOf(first, prices);
    EXPECT_EQ(structureState.area, Qt::LeftDockWidgetArea);
    EXPECT_TRUE(libraryState.floating);
    EXPECT_TRUE(pricesState.hidden);
    testing::GrabForReview(first, useRegistry ? "docking_registry" : "docking_files");
    form.reset();
    // The layout file appears in the first pass and must be absent in the second, where the user
    // store takes its place.
    EXPECT_EQ(fs::exists(roots.program("quorix.layout.xml")), !useRegistry);

    TMainForm& second = make_form();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(StateOf(second, library), libraryState);
    EXPECT_EQ(StateOf(second, structure), structureState);
    EXPECT_EQ(StateOf(second, prices), pricesState);
    EXPECT_EQ(second.toolBarArea(second.toolbar("MoveToolbar")), Qt::BottomToolBarArea);
    EXPECT_TRUE(second.toolbar("AlignToolbar")->isHidden());
    // Guards the dereference in the next check.
    ASSERT_NE(dynamic_cast<CMRU*>(second.mru()), nullptr);
    // The newest comes first: kitchen was added before hall, so hall leads the list.
    EXPECT_EQ(dynamic_cast<CMRU*>(second.mru())->items(),
              (std::vector<std::string>{"/home/user/hall.sto", "/home/user/kitchen.sto"}));
    EXPECT_EQ(second.scrollBox()->parentWidget(), second.centralWidget());
    // The second window saves as well when it is destroyed, so the files are removed after that.
    // Otherwise the first pass would leave its layout to the second.
    form.reset();
    fs::remove(roots.program("quorix.layout.xml"));
    for (const fs::path& file : roots.userStore()) fs::remove(file);
  }
}

TEST_F(MainFormDockingTest, WithTheRegistryTheStoreIsLoadedOverTheFile) {
  // A file that floats the library, and a store that docks it left.
  ProgramSettings.features.useRegistry = false;
  make_form();
  library->control()->setFloating(true);
  form.reset();
  ASSERT_TRUE(fs::exists(roots.program("quorix.layout.xml")));
  ProgramSettings.features.useRegistry = true;
  // Without a layout in the store the file holds.
  make_form();
  // The registry is on, but its store is still empty, so the floating state can only have come
  // from the file.
  EXPECT_TRUE(library->control()->isFloating());
  library->control()->setFloating(false);
  form->removeDockWidget(library->control());
  form->addDockWidget(Qt::LeftDockWidgetArea, library->control());
  // Compared after the window is gone, to show that saving to the store leaves the file unwritten.
  const auto fileTime = fs::last_write_time(roots.program("quorix.layout.xml"));
  form.reset();
  EXPECT_EQ(fs::last_write_time(roots.program("quorix.layout.xml")), fileTime);
  EXPECT_FALSE(roots.userStore().empty());
  TMainForm& again = make_form();
  // The two sources now disagree: the file still floats the library and the store docks it left.
  // The store's answer must win.
  EXPECT_FALSE(library->control()->isFloating());
  EXPECT_EQ(again.dockWidgetArea(library->control()), Qt::LeftDockWidgetArea);
}

TEST_F(MainFormDockingTest, WithoutTheRegistryTheStripsGoToTheDeskFileUnderDefault) {
  ProgramSettings.features.useRegistry = false;
  withRibbon = true;
  TMainForm& first = make_form();
  ASSERT_TRUE(ribbon);
  ribbon->move(40, ribbon->y());
  // Recorded before the strip is hidden, so the test also shows that a hidden strip keeps its
  // place.
  const QRect placed = ribbon->geometry();
  ribbon->hide();
  form.reset();
  EXPECT_TRUE(roots.userStore().empty());
  // Opened after the reset, because the desk file is written when the window is destroyed. The
  // section ends in the object name that the fixture gave the strip.
  const IPtr<IINI> desk = CreateFileINI(roots.program("quorix.dsk").string());
  EXPECT_EQ(desk->readSections(), std::vector<std::string>{"default.toolbar.PluginStrip"});
  EXPECT_EQ(desk->readString("default.toolbar.PluginStrip", "path", ""), "MainForm.TopDockBar.TopDock");
  (void)first;

  make_form();
  ASSERT_TRUE(ribbon);
  EXPECT_EQ(ribbon->geometry(), placed);
  // The strip is made anew by the probe and not hidden there, so its hidden state comes from the
  // desk file.
  EXPECT_FALSE(ribbon->getVisible());
}

TEST_F(MainFormDockingTest, ADamagedLayoutFileLeavesTheDesignedLayout) {
  // The folder of this test holds no layout yet, so the first window shows the designed one, and
  // its state is the measure for all the cases below.
  TMainForm& designed = make_form();
  const TDockState designedState = StateOf(designed, library);
  const QByteArray designedBars = designed.saveState();
  form.reset();
  // A state changed at one byte under the digest it had: Qt would trust it.
  std::string changed = EncodeLayout(designedBars).toStdString();
  // Swapping to B when the character is A, and to A otherwise, makes sure that the text really
  // differs.
  changed[changed.size() - 20] = changed[changed.size() - 20] == 'A' ? 'B' : 'A';
  // The filling alone is as long as the limit, so the tags around it carry the file over it.
  const std::string huge =
      "<?xml version=\"1.0\"?><layout>" + std::string(MaxLayoutFileSize, 'A') + "</layout>";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not xml", "\x01\x02garbage"},
      {"foreign element", "<?xml version=\"1.0\"?><docking>AAAA/w==</docking>"},
      {"bad base64", "<?xml version=\"1.0\"?><layout>AAA*A/w==</layout>"},
      {"no digest", "<?xml version=\"1.0\"?><layout>" + designedBars.toBase64().toStdString() + "</layout>"},
      {"changed state", changed},
      {"huge", huge},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // The stream is a temporary and closes here, before the window is built and reads the file.
    std::ofstream(roots.program("quorix.layout.xml"), std::ios::binary) << text;
    TMainForm& window = make_form();
    EXPECT_EQ(StateOf(window, library), designedState);
    // The full state is compared byte for byte, so a layout applied in part would be noticed as
    // well.
    EXPECT_EQ(window.saveState(), designedBars);
    EXPECT_EQ(window.scrollBox()->parentWidget(), window.centralWidget());
    // Nothing loaded is saved over the damaged file either: the file now holds the designed layout.
    form.reset();
    EXPECT_EQ(ReadLayoutFile(roots.program("quorix.layout.xml").string()), designedBars);
  }
}

TEST_F(MainFormDockingTest, PluginDockersBindTheToolsActions) {
  const test::THostInstalled installed;
  InstallToolDockers();
  // The dockers the automation layer made: one per plug-in, each given a Tools entry.
  std::vector<QPointer<TToolDocker>> dockers;
  // Replaces the fixture's probe, so library, structure and prices stay null in this test. The
  // dockers join the window first and the plug-ins the host after them, all within the same step
  // of creation.
  SetMainFormStepProbe([&](const char* phase, int step) {
    if (std::string_view(phase) != "create" || step != 21) return;
    for (int i = 0; i < 5; ++i) {
      dockers.emplace_back(new TToolDocker);
      GetMainForm()->addDocker(dockers.back());
    }
    IPluginHost* host = installed.host.get();
    // Docker 0 belongs to the plug-in that raises, 1 to 3 to those with a known identifier, and 4
    // to one that answers no identifier of its own. The raising one is added first, so the others
    // show that the work goes on after it.
    host->add(static_cast<IDockerHook*>(make<TDockerPlugin>(dockers[0], std::nullopt, true)));
    host->add(static_cast<IDockerHook*>(make<TDockerPlugin>(dockers[1], DimensionLayersPluginId)));
    host->add(static_cast<IDockerHook*>(make<TDockerPlugin>(dockers[2], FinderPluginId)));
    host->add(static_cast<IDockerHook*>(make<TDockerPlugin>(dockers[3], LightsPluginId)));
    host->add(static_cast<IDockerHook*>(make<TDockerPlugin>(dockers[4], std::nullopt)));
  });
  TMainForm& window = make_form();
  ASSERT_EQ(dockers.size(), 5u);
  // The raising plug-in is skipped: its own entry stays.
  ASSERT_NE(dockers[0]->menu_action(), nullptr);
  EXPECT_TRUE(dockers[0]->menu_action()->isVisible());
  const char* tools[] = {"ToolsDimensions", "ToolsFinder", "ToolsIllumination"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(tools[i]);
    // Docker 0 is the raising one, hence the shift by one: ToolsDimensions belongs to docker 1,
    // ToolsFinder to 2 and ToolsIllumination to 3.
    EXPECT_EQ(dockers[i + 1]->menu_action(), window.action(tools[i]));
    // Hidden first, so that the trigger has something to change.
    dockers[i + 1]->set_docker_visible(false);
    window.action(tools[i])->trigger();
    EXPECT_TRUE(dockers[i + 1]->docker_visible());
  }
  ASSERT_NE(dockers[4]->menu_action(), nullptr);
  // This plug-in answers but matches none of the three Tools actions. Its own entry is hidden,
  // unlike that of the raising plug-in.
  EXPECT_FALSE(dockers[4]->menu_action()->isVisible());
  form.reset();
  // The window is gone by now. A docker that went with it reads as null here, and deleting null
  // does nothing.
  for (const auto& docker : dockers) delete docker.data();
  UninstallToolDockers();
}

TEST_F(MainFormDockingTest, ToolsEntriesOfMissingPluginWindowsAreHidden) {
  // A host with no plug-ins added, so none of the three actions finds a window to show.
  const test::THostInstalled installed;
  TMainForm& window = make_form();
  for (const char* name : {"ToolsDimensions", "ToolsFinder", "ToolsIllumination"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(window.action(name)->isVisible());
  }
  // The structure window is one of the shell's own and needs no plug-in, so its entry stays.
  EXPECT_TRUE(window.action("ToolsStructure")->isVisible());
}

TEST_F(MainFormDockingTest, PluginStripsAndDockersJoinTheMenus) {
  withRibbon = true;
  TMainForm& window = make_form();
  ASSERT_TRUE(ribbon);
  QAction* shows = ribbon->menuAction();
  ASSERT_NE(shows, nullptr);
  EXPECT_TRUE(window.toolbarPopupMenu()->actions().contains(shows));
  EXPECT_TRUE(window.findChild<QMenu*>("ToolbarsItem")->actions().contains(shows));
  // A strip from a plug-in is held to the top dock: no other side is valid and it cannot float.
  EXPECT_EQ(ribbon->validDocks(), TValidDocks{TDockType::dtTop});
  EXPECT_FALSE(ribbon->canFloat());
  EXPECT_EQ(ribbon->parentWidget(), window.docking()->topDock());

  auto* docker = new TDockerForm("PluginForm", "Окно модуля", true);
  // Added after the window is complete, so the menu entry must also work outside creation.
  window.addDocker(docker);
  QAction* reports = window.action("ToolsReports");
  QMenu* tools = nullptr;
  // An action knows every object it was added to, which may include toolbars, so the cast picks
  // out the menu.
  for (QObject* owner : reports->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(owner)) tools = menu;
  ASSERT_NE(tools, nullptr);
  const QList<QAction*> items = tools->actions();
  const qsizetype at = items.indexOf(docker->menu_action());
  // A missing entry gives -1, and the checks below would then look at the items from index 0. The
  // order wanted is entry, separator, reports.
  ASSERT_GE(at, 0);
  EXPECT_TRUE(items[at + 1]->isSeparator());
  EXPECT_EQ(items[at + 2], reports);
  EXPECT_EQ(docker->menu_action()->text(), "Окно модуля");

  window.removeToolbar(ribbon);
  EXPECT_EQ(ribbon->parentWidget(), nullptr);
  // Back to the designed number of toolbars, so the strip has left the list as well as the dock.
  EXPECT_EQ(window.docking()->toolbars().size(), MainToolbarRows().size());
  // After the removal it has no parent that would delete it, so the test does.
  delete ribbon.data();
}

TEST_F(MainFormDockingTest, TheCaptionMenuOffersOnlyFloatingAndHiding) {
  TMainForm& window = make_form();
  QMenu* menu = window.docking()->captionMenu(library->control());
  QStringList names;
  for (QAction* item : menu->actions()) names << item->objectName();
  EXPECT_EQ(names, QStringList({"DockFloating", "DockHide"}));
  // Shown first, so that the hiding at the end is a real change.
  library->set_docker_visible(true);
  menu->findChild<QAction*>("DockFloating")->trigger();
  EXPECT_TRUE(library->control()->isFloating());
  menu->findChild<QAction*>("DockHide")->trigger();
  EXPECT_FALSE(library->docker_visible());
  // The menu is the caller's to delete.
  delete menu;
}

}  // namespace
}  // namespace quorix
