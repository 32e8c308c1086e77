// The main window with a recording stand-in for the scene editor and counting render settings:
// its view state, commands, command states, status bar and life.
#include "app/mainwindow/main_frm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QWidgetAction>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/mainwindow/main_form_links.h"
#include "app/startup/program_settings.h"
#include "core/base/byte_stream.h"
#include "core/config/paths.h"
#include "scene/cameras/figures_views.h"
#include "scene/shapes/shape_io.h"
#include "scene/shapes/shapes.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

// Counts every setter call by name.
class TCountingSettings final : public CRenderSettings {
 public:
  // A setter enters the map on its first call, so after a clear the size is the number of
  // different setters called.
  std::map<std::string, int> calls;

  // Like the setters below, it counts first and then passes the value to the base class, so the
  // getters keep returning real state.
  void setQuality(TRenderQuality v) override { ++calls["setQuality"], CRenderSettings::setQuality(v); }
  void setAxes(TRenderAxes v) override { ++calls["setAxes"], CRenderSettings::setAxes(v); }
  void setDetails(TRenderSimplify v) override { ++calls["setDetails"], CRenderSettings::setDetails(v); }
  void setLines(bool v) override { ++calls["setLines"], CRenderSettings::setLines(v); }
  void setTransparent(bool v) override { ++calls["setTransparent"], CRenderSettings::setTransparent(v); }
  void setShaded(bool v) override { ++calls["setShaded"], CRenderSettings::setShaded(v); }
  void setShadowMap(bool v) override { ++calls["setShadowMap"], CRenderSettings::setShadowMap(v); }
  void setAntialias(bool v) override { ++calls["setAntialias"], CRenderSettings::setAntialias(v); }
  void setReflections(bool v) override { ++calls["setReflections"], CRenderSettings::setReflections(v); }
  void setLabels(bool v) override { ++calls["setLabels"], CRenderSettings::setLabels(v); }
  void setDimensions(bool v) override { ++calls["setDimensions"], CRenderSettings::setDimensions(v); }
  void setHidden(bool v) override { ++calls["setHidden"], CRenderSettings::setHidden(v); }
  void setGrid(bool v) override { ++calls["setGrid"], CRenderSettings::setGrid(v); }
  void setBackground(bool v) override { ++calls["setBackground"], CRenderSettings::setBackground(v); }
};

// What the window asked of its editor, in order.
struct TEditorLog {
  std::vector<std::string> calls;
  std::vector<T3DAlignment> alignments;
  std::vector<TAxis> axes;
  std::vector<TEditorCommand> commands;
  int updates = 0;
  std::vector<bool> previews;
  // Set by the editor's destructor. The log outlives the editor, so a test can still ask after the
  // window is gone.
  bool destroyed = false;
};

// Writes what it is told into the log and calls the window back for modes and flags, since those
// round trips are what moves the window's check marks. Project, cameras and renderer are null, so
// the window has to manage without them.
class TFakeEditor final : public IMainFormEditor {
 public:
  // The render settings are the fixture's own object, shared by reference count, so a test sees
  // the very setters the window calls.
  TFakeEditor(TEditorLog& log, IRenderSettings* settings) : _log(log), _settings(settings) {}
  ~TFakeEditor() override { _log.destroyed = true; }

  TEditorMode modeValue = emSelect;
  TValidCommands valid;
  std::string name;
  bool isModified = false;
  bool failSave = false;

  TPartsEditor* partsEditor() override { return nullptr; }
  IInterface* editorEvents() override { return nullptr; }
  INCameras* cameras() override { return nullptr; }
  IInterface* projectEvents() override { return nullptr; }
  IRenderSettings* renderSettings() override { return _settings.get(); }
  IControlRenderer* controlRenderer() override { return nullptr; }
  INProject* project() override { return nullptr; }
  TStreamable* projectInfo() override { return nullptr; }
  std::string fileName() override { return name; }
  void setFileName(const std::string& fileName) override { name = fileName; }
  bool modified() override { return isModified; }
  // Both command sets come from the one field, so a test has one place to say what is possible.
  TValidCommands validCommands() override { return valid; }
  TValidCommands projectValidCommands() override { return valid; }
  TEditorMode mode() override { return modeValue; }
  void setMode(TEditorMode mode) override {
    _log.calls.push_back("setMode");
    // Assigned before the window is called back, so a call of mode from there already reads the
    // new value. With no window registered the chain ends here.
    modeValue = mode;
    // As the editor does: the host accepts, then shows.
    if (IMainForm* host = GetMainForm()) host->setMode(host->acceptMode(mode));
  }
  TEditorFlags flags() override { return _flags; }
  void setFlags(TEditorFlags flags) override {
    // Stored first, as with the mode, so flags already agrees with what the window is then told.
    _flags = flags;
    if (IMainForm* host = GetMainForm()) host->setFlags(flags);
  }
  void setOrientation(TNViewOrientation) override { _log.calls.push_back("setOrientation"); }
  void setSnapToGrid(bool) override { _log.calls.push_back("setSnapToGrid"); }
  void setAutoCenter(bool) override { _log.calls.push_back("setAutoCenter"); }
  void setPreview(bool value) override { _log.previews.push_back(value); }
  void setFactory(IEntityFactory*) override {}
  void update(bool, bool) override { ++_log.updates; }
  bool canClose() override { return true; }
  bool openFile(const std::string& fileName) override {
    name = fileName;
    return true;
  }
  void saveFile(const std::string& fileName) override {
    // Logged together with the name and before the possible throw, so failed attempts are counted
    // too; the autosave test relies on that.
    _log.calls.push_back("saveFile " + fileName);
    if (failSave) throw EFCreateError("cannot create");
    name = fileName;
    isModified = false;
  }
  void command(TEditorCommand command) override { _log.commands.push_back(command); }
  void alignRoom(const T3DAlignment& a) override { record("alignRoom", a); }
  void alignSelection(const T3DAlignment& a) override { record("alignSelection", a); }
  void distanceSelection(const T3DAlignment& a) override { record("distanceSelection", a); }
  void distributeSelection(TAxis axis) override {
    _log.calls.push_back("distributeSelection");
    _log.axes.push_back(axis);
  }
  void rotateSelects(TAxis, bool) override { _log.calls.push_back("rotateSelects"); }
  void setOrigin(bool) override { _log.calls.push_back("setOrigin"); }
  void projectProperties(bool) override {}
  void roomProperties(bool) override {}
  void print(bool preview) override { _log.calls.push_back(preview ? "print preview" : "print"); }
  void selectMaterial(const std::string&) override {}
  void validateDimensionLayer() override {}

