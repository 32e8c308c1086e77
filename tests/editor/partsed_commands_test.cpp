/*
 * Drives the editor's commands on a container without showing a window: copy, cut, delete,
 * resizing, materials, locks, the property dialogs, hiding and prices. Dialogs are replaced by
 * callbacks that play the user, and plug-ins by small hook classes that record what they are
 * asked. Clipboard, dialogs and price categories are global, so what a test installs there is
 * taken out again. Tests of undo first clear the buffer and store the current state as the
 * starting point, because a command is undone back to a stored state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/geometry/papi_hooks.h"
#include "editor/partsed.h"
#include "platform/system_clipboard.h"
#include "prices/model/price_data.h"
#include "prices/model/prices.h"
#include "scene/container/figures_clipboard.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/entities/property_list.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

// Keeps the tests away from the user's cache folder and system clipboard by putting a temporary
// folder and a clipboard in memory in their place.
class TCommandsTest : public TEditorTest {
 protected:
  TCommandsTest() {
    // The old value is copied before it is replaced, since setenv may invalidate the pointer from
    // getenv. An empty optional means that the variable was not set, and the destructor then
    // removes it.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) _savedCache = cache;
    ::setenv("XDG_CACHE_HOME", (temp.path() / "cache").c_str(), 1);
    EntityClipboard = CreateClipboard({}, std::make_shared<platform::TMemoryClipboard>());
  }
  ~TCommandsTest() override {
    EntityClipboard = nullptr;
    if (_savedCache) {
      ::setenv("XDG_CACHE_HOME", _savedCache->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }

  // Two boards grouped; the group is selected.
  TGroup* addGroup(TFlatShape*& a, TFlatShape*& b) {
    // The boards touch at x = 5000, so together they are 10000 units wide.
    a = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "a");
    b = addBoard(TBox{5000, 0, 0, 10000, 180, 4000}, "b");
    container()->select(a, false);
    container()->addToSelection(b);
    container()->group();
    // Grouping puts the boards under a new parent, so the group is reached through one of its
    // members.
    return a->getParent();
  }

  // Counts by undoing, so afterwards the container is in its oldest stored state. Entity pointers
  // taken before the call must not be used after it.
  std::int32_t undoSteps() {
    IUndoBuffer* buffer = container()->getUndoBuffer();
    std::int32_t steps = 0;
    while (buffer->canUndo()) {
      buffer->undo();
      ++steps;
    }
    return steps;
  }

  testing::TTempFolder temp;

 private:
  std::optional<std::string> _savedCache;
};

TEST_F(TCommandsTest, CopyKeepsTheSelectionCutTakesTheOutermostEnvelopedGroup) {
  TFlatShape *a, *b;
  TGroup* group = addGroup(a, b);
  group->getProperties()->setValue(EnvelopeKey, "1");
  // Only one member is selected, yet the cut takes the whole group because the envelope property
  // is set on it. Copying leaves the selection as it was.
  container()->select(a, false);

  editor->copySelects();
  ASSERT_EQ(container()->getSelection()->getCount(), 1);
  EXPECT_EQ(container()->getSelection()->getItem(0), a);
  EXPECT_TRUE(EntityClipboard->hasData());

  editor->cutSelects();
  EXPECT_EQ(container()->getChildCount(), 0);  // the whole group went
  EXPECT_EQ(container()->getSelection()->getCount(), 0);
}

// Records the size change offered to plug-ins. The deltas come by reference, so a hook could alter
// them; this one leaves them as they are. A later call replaces what an earlier one recorded.
class TSizePlugin final : public Implements<TSafeInterfacedObject, ISizeHook> {
 public:
  std::vector<double> seen;
  void resize(IInterface*, IInterface*, double& dx, double& dy, double& dz, double, double, double) override {
    seen = {dx, dy, dz};
  }
};

TEST_F(TCommandsTest, AGroupResizedBelowTheMinimumIsAskedForTheMinimum) {
  const test::THostInstalled plugins;
  const IPtr<TSizePlugin> plugin(make<TSizePlugin>());
  plugins.host->add(static_cast<ISizeHook*>(plugin.get()));
  TFlatShape *a, *b;
  TGroup* group = addGroup(a, b);
  const TBox before = group->getBox();
  TPartData data;
  // A width of zero is not passed on; the editor asks for 0.1 units instead.
  data.pdWidth = 0;
  data.pdValidFields = PartDataField(pdfWidth);
  data.pdUsedFields = PartDataField(pdfWidth);
  editor->setEntityData(group, data, false);
  // The plug-ins see the change in metres: from the group's width down to 0.1 model units.
  ASSERT_EQ(plugin->seen.size(), 3u);
  // For a group 10000 units wide the change is 0.1 - 10000 = -9999.9 units, at 0.0001 metres each
  // -0.99999 metres. Depth and height are not edited, but only the second delta is checked to be
  // zero.
  EXPECT_NEAR(plugin->seen[0], (0.1 - (before.xMax - before.xMin)) * 0.0001, 1e-12);
  EXPECT_EQ(plugin->seen[1], 0);
  EXPECT_LT(group->getBox().xMax - group->getBox().xMin, before.xMax - before.xMin);
}

TEST_F(TCommandsTest, MaterialsSkipFixedPartsAndNestedIgnoringOnes) {
  TFlatShape *a, *b;
  TGroup* group = addGroup(a, b);
  TFlatShape* fixed = addBoard(TBox{0, 500, 0, 1000, 680, 1000}, "fixed");
  a->setMaterialName("old_a");
  b->setMaterialName("old_b");
  fixed->setMaterialName("old_fixed");
  // The two properties differ in strength: this one holds a part back only when the material
  // reaches it through its group, while the fixed material also resists an edit of the part
  // itself.
  a->getProperties()->setValue("IgnoreMaterial", "1");  // "@IgnoreMaterial@" as a property
  fixed->getProperties()->setValue(".entity.fixedmaterial", "1");

  TPartData data;
  data.pdMaterial = "new";
  data.pdValidFields = PartDataField(pdfMaterial);
  data.pdUsedFields = PartDataField(pdfMaterial);
  editor->setEntityData(group, data, false);
  editor->setEntityData(fixed, data, false);
  EXPECT_EQ(a->getMaterialName(), "old_a");  // nested and tagged
  EXPECT_EQ(b->getMaterialName(), "new");    // nested
  EXPECT_EQ(fixed->getMaterialName(), "old_fixed");
  // Not nested, the tag does not hold the part back.
  editor->setEntityData(a, data, false);
  EXPECT_EQ(a->getMaterialName(), "new");
}

TEST_F(TCommandsTest, LocksLiftedForTheSizeComeBack) {
  TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000});
  board->setLocks({xAxis, zAxis});
  TPartData data;
  // Sizes in the part data are in metres and boxes in model units, so 0.05 becomes 500 units.
  data.pdHeight = 0.05;
  data.pdValidFields = PartDataField(pdfHeight);
  data.pdUsedFields = PartDataField(pdfHeight);
  editor->setEntityData(board, data, false);
  // The locks on x and z must be the same after the resize, although the editor may lift them
  // while it works.
  EXPECT_EQ(board->getLocks().bits(), (TLocks{xAxis, zAxis}).bits());
  EXPECT_NEAR(board->getBox().yMax - board->getBox().yMin, 500, 1e-6);
}

TEST_F(TCommandsTest, AppliesInOneDialogMakeOneUndoStep) {
  TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "board");
  container()->select(board, false);
  container()->getUndoBuffer()->clear();
  // The cleared buffer needs the present state as its first entry; that entry alone offers nothing
  // to undo.
  container()->getUndoBuffer()->changed(1);
  TEditorDialogs dialogs;
  std::int32_t shown = 0;
  dialogs.elementProperties = [&](TContainer*, TPartData data,
                                  const std::function<TPartData(const TPartData&)>& apply) {
    // Plays a user who presses Apply three times before closing the dialog. Each apply changes the
    // board at once and returns the data as it now stands.
    for (const char* name : {"first", "second", "third"}) {
      data.pdName = name;
      data.pdUsedFields = PartDataField(pdfName);
      const TPartData after = apply(data);
      if (after.pdName == name) ++shown;
    }
  };
  SetEditorDialogs(dialogs);
  editor->properties();
  // The callback refers to local variables, so it is removed before they go out of scope.
  SetEditorDialogs({});
  EXPECT_EQ(board->getName(), "third");
  EXPECT_EQ(shown, 3);  // the dialog shows the merged result after each apply
  // One step back is the project before the dialog (an undo rebuilds the entities).
  IUndoBuffer* buffer = container()->getUndoBuffer();
  ASSERT_TRUE(buffer->canUndo());
  EXPECT_TRUE(buffer->undo());
  EXPECT_FALSE(buffer->canUndo());
  ASSERT_EQ(container()->getChildCount(), 1);
  // The board is fetched again from the container, because the earlier pointer is stale after the
  // undo.
  EXPECT_EQ(container()->getChild(0)->getName(), "board");
}

// Stands for a plug-in with its own properties window: returning true tells the editor that the
// request has been dealt with.
class TPropertiesPlugin final : public Implements<TSafeInterfacedObject, IPropertiesHook> {
 public:
  bool handles = true;
  std::int32_t calls = 0;
  bool showProperties(IInterface*) override {
    ++calls;
    return handles;
  }
};

TEST_F(TCommandsTest, APluginThatHandlesPropertiesKeepsTheDialogClosed) {
  const test::THostInstalled plugins;
  const IPtr<TPropertiesPlugin> plugin(make<TPropertiesPlugin>());
  plugins.host->add(static_cast<IPropertiesHook*>(plugin.get()));
  bool opened = false;
  TEditorDialogs dialogs;
  dialogs.elementProperties = [&](TContainer*, TPartData, const std::function<TPartData(const TPartData&)>&) {
    opened = true;
  };
  SetEditorDialogs(dialogs);
  editor->properties();
  EXPECT_FALSE(opened);
  // Now the plug-in declines and the editor's own dialog opens. It was asked both times, hence two
  // calls.
  plugin->handles = false;
  editor->properties();
  EXPECT_TRUE(opened);
  SetEditorDialogs({});
  EXPECT_EQ(plugin->calls, 2);
}

TEST_F(TCommandsTest, RoomChangesApplyInsideTheDialogWithOneStepEach) {
  container()->getUndoBuffer()->clear();
  container()->getUndoBuffer()->changed(1);
  TEditorDialogs dialogs;
  dialogs.roomProperties = [](TContainer*, const TRoomData& data, bool canApply,
                              const std::function<void(const TRoomData&)>& onChange) {
    EXPECT_TRUE(canApply);
    TRoomData changed = data;
    // The room grows by 10000 units, which is one metre, while the dialog is still open.
    changed.rdSize.xMax += 10000;
    onChange(changed);
    return true;
  };
  SetEditorDialogs(dialogs);
  const TBox before = container()->getWorkingBox();
  EXPECT_TRUE(editor->roomProperties(true, false, TFace::Left));
  SetEditorDialogs({});
  EXPECT_EQ(container()->getWorkingBox().xMax, before.xMax + 10000);
  // This also takes the change back, so the next line sees the original size.
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_EQ(container()->getWorkingBox().xMax, before.xMax);
}

TEST_F(TCommandsTest, SelectionHidingAndShowing) {
  TFlatShape* a = addBoard(TBox{0, 0, 0, 1000, 1000, 1000});
  TFlatShape* b = addBoard(TBox{2000, 0, 0, 3000, 1000, 1000});
  container()->select(a, false);
  editor->hide_other();
  EXPECT_FALSE(a->getHidden());
  EXPECT_TRUE(b->getHidden());
  editor->unhide_all();
  EXPECT_FALSE(b->getHidden());
}

}  // namespace
}  // namespace quorix::editor_test

namespace quorix::editor_test {
namespace {

// Price categories live in global lists that would otherwise carry over into the next test.
class TPricesTest : public TEditorTest {
 protected:
  ~TPricesTest() override {
    GetPartCategories().clear();
    GetMaterialCategories().clear();
  }
  // The global list keeps the category. Boards refer to it by its ID and not by this pointer.
  TPartCategory* category(float price) {
    auto* part = static_cast<TPartCategory*>(GetPartCategories().add(GetPartCategories().getCount()));
    part->setPrice(price);
    return part;
  }
};

TEST_F(TPricesTest, PartsCountOnceAndGroupsAddTheirMembers) {
  TFlatShape* board = addBoard(TBox{0, 0, 0, 20000, 180, 5000});
  board->setPriceID(category(100)->getID());
  const TPriceData row = editor->getEntityPrice(board);
  // The price is per piece: a board of 20000 by 5000 units still counts as one and costs 100.
  EXPECT_EQ(row.pdQuantity, 1);
  EXPECT_NEAR(row.pdBrutto, 100, 0.005);

  TFlatShape* other = addBoard(TBox{0, 500, 0, 1000, 680, 1000});
  board->setPriceID(category(40)->getID());
  other->setPriceID(category(2)->getID());
  container()->select(board, false);
  container()->addToSelection(other);
  container()->group();
  TGroup* group = board->getParent();
  group->setPriceID(category(1000)->getID());
  // The group's own price comes on top of its members': 1000 + 40 + 2 = 1042.
  EXPECT_NEAR(editor->getEntityPrice(group).pdBrutto, 1042, 0.005);
  container()->select(group, false);
  // The added board has no price category, so the selection's total stays at 1042.
  container()->addToSelection(addBoard(TBox{0, 0, 0, 1000, 1000, 1000}));
  EXPECT_NEAR(editor->getSelectsPrice().pdBrutto, 1042, 0.005);
}

}  // namespace
}  // namespace quorix::editor_test

namespace quorix::editor_test {
namespace {

TEST_F(TEditorTest, DeletingWithASelectedDimensionDeletesOnlyItAndStoresAStep) {
  TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000});
  container()->select(board, false);
  editor->setOrientation(voPlan);
  CDimensionView* view = editor->getStateManager()->cview();
  ASSERT_NE(view, nullptr);
  view->add(float2{0.1, 0.1}, nullptr, nullptr, dtFirst, true);
  ASSERT_EQ(view->getCount(), 1);
  IUndoBuffer* buffer = container()->getUndoBuffer();
  buffer->clear();
  buffer->changed(1);
  // The board is selected as well, but the selected dimension takes precedence and the board
  // stays.
  editor->deleteSelects();
  EXPECT_EQ(view->getCount(), 0);
  EXPECT_EQ(container()->getChildCount(), 1);
  // After clearing and storing one state there was nothing to undo, so this step comes from the
  // deletion.
  EXPECT_TRUE(buffer->canUndo());
  // Without a selected dimension the selection goes.
  ClearDimensionSelection();
  container()->select(container()->getChild(0), false);
  editor->deleteSelects();
  EXPECT_EQ(container()->getChildCount(), 0);
}

}  // namespace
}  // namespace quorix::editor_test
