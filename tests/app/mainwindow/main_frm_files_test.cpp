// The main window's opening and closing with a stand-in editor that behaves as the scene editor
// does (element files are inserted, projects ask the close service first) and plug-ins of a test
// host: the command line, failures, recent files, the close hooks, the save question and drops.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/startup/command_line.h"
#include "app/startup/open_failure.h"
#include "app/startup/program_settings.h"
#include "core/base/byte_stream.h"
#include "core/base/class_registry.h"
#include "core/runtime/papi_plugins.h"
#include "core/stream/class_io.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

// What the editor was asked to do.
struct TEditorRecord {
  std::vector<std::string> projects;  // opened as projects ("" a new one)
  std::vector<std::string> inserted;  // element files
  std::vector<std::string> saved;
  // Keyed by the exact name that reaches openFile. A match makes the editor rethrow the stored
  // exception before it records or changes anything.
  std::map<std::string, std::exception_ptr> failures;  // by file name
  int updates = 0;
};

// The window owns this editor, while results go to a record held by reference, which must
// therefore outlive it. Work is done in openFile, saveFile, canClose, update and the name and
// modified accessors; the remaining overrides return null, empty sets or the select mode, or do
// nothing.
class TFileEditor final : public IMainFormEditor {
 public:
  explicit TFileEditor(TEditorRecord& record) : _record(record) {}

  std::string name;
  bool isModified = false;
  bool failSave = false;

  TPartsEditor* partsEditor() override { return nullptr; }
  IInterface* editorEvents() override { return nullptr; }
  INCameras* cameras() override { return nullptr; }
  IInterface* projectEvents() override { return nullptr; }
  IRenderSettings* renderSettings() override { return nullptr; }
  IControlRenderer* controlRenderer() override { return nullptr; }
  INProject* project() override { return nullptr; }
  TStreamable* projectInfo() override { return nullptr; }
  std::string fileName() override { return name; }
  void setFileName(const std::string& fileName) override { name = fileName; }
  bool modified() override { return isModified; }
  TValidCommands validCommands() override { return {}; }
  TValidCommands projectValidCommands() override { return {}; }
  TEditorMode mode() override { return emSelect; }
  void setMode(TEditorMode) override {}
  TEditorFlags flags() override { return {}; }
  void setFlags(TEditorFlags) override {}
  void setOrientation(TNViewOrientation) override {}
  void setSnapToGrid(bool) override {}
  void setAutoCenter(bool) override {}
  void setPreview(bool) override {}
  void setFactory(IEntityFactory*) override {}
  void update(bool, bool) override { ++_record.updates; }
  // Asks back through the global main form, so a window must be registered by then. The close
  // hooks and the save question run there, and the editor merely obeys the answer.
  bool canClose() override { return GetMainForm()->canCloseProject(); }
  // As the scene editor: element files (".e3d" here) are inserted, anything else replaces the
  // project once the close service allows it.
  bool openFile(const std::string& fileName) override {
    // Looked up before the extension and before canClose, so a failing open starts no close round
    // and leaves the name and the record as they were.
    if (const auto failure = _record.failures.find(fileName); failure != _record.failures.end())
      std::rethrow_exception(failure->second);
    // An element joins the project that is already open, so no close question is asked and name
    // and isModified keep their values.
    if (fileName.ends_with(".e3d")) {
      _record.inserted.push_back(fileName);
      return true;
    }
    // A refusal returns false with name, isModified and projects untouched, so the old project
    // simply stays open.
    if (!canClose()) return false;
    // An empty name is recorded too: a new project arrives here as an open of "", which is why
    // startup 1 expects the list {""}.
    _record.projects.push_back(fileName);
    name = fileName;
    isModified = false;
    return true;
  }
  void saveFile(const std::string& fileName) override {
    // Recorded before the possible throw, so a failed attempt still counts: the failing row of the
    // save question expects "/p/A.qpr" here although the project stays open.
    _record.saved.push_back(fileName);
    // Thrown before name and isModified change, so after a failure the project keeps its old name
    // and stays modified.
    if (failSave) throw EFCreateError("cannot create");
    name = fileName;
    isModified = false;
  }
  void command(TEditorCommand) override {}
  void alignRoom(const T3DAlignment&) override {}
  void alignSelection(const T3DAlignment&) override {}
  void distanceSelection(const T3DAlignment&) override {}
  void distributeSelection(TAxis) override {}
  void rotateSelects(TAxis, bool) override {}
  void setOrigin(bool) override {}
  void projectProperties(bool) override {}
  void roomProperties(bool) override {}
  void print(bool) override {}
  void selectMaterial(const std::string&) override {}
  void validateDimensionLayer() override {}