 private:
  // Shared by the three alignment calls, so entry n of alignments belongs to the n-th of them in
  // calls.
  void record(const char* call, const T3DAlignment& a) {
    _log.calls.push_back(call);
    _log.alignments.push_back(a);
  }

  TEditorLog& _log;
  IPtr<IRenderSettings> _settings;
  TEditorFlags _flags;
};

// Answers the file dialogs with given names.
struct TFakeDialogs final : IMainFileDialogs {
  std::optional<std::string> openName, saveName;
  int saveAsked = 0;
  std::optional<std::string> chooseOpenFile() override { return openName; }
  std::optional<std::string> chooseSaveFile() override {
    ++saveAsked;
    return saveName;
  }
  void setInitialFolder(const std::string&) override {}
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _savedSettings = ProgramSettings;
    // Keeps the text and answers at once; a real box would wait for a user and stop the run.
    _answerer = SetMessageBoxAnswerer([this](const std::string& text, const std::string&, int) {
      boxes.push_back(text);
      return 1;
    });
    // Set before a window is built, because the shape list is filled then. The folder is empty, so
    // the list starts with the rectangle alone.
    ShapeTemplatesFolder = folder.path();
    settings = make<TCountingSettings>();
    // The window takes the editor while it is being built. The borrowed pointer stays usable until
    // that window is destroyed.
    SetMainFormEditorFactory([this](TClearScrollbox*) {
      auto made = std::make_unique<TFakeEditor>(log, settings.get());
      editor = made.get();
      return made;
    });
  }
  void TearDown() override {
    // First, while the log, the settings and the answerer that the closing window may still use
    // are in place.
    form.reset();
    SetMainFormEditorFactory(nullptr);
    // A probe refers to locals of the test that set it, so it must not outlast that test.
    SetMainFormStepProbe(nullptr);
    SetMessageBoxAnswerer(_answerer);
    ProgramSettings = _savedSettings;
  }

  TMainForm& make_form() {
    form = std::make_unique<TMainForm>();
    auto dialogs = std::make_unique<TFakeDialogs>();
    this->dialogs = dialogs.get();
    form->setFileDialogs(std::move(dialogs));
    // Building the window already sets the view state and calls the editor, so these logs are
    // emptied to hold what the test itself causes. The counts of updates and previews are not
    // reset here; the resize test does that for itself.
    settings->calls.clear();
    log.calls.clear();
    log.commands.clear();
    return *form;
  }

  testing::TTempFolder folder;
  IPtr<TCountingSettings> settings;
  TEditorLog log;
  TFakeEditor* editor = nullptr;
  TFakeDialogs* dialogs = nullptr;
  std::vector<std::string> boxes;
  std::unique_ptr<TMainForm> form;

 private:
  TProgramSettings _savedSettings;
  TMessageBoxAnswerer _answerer;
};

TEST_F(MainFormTest, StoredViewStateIsFoldedIntoRangeAndChecked) {
  struct TCase {
    std::int32_t mode, axes;
    const char* quality;
    const char* axesAction;
  };
  // Values are folded modulo, not cut off at the ends. With four qualities 7 and -1 both become 3,
  // ViewTextures; with three kinds of axes 4 becomes 1, ViewAxesObject, and -1 becomes 2,
  // ViewAxesScene. Values in range, 1 and 2, stay.
  for (const TCase& c :
       {TCase{7, 4, "ViewTextures", "ViewAxesObject"}, TCase{-1, -1, "ViewTextures", "ViewAxesScene"},
        TCase{1, 2, "ViewWhite", "ViewAxesScene"}}) {
    ProgramSettings.display.mode = c.mode;
    ProgramSettings.display.axes = c.axes;
    TMainForm& main = make_form();
    for (const char* name : {"ViewWireframe", "ViewWhite", "ViewColors", "ViewTextures"})
      EXPECT_EQ(main.action(name)->isChecked(), std::string(name) == c.quality) << c.mode << " " << name;
    for (const char* name : {"ViewAxesNone", "ViewAxesObject", "ViewAxesScene"})
      EXPECT_EQ(main.action(name)->isChecked(), std::string(name) == c.axesAction) << c.axes << " " << name;
    // The check marks alone would not show that the state was passed on, so the settings object is
    // compared with the window as well.
    EXPECT_EQ(settings->getQuality(), main.quality());
    EXPECT_EQ(settings->getAxes(), main.axes());
  }
}

