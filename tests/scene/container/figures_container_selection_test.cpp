/*
 * Drives a container through its selection calls and compares the resulting list, in order, with
 * what is expected. Each test lays out blocks and groups along x through the fixture's helpers,
 * then selects, frames, groups, hides or deletes them. The later tests ask for the valid commands,
 * which depend on the selection, the undo buffer, the clipboard, the dimension selection and on
 * what is hidden in the tree. The clipboard and the dimension selection are globals, so they are
 * cleared after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "tests/scene/container/selection_test_support.h"
#include "tests/support/temp_folder.h"

namespace quorix::container_test {
namespace {

// Counts the notifications and keeps the container that sent the last one, so a test can tell one
// event for a whole operation from one event per entity.
class TSelectionCounter final : public Implements<TSafeInterfacedObject, ISelectionEvents> {
 public:
  void selectionChanged(TContainer* container) override {
    ++calls;
    seen = container;
  }
  int calls = 0;
  TContainer* seen = nullptr;
};

// Only hasData has a telling answer, which is enough to make pasting a valid command; reading
// gives null and the names are empty.
class TClipboardWithData final : public Implements<TSafeInterfacedObject, IEntityClipboard> {
 public:
  std::string getTempFileName() override { return {}; }
  std::string getDataFileName() override { return {}; }
  bool hasData() override { return true; }
  std::unique_ptr<TMemoryStream> readEntityData() override { return nullptr; }
  std::string getDataFilePath() override { return {}; }
  void setDataFilePath(const std::string&) override {}
};

class Selection : public SelectionFixture {
 protected:
  // ValidCommands sets both globals, and without this reset they would still allow deleting and
  // pasting in the tests that run after it.
  void TearDown() override {
    ClearDimensionSelection();
    EntityClipboard = nullptr;
  }
};

TEST_F(Selection, SelectingKeepsNoEntityWithItsGroupAndClicksToggleOnlyWithExpand) {
  TGroup* g = group();
  TBlock* member = block(0, g);
  TBlock* other = block(5000);
  c->selectEntity(member);
  // Selecting the group drops its member, and selecting the member again below drops the group:
  // the later choice wins in both directions.
  c->selectEntity(g);
  EXPECT_EQ(selected(), std::vector<TEntity*>{g});
  EXPECT_FALSE(member->getSelected());
  c->selectEntity(member);
  EXPECT_EQ(selected(), std::vector<TEntity*>{member});
  EXPECT_FALSE(g->getSelected());
  EXPECT_EQ(c->getLastFound(), member);

  // Without expand, a click on the selected entity leaves it selected. With expand the same click
  // removes it, as the third one here does.
  c->select(member, false);
  EXPECT_EQ(selected(), std::vector<TEntity*>{member});
  c->select(other, true);
  EXPECT_EQ(selected(), (std::vector<TEntity*>{member, other}));
  c->select(member, true);
  EXPECT_EQ(selected(), std::vector<TEntity*>{other});
  // A click on empty space clears the selection only without expand, and then the last found
  // entity is forgotten too.
  c->select(nullptr, true);
  EXPECT_EQ(selected(), std::vector<TEntity*>{other});
  c->select(nullptr, false);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(c->getLastFound(), nullptr);
}

TEST_F(Selection, SelectAllSkipsHiddenAndMutedAndOpensEnvelopes) {
  TBlock* plain = block(0);
  block(2000)->setHidden(true);
  block(4000)->setMute(true);
  // An envelope is not selected itself; its members are taken in its place. The second one inside
  // the first shows that this goes on through nested envelopes, down to deep.
  TGroup* envelope = group();
  envelope->getProperties()->setValue(".entity.envelope", "1");
  TBlock* inner = block(6000, envelope);
  TGroup* innerEnvelope = group(envelope);
  innerEnvelope->getProperties()->setValue(".entity.envelope", "1");
  TBlock* deep = block(8000, innerEnvelope);
  TSelectionCounter* counter = make<TSelectionCounter>();
  // Holds a reference to the counter until the end of the test, so it outlives its connection to
  // the container.
  IPtr<ISelectionEvents> hold = counter;
  ConnectEvents(c.container, counter);
  c->selectAll();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{plain, inner, deep}));
  // Three entities were selected, but the listener hears of it once.
  EXPECT_EQ(counter->calls, 1);
  EXPECT_EQ(counter->seen, c.container);

  // Hidden entities count when the project lets them collide.
  c->setCollide_hidden(true);
  c->selectAll();
  // The hidden block joins plain, inner and deep; the muted one still stays out.
  EXPECT_EQ(c->getSelection()->getCount(), 4);
  EXPECT_EQ(counter->calls, 2);
  DisconnectEvents(c.container, counter);
}

TEST_F(Selection, FramesTakeWhatLiesWhollyInside) {
  TBlock* loose = block(0);
  TGroup* g = group();
  TBlock* in = block(2000, g);
  TBlock* out = block(4000, g);
  TGroup* locked = group();
  locked->setLocked(true);
  TBlock* lockedIn = block(6000, locked);
  block(8000, locked);
  // Of both groups one member is in the frame and one is not, so neither group lies wholly inside.
  IPtr<IEntityList> frame = List({loose, in, lockedIn});

  struct Case {
    bool selectInside;
    std::vector<TEntity*> expected;
  };
  // With selectInside the member of the open group is taken alone. The member of the locked group
  // is taken in neither case, because a locked group cannot be entered.
  for (const Case& test : {Case{false, {loose}}, Case{true, {loose, in}}}) {
    c->frameSelect(frame.get(), false, test.selectInside);
    EXPECT_EQ(selected(), test.expected) << test.selectInside;
  }
  // The whole group inside, and an entity already inside the selection is not added again.
  IPtr<IEntityList> all = List({loose, in, out});
  c->select(g, false);
  // The frame adds to the selection here. Both members of g are in the frame but already covered
  // by g, so only loose is appended.
  c->frameSelect(all.get(), true, true);
  EXPECT_EQ(selected(), (std::vector<TEntity*>{g, loose}));
  // Without expand the selection starts afresh, so the order is now that of the frame and no
  // longer g first.
  c->frameSelect(all.get(), false, false);
  EXPECT_EQ(selected(), (std::vector<TEntity*>{loose, g}));
}

TEST_F(Selection, FindUnderCyclesThroughStackedEntities) {
  TBlock* a = block(0);
  TBlock* b = block(0);
  TBlock* cc = block(0);
  IPtr<IEntityList> stack = List({a, b, cc});
  // With nothing selected, the last entity of the list is picked. Each further search gives the
  // one before the selected entity, and after the first it wraps round to the last: cc, b, a, cc.
  EXPECT_EQ(c->findEntity(stack.get(), true, false, false), cc);
  c->select(cc, false);
  TEntity* next = c->findEntity(stack.get(), true, false, false);
  EXPECT_EQ(next, b);
  c->select(next, false);
  next = c->findEntity(stack.get(), true, false, false);
  EXPECT_EQ(next, a);
  c->select(next, false);
  EXPECT_EQ(c->findEntity(stack.get(), true, false, false), cc);

  // A click on a member picks its outermost group, or with findInside the member.
  TGroup* outer = group();
  TGroup* inner = group(outer);
  TBlock* member = block(3000, inner);
  IPtr<IEntityList> one = List({member});
  EXPECT_EQ(c->findEntity(one.get(), false, false, false), outer);
  EXPECT_EQ(c->findEntity(one.get(), false, true, false), member);
  // Looking inside stops at a locked group: outer is still entered, but inner is returned in place
  // of its member.
  inner->setLocked(true);
  EXPECT_EQ(c->findEntity(one.get(), false, true, false), inner);
  // A muted entity cannot be picked, and its groups are not offered instead.
  member->setMute(true);
  EXPECT_EQ(c->findEntity(one.get(), false, true, false), nullptr);
}

TEST_F(Selection, FreedAndUngroupedEntitiesLeaveTheSelectionRight) {
  TBlock* gone = block(0);
  c->selectEntity(gone);
  ASSERT_EQ(c->getLastFound(), gone);
  // Freeing must take the entity out of the selection, the last found pointer and the flat list at
  // once, or they would point to a dead object.
  gone->free();
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(c->getLastFound(), nullptr);
  EXPECT_EQ(c->getEntities()->indexOf(gone), -1);

  TGroup* outer = group();
  TGroup* nested = group(outer);
  TBlock* first = block(0, nested);
  TBlock* second = block(2000, nested);
  block(4000, outer);
  c->select(nested, false);
  // The members become children of the project, not of outer, although nested was inside outer.
  // They take the place of the group in the selection, and outer keeps its one other block.
  c->ungroup();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{first, second}));
  EXPECT_EQ(first->getParent(), c.container);
  EXPECT_EQ(second->getParent(), c.container);
  EXPECT_EQ(outer->getChildCount(), 1);

  // The new group replaces its members in the selection, ready for the next command.
  c->group();
  ASSERT_EQ(c->getSelection()->getCount(), 1);
  auto* made = dynamic_cast<TGroup*>(c->getSelection()->getItem(0));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getParent(), c.container);
  EXPECT_EQ(first->getParent(), made);
  EXPECT_EQ(second->getParent(), made);

  // The group goes with both its members. What remains is outer as the only child and its block as
  // the only listed entity, since groups are not in the flat list.
  c->deleteSelects();
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(c->getChildCount(), 1);
  EXPECT_EQ(c->getEntities()->getCount(), 1);
}

TEST_F(Selection, DeletingTopLevelAndInnerEntitiesKeepsTheOthersInOrder) {
  std::vector<TEntity*> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(block(2000.0 * i));
  TGroup* holder = group();
  TBlock* inner = block(20000, holder);
  TBlock* stays = block(22000, holder);
  TGroup* emptied = group();
  TBlock* only = block(30000, emptied);
  // The indexes cover the first child, the last and two neighbours, so a deletion that lost its
  // place as the children move up would remove the wrong block.
  for (const int i : {0, 2, 3, 5}) c->selectEntity(blocks[std::size_t(i)]);
  c->selectEntity(inner);
  c->selectEntity(only);
  c->deleteSelects();
  // The group left without members went with its member.
  ASSERT_EQ(c->getChildCount(), 3);
  EXPECT_EQ(c->getChild(0), blocks[1]);
  EXPECT_EQ(c->getChild(1), blocks[4]);
  EXPECT_EQ(c->getChild(2), holder);
  ASSERT_EQ(holder->getChildCount(), 1);
  EXPECT_EQ(holder->getChild(0), stays);
  EXPECT_EQ(c->getEntities()->getCount(), 3);
  EXPECT_TRUE(selected().empty());
}

// Blocks are 1000 long, so the mover at 0 to 1000 overlaps the two at 500 to 1500 and not the one
// at 5000. The flags follow each change of the selection, and the selected entity itself gets
// none.
TEST_F(Selection, CollisionFlagsMarkTopLevelEntitiesThatTheSelectionOverlaps) {
  TBlock* mover = block(0);
  TBlock* hit = block(500);
  TBlock* passive = block(500);
  passive->setUncollidable(true);
  TBlock* far = block(5000);
  c->selectEntity(mover);
  EXPECT_TRUE(hit->flags.contains(entityCollides));
  EXPECT_FALSE(passive->flags.contains(entityCollides));
  EXPECT_FALSE(far->flags.contains(entityCollides));
  EXPECT_FALSE(mover->flags.contains(entityCollides));
  c->clearSelects();
  EXPECT_FALSE(hit->flags.contains(entityCollides));
}

TEST_F(Selection, ValidCommands) {
  EXPECT_EQ(c->getValidCommands(), TValidCommands{});
  TBlock* a = block(0);
  TBlock* b = block(2000);
  TBlock* d = block(4000);
  // Makes an undo step, which is where vcUndo in the sets below comes from.
  c->noteModified();
  c->select(a, false);
  c->select(b, true);
  TValidCommands two = c->getValidCommands();
  EXPECT_EQ(two, (TValidCommands{vcSelectAll, vcDelete, vcCopy, vcGroup, vcHide, vcUndo}));
  // The third entity is what brings vcComplex; the set for two entities above does not have it.
  c->select(d, true);
  EXPECT_TRUE(c->getValidCommands().contains(vcComplex));
  EXPECT_TRUE(c->getValidCommands().contains(vcGroup));

  c->clearSelects();
  d->setHidden(true);
  TGroup* g = group();
  // One hidden and one shown member make both vcHide and vcUnhide valid for the same group.
  block(6000, g)->setHidden(true);
  block(8000, g);
  c->select(g, false);
  EXPECT_EQ(c->getValidCommands(), (TValidCommands{vcSelectAll, vcDelete, vcCopy, vcUngroup, vcHide, vcUnhide,
                                                   vcUnhideAll, vcUndo}));

  c->clearSelects();
  // No entity is selected any more, so vcDelete has to come from this selected dimension line.
  DimensionSelection.dsLine = 0;
  EntityClipboard = make<TClipboardWithData>();
  // An undone step is needed before vcRedo can be valid.
  ASSERT_TRUE(c->getUndoBuffer()->undo());
  const TValidCommands wanted{vcDelete, vcPaste, vcRedo};
  EXPECT_EQ(c->getValidCommands() & wanted, wanted);
}

// A hidden project hides whatever is selected in it, at the top level or inside a group.
TEST_F(Selection, ValidCommandsInAHiddenProject) {
  TBlock* top = block(0);
  TGroup* g = group();
  TBlock* member = block(2000, g);
  c->setHidden(true);
  for (TEntity* selected : {static_cast<TEntity*>(top), static_cast<TEntity*>(member)}) {
    // Neither entity has its own flag set, yet the hidden project makes vcUnhide valid and vcHide
    // not.
    c->select(selected, false);
    const TValidCommands commands = c->getValidCommands();
    EXPECT_TRUE(commands.contains(vcUnhide));
    EXPECT_FALSE(commands.contains(vcHide));
    EXPECT_FALSE(commands.contains(vcUnhideAll));
  }
}

// The project's own part of the valid commands by the full walk of the tree.
TValidCommands WalkedProjectCommands(TContainer& c) {
  TValidCommands commands;
  for (std::int32_t i = 0; i < c.getChildCount(); ++i) {
    // A hidden child gives no vcSelectAll, so vcUnhideAll stands alone only when every top-level
    // entity is hidden.
    if (!c.getChild(i)->getHidden()) commands.include(vcSelectAll);
    if (c.getChild(i)->getSomethingHidden()) commands.include(vcUnhideAll);
  }
  return commands;
}

// getValidCommands keeps the answers of the walk between changes: every change of a hidden flag or
// of the tree, in whatever way it is made, must reach them.
TEST_F(Selection, ValidCommandsFollowEveryChangeOfWhatIsHidden) {
  const TValidCommands project{vcSelectAll, vcUnhideAll};
  const TValidCommands shownOnly{vcSelectAll};
  const TValidCommands hiddenOnly{vcUnhideAll};
  // The walk is compared first, which proves the expectation itself before the kept answer is held
  // against it. The mask takes away the commands that depend on the selection or the undo buffer.
  const auto check = [&](const char* step, const TValidCommands& expected) {
    SCOPED_TRACE(step);
    EXPECT_EQ(WalkedProjectCommands(*c), expected);
    EXPECT_EQ(c->getValidCommands() & project, expected);
    // Asked again without a change, the kept answer is the same.
    EXPECT_EQ(c->getValidCommands() & project, expected);
  };
  // The tree is top beside outer, which holds inner and side; inner holds deep and beside. A
  // change to deep thus has to reach the project through two groups.
  TBlock* top = block(0);
  TGroup* outer = group();
  TGroup* inner = group(outer);
  TBlock* side = block(2000, outer);
  TBlock* deep = block(4000, inner);
  TBlock* beside = block(6000, inner);
  c->select(deep, false);
  check("nothing hidden", shownOnly);

  deep->setHidden(true);
  check("a member two groups down hidden", project);
  deep->setHidden(false);
  check("shown again", shownOnly);
  // Keys ignore the case of ASCII letters; a plug-in may write the key itself.
  deep->getProperties()->setValue(".ENTITY.HIDDEN", "1");
  check("hidden through the property set", project);
  deep->getProperties()->setText("");
  check("the property text replaced, which tells nobody", shownOnly);
  deep->getProperties()->setText(".entity.hidden=1\r\n");
  check("hidden by a property text", project);
  deep->getProperties()->clear();
  check("the properties cleared", shownOnly);
  top->hide();
  outer->hide();
  check("every top-level entity hidden", hiddenOnly);
  c->unhideAll();
  check("everything shown", shownOnly);

  TBlock* hiddenNew = make<TBlock>(Box(8000, 0, 0, 9000, 1000, 1000));
  // Hidden before it has a parent, so only its joining the tree can tell the project.
  hiddenNew->setHidden(true);
  adopt(hiddenNew, inner);
  check("a hidden entity added deep down", project);
  hiddenNew->setParent(outer);
  check("moved up a level", project);
  hiddenNew->free();
  check("freed", shownOnly);
  TGroup* empty = group(inner);
  check("an empty group, hidden as it shows nothing", project);
  block(10000, empty);
  check("the group given a member", shownOnly);
  c->select(top, false);
  c->select(deep, true);
  c->deleteSelects();
  check("top-level and inner entities deleted", shownOnly);
  beside->setHidden(true);
  c->select(beside, false);
  c->select(side, true);
  c->group();
  check("a hidden and a shown entity grouped", project);
  c->ungroup();
  check("ungrouped", project);

  IUndoBuffer* undo = c->getUndoBuffer();
  c->clearSelects();
  c->unhideAll();
  // Takes the shown state as a snapshot; the second call below takes the hidden one, and the undo
  // and redo then move between the two.
  undo->changed(1);
  outer->setHidden(true);
  undo->changed(1);
  ASSERT_TRUE(undo->undo());
  check("undone to everything shown", shownOnly);
  ASSERT_TRUE(undo->redo());
  check("redone to the hidden group", project);

  quorix::testing::TTempFolder folder;
  const std::string shown = folder.file("shown.psts");
  const std::string hidden = folder.file("hidden.psts");
  {
    // A separate project writes both files, first with its only member shown and then with it
    // hidden. A group whose members are all hidden counts as hidden itself.
    TContainerHolder source;
    TGroup* g = make<TGroup>();
    g->setOwner(source.container);
    g->setParent(source.container);
    TBlock* member = make<TBlock>(Box(0, 0, 0, 1000, 1000, 1000));
    member->setOwner(source.container);
    member->setParent(g);
    source->saveToFile(shown, false, false);
    member->setHidden(true);
    source->saveToFile(hidden, false, false);
  }
  // Loading shown, hidden and shown again changes the answer in both directions without a call to
  // setHidden on this project.
  c->loadFromFile(shown, nullptr, nullptr);
  check("a project without anything hidden loaded", shownOnly);
  c->loadFromFile(hidden, nullptr, nullptr);
  check("a project whose only group has all hidden loaded", hiddenOnly);
  c->loadFromFile(shown, nullptr, nullptr);
  check("the first loaded again", shownOnly);
}

TEST_F(Selection, Boxes) {
  // An empty selection has a box of zeros.
  EXPECT_TRUE(BoxesEqual(c->getSelectionBox(), Box(0, 0, 0, 0, 0, 0)));
  TBlock* a = block(0);
  TBlock* b = block(3000);
  c->select(a, false);
  c->select(b, true);
  EXPECT_TRUE(BoxesEqual(c->getSelectionBox(), Box(0, 0, 0, 4000, 1000, 1000)));
  EXPECT_TRUE(BoxesEqual(c->getSelectionDimensionBox(), Box(0, 0, 0, 4000, 1000, 1000)));
  b->getProperties()->setValue(".entity.nohandles", "1");
  EXPECT_TRUE(BoxesEqual(c->getCheckedSelectionBox(), Box(0, 0, 0, 1000, 1000, 1000)));
  a->getProperties()->setValue(".entity.nohandles", "1");
  // With no entity left to give a box, the result is a single point, the middle of the whole
  // selection: half of 4000, 1000 and 1000.
  EXPECT_TRUE(BoxesEqual(c->getCheckedSelectionBox(), Box(2000, 500, 500, 2000, 500, 500)));
}

}  // namespace
}  // namespace quorix::container_test