 private:
  TEditorRecord& _record;
};

// Answers at once from openName and saveName instead of showing a dialog. nullopt, the initial
// value, stands for a cancelled dialog.
struct TDialogs final : IMainFileDialogs {
  std::optional<std::string> openName, saveName;
  int opened = 0, saveAsked = 0;
  std::optional<std::string> chooseOpenFile() override {
    ++opened;
    return openName;
  }
  std::optional<std::string> chooseSaveFile() override {
    ++saveAsked;
    return saveName;
  }
  void setInitialFolder(const std::string&) override {}
};

// Refuses when told to, raises when told to (after refusing, if both), and counts its calls.
class TCloseHook final : public Implements<TSafeInterfacedObject, INHook_before_project_close> {
 public:
  TCloseHook(bool refuse, bool raise) : _refuse(refuse), _raise(raise) {}
  int calls = 0;
  void execute(INProject*, bool& may) override {
    ++calls;
    // Written on a refusal and otherwise left alone, so an agreeing hook does not turn an earlier
    // refusal back. It also precedes the throw, so the caller already holds false when the
    // exception arrives.
    if (_refuse) may = false;
    if (_raise) throw Exception("the hook failed");
  }

 private:
  bool _refuse, _raise;
};

class TBeforeClose final : public Implements<TSafeInterfacedObject, IBeforeCloseHook> {
 public:
  // Bare pointers kept for comparing identity; they hold no reference and are not dereferenced.
  std::vector<IInterface*> projects;
  HRESULT beforeClose(IInterface* project) override {
    projects.push_back(project);
    return S_OK;
  }
};

class MainFormFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ProgramSettings is global, and the window writes to it as projects close (lastProject, for
    // one), so the whole of it is copied here and put back in TearDown.
    _savedSettings = ProgramSettings;
    ProgramSettings.general.startup = 5;
    // Message boxes are answered here instead of on screen: the text goes to boxes and the next
    // queued answer is returned, or IDOK once the queue is empty. The previous answerer is kept
    // for TearDown.
    _answerer = SetMessageBoxAnswerer([this](const std::string& text, const std::string&, int) {
      boxes.push_back(text);
      if (answers.empty()) return IDOK;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    // Must be in place before make_form, because the window asks the factory for its editor while
    // it is being built. The window gets ownership; the editor member is a borrowed pointer that
    // dangles once form is reset, until the next window is made.
    SetMainFormEditorFactory([this](TClearScrollbox*) {
      auto made = std::make_unique<TFileEditor>(record);
      editor = made.get();
      return made;
    });
  }
  void TearDown() override {
    // The window goes first, while the factory, the slots and the answerer are still those of the
    // test. The settings come back last, which undoes whatever the window's end wrote to them.
    form.reset();
    SetMainFormEditorFactory(nullptr);
    SetMainFormWindows({});
    SetMainFormAutomation({});
    SetMessageBoxAnswerer(_answerer);
    ProgramSettings = _savedSettings;
  }

  TMainForm& make_form() {
    // A new window would be built before the assignment releases an older one. The loops of this
    // file therefore reset form at the end of each round, so two windows do not exist at once.
    form = std::make_unique<TMainForm>();
    auto made = std::make_unique<TDialogs>();
    // Taken before the move, since the window owns the dialogs from then on. The pointer is valid
    // until form is reset.
    dialogs = made.get();
    form->setFileDialogs(std::move(made));
    return *form;
  }

  std::vector<std::string> recent() {
    // The window hands its list out as an interface, so the items are read through a cast to CMRU;
    // a failed cast gives an empty list instead of a null access.
    auto* list = dynamic_cast<CMRU*>(form->mru());
    return list ? list->items() : std::vector<std::string>{};
  }

  std::string file(const std::string& name) {
    const std::string path = (folder.path() / name).string();
    std::ofstream(path) << "x";
    return path;
  }

  testing::TTempFolder folder;
  test::THostInstalled host;
  TEditorRecord record;
  TFileEditor* editor = nullptr;
  TDialogs* dialogs = nullptr;
  std::vector<std::string> boxes;
  std::deque<int> answers;
  // Declared after the folder, the host and the record, so it is destroyed before them even where
  // TearDown has not reset it.
  std::unique_ptr<TMainForm> form;

 private:
  TProgramSettings _savedSettings;
  TMessageBoxAnswerer _answerer;
};

TEST_F(MainFormFilesTest, CommandLines) {
  const std::string last = file("last.qpr");
  struct TCase {
    std::vector<std::string> parameters;
    std::int32_t startup;
    std::string lastProject;
    int welcome;  // 0: no welcome window
    bool openGLAfter;
    std::vector<std::string> projects;
    bool visible;
  };
  // Switches match in either case and with "-" or "/". Software wins in both orders: "-software
  // /OPENGL" and "/opengl -SoftWare" both end with OpenGL off. In "-config v /p/flat.qpr" the v
  // belongs to the switch and the path after it is opened. Startup 0 opens the file chosen in the
  // dialog when the welcome answers 103, and nothing when there is no welcome.
  const TCase cases[] = {
      {{"-software", "/OPENGL"}, 5, "", 0, false, {}, true},
      {{"/opengl", "-SoftWare"}, 5, "", 0, false, {}, true},
      {{"-OpenGL", "on"}, 5, "", 0, true, {}, true},
      {{"-config", "v", "/p/flat.qpr"}, 5, "", 0, false, {"/p/flat.qpr"}, true},
      {{"-Embedding"}, 1, "", 101, false, {}, false},
      {{}, 4, (folder.path() / "vanished.qpr").string(), 0, false, {}, true},
      {{}, 4, last, 0, false, {last}, true},
      {{}, 1, "", 0, false, {""}, true},
      {{}, 0, "", 103, false, {"/p/chosen.qpr"}, true},
      {{}, 0, "", 0, false, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.parameters.empty() ? "startup " + std::to_string(c.startup) : c.parameters.front());
    ProgramSettings.display.openglUse = false;
    ProgramSettings.general.startup = c.startup;
    ProgramSettings.general.lastProject = c.lastProject;
    int welcomed = 0;
    TMainFormWindows windows;
    // A zero leaves the slot empty, as in a program without a welcome window; otherwise the call
    // is counted and the row's value is its answer.
    if (c.welcome) windows.welcome = [&] { return ++welcomed, c.welcome; };
    SetMainFormWindows(windows);
    record = {};
    boxes.clear();
    TMainForm& main = make_form();
    // Building the window may already refresh the editor, so the count restarts here and the 1
    // expected below belongs to the command line alone.
    record.updates = 0;
    dialogs->openName = "/p/chosen.qpr";
    main.command_line(TCommandLine(c.parameters));
    EXPECT_EQ(ProgramSettings.display.openglUse, c.openGLAfter);
    EXPECT_EQ(record.projects, c.projects);
    EXPECT_EQ(main.isVisible(), c.visible);
    // A window that stays hidden must not ask: "-Embedding" offers 101 but expects 0 calls, while
    // startup 0 with 103 expects 1.
    EXPECT_EQ(welcomed, c.welcome && c.visible ? 1 : 0);
    EXPECT_EQ(record.updates, 1);
    EXPECT_TRUE(boxes.empty());
    form.reset();
  }
}

TEST_F(MainFormFilesTest, EachFailureIsToldWithTheNameAsPassedAndTheNameLeavesTheRecentFiles) {
  // EWrongFile is the one row whose own message reaches the user, in brackets after the name. The
  // other classes get fixed wording, and an exception of no known file class falls to the general
  // read error.
  const std::pair<std::exception_ptr, std::string> cases[] = {
      {std::make_exception_ptr(EWrongFile("версия 9")),
       "Неправильный тип или версия файла: a/b.qpr (версия 9)"},
      {std::make_exception_ptr(EClassNotFound("TNoSuchPart")), "Файл поврежден: a/b.qpr"},
      {std::make_exception_ptr(EFCreateError("x")), "Невозможно создать файл: a/b.qpr"},
      {std::make_exception_ptr(EFOpenError("x")), "Нет доступа к файлу: a/b.qpr"},
      {std::make_exception_ptr(std::runtime_error("x")), "Ошибка чтения файла: a/b.qpr"},
  };
  TMainForm& main = make_form();
  for (const auto& [failure, text] : cases) {
    record.failures["a/b.qpr"] = failure;
    // Added anew for each failure, so the empty list afterwards proves a removal and not that the
    // name was missing from the start.
    main.mru()->add("a/b.qpr");
    boxes.clear();
    EXPECT_FALSE(main.open_file("a/b.qpr"));
    EXPECT_EQ(boxes, std::vector<std::string>{text});
    EXPECT_TRUE(recent().empty());
  }
  // A successful open takes the name out as well: a project is not offered as a recent file while
  // it is open.
  main.mru()->add("/p/ok.qpr");
  EXPECT_TRUE(main.openFile("/p/ok.qpr"));
  EXPECT_TRUE(recent().empty());
}

TEST_F(MainFormFilesTest, AnOpenProjectReturnsToTheRecentFilesWhenItCloses) {
  TMainForm& main = make_form();
  ASSERT_TRUE(main.open_file("/p/A.qpr"));
  EXPECT_TRUE(recent().empty());
  // Opening B closes A on the way. The editor asks canClose, the window agrees and puts A into the
  // recent files and lastProject, and then B becomes the open project.
  ASSERT_TRUE(main.open_file("/p/B.qpr"));
  EXPECT_EQ(recent(), std::vector<std::string>{"/p/A.qpr"});
  EXPECT_EQ(ProgramSettings.general.lastProject, "/p/A.qpr");
  EXPECT_TRUE(main.can_close_project());
  EXPECT_EQ(recent(), (std::vector<std::string>{"/p/B.qpr", "/p/A.qpr"}));
  EXPECT_EQ(ProgramSettings.general.lastProject, "/p/B.qpr");
  // A new project clears the last project.
  ASSERT_TRUE(main.runAction("FileNew"));
  // The editor's name is now empty, and that empty name is what the close stores as the last
  // project.
  EXPECT_TRUE(main.can_close_project());
  EXPECT_EQ(ProgramSettings.general.lastProject, "");
  // Picking a recent file opens it.
  auto* list = dynamic_cast<CMRU*>(main.mru());
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->getMenuItem(), nullptr);
  // The items are filled in when their menu is about to open, so the signal is sent by hand to
  // each menu that shows the list's action.
  for (QObject* each : list->getMenuItem()->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(each)) emit menu->aboutToShow();
  ASSERT_FALSE(list->menuItems().empty());
  // Still B: closing the unnamed project added no entry above it. The "&1" makes the digit the
  // item's access key.
  EXPECT_EQ(list->menuItems().front()->text(), "&1 /p/B.qpr");
  if (auto* menu = qobject_cast<QMenu*>(list->getMenuItem()->parent())) {
    menu->popup({0, 0});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    testing::GrabForReview(*menu, "main_form_recent_files");
    menu->hide();
  }
  list->menuItems().front()->trigger();
  EXPECT_EQ(record.projects.back(), "/p/B.qpr");
}