TEST_F(MainFormTest, EachViewToggleCallsItsSetterOnceAndWritesItsSetting) {
  struct TCase {
    const char* action;
    const char* setter;
    // Points into the global settings, so one table row can read the value before and after the
    // trigger.
    bool* setting;
  };
  auto& d = ProgramSettings.display;
  const TCase cases[] = {
      {"ViewLines", "setLines", &d.lines},
      {"ViewTransparent", "setTransparent", &d.transparency},
      {"ViewShaded", "setShaded", &d.shading},
      {"ViewShadowMap", "setShadowMap", &d.shadowMap},
      {"ViewAntialias", "setAntialias", &d.antialias},
      {"ViewReflections", "setReflections", &d.reflections},
      {"ViewLabels", "setLabels", &d.labels},
      {"ViewDimensions", "setDimensions", &d.dimensions},
      {"ViewGrid", "setGrid", &d.grid},
      {"ViewHidden", "setHidden", &d.hidden},
      {"ViewBackground", "setBackground", &d.background},
  };
  TMainForm& main = make_form();
  for (const TCase& c : cases) {
    // Taken from the setting, not assumed, so a row holds whichever way its default stands.
    const bool before = *c.setting;
    ASSERT_EQ(main.action(c.action)->isChecked(), before) << c.action;
    settings->calls.clear();
    main.action(c.action)->trigger();
    EXPECT_EQ(*c.setting, !before) << c.action;
    EXPECT_EQ(main.action(c.action)->isChecked(), !before) << c.action;
    EXPECT_EQ(settings->calls[c.setter], 1) << c.action;
    // One different setter in the map: switching one part of the view must not send the others
    // again.
    EXPECT_EQ(settings->calls.size(), 1u) << c.action;
  }
  // The editor's own switches go to the editor.
  log.calls.clear();
  main.action("ViewSnap")->trigger();
  main.action("ViewAutocenter")->trigger();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"setSnapToGrid", "setAutoCenter"}));
  EXPECT_TRUE(ProgramSettings.edit.snapToGrid);
  EXPECT_TRUE(ProgramSettings.edit.followFocus);
}

TEST_F(MainFormTest, CtrlWCyclesTheAxes) {
  ProgramSettings.display.axes = raNone;
  TMainForm& main = make_form();
  // Starting from none, three steps visit both kinds of axes and return to none, which proves the
  // wrap at the end.
  for (const TRenderAxes expected : {raObject, raScene, raNone}) {
    main.action("ViewAxesSwitch")->trigger();
    EXPECT_EQ(main.axes(), expected);
    EXPECT_EQ(settings->getAxes(), expected);
  }
  EXPECT_EQ(main.action("ViewAxesSwitch")->shortcut(), QKeySequence("Ctrl+W"));
}

TEST_F(MainFormTest, AlignMoveAndDistanceActionsPassTheirAxisAndSide) {
  TMainForm& main = make_form();
  const std::pair<const char*, const char*> kinds[] = {{"ElementAlignRoom", "alignRoom"},
                                                       {"ElementAlign", "alignSelection"},
                                                       {"ElementDistance", "distanceSelection"}};
  // The order carries the meaning: three sides for each axis, X, Y, Z. Code 5, "YCenter", gives (5
  // - 1) / 3 = 1, the Y axis, and (5 - 1) % 3 = 1, the centre. Moving a name would break both
  // checks below.
  const char* const sides[] = {"Left", "XCenter", "Right",   "Bottom", "YCenter",
                               "Top",  "Back",    "ZCenter", "Front"};
  int count = 0;
  for (const auto& [prefix, call] : kinds) {
    for (int code = 1; code <= 9; ++code) {
      const std::string name = std::string(prefix) + sides[code - 1];
      log.calls.clear();
      log.alignments.clear();
      // Run whatever its state: the handler itself is checked.
      main.action(name.c_str())->setEnabled(true);
      main.action(name.c_str())->trigger();
      ASSERT_EQ(log.calls, std::vector<std::string>{call}) << name;
      EXPECT_EQ(log.alignments[0].axis, static_cast<TAxis>((code - 1) / 3)) << name;
      EXPECT_EQ(log.alignments[0].direction, static_cast<T1DAlignment>((code - 1) % 3)) << name;
      ++count;
    }
  }
  // Three kinds by nine sides.
  EXPECT_EQ(count, 27);
  for (const auto& [name, axis] :
       {std::pair{"ElementDistributeXAxis", xAxis}, std::pair{"ElementDistributeYAxis", yAxis},
        std::pair{"ElementDistributeZAxis", zAxis}}) {
    log.axes.clear();
    main.action(name)->setEnabled(true);
    main.action(name)->trigger();
    EXPECT_EQ(log.axes, std::vector<TAxis>{axis}) << name;
  }
  log.calls.clear();
  // Enabled by force, because a disabled action ignores trigger and the empty logs would prove
  // nothing. These six have no command of their own to send to the editor.
  for (const char* parent : {"ElementAlignRoom", "ElementAlign", "ElementDistance", "ElementDistribute",
                             "ViewAxes", "ViewDeatails"}) {
    main.action(parent)->setEnabled(true);
    main.action(parent)->trigger();
  }
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(log.commands.empty());
}

TEST_F(MainFormTest, ThePrintCommandsAreEnabledWhateverTheSelectionAndReachTheEditor) {
  TMainForm& main = make_form();
  // An empty set means that no editing command is possible, which is the state without a
  // selection.
  main.update_commands({});
  for (const char* name : {"FilePageSetup", "FilePrintPreview", "FilePrint"})
    EXPECT_TRUE(main.action(name)->isEnabled()) << name;
  log.calls.clear();
  main.action("FilePrintPreview")->trigger();
  main.action("FilePrint")->trigger();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"print preview", "print"}));
}

