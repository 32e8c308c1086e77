/*
 * Plays the edits a user makes on dimensions in the plan view and checks where the lines end up.
 * An edit starts with ru_select, which also remembers the state that the following moves start
 * from; move_begin may split a dimension off, move_level drags, and move_end finishes and may
 * merge lines. The selection is the global DimensionSelection, holding a line index and a
 * dimension index, so it has to follow lines that are added, merged or deleted. TRoot clears it
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "tests/scene/dimensions/dimension_test_support.h"

namespace quorix {
namespace {

using dimensions_test::AddFree;
using dimensions_test::TRoot;
using Flags = std::vector<TNUpdateFlags>;

// The plan is the current view; its horizontal lines measure along x and lie at z levels.
struct TPlan : TRoot {
  // The orientation is set before anything is selected, because changing it clears the selection.
  TPlan() { root->setOrientation(voPlan); }
  CDimensionLine* line(double level, double from = 0, double to = 1) {
    CDimensionLine* l = plan().add(true, level);
    AddFree(*l, from, to);
    return l;
  }
  // Selects the line as a whole (dimension -1) and then plays several moves of one drag. There is
  // no move_end, so a test can go on moving from the same starting state.
  void drag(CDimensionLine* moved, std::initializer_list<double> levels, bool freestyle = false) {
    plan().ru_select({plan().indexOfLine(moved), -1});
    for (const double level : levels) plan().move_level({0, level}, freestyle);
  }
};

TEST(DimensionEditing, DraggedLinesPushTheirNeighboursAndGiveThemBack) {
  struct Case {
    const char* what;
    std::vector<double> others;  // levels of the other lines
    double to;                   // where the first line is dragged from 1.0
    std::vector<double> pushed;  // their levels there
  };
  const Case cases[] = {
      {"neighbour 0.15 above kept 0.1 away", {1.15}, 1.1, {1.2}},
      {"a group 0.05 apart moves together", {1.15, 1.2}, 1.1, {1.2, 1.25}},
      {"separate lines 0.1 apart each move", {1.15, 1.25}, 1.1, {1.2, 1.3}},
      {"downward", {0.85}, 0.9, {0.8}},
      {"far lines stay", {2.0}, 1.1, {2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPlan p;
    CDimensionLine* moved = p.line(1.0);
    std::vector<CDimensionLine*> others;
    for (const double level : c.others) others.push_back(p.line(level));
    p.drag(moved, {c.to});
    EXPECT_DOUBLE_EQ(moved->getLevel(), c.to);
    for (std::size_t i = 0; i < others.size(); ++i) EXPECT_NEAR(others[i]->getLevel(), c.pushed[i], 1e-9);
    // Still the same drag. Pushed levels are worked out from the levels at selection, not from the
    // previous move, so going back to 1.0 returns the neighbours to where they were.
    p.plan().move_level({0, 1.0}, false);
    for (std::size_t i = 0; i < others.size(); ++i) EXPECT_NEAR(others[i]->getLevel(), c.others[i], 1e-9);
  }
}

TEST(DimensionEditing, BandGroupsSeparateLinesExactlyOneSpacingApart) {
  TPlan p;
  CDimensionLine* a = p.line(1.0);
  CDimensionLine* b = p.line(1.1);
  CDimensionLine* c = p.line(1.15);
  CDimensionLine* v = p.plan().add(false, 1.0);
  p.plan().ru_select({0, -1});
  // The gap from 1.0 to 1.1 is a full spacing and separates the groups; the gap from 1.1 to 1.15
  // is smaller and joins b and c.
  EXPECT_NE(a->_group, b->_group);
  EXPECT_EQ(b->_group, c->_group);
  EXPECT_EQ(v->_group, 0);  // the other direction counts on its own
  EXPECT_EQ(a->_last_group, a->_group);
}

TEST(DimensionEditing, LinesOfAnotherLayerDirectionOrExtentAreNotPushed) {
  TPlan p;
  CDimensionLine* moved = p.line(1.0);
  CDimensionLine* otherLayer = p.line(1.15);
  otherLayer->setLayer(p.layers().add().get());
  // Adding a layer makes it current, so the first one is made current again before the remaining
  // lines are added.
  p.layers().setCurrentIndex(0);
  CDimensionLine* vertical = p.plan().add(false, 1.15);
  AddFree(*vertical, 0, 1);
  CDimensionLine* apart = p.line(1.15, 5, 6);
  // The dragged line spans 0 to 1. This one shares only the point 1 with it and is still pushed,
  // whereas the span 5 to 6 has nothing in common with it.
  CDimensionLine* touching = p.line(1.15, 1, 2);
  p.drag(moved, {1.1});
  EXPECT_DOUBLE_EQ(otherLayer->getLevel(), 1.15);
  EXPECT_DOUBLE_EQ(vertical->getLevel(), 1.15);
  EXPECT_DOUBLE_EQ(apart->getLevel(), 1.15);
  EXPECT_NEAR(touching->getLevel(), 1.2, 1e-9);
}

TEST(DimensionEditing, FreeModeReservesNoRoomAndSnapsToNothing) {
  TPlan p;
  CDimensionLine* moved = p.line(1.0);
  CDimensionLine* neighbour = p.line(1.15);
  p.drag(moved, {1.1});
  EXPECT_NEAR(neighbour->getLevel(), 1.2, 1e-9);
  p.plan().move_level({0, 1.12}, true);
  // The level is taken exactly as given, and the neighbour pushed to 1.2 by the previous move
  // returns to 1.15 although only 0.03 now separates the two.
  EXPECT_DOUBLE_EQ(moved->getLevel(), 1.12);
  EXPECT_DOUBLE_EQ(neighbour->getLevel(), 1.15);
}

TEST(DimensionEditing, ALineInTheDraggedLinesGroupStaysWhileItMovesInside) {
  TPlan p;
  CDimensionLine* moved = p.line(1.0);
  CDimensionLine* mate = p.line(1.05);
  // 1.0 and 1.05 form one group at selection. Both moves stay between those levels, so the mate is
  // not pushed even when the gap shrinks to 0.01.
  p.drag(moved, {1.02, 1.04});
  EXPECT_DOUBLE_EQ(mate->getLevel(), 1.05);
}

TEST(DimensionEditing, ASplitDimensionSnapsOntoALineAndMergesOnRelease) {
  TPlan p;
  CDimensionLine* source = p.line(1.0, 0, 1);
  AddFree(*source, 2, 3);
  CDimensionLine* target = p.line(2.0, 4, 5);
  p.plan().ru_select({0, 1});
  p.told();
  // The selected dimension (2 to 3) leaves its line for a new one at the end of the list, index 2,
  // and the selection changes from {0, 1} to {2, 0} to stay on it.
  p.plan().move_begin();
  EXPECT_EQ(p.told(), Flags{ufViewData});
  ASSERT_EQ(p.plan().count(), 3);
  EXPECT_EQ(source->count(), 1);
  CDimensionLine* split = p.plan().getLine(2);
  EXPECT_EQ(split->count(), 1);
  EXPECT_DOUBLE_EQ(split->getStart(), 2);
  EXPECT_EQ(DimensionSelection.dsLine, 2);
  EXPECT_EQ(DimensionSelection.dsDimension, 0);

  // 1.95 is near enough to the target at 2.0 to snap. The spans 2 to 3 and 4 to 5 do not overlap,
  // so the two lines can share a level.
  p.plan().move_level({0, 1.95}, false);
  EXPECT_DOUBLE_EQ(split->getLevel(), 2.0);
  EXPECT_EQ(p.plan()._prevsnap, target);
  EXPECT_DOUBLE_EQ(source->getLevel(), 1.0);
  split->_int_level = target->_int_level = 700;  // drawn on one pixel row
  p.plan().move_end(false);
  // The dragged line survives and takes over the target's dimension. With the target gone its
  // index drops from 2 to 1, and the selection has to drop with it.
  ASSERT_EQ(p.plan().count(), 2);
  EXPECT_EQ(split->count(), 2);
  EXPECT_EQ(p.plan().indexOfLine(target), -1);
  EXPECT_EQ(DimensionSelection.dsLine, p.plan().indexOfLine(split));
}

TEST(DimensionEditing, SplittingASingleDimensionChangesNothing) {
  TPlan p;
  p.line(1.0);
  p.plan().ru_select({0, 0});
  p.told();
  p.plan().ru_select({0, 0});  // already selected: no new snapshot
  // The line holds nothing but this dimension, so there is nothing to split off: no line is added
  // and no notice is sent.
  p.plan().move_begin();
  EXPECT_EQ(p.plan().count(), 1);
  EXPECT_EQ(p.told(), Flags{});
  EXPECT_EQ(DimensionSelection.dsDimension, 0);
}

TEST(DimensionEditing, AddingChainsDimensionsAndDropsDegeneratedOnes) {
  TPlan p;
  CDimensionView& plan = p.plan();
  p.told();
  // Without a line to join, the view makes one at the level of the point, 2. Both ends start at 1,
  // so the dimension is degenerated until track moves its stop.
  CDimension* first = plan.add({1, 2}, nullptr, nullptr, dtFirst, true);
  EXPECT_EQ(p.told(), Flags{ufViewData});
  ASSERT_EQ(plan.count(), 1);
  EXPECT_DOUBLE_EQ(plan.getLine(0)->getLevel(), 2);
  EXPECT_TRUE(first->degenerated());
  plan.track({3, 2.5}, false);
  EXPECT_DOUBLE_EQ(first->stop()->getValue(), 3);
  EXPECT_DOUBLE_EQ(plan.getLine(0)->getLevel(), 2.5);
  plan.move_end(false);
  CDimension* second = plan.add({3, 2.5}, plan.getLine(0), nullptr, dtFirst, true);
  EXPECT_EQ(plan.getLine(0)->count(), 2);
  EXPECT_EQ(DimensionSelection.dsDimension, 1);
  // The second dimension was never tracked, so its ends still coincide and it is removed together
  // with the selection. Its pointer must not be used after this.
  plan.check_degeneration();
  EXPECT_EQ(plan.getLine(0)->count(), 1);
  EXPECT_TRUE(IsDimensionSelectionEmpty());
  (void)second;
  plan.ru_select({0, 0});
  plan.move_start({2, 0});
  EXPECT_DOUBLE_EQ(first->start()->getValue(), 2);
}

TEST(DimensionEditing, DeletingTheSelection) {
  TPlan p;
  CDimensionView& plan = p.plan();
  EXPECT_FALSE(plan.delete_selected());
  CDimensionLine* whole = p.line(1.0);
  AddFree(*whole, 2, 3);
  CDimensionLine* last = p.line(2.0);
  CDimensionLine* kept = p.line(3.0);
  AddFree(*kept, 2, 3);
  // Indexes are looked up anew before every selection, because deleting a line shifts the ones
  // behind it.
  plan.ru_select({plan.indexOfLine(kept), 1});
  EXPECT_TRUE(plan.delete_selected());
  EXPECT_EQ(kept->count(), 1);
  plan.ru_select({plan.indexOfLine(whole), -1});
  EXPECT_TRUE(plan.delete_selected());
  // Deleting the only dimension of a line takes the line as well, unlike the first deletion, which
  // left a dimension behind.
  plan.ru_select({plan.indexOfLine(last), 0});
  EXPECT_TRUE(plan.delete_selected());
  ASSERT_EQ(plan.count(), 1);
  EXPECT_EQ(plan.getLine(0), kept);
  EXPECT_TRUE(IsDimensionSelectionEmpty());
}

TEST(DimensionEditing, ASelectionThatNamesNothingIsClearedNotFollowed) {
  TPlan p;
  CDimensionLine* line = p.line(1.0);
  p.plan().ru_select({0, 0});
  // A plug-in empties the line behind the tool's back.
  line->remove(line->getItem(0).get());
  p.plan().move_start({5, 0});
  p.plan().check_degeneration();
  EXPECT_TRUE(IsDimensionSelectionEmpty());
  // Here the line index itself is out of range: the view has one line and the selection names
  // index 3.
  DimensionSelection = {3, -1};
  p.plan().move_level({0, 2}, false);
  EXPECT_FALSE(p.plan().delete_selected());
  EXPECT_DOUBLE_EQ(line->getLevel(), 1.0);
}

}  // namespace
}  // namespace quorix