TEST_F(MainFormFilesTest, ARefusingHookKeepsTheWindowAndTheProjectAndEveryHookRuns) {
  const IPtr<TBeforeClose> before = make<TBeforeClose>();
  const IPtr<TCloseHook> refusing = make<TCloseHook>(true, false);
  // Stands behind the refusing hook, so its calls show that the round goes on after a refusal.
  const IPtr<TCloseHook> after = make<TCloseHook>(false, false);
  for (IInterface* plugin : std::initializer_list<IInterface*>{before.get(), refusing.get(), after.get()})
    host.host->add(plugin);
  // Serves merely as an object with an address of its own to compare with; it is not added to the
  // host.
  IPtr<IInterface> wrapper = make<TBeforeClose>();
  TMainFormAutomation automation;
  automation.projectWrapperOf = [&](TPartsEditor*) { return wrapper; };
  SetMainFormAutomation(automation);
  TMainForm& main = make_form();
  // Set directly, so no opening comes first and the hooks see exactly two rounds: one from close
  // and one from FileNew.
  editor->name = "/p/A.qpr";
  main.show();
  EXPECT_FALSE(main.close());
  EXPECT_TRUE(main.isVisible());
  // True means that the action ran, not that a project was made: the refusal comes later, from
  // canClose inside the editor's openFile.
  EXPECT_TRUE(main.runAction("FileNew"));
  EXPECT_TRUE(record.projects.empty());
  EXPECT_EQ(editor->name, "/p/A.qpr");
  EXPECT_EQ(refusing->calls, 2);
  EXPECT_EQ(after->calls, 2);
  // The expected list takes its length from the recorded one, so this compares which project was
  // passed and leaves the number of calls open.
  EXPECT_EQ(before->projects, std::vector<IInterface*>(before->projects.size(), wrapper.get()));
  EXPECT_TRUE(recent().empty());
}

