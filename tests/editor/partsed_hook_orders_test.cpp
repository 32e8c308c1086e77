// The order in which the editor's commands call the plug-ins' hooks, and how it combines their
// answers, with recording plug-ins in a test host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/geometry/papi_hooks.h"
#include "core/runtime/papi_plugins.h"
#include "editor/dialogs.h"
#include "editor/hooks/automation_slot.h"
#include "editor/partsed.h"
#include "editor/partsed_states.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

using TLog = std::vector<std::string>;

class TRecorder final
    : public Implements<TSafeInterfacedObject, IBeforeRefreshHook, IAfterRefreshHook, IAfterLoadHook,
                        IAfterOpenHook, IBeforeSaveHook, IBeforeDeleteHook, IAfterDeleteHook,
                        INHook_before_project_open, INHook_after_project_open, INHook_before_project_save,
                        INHook_after_project_save> {
 public:
  TRecorder(std::string name, TLog& log) : _name(std::move(name)), _log(log) {}
  bool raiseBeforeDelete = false;

  void beforeRefresh() override { record("beforeRefresh"); }
  void afterRefresh() override { record("afterRefresh"); }
  void afterLoad(IInterface*) override { record("afterLoad"); }
  void afterOpen(IInterface*) override { record("afterOpen"); }
  void beforeSave(IInterface*) override { record("beforeSave"); }
  void beforeDelete(IInterface*) override {
    record("beforeDelete");
    if (raiseBeforeDelete) throw Exception("the plug-in broke");
  }
  void afterDelete(IInterface*) override { record("afterDelete"); }
  // The project's open and save hooks share these two methods; the command tells them apart.
  void execute(INProject*, std::string_view) override { record("before project"); }
  void execute(INProject*) override { record("after project"); }

 private:
  void record(const std::string& hook) { _log.push_back(_name + "." + hook); }
  std::string _name;
  TLog& _log;
};

class HookOrders : public TEditorTest {
 protected:
  HookOrders() {
    for (const char* name : {"first", "second"}) {
      recorders.push_back(make<TRecorder>(name, log));
    }
  }
  void install() {
    for (const IPtr<TRecorder>& recorder : recorders) {
      plugins.host->add(static_cast<IBeforeRefreshHook*>(recorder.get()));
    }
  }
  std::string file(const std::string& name) const { return (temp.path() / name).string(); }
  std::string elementFile() {
    TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "element");
    container()->select(board, false);
    const std::string name = file("board.el");
    editor->exportFile(name);
    container()->__newFile();
    return name;
  }
  std::string projectFile() {
    addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "saved");
    const std::string name = file("room.prj");
    editor->saveFile(name);
    container()->__newFile();
    editor->setFileName("");
    return name;
  }
  // The log without the refreshes every command ends with, or only them.
  TLog filtered(bool refreshes) const {
    TLog result;
    for (const std::string& entry : log) {
      if ((entry.find("Refresh") != std::string::npos) == refreshes) result.push_back(entry);
    }
    return result;
  }

  testing::TTempFolder temp;
  test::THostInstalled plugins;
  TLog log;
  std::vector<IPtr<TRecorder>> recorders;
};