TEST_F(MainFormTest, UpdateCommandsEnablesByTheValidCommands) {
  TMainForm& main = make_form();
  struct TCase {
    TValidCommand command;
    std::vector<const char*> enabled;
  };
  // Different commands open different groups: vcCopy is enough for mirroring and for aligning to
  // the room, aligning elements to each other takes vcGroup, and distances and distribution take
  // vcComplex. A parent such as ElementAlign follows its children.
  const TCase cases[] = {
      {vcSelectAll, {"EditSelectAll"}},
      {vcCopy, {"EditCut", "EditCopy", "ElementMirror", "ElementAlignRoomLeft", "ElementProperties"}},
      {vcPaste, {"EditPaste"}},
      {vcGroup, {"EditGroup", "ElementAlignLeft", "ElementAlign"}},
      {vcUndo, {"EditUndo"}},
      {vcComplex, {"ElementDistanceLeft", "ElementDistributeZAxis", "ElementDistribute"}},
      {vcEditShape, {"ElementShape"}},
  };
  // Each row is compared with this whole list, so the actions that must be off are checked
  // together with those that must be on.
  const char* const watched[] = {
      "EditSelectAll",          "EditCut",           "EditCopy",    "ElementMirror",
      "ElementAlignRoomLeft",   "ElementProperties", "EditPaste",   "EditGroup",
      "ElementAlignLeft",       "ElementAlign",      "EditUndo",    "ElementDistanceLeft",
      "ElementDistributeZAxis", "ElementDistribute", "ElementShape"};
  for (const TCase& c : cases) {
    // The set replaces the one before it: EditSelectAll, on in the first row, has to be off again
    // in the second.
    main.update_commands(TValidCommands{c.command});
    for (const char* name : watched) {
      // Compared as strings, since comparing two char pointers would compare their addresses.
      const bool expected = std::find_if(c.enabled.begin(), c.enabled.end(), [name](const char* e) {
                              return std::string(e) == name;
                            }) != c.enabled.end();
      EXPECT_EQ(main.action(name)->isEnabled(), expected) << c.command << " " << name;
    }
  }
  // A command whose window is not there yet stays disabled.
  main.update_commands(TValidCommands{vcCopy});
  EXPECT_FALSE(main.action("EditCopyLibrary")->isEnabled());
  EXPECT_TRUE(main.action("ElementRotate")->isEnabled());
  EXPECT_TRUE(main.action("ElementRotateLeft")->isEnabled());

  // Without a selection the selection's items leave the context menu; separators stay.
  main.update_commands({});
  // The menu's entries are objects of their own, named after the action with "Item" added, so they
  // can be hidden while the action itself stays visible elsewhere. ViewCenterItem is left out of
  // the count because it does not depend on a selection.
  int shown = 0, separators = 0;
  for (QAction* item : main.popupMenu()->actions()) {
    if (item->isSeparator()) {
      ++separators;
    } else if (item->isVisible() && item->objectName() != "ViewCenterItem") {
      ++shown;
    }
    EXPECT_FALSE(item->objectName() == "ElementMirrorItem" && item->isVisible());
    EXPECT_FALSE(item->objectName() == "ElementAlignRoomItem2" && item->isVisible());
  }
  EXPECT_GT(separators, 5);
  EXPECT_EQ(shown, 0);
  // The actions themselves stay in the main menu and the toolbars.
  EXPECT_TRUE(main.action("ElementMirror")->isVisible());
  main.update_commands(TValidCommands{vcCopy});
  // Starts false, so the test also fails if the entry is missing altogether.
  bool mirrorShown = false;
  for (QAction* item : main.popupMenu()->actions())
    if (item->objectName() == "ElementMirrorItem") mirrorShown = item->isVisible();
  EXPECT_TRUE(mirrorShown);
}

TEST_F(MainFormTest, DimensionModeEndsWhenDimensionsCannotBeAdded) {
  TMainForm& main = make_form();
  // Given to the editor as well as to the window, so a window that asks the editor again gets the
  // same answer.
  editor->valid = TValidCommands{vcDimensions};
  main.update_commands(editor->valid);
  main.action("ElementDimension")->trigger();
  ASSERT_EQ(editor->modeValue, emDimension);
  EXPECT_TRUE(main.action("ElementDimension")->isChecked());
  // Takes vcDimensions away in the middle of the mode. The window has to send the editor back to
  // selecting, and the editor's call back then moves the check mark.
  main.update_commands({});
  EXPECT_EQ(editor->modeValue, emSelect);
  EXPECT_TRUE(main.action("ElementSelect")->isChecked());
  EXPECT_FALSE(main.action("ElementDimension")->isChecked());
}

TEST_F(MainFormTest, EditingKeysReachAFocusedEditNotTheScene) {
  TMainForm& main = make_form();
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  main.update_commands(TValidCommands{vcUndo, vcCopy, vcPaste, vcDelete});
  auto* line = new QLineEdit(&main);
  auto* spin = new QSpinBox(&main);
  auto* combo = new QComboBox(&main);
  combo->setEditable(true);
  auto* tree = new QTreeWidget(&main);
  auto* item = new QTreeWidgetItem(tree, QStringList{"a"});
  // Without this flag editItem opens no editor, and there would be no line edit to find.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  for (QWidget* each : std::initializer_list<QWidget*>{line, spin, combo, tree}) each->show();
  // Functions and not pointers, because the item editor exists only after editItem has run. For
  // the combo box it is the inner line edit that takes the focus.
  const std::vector<std::pair<const char*, std::function<QWidget*()>>> edits = {
      {"line", [&] { return line; }},
      {"spin", [&] { return static_cast<QWidget*>(spin); }},
      {"combo", [&] { return static_cast<QWidget*>(combo->lineEdit()); }},
      {"item editor",
       [&] {
         tree->editItem(item);
         return tree->findChild<QLineEdit*>();
       }},
  };
  for (const auto& [kind, focusIt] : edits) {
    QWidget* focus = focusIt();
    ASSERT_NE(focus, nullptr) << kind;
    EXPECT_FALSE(FocusIsNotEdit(focus)) << kind;
    // A widget reports focus only in the active window, and the change arrives through the event
    // loop, hence the wait below.
    QApplication::setActiveWindow(&main);
    focus->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, 1000)) << kind;
    log.commands.clear();
    log.calls.clear();
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditDelete", "ElementNew"}) {
      // A disabled action ignores trigger, which would make the empty logs meaningless.
      main.action(name)->setEnabled(true);
      main.action(name)->trigger();
    }
    EXPECT_TRUE(log.commands.empty()) << kind;
    EXPECT_TRUE(log.calls.empty()) << kind;
  }
  // The tree by itself is not an edit; the editor opened inside it is. Deleting a chosen row
  // therefore remains a command.
  EXPECT_TRUE(FocusIsNotEdit(tree));
  EXPECT_TRUE(FocusIsNotEdit(main.scrollBox()));
  main.scrollBox()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != line; }, 1000));
  log.commands.clear();
  // The counterpart of the loop: with the focus off the edits the same action reaches the editor,
  // exactly once.
  main.action("EditUndo")->trigger();
  EXPECT_EQ(log.commands, std::vector<TEditorCommand>{TEditorCommand::undo});
}