TEST_F(MainFormFilesTest, ARaisingHookIsSkippedAndItsRefusalCounts) {
  struct TCase {
    bool refuse;
    bool expected;
  };
  // A hook that refuses and then raises gives false, because its refusal was already written. One
  // that raises without refusing gives true, so a failure by itself does not block the close.
  for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
    // Takes out the hooks of the round before; otherwise the first row's refusing hook would
    // decide the second row too.
    host.host->removeAll();
    const IPtr<TCloseHook> raising = make<TCloseHook>(c.refuse, true);
    const IPtr<TCloseHook> next = make<TCloseHook>(false, false);
    host.host->add(raising.get());
    host.host->add(next.get());
    TMainForm& main = make_form();
    EXPECT_EQ(main.can_close_project(), c.expected);
    EXPECT_EQ(next->calls, 1);
    form.reset();
  }
}

TEST_F(MainFormFilesTest, AModifiedProjectIsOfferedToBeSaved) {
  struct TCase {
    const char* name;
    int answer;
    std::optional<std::string> saveAs;
    bool failSave;
    bool closes;
    std::vector<std::string> saved;
    const char* question;
  };
  // No closes without saving and Cancel keeps the project open. Yes needs a save that succeeds: a
  // raised error keeps the project open, and so does an unnamed project whose name dialog is
  // cancelled (nullopt).
  const TCase cases[] = {
      {"/p/A.qpr", IDYES, std::nullopt, false, true, {"/p/A.qpr"}, "Сохранить изменения в проекте /p/A.qpr?"},
      {"/p/A.qpr", IDNO, std::nullopt, false, true, {}, "Сохранить изменения в проекте /p/A.qpr?"},
      {"/p/A.qpr", IDCANCEL, std::nullopt, false, false, {}, "Сохранить изменения в проекте /p/A.qpr?"},
      {"/p/A.qpr", IDYES, std::nullopt, true, false, {"/p/A.qpr"}, "Сохранить изменения в проекте /p/A.qpr?"},
      {"", IDYES, "/p/new.qpr", false, true, {"/p/new.qpr"}, "Сохранить изменения в проекте без имени?"},
      {"", IDYES, std::nullopt, false, false, {}, "Сохранить изменения в проекте без имени?"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
    record = {};
    TMainForm& main = make_form();
    editor->name = c.name;
    editor->isModified = true;
    editor->failSave = c.failSave;
    // A marker that no close would store, so a refused close can be seen to leave the setting
    // alone.
    ProgramSettings.general.lastProject = "unchanged";
    dialogs->saveName = c.saveAs;
    boxes.clear();
    // The second answer is for the error box of a failed save, which follows the question. For the
    // same reason the question is looked for at the front of boxes.
    answers = {c.answer, IDOK};
    EXPECT_EQ(main.can_close_project(), c.closes);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), c.question);
    EXPECT_EQ(record.saved, c.saved);
    // The name is read after the save, so an unnamed project saved as "/p/new.qpr" leaves that
    // name in the setting.
    EXPECT_EQ(ProgramSettings.general.lastProject, c.closes ? editor->name : "unchanged");
    form.reset();
  }
  // An unmodified project closes without a question.
  TMainForm& main = make_form();
  boxes.clear();
  EXPECT_TRUE(main.can_close_project());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFormFilesTest, ATemplateOpensAsAnUnnamedProject) {
  TMainForm& main = make_form();
  // The editor opens the template under its own path and the window then clears the name. The next
  // save has to ask for one, so the template file is not overwritten.
  main.open_template("/p/kitchen.tpl");
  EXPECT_EQ(record.projects, std::vector<std::string>{"/p/kitchen.tpl"});
  EXPECT_EQ(editor->name, "");
  editor->isModified = true;
  dialogs->saveName = "/p/mine.qpr";
  answers = {IDYES};
  EXPECT_TRUE(main.can_close_project());
  EXPECT_EQ(record.saved, std::vector<std::string>{"/p/mine.qpr"});
}