TEST_F(HookOrders, EachCommandCallsItsHooksInOrder) {
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // the file the command works on, if any
    std::function<void(const std::string&)> command;
    bool raises;
    bool refreshes;  // compare the refresh hooks, else everything else
    TLog expected;
    std::int32_t children = -1;  // the project's entities afterwards, when it matters
  };
  const Case cases[] = {
      {"a refresh",
       nullptr,
       [this](const std::string&) { editor->update(false, false); },
       false,
       true,
       {"first.beforeRefresh", "second.beforeRefresh", "first.afterRefresh", "second.afterRefresh"}},
      {"an element file opens as an insertion, without project hooks",
       [this] { return elementFile(); },
       [this](const std::string& name) { editor->openFile(name); },
       false,
       false,
       {"first.afterLoad", "second.afterLoad"}},
      {"a project opens",
       [this] { return projectFile(); },
       [this](const std::string& name) { editor->openFile(name); },
       false,
       false,
       {"first.before project", "second.before project", "first.afterOpen", "second.afterOpen",
        "first.after project", "second.after project"}},
      {"a project that fails to load runs only the before-open hooks",
       [this] {
         const std::string name = file("garbage.prj");
         std::ofstream(name, std::ios::binary) << "this is no file of ours at all";
         return name;
       },
       [this](const std::string& name) { editor->openFile(name); },
       true,
       false,
       {"first.before project", "second.before project"},
       0},
      {"a failing save still runs the after-save hooks",
       nullptr,
       [this](const std::string&) { editor->saveFile(file("no/such/folder/room.prj")); },
       true,
       false,
       {"first.beforeSave", "second.beforeSave", "first.before project", "second.before project",
        "first.after project", "second.after project"}},
      {"a delete",
       [this] {
         container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
         return std::string();
       },
       [this](const std::string&) { editor->deleteSelects(); },
       false,
       false,
       {"first.beforeDelete", "second.beforeDelete", "first.afterDelete", "second.afterDelete"}},
      {"a delete of a selected dimension calls no delete hook",
       [this] {
         container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
         editor->setOrientation(voPlan);
         editor->getStateManager()->cview()->add(float2{0.1, 0.1}, nullptr, nullptr, dtFirst, true);
         return std::string();
       },
       [this](const std::string&) { editor->deleteSelects(); },
       false,
       false,
       {}},
  };
  install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container()->__newFile();
    const std::string name = c.prepare ? c.prepare() : std::string();
    log.clear();
    if (c.raises) {
      EXPECT_ANY_THROW(c.command(name));
    } else {
      c.command(name);
    }
    EXPECT_EQ(filtered(c.refreshes), c.expected);
    if (c.children >= 0) {
      EXPECT_EQ(container()->getChildCount(), c.children);
    }
    ClearDimensionSelection();
  }
}

TEST_F(HookOrders, ARaisingBeforeDeleteStopsNeitherTheDeleteNorTheAfterHooks) {
  recorders[0]->raiseBeforeDelete = true;
  install();
  container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
  log.clear();
  editor->deleteSelects();
  EXPECT_EQ(container()->getChildCount(), 0);
  EXPECT_EQ(filtered(false),
            (TLog{"first.beforeDelete", "second.beforeDelete", "first.afterDelete", "second.afterDelete"}));
}

class TPropertiesPlugin final
    : public Implements<TSafeInterfacedObject, IPropertiesHook, IProjectPropertiesPlugin> {
 public:
  TPropertiesPlugin(std::string name, bool answer, TLog& log)
      : _name(std::move(name)), _answer(answer), _log(log) {}
  bool showProperties(IInterface*) override {
    _log.push_back(_name + ".showProperties");
    return _answer;
  }
  HRESULT getName(std::string& name) override {
    name = _name;
    return S_OK;
  }
  HRESULT editProject(IInterface*) override {
    _log.push_back(_name + ".editProject");
    return S_OK;
  }

 private:
  std::string _name;
  bool _answer;
  TLog& _log;
};

TEST_F(HookOrders, AnswersCombine) {
  for (const auto& [name, answer] : {std::pair{"first", true}, std::pair{"second", false}}) {
    plugins.host->add(static_cast<IPropertiesHook*>(make<TPropertiesPlugin>(name, answer, log)));
  }
  std::int32_t dialogs = 0;
  TEditorDialogs shown;
  shown.elementProperties = [&](TContainer*, TPartData, const std::function<TPartData(const TPartData&)>&) {
    ++dialogs;
  };
  SetEditorDialogs(shown);
  TDialogWindows windows;
  windows.projectInfo = [&](TStreamable*, bool) {
    ++dialogs;
    return false;
  };
  SetDialogWindows(windows);
  container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
  // A True answer takes the properties over, and every plug-in is still asked.
  editor->properties();
  EXPECT_EQ(log, (TLog{"first.showProperties", "second.showProperties"}));
  // Only the first project-properties plug-in edits the project.
  log.clear();
  editor->projectProperties(true);
  EXPECT_EQ(log, (TLog{"first.editProject"}));
  SetEditorDialogs({});
  SetDialogWindows({});
  EXPECT_EQ(dialogs, 0);
}