TEST(PickInstalledFont, TakesTheFirstInstalledNameOfTheList) {
  const QStringList installed = {"B", "Tahoma"};
  const QStringList none;
  struct TCase {
    const char* value;
    const QStringList* families;
    const char* expected;
  };
  // Only names closed by ";" are considered. "A;B;" gives B when B is installed and also when
  // nothing is, since the last name is the fallback. In "A;B" the B is not closed, so A remains.
  // Empty names are passed over ("A;;" gives A), a list of nothing else gives Arial, and a value
  // without ";" comes back unchanged.
  const TCase cases[] = {
      {"A;B;", &installed, "B"},  {"A;B;", &none, "B"},           {"A;B", &installed, "A"},
      {"Arial", &none, "Arial"},  {"Arial", &installed, "Arial"}, {"B;A;", &installed, "B"},
      {";", &installed, "Arial"}, {";;", &none, "Arial"},         {"", &none, ""},
      {"A;;", &none, "A"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PickInstalledFont(c.value, *c.families), c.expected) << c.value;
}

// Four dimension action classes of our own.
class TFakeDimensionAction final : public CDimensionAction {
 public:
  explicit TFakeDimensionAction(int n) : _n(n) {}
  std::string caption() const override { return "Размер " + std::to_string(_n); }
  // The part before the bar becomes the tool tip and the part after it the status tip.
  std::string hint() const override { return "Коротко|Длинно"; }
  bool enabled(INProject*) const override { return true; }
  void execute(INProject*) const override {}

 private:
  int _n;
};

// Every action with an image index shows that image of the window's strip, on its toolbar button
// (picture only) and beside its text in the menus.
TEST_F(MainFormTest, ActionsShowTheirPicturesOnButtonsAndInMenus) {
  TMainForm& main = make_form();
  ASSERT_NE(main.imageList(), nullptr);
  int pictured = 0;
  for (const TMainActionRow& row : MainActionRows()) {
    QAction* each = main.action(row.name);
    const int index = MainActionImageIndex(row.name);
    // Holds for actions without a picture too: both sides are then -1.
    EXPECT_EQ(ImageIndex(each), index) << row.name;
    if (index < 0) continue;
    ++pictured;
    // Both images are brought to one format, because QImage counts images of different formats as
    // unequal.
    const QImage expected = main.imageList()->image(index).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << row.name;
    EXPECT_EQ(each->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), expected)
        << row.name;
  }
  EXPECT_GT(pictured, 90);
  for (const TMainToolbarRow& row : MainToolbarRows()) {
    QToolBar* bar = main.toolbar(row.name);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << row.name;
    // Buttons show the picture alone, so an action without an icon would leave a blank button.
    for (QAction* each : bar->actions()) {
      // The selection toolbar holds its pages as a widget.
      if (!each->isSeparator() && !qobject_cast<QWidgetAction*>(each)) {
        EXPECT_FALSE(each->icon().isNull()) << row.name << " " << each->objectName().toStdString();
      }
    }
  }
  // This attribute would hide the icons in the menus of the whole application, whatever a single
  // action says.
  EXPECT_FALSE(QApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
  EXPECT_TRUE(main.action("FileSave")->isIconVisibleInMenu());
}

TEST_F(MainFormTest, DimensionActionsGetButtonsWithASeparatorAfterTheSecond) {
  // Static, because the window lives until TearDown and may still hold pointers to these classes
  // after the test's locals are gone.
  static const TFakeDimensionAction classes[] = {TFakeDimensionAction(0), TFakeDimensionAction(1),
                                                 TFakeDimensionAction(2), TFakeDimensionAction(3)};
  const CDimensionActionClass list[] = {&classes[0], &classes[1], &classes[2], &classes[3]};
  TMainForm& main = make_form();
  QToolBar* bar = main.toolbar("DimensionsToolbar");
  // The toolbar may already hold other actions, so the new ones are picked out by position from
  // here on.
  const qsizetype before = bar->actions().size();
  const std::size_t actionsBefore = main.dimensionActions().size();
  main.add_dimension_actions(list);
  const QList<QAction*> items = bar->actions().mid(before);
  // Four actions and one separator, which takes index 2 and moves the third action to 3.
  ASSERT_EQ(items.size(), 5);
  EXPECT_TRUE(items[2]->isSeparator());
  std::vector<int> images;
  for (int i : {0, 1, 3, 4}) {
    EXPECT_FALSE(items[i]->isSeparator());
    images.push_back(ImageIndex(items[i]));
    EXPECT_EQ(items[i]->icon().pixmap(16, 16).size(), QSize(16, 16)) << i;
  }
  // The pictures run on without a gap; the separator uses up no number.
  EXPECT_EQ(images, (std::vector<int>{93, 94, 95, 96}));
  EXPECT_EQ(items[3]->text(), QString::fromStdString(classes[2].caption()));
  EXPECT_EQ(items[0]->toolTip(), "Коротко");
  EXPECT_EQ(items[0]->statusTip(), "Длинно");
  EXPECT_EQ(main.dimensionActions().size(), actionsBefore + 4);
}

TEST_F(MainFormTest, ShapeComboListsTheTemplatesThatLoad) {
  // The sphere has an entry of its own, so it is switched off before the window fills the list for
  // the first time.
  ProgramSettings.features.sphere = false;
  TMainForm& main = make_form();
  ASSERT_EQ(main.shapeCombo()->count(), 1);
  EXPECT_EQ(main.shapeCombo()->itemText(0), RectangleShapeEntry);

  CreateShapeSaver(CreateClosedShape(1).get())->saveToFile(folder.file("Арка.shp"));
  // A file that cannot be read as a shape is left out, and the rest of the list is still filled.
  std::ofstream(folder.file("broken.shp")) << "not a shape";
  main.FillShapeTemplates(folder.path());
  ASSERT_EQ(main.shapeCombo()->count(), 2);
  // The entry is the file's name without the extension.
  EXPECT_EQ(main.shapeCombo()->itemText(1), "Арка");

  ProgramSettings.features.sphere = true;
  main.FillShapeTemplates(folder.path());
  // Filling replaces the list: rectangle, one template and sphere make three, with the sphere
  // last. Adding to the old entries would give more.
  ASSERT_EQ(main.shapeCombo()->count(), 3);
  EXPECT_EQ(main.shapeCombo()->itemText(2), SphereShapeEntry);
}

TEST_F(MainFormTest, CreationAndDestructionRunTheirStepsInOrder) {
  std::vector<std::pair<std::string, int>> steps;
  std::vector<int> referenced, edited;
  SetMainFormStepProbe([&](const char* phase, int step) {
    steps.emplace_back(phase, step);
    if (std::string(phase) == "create") {
      if (GetMainForm()) referenced.push_back(step);
      // During construction form is still null, because the assignment follows the constructor. A
      // set editor pointer therefore tells that the factory has already run for this window.
      if (GetMainForm() && form == nullptr && editor) edited.push_back(step);
    } else if (!GetMainForm()) {
      referenced.push_back(-step);
    }
  });
  const test::THostInstalled installed;
  form = std::make_unique<TMainForm>();
  const bool editorBeforeShutdown = !log.destroyed;
  std::vector<std::pair<std::string, int>> expected;
  for (int i = 1; i <= 33; ++i) expected.emplace_back("create", i);
  EXPECT_EQ(steps, expected);
  // GetMainForm first answers at step 7, so the steps reported before it must not rely on the
  // global window.
  EXPECT_EQ(referenced.front(), 7);
  // The editor is first present at step 25; a step moved ahead of it would find none.
  EXPECT_EQ(edited.front(), 25);
  steps.clear();
  referenced.clear();
  bool editorAliveAtShutdown = false;
  // A new probe for the destruction: it looks at the editor at step 3 and notes the steps at which
  // the window is no longer registered.
  SetMainFormStepProbe([&](const char* phase, int step) {
    steps.emplace_back(phase, step);
    if (step == 3) editorAliveAtShutdown = !log.destroyed;
    if (!GetMainForm()) referenced.push_back(step);
  });
  form.reset();
  expected.clear();
  for (int i = 1; i <= 9; ++i) expected.emplace_back("destroy", i);
  EXPECT_EQ(steps, expected);
  // The window stays registered up to step 6, so whatever is shut down before step 7 can still
  // reach it through GetMainForm.
  EXPECT_EQ(referenced.front(), 7);
  EXPECT_TRUE(editorBeforeShutdown);
  // The plug-ins go while the editor still exists.
  EXPECT_TRUE(editorAliveAtShutdown);
  EXPECT_TRUE(log.destroyed);
  EXPECT_EQ(GetMainForm(), nullptr);
}

TEST_F(MainFormTest, LayoutFailuresAreSwallowedAndTheServicesAreAskedWhenFilled) {
  int saved = 0;
  TMainFormSlots services;
  // Raised while the window is being built; if it got out, there would be no window at all over a
  // damaged layout.
  services.load_layout = [](TMainForm&) { throw EFOpenError("damaged layout"); };
  services.save_layout = [&](TMainForm&) {
    ++saved;
    // Raised while the window is being destroyed. It has to be caught inside, because an exception
    // that leaves a destructor ends the program.
    throw EFCreateError("read-only layout");
  };
  SetMainFormSlots(services);
  TMainFormWindows windows;
  windows.libraryDialog = [](const std::string&, bool, TLibraryTabKind) { return true; };
  SetMainFormWindows(windows);
  TMainForm& main = make_form();
  EXPECT_TRUE(main.showLibraryDialog("a.meb", 0, -1));
  // The kind is checked before the slot is asked: the slot would answer true.
  EXPECT_FALSE(main.showLibraryDialog("a.meb", -1, 0));
  form.reset();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(GetMainForm(), nullptr);
  // This fixture's TearDown does not empty these two sets of slots. The lambdas refer to a local
  // counter, so they have to go before the test returns.
  SetMainFormSlots({});
  SetMainFormWindows({});
}

TEST_F(MainFormTest, APerspectiveViewEndsTheZoomModeAndDisablesTheZoom) {
  TMainForm& main = make_form();
  const IPtr<CView> view = make<CView>("Камера 1", nullptr);
  view->getViewInfo()->setOrientation(voPlan);
  main.view_changed(view.get());
  EXPECT_TRUE(main.action("ViewZoomIn")->isEnabled());
  EXPECT_TRUE(main.findChild<QAction*>("ViewPlanItem")->isChecked());
  // Puts the editor into the zoom mode while the plan view still allows it.
  main.action("ViewZoomSelect")->trigger();
  ASSERT_EQ(editor->modeValue, emZoom);
  view->getViewInfo()->setOrientation(voCustom);
  // voCustom is the perspective view. The window must leave the zoom mode itself here, since its
  // zoom actions are disabled from now on.
  main.view_changed(view.get());
  EXPECT_EQ(editor->modeValue, emSelect);
  EXPECT_TRUE(main.action("ElementSelect")->isChecked());
  for (const char* name :
       {"ViewZoomSelect", "ViewZoomIn", "ViewZoomOut", "ViewZoomPrevious", "ViewZoomPopup"})
    EXPECT_FALSE(main.action(name)->isEnabled()) << name;
  EXPECT_TRUE(main.findChild<QAction*>("ViewCustomItem")->isChecked());
  EXPECT_FALSE(main.findChild<QAction*>("ViewPlanItem")->isChecked());
}

TEST_F(MainFormTest, WithoutSelectionButtonsTheRibbonStartsWithSelectAllAndGroup) {
  // Set before the window is built, since the ribbon is put together then.
  ProgramSettings.features.selectionButtons = false;
  TMainForm& main = make_form();
  auto* pages = main.findChild<QStackedWidget*>("ToolRibbonPages");
  auto* page = qobject_cast<QToolBar*>(pages->widget(0));
  ASSERT_NE(page, nullptr);
  std::vector<std::string> shown;
  // Hidden entries remain in the toolbar's list, so they are filtered out; what counts is what the
  // user sees first.
  for (QAction* item : page->actions())
    if (item->isVisible()) shown.push_back(item->isSeparator() ? "|" : item->objectName().toStdString());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
            (std::vector<std::string>{"EditSelectAll", "|", "EditGroup"}));
}