TEST_F(MainFormFilesTest, DropsInsertElementsUntilAProjectOpens) {
  TMainForm& main = make_form();
  ASSERT_TRUE(main.open_file("/p/room.qpr"));
  main.drop_files({"/p/a.e3d", "/p/b.e3d", "/p/c.e3d"});
  EXPECT_EQ(record.inserted, (std::vector<std::string>{"/p/a.e3d", "/p/b.e3d", "/p/c.e3d"}));
  record = {};
  // The project ends the batch: other.qpr opens, and d.e3d and third.qpr behind it are dropped.
  // Had the loop gone on, d.e3d would land in the new project and third.qpr would replace it.
  main.drop_files({"/p/other.qpr", "/p/d.e3d", "/p/third.qpr"});
  EXPECT_EQ(record.projects, std::vector<std::string>{"/p/other.qpr"});
  EXPECT_TRUE(record.inserted.empty());
}

TEST_F(MainFormFilesTest, LibraryDialogsByKindAndTab) {
  std::vector<std::string> shown;
  TMainFormWindows windows;
  windows.libraryDialog = [&](const std::string& name, bool save, TLibraryTabKind tab) {
    shown.push_back(name + (save ? " save " : " open ") + std::to_string(static_cast<int>(tab)));
    return true;
  };
  // Answers false, so the result for "c" shows that the dialog's own answer is handed back to the
  // caller.
  windows.materialDialog = [&](const std::string& name) {
    return shown.push_back(name + " material"), false;
  };
  windows.templateDialog = [&](const std::string& name) { return shown.push_back(name + " template"), true; };
  SetMainFormWindows(windows);
  TMainForm& main = make_form();
  EXPECT_FALSE(main.showLibraryDialog("a", -1, 0));
  EXPECT_TRUE(shown.empty());
  // A tab outside the range is folded modulo 3: -1 becomes 2 here, and 4 becomes 1 in the next
  // call. A kind of -1, as above, opens nothing and gives false.
  EXPECT_TRUE(main.showLibraryDialog("a", 0, -1));
  EXPECT_TRUE(main.showLibraryDialog("b", 5, 4));
  EXPECT_FALSE(main.showLibraryDialog("c", 2, 0));
  EXPECT_TRUE(main.showLibraryDialog("d", 7, 3));
  EXPECT_EQ(shown, (std::vector<std::string>{"a open 2", "b save 1", "c material", "d template"}));
  // Emptied while the window exists, and the same kind now gives false: the slots are looked up at
  // each call, not copied when the window is built.
  SetMainFormWindows({});
  EXPECT_FALSE(main.showLibraryDialog("a", 0, 0));
}

TEST_F(MainFormFilesTest, TheShellsDialogsAreReachedThroughTheirSlots) {
  TMainFormWindows windows;
  windows.chooseTemplate = [] { return std::optional<std::string>("/p/kitchen.tpl"); };
  std::optional<bool> offeredGrid;
  // Plays a user in the options dialog: notes the grid state offered, changes a setting, and
  // applies the opposite grid. The setting is written before apply, so anything apply reads again
  // already has the new value.
  windows.options = [&](bool showGrid, std::function<void(bool)> apply) {
    offeredGrid = showGrid;
    ProgramSettings.edit.snapToGrid = true;
    apply(!showGrid);
  };
  int abouts = 0;
  windows.about = [&] { ++abouts; };
  SetMainFormWindows(windows);
  TMainForm& main = make_form();
  main.action("FileNewTemplate")->trigger();
  // A template chosen here takes the same path as open_template: the editor opens it and its name
  // is then cleared.
  EXPECT_EQ(record.projects, std::vector<std::string>{"/p/kitchen.tpl"});
  EXPECT_EQ(editor->name, "");
  const bool grid = main.grid();
  main.action("ToolsOptions")->trigger();
  EXPECT_EQ(offeredGrid, grid);
  EXPECT_EQ(main.grid(), !grid);
  EXPECT_TRUE(main.snap());
  auto* about = main.findChild<QAction*>("AboutItem");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isEnabled());
  about->trigger();
  EXPECT_EQ(abouts, 1);
}

}  // namespace
}  // namespace quorix
