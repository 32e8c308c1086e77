/*
 * Checks the selected entity list, which sets the selected flag of its blocks and reports changes
 * through a callback, against the plain list, which leaves flags alone. The Selection fixture
 * counts the callbacks and can run a reaction inside them. Changes between beginUpdate and
 * endUpdate are gathered until the outermost bracket closes, so the tests follow the call count
 * step by step.
 */
#include "scene/entities/figures_entity_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scene/entities/figures.h"
#include "support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::TBlock;

struct Selection {
  std::vector<TBlock*> blocks;
  int calls = 0;
  std::function<void()> reaction;
  // Declared last so that the counter and the reaction exist before the list that uses them. The
  // callback captures this, so a Selection must stay where it was built.
  IPtr<ISelectedEntityList> list = CreateSelectedEntityList([this] {
    ++calls;
    if (reaction) reaction();
  });

  Selection() {
    for (int i = 0; i < 4; ++i) blocks.push_back(make<TBlock>());
  }
  ~Selection() {
    // The list is released before the blocks are freed, so it never refers to dead ones.
    list = nullptr;
    for (TBlock* block : blocks) block->free();
  }
};

TEST(SelectedEntityList, BracketsReportOnceOrNotAtAll) {
  Selection s;
  s.list->beginUpdate();
  s.list->add(s.blocks[0]);
  s.list->beginUpdate();
  s.list->add(s.blocks[1]);
  s.list->endUpdate(true);
  EXPECT_EQ(s.calls, 0);
  s.list->endUpdate(true);
  EXPECT_EQ(s.calls, 1);
  EXPECT_TRUE(s.blocks[0]->getSelected());

  s.list->beginUpdate();
  s.list->deleteAt(0);
  // Passing false drops the report but not the change itself: the block is already deselected.
  s.list->endUpdate(false);
  EXPECT_EQ(s.calls, 1);
  EXPECT_FALSE(s.blocks[0]->getSelected());
  s.list->beginUpdate();
  s.list->endUpdate(true);  // the dropped change is not pending any more
  EXPECT_EQ(s.calls, 1);

  // Outside brackets every change reports at once.
  s.list->add(s.blocks[2]);
  s.list->insert(0, s.blocks[2]);
  EXPECT_EQ(s.calls, 3);
  s.list->remove(s.blocks[2]);  // both occurrences, each through deleteAt
  EXPECT_EQ(s.calls, 5);
  EXPECT_FALSE(s.blocks[2]->getSelected());
  EXPECT_EQ(s.list->getCount(), 1);

  s.list->clear();
  EXPECT_EQ(s.calls, 6);
  EXPECT_FALSE(s.blocks[1]->getSelected());
  s.list->clear();  // empty: nothing
  EXPECT_EQ(s.calls, 6);
}

TEST(SelectedEntityList, AHandlerThatChangesTheSelectionIsCalledOnceMoreAtMost) {
  Selection s;
  // One more entity: called a second time by the same endUpdate.
  s.reaction = [&] {
    // The first call sees one entity and adds another; the second sees two and does nothing, which
    // gives two calls.
    if (s.list->getCount() == 1) s.list->add(s.blocks[1]);
  };
  s.list->beginUpdate();
  s.list->add(s.blocks[0]);
  s.list->endUpdate(true);
  EXPECT_EQ(s.calls, 2);
  EXPECT_EQ(s.list->getCount(), 2);

  // A change on every call: exactly twice, the last change waiting for the next bracket.
  s.calls = 0;
  s.reaction = [&] {
    s.list->beginUpdate();
    s.list->add(s.blocks[3]);
    s.list->endUpdate(true);  // inside the handler: the running call picks it up
  };
  s.list->beginUpdate();
  s.list->add(s.blocks[2]);
  s.list->endUpdate(true);
  EXPECT_EQ(s.calls, 2);
  // With the reaction gone, an empty bracket still reports once, because the change made during
  // the second call is still pending.
  s.reaction = nullptr;
  s.list->beginUpdate();
  s.list->endUpdate(true);
  EXPECT_EQ(s.calls, 3);
}

TEST(EntityList, MovesAndSearchesLeaveTheSelectedFlagsAlone) {
  Selection s;
  for (int i = 0; i < 3; ++i) s.list->add(s.blocks[i]);
  const int calls = s.calls;
  // The target 5 is past the end, so it is limited to the last index, 2, and that is what comes
  // back.
  EXPECT_EQ(s.list->moveItem(0, 5), 2);
  EXPECT_EQ(s.list->getItem(2), s.blocks[0]);
  s.list->move(2, 0);
  EXPECT_EQ(s.list->getItem(0), s.blocks[0]);
  EXPECT_EQ(s.calls, calls);
  EXPECT_TRUE(s.blocks[0]->getSelected());
  EXPECT_EQ(s.list->indexOf(nullptr), -1);
  EXPECT_EQ(s.list->indexOf(s.blocks[3]), -1);
  EXPECT_TRUE(Supports(s.list.get(), IEntityList::iid));

  const IPtr<IEntityList> plain = CreateEntityList();
  plain->add(s.blocks[3]);
  plain->add(nullptr);
  // Searching for null gives -1 even though a null has just been added.
  EXPECT_EQ(plain->indexOf(nullptr), -1);
  EXPECT_FALSE(s.blocks[3]->getSelected());
  EXPECT_FALSE(Supports(plain.get(), ISelectedEntityList::iid));
}

}  // namespace
}  // namespace quorix