TEST_F(MainFormTest, StatusPanelTakesBitmapsTextsAndFifty) {
  TMainForm& main = make_form();
  main.set_status_texts("1200 x 0 x 0", "600 x 720 x 560");
  // Measured with the panel's own font, so the expected width holds on a machine with other fonts.
  const QFontMetrics metrics(main.statusPanels()->font());
  const int expected = 2 * TMainForm::StatusBitmapSize + metrics.horizontalAdvance("1200 x 0 x 0") +
                       metrics.horizontalAdvance("600 x 720 x 560") + 50;
  EXPECT_EQ(main.statusPanelWidth(), expected);
  // The first call changes the width and counts no repaint. The second sets the same texts, so the
  // width stays and a repaint has to be asked for explicitly.
  EXPECT_EQ(main.statusRepaints(), 0);
  main.set_status_texts("1200 x 0 x 0", "600 x 720 x 560");
  EXPECT_EQ(main.statusRepaints(), 1);
  main.clear_status_texts();
  // Empty texts give 0, not the width of the two bitmaps and the margin.
  EXPECT_EQ(main.statusPanelWidth(), 0);
}

TEST_F(MainFormTest, FullScreenToItsOwnValueChangesNothing) {
  TMainForm& main = make_form();
  main.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  const QRect geometry = main.geometry();
  const Qt::WindowStates states = main.windowState();
  // The window is not in full screen, so this must return without touching its size or state.
  main.setFullScreen(false);
  EXPECT_EQ(main.geometry(), geometry);
  EXPECT_EQ(main.windowState(), states);
  EXPECT_TRUE(main.updatesEnabled());
  main.setFullScreen(true);
  EXPECT_TRUE(main.fullScreen());
  // Updates must be on again after the change; a window left with them off would no longer paint.
  EXPECT_TRUE(main.updatesEnabled());
  main.setFullScreen(false);
  EXPECT_FALSE(main.windowState() & Qt::WindowFullScreen);
}

