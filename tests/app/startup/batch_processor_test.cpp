/*
 * Runs the import and load batches over small trees of locked entities, then counts the locks left
 * and checks how the container is grouped. The fixture builds the trees and the selection, and the
 * lock count walks a whole subtree. Import works on the selection, so a second, unselected tree
 * has to keep its four locks. Load is given no selection and has to reach everything in the
 * container.
 */
#include <gtest/gtest.h>

#include "app/startup/batch_processor_impl.h"
#include "tests/scene/container/selection_test_support.h"

namespace quorix {
namespace {

using container_test::TBlock;

class BatchChains : public container_test::SelectionFixture {
 protected:
  // Four locked entities: a group holding a block and a group with a block, at x0.
  TGroup* lockedTree(double x0, TGroup* parent = nullptr) {
    TGroup* top = group(parent);
    block(x0, top);
    block(x0 + 1000, group(top));
    // Locking comes last because the walk reaches only children already added. A parent passed in
    // keeps its own state, since the walk starts at top.
    ForEach(top, [](TEntity* e) { e->setLockPosition(true); });
    return top;
  }
  static void ForEach(TEntity* entity, const std::function<void(TEntity*)>& visit) {
    visit(entity);
    if (auto* g = dynamic_cast<TGroup*>(entity))
      for (std::int32_t i = 0; i < g->getChildCount(); ++i) ForEach(g->getChild(i), visit);
  }
  static int LockedIn(TEntity* entity) {
    int locked = 0;
    // The flag adds 0 or 1, and the starting entity is counted along with its descendants.
    ForEach(entity, [&](TEntity* e) { locked += e->getLockPosition(); });
    return locked;
  }
  void selectOnly(std::initializer_list<TEntity*> entities) {
    c->select(nullptr, false);
    for (TEntity* entity : entities) c->select(entity, true);
  }

  IPtr<IBatchProcessor> import = NewGroupBatch(NewUnlockPositionImportBatch(nullptr).get());
  IPtr<IBatchProcessor> load = NewUnlockPositionLoadBatch(nullptr);
};

TEST_F(BatchChains, ImportingOneEntityMakesNoGroupAndUnlocksAllOfIt) {
  TGroup* inserted = lockedTree(0);
  TGroup* untouched = lockedTree(5000);
  selectOnly({inserted});
  import->process(c.container);
  EXPECT_EQ(c->getChildCount(), 2);
  EXPECT_EQ(inserted->getParent(), c.container);
  EXPECT_EQ(LockedIn(inserted), 0);
  EXPECT_EQ(LockedIn(untouched), 4);
}

TEST_F(BatchChains, ImportingThreeEntitiesGroupsThemAndUnlocksTheGroupAndItsMembers) {
  TGroup* untouched = lockedTree(10000);
  TGroup* first = lockedTree(0);
  TBlock* second = block(4000);
  second->setLockPosition(true);
  TGroup* third = lockedTree(6000);
  selectOnly({first, second, third});
  import->process(c.container);
  // The untouched tree and the new group: three top-level entities became one.
  ASSERT_EQ(c->getChildCount(), 2);
  ASSERT_EQ(selected().size(), 1u);
  auto* made = dynamic_cast<TGroup*>(selected()[0]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getChildCount(), 3);
  for (TEntity* member :
       {static_cast<TEntity*>(first), static_cast<TEntity*>(second), static_cast<TEntity*>(third)})
    EXPECT_EQ(member->getParent(), made);
  EXPECT_EQ(LockedIn(made), 0);
  EXPECT_EQ(LockedIn(untouched), 4);
}

TEST_F(BatchChains, LoadingLeavesNothingLockedAtAnyDepth) {
  TGroup* deep = lockedTree(0);
  // Child 0 is the block and child 1 the inner group, so the second tree lands two levels down.
  // Were the cast null, it would go to the top level and the final child count would be 3.
  lockedTree(3000, dynamic_cast<TGroup*>(deep->getChild(1)));
  ForEach(deep, [](TEntity* e) { e->setLockPosition(true); });
  TBlock* loose = block(9000);
  loose->setLockPosition(true);
  load->process(c.container);
  EXPECT_EQ(LockedIn(c.container), 0);
  EXPECT_EQ(c->getChildCount(), 2);
  EXPECT_TRUE(selected().empty());
}

}  // namespace
}  // namespace quorix