class TDoublingSize final : public Implements<TSafeInterfacedObject, ISizeHook> {
 public:
  void resize(IInterface*, IInterface*, double& dx, double&, double&, double, double, double) override {
    dx *= 2;
  }
};

TEST_F(HookOrders, ASizeHookDoublingDxDoublesTheResize) {
  plugins.host->add(static_cast<ISizeHook*>(make<TDoublingSize>()));
  TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000});
  container()->select(board, false);
  TPartData data;
  data.pdWidth = 0.6;  // 1000 model units wider
  data.pdValidFields = PartDataField(pdfWidth);
  data.pdUsedFields = PartDataField(pdfWidth);
  editor->setSelectionData(data);
  const TBox box = board->getBox();
  EXPECT_NEAR(box.xMax - box.xMin, 7000, 1e-6);
}

class TMoveAnswer final : public Implements<TSafeInterfacedObject, IMoveHook> {
 public:
  TMoveAnswer(std::string name, bool answer, TLog& log)
      : _name(std::move(name)), _answer(answer), _log(log) {}
  bool move(IInterface*) override {
    _log.push_back(_name + ".move");
    return _answer;
  }

 private:
  std::string _name;
  bool _answer;
  TLog& _log;
};

TEST_F(HookOrders, TheFirstMoveHookAnsweringTrueHoldsTheMove) {
  struct Case {
    bool first, second;
    TLog asked;
    bool held;
  };
  const Case cases[] = {
      {true, true, {"first.move"}, true},
      {false, true, {"first.move", "second.move"}, true},
      {false, false, {"first.move", "second.move"}, false},
  };
  for (const Case& c : cases) {
    plugins.host->removeAll();
    plugins.host->add(static_cast<IMoveHook*>(make<TMoveAnswer>("first", c.first, log)));
    plugins.host->add(static_cast<IMoveHook*>(make<TMoveAnswer>("second", c.second, log)));
    log.clear();
    CStateManager::CStateClass next = &MoveState;
    EXPECT_TRUE(MoveState.canEnter(*editor->getStateManager(), next));
    EXPECT_EQ(log, c.asked);
    EXPECT_EQ(next == &SelectState, c.held);
  }
}

TEST_F(TEditorTest, WithoutAHostNoHookIsCalledAndNoObjectIsAsked) {
  std::int32_t asked = 0;
  SetAutomationObjects({[&](TPartsEditor*) {
                          ++asked;
                          return IPtr<IInterface>();
                        },
                        [&](TEntity*) {
                          ++asked;
                          return IPtr<IInterface>();
                        },
                        [&] {
                          ++asked;
                          return IPtr<IInterface>();
                        }});
  const testing::TTempFolder temp;
  const std::string name = (temp.path() / "room.prj").string();
  container()->select(addBoard(TBox{0, 0, 0, 5000, 180, 4000}), false);
  editor->update(true, true);
  editor->saveFile(name);
  editor->deleteSelects();
  EXPECT_EQ(asked, 0);
  // With a host the save hook gets the project object, made inside its guard.
  {
    const test::THostInstalled plugins;
    TLog log;
    plugins.host->add(static_cast<IBeforeSaveHook*>(make<TRecorder>("only", log)));
    editor->saveFile(name);
    EXPECT_NE(std::find(log.begin(), log.end(), "only.beforeSave"), log.end());
    EXPECT_EQ(asked, 1);
  }
  SetAutomationObjects({});
}

}  // namespace
}  // namespace quorix::editor_test