TEST_F(MainFormTest, AResizeBurstRefreshesOnceAtItsEnd) {
  TMainForm& main = make_form();
  main.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // Lets the refresh caused by showing the window run out, so that it is not counted with the
  // burst.
  QTest::qWait(200);
  log.updates = 0;
  log.previews.clear();
  for (int i = 0; i < 5; ++i) main.resize(600 + 10 * i, 500);
  EXPECT_EQ(log.updates, 0);
  // The first resize turns the preview on and the other four leave it on. The costly update waits
  // until the sizes stop changing.
  EXPECT_EQ(log.previews, std::vector<bool>{true});
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.updates > 0; }, 2000));
  // Leaves time for a second refresh to show up if one had been queued.
  QTest::qWait(200);
  EXPECT_EQ(log.updates, 1);
  EXPECT_EQ(log.previews, (std::vector<bool>{true, false}));
}

TEST_F(MainFormTest, CommandObjectsRunTheWindowsActionAndOutliveItSafely) {
  TMainForm& main = make_form();
  IPtr<IMainCommands> first = main.getCommands();
  IPtr<IMainCommands> second = main.getCommands();
  // Two callers get two objects, so letting go of one does not affect the other.
  EXPECT_NE(first.get(), second.get());
  editor->name = "/nowhere/a.sto";
  editor->isModified = true;
  // FileSave is enabled by the modified project and not by a valid command, so the state has to be
  // worked out again after the editor's fields were changed.
  main.update_commands({});
  EXPECT_TRUE(first->fileSave());
  EXPECT_TRUE(second->viewCenter());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"saveFile /nowhere/a.sto", "setOrigin"}));
  form.reset();
  // The command objects are still held here but their window is gone, so a call reports false and
  // runs nothing.
  EXPECT_FALSE(first->fileSave());
  EXPECT_FALSE(second->fileNew());
}

TEST_F(MainFormTest, SavingAnUnnamedProjectAsksANameAndAFailureKeepsItModified) {
  TMainForm& main = make_form();
  editor->isModified = true;
  main.update_commands({});
  // A cancelled name dialog ends the save silently: the question was asked once, the editor is not
  // called and no box appears.
  dialogs->saveName = std::nullopt;
  main.action("FileSave")->trigger();
  EXPECT_EQ(dialogs->saveAsked, 1);
  EXPECT_TRUE(log.calls.empty());

  const std::string target = folder.file("project.sto");
  dialogs->saveName = target;
  editor->failSave = true;
  // The name is chosen but writing fails. One box names the file, and the project stays modified
  // with FileSave enabled, so the user can try again.
  main.action("FileSave")->trigger();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Невозможно создать файл: " + target);
  EXPECT_TRUE(editor->isModified);
  EXPECT_TRUE(main.action("FileSave")->isEnabled());

  editor->failSave = false;
  // The failed attempt did not keep the chosen name, so the dialog is asked again and gives the
  // same path. Success clears the modified state, which disables the action.
  main.action("FileSave")->trigger();
  EXPECT_FALSE(editor->isModified);
  EXPECT_FALSE(main.action("FileSave")->isEnabled());
  EXPECT_TRUE(main.windowTitle().endsWith(QString::fromStdString(" - " + target)));
}

