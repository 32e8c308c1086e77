#include "scene/container/pimp_structure_selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/exceptions.h"
#include "tests/scene/container/selection_test_support.h"

namespace quorix::container_test {
namespace {

using SavedSelection = SelectionFixture;

TEST_F(SavedSelection, ForgetsFreedEntitiesAndRestoresTheRestInOrder) {
  TBlock* a = block(0);
  TBlock* b = block(2000);
  TBlock* d = block(4000);
  for (TEntity* e : std::vector<TEntity*>{d, a, b}) c->select(e, true);
  IPtr<ISavedSelection> saved = make<CSavedSelection>(c.container);
  c->clearSelects();
  b->free();
  EXPECT_EQ(saved->getCount(), 2);
  EXPECT_EQ(saved->getItem(1).get(), a->getNEntity());
  EXPECT_THROW(saved->getItem(2), ERangeError);
  EXPECT_THROW(saved->getItem(-1), ERangeError);
  saved->restore();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{d, a}));

  a->free();
  d->free();
  EXPECT_EQ(saved->getCount(), 0);
  c->selectEntity(block(6000));
  saved->restore();
  EXPECT_TRUE(selected().empty());
}

TEST_F(SavedSelection, HeldAfterTheProjectWentItRestoresNothing) {
  c->selectEntity(block(0));
  IPtr<ISavedSelection> saved = make<CSavedSelection>(c.container);
  c.container->free();
  c.container = nullptr;
  EXPECT_EQ(saved->getCount(), 0);
  saved->restore();
}

TEST_F(SavedSelection, TheIteratorReadsTheLiveList) {
  TBlock* a = block(0);
  TBlock* b = block(2000);
  TBlock* d = block(4000);
  c->select(a, false);
  c->select(b, true);
  IPtr<IIterator<INEntity>> walk = make<CSelectionIterator>(c->getSelection());
  std::vector<INEntity*> seen;
  while (walk->moveNext()) {
    seen.push_back(walk->getCurrent().get());
    if (seen.size() == 1) c->select(d, true);
  }
  EXPECT_EQ(seen, (std::vector<INEntity*>{a->getNEntity(), b->getNEntity(), d->getNEntity()}));
  EXPECT_EQ(walk->getCurrent(), nullptr);
}

}  // namespace
}  // namespace quorix::container_test