TEST_F(MainFormTest, AutosaveSavesANamedModifiedProjectAndTellsAFailureOncePerStreak) {
  // Set before the window is built, because it sets up its timer then. An interval of 1 is a
  // minute, the 60000 milliseconds searched for below.
  ProgramSettings.general.autosave = true;
  ProgramSettings.general.autosaveInterval = 1;
  TMainForm& main = make_form();
  QTimer* timer = nullptr;
  for (QTimer* each : main.findChildren<QTimer*>())
    if (each->interval() == 60000) timer = each;
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  // Shortened to a millisecond, so the waits below cover many ticks.
  timer->setInterval(1);
  const auto saves = [&] {
    return std::count_if(log.calls.begin(), log.calls.end(),
                         [](const std::string& c) { return c.starts_with("saveFile"); });
  };
  // Unnamed: nothing is saved.
  editor->isModified = true;
  QTest::qWait(20);
  EXPECT_EQ(saves(), 0);
  editor->name = folder.file("a.sto");
  editor->failSave = true;
  // At least three attempts fail in a row, yet one box is shown: a save that fails at each tick
  // must not bury the user in messages.
  ASSERT_TRUE(QTest::qWaitFor([&] { return saves() >= 3; }, 2000));
  EXPECT_EQ(boxes.size(), 1u);
  editor->failSave = false;
  // A success ends the streak, which lets the next failure be told again as the second box below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isModified; }, 2000));
  const auto saved = saves();
  QTest::qWait(20);
  // Saved: nothing more to save until the next change.
  EXPECT_EQ(saves(), saved);
  editor->failSave = true;
  editor->isModified = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 2000));
  // Stops further ticks from saving while the test ends.
  timer->stop();
}

TEST_F(MainFormTest, ModeChoosesTheRibbonPageAndResetsTheShape) {
  TMainForm& main = make_form();
  // Changed after the window was built, so this also shows that the setting is read when the mode
  // is entered.
  ProgramSettings.general.useShapeTemplates = false;
  main.action("ElementNew")->trigger();
  EXPECT_TRUE(main.action("ElementNew")->isChecked());
  EXPECT_FALSE(main.action("ElementSelect")->isChecked());
  auto* pages = main.findChild<QStackedWidget*>("ToolRibbonPages");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->currentIndex(), 1);
  ProgramSettings.general.useShapeTemplates = true;
  // The same mode again, now with templates switched on, leads to page 2 in place of page 1.
  main.setMode(emInsert);
  EXPECT_EQ(pages->currentIndex(), 2);
  main.action("ViewZoomSelect")->setEnabled(true);
  main.action("ViewZoomSelect")->trigger();
  // Zooming uses the first page, as selecting does, but none of the four mode actions is checked.
  EXPECT_EQ(pages->currentIndex(), 0);
  for (const char* name : {"ElementSelect", "ElementNew", "ElementDimension", "ElementPickup"})
    EXPECT_FALSE(main.action(name)->isChecked()) << name;
}

TEST_F(MainFormTest, TheWindowForReview) {
  ProgramSettings.display.mode = 3;
  TMainForm& main = make_form();
  main.showNormal();
  main.resize(1100, 700);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  main.set_status_texts("1200 x 0 x 0", "600 x 720 x 560");
  QTest::qWait(50);
  // Saves a picture for a person to look at. The test itself checks only that the window was
  // shown.
  testing::GrabForReview(main, "main_window");
}

// The window with the scene editor itself: the editor asks the window for a mode before it tells it.
class TRecordingForm final : public TMainForm {
 public:
  std::vector<std::string> calls;
  TEditorMode acceptMode(TEditorMode mode) override {
    // Noted before the base class runs, so the list keeps the order in which the editor called,
    // whatever those calls lead to.
    calls.push_back("acceptMode " + std::to_string(mode));
    return TMainForm::acceptMode(mode);
  }
  void setMode(TEditorMode mode) override {
    calls.push_back("setMode " + std::to_string(mode));
    TMainForm::setMode(mode);
  }
};

TEST(MainFormWithEditor, BindsTheSceneEditorAndSavesItsProject) {
  const testing::TTempFolder folder;
  // There is no fixture here, so the test installs the factory of the real editor itself and
  // removes it at the end.
  SetMainFormEditorFactory(CreatePartsEditorLink);
  {
    // Lives in an inner block, so the window and its editor are gone before the factory is removed
    // and GetMainForm is checked.
    TRecordingForm form;
    auto dialogs = std::make_unique<TFakeDialogs>();
    dialogs->saveName = folder.file("room.sto");
    form.setFileDialogs(std::move(dialogs));
    form.showNormal();
    form.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.getEditor(), nullptr);
    EXPECT_EQ(GetMainForm(), static_cast<IMainForm*>(&form));
    // The renderer is not there at once; it comes while the event loop runs, so the test waits up
    // to five seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.editor()->controlRenderer() != nullptr; }, 5000));

    form.calls.clear();
    form.action("ElementNew")->trigger();
    // The order is the rule: the editor first asks which mode the window accepts and then tells it
    // that mode. The number is the value of the mode that ElementNew starts.
    EXPECT_EQ(form.calls, (std::vector<std::string>{"acceptMode 1", "setMode 1"}));
    EXPECT_TRUE(form.action("ElementNew")->isChecked());
    form.action("ElementSelect")->trigger();
    EXPECT_TRUE(form.action("ElementSelect")->isChecked());

    form.action("FileSaveAs")->trigger();
    EXPECT_TRUE(std::filesystem::exists(folder.file("room.sto")));
    EXPECT_TRUE(form.windowTitle().endsWith(QString::fromStdString(" - " + folder.file("room.sto"))));
    EXPECT_FALSE(form.action("FileSave")->isEnabled());
    QTest::qWait(100);
    testing::GrabForReview(form, "main_window_editor");
  }
  SetMainFormEditorFactory(nullptr);
  EXPECT_EQ(GetMainForm(), nullptr);
}

}  // namespace
}  // namespace quorix
