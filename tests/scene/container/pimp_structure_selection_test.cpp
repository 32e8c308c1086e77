/*
 * Drives the container's selection through the interface for plug-ins, then the saved selection
 * and the iterator behind it. The interface speaks metres while the container counts in units of
 * 1/10000 metre, so tests set or read one side and compare with the other. Bad indexes, numbers
 * that are not finite and entities of another project must raise and leave the selection as it
 * was. A saved selection keeps the order of selecting, drops entities that are freed and may
 * outlive the project itself.
 */
#include "scene/container/pimp_structure_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "tests/scene/container/selection_test_support.h"
#include "tests/support/temp_folder.h"

namespace quorix::container_test {
namespace {

// Counts notifications, so that a test can see how many changes were reported and when.
class TSelectionCounter final : public Implements<TSafeInterfacedObject, ISelectionEvents> {
 public:
  void selectionChanged(TContainer*) override { ++calls; }
  int calls = 0;
};

using SavedSelection = SelectionFixture;
using SelectionService = SelectionFixture;
using scene_test::TForeignEntity;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(SelectionService, SpeaksMetresAndChecksIndexes) {
  INSelection* s = c->getNSelection();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(query<INSelection>(c.container).get(), nullptr) << "the project is not its selection";
  TBlock* a = block(12345);
  TBlock* b = block(20000);
  c->select(a, false);
  c->select(b, true);
  EXPECT_EQ(s->getCount(), 2);
  EXPECT_EQ(s->getItem(1).get(), b->getNEntity());
  // Indexes run from 0 to count - 1, so with two entities 2 is the first bad one.
  EXPECT_THROW(s->getItem(2), ERangeError);
  EXPECT_THROW(s->getItem(-1), ERangeError);
  const TBox metres = s->getBox();
  const TBox expected = Box(1.2345, 0, 0, 2.1, 0.1, 0.1);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(metres[i], expected[i], 1e-12) << i;

  // The point is in metres, like the boxes.
  s->moveTo(float3{1, 0.5, 0.5});
  // The selection is 21000 - 12345 = 8655 wide, half of it 4327.5. Centred on 1 metre, or 10000
  // units, it spans 5672.5 to 14327.5, and both blocks move together.
  EXPECT_TRUE(BoxesEqual(c->getSelectionBox(), Box(5672.5, 4500, 4500, 14327.5, 5500, 5500)));
  const TBox before = c->getSelectionBox();
  // Values that are not finite are refused before anything moves, as the unchanged box shows at
  // the end.
  EXPECT_THROW(s->moveTo(float3{NaN, 0, 0}), EInvalidOp);
  EXPECT_THROW(s->setBox(Box(0, 0, 0, std::numeric_limits<double>::infinity(), 1, 1)), EInvalidOp);
  EXPECT_THROW(s->rotate(float3{0, NaN, 0}), EInvalidOp);
  EXPECT_TRUE(BoxesEqual(c->getSelectionBox(), before));
}

TEST_F(SelectionService, SetBoxMovesToTheBoxAndItsOwnBoxChangesNothing) {
  INSelection* s = c->getNSelection();
  TBlock* a = block(1000);
  c->selectEntity(a);
  const TGUID revision = a->getRevision();
  // The box goes to metres and back to the same place, which must not count as a change: the
  // revision stays the same.
  s->setBox(s->getBox());
  EXPECT_EQ(a->getRevision(), revision);
  EXPECT_TRUE(BoxesEqual(a->getBox(), Box(1000, 0, 0, 2000, 1000, 1000)));
  // The new box is 0.1 metre along each axis, the block's own size of 1000 units, so just the
  // position changes.
  s->setBox(Box(0.5, 0.25, 0, 0.6, 0.35, 0.1));
  EXPECT_TRUE(BoxesEqual(a->getBox(), Box(5000, 2500, 0, 6000, 3500, 1000)));
}

TEST_F(SelectionService, TurnsAboutTheCentreOfItsBoxAndBack) {
  INSelection* s = c->getNSelection();
  TBlock* a = adopt(make<TBlock>(Box(0, 0, 0, 2000, 1000, 1000)));
  c->selectEntity(a);
  // Angles are in radians. A quarter turn about y makes the width of 2000 the depth, while the
  // centre stays at x 1000.
  s->rotate(float3{0, std::numbers::pi / 2, 0});
  EXPECT_NEAR(BoxExtent(a->getBox(), xAxis), 1000, 1e-6);
  EXPECT_NEAR(BoxCenter(a->getBox()).x, 1000, 1e-6);
  s->unrotate(float3{0, std::numbers::pi / 2, 0});
  EXPECT_NEAR(BoxExtent(a->getBox(), xAxis), 2000, 1e-6);
  EXPECT_NEAR(a->getRotation().y, 0, 1e-12);
}

TEST_F(SelectionService, AddTakesOnlyEntitiesOfItsProject) {
  INSelection* s = c->getNSelection();
  TBlock* a = block(0);
  s->add(a->getNEntity());
  EXPECT_EQ(selected(), std::vector<TEntity*>{a});
  // It offers the entity interface but belongs to no project here, so neither adding nor removing
  // accepts it.
  IPtr<INEntity> foreign = make<TForeignEntity<>>();
  EXPECT_THROW(s->add(foreign.get()), EInvalidCast);
  EXPECT_THROW(s->remove(foreign.get()), EInvalidCast);
  EXPECT_THROW(s->add(nullptr), EInvalidCast);
  // The project is an entity too, but it cannot be selected within itself.
  EXPECT_THROW(s->add(c->getNProject()), EInvalidCast);
  TContainerHolder other;
  TBlock* stranger = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
  // A real block this time, so it is refused for its owner, the other container, and not for its
  // class.
  stranger->setOwner(other.container);
  stranger->setParent(other.container);
  EXPECT_THROW(s->add(stranger->getNEntity()), EInvalidCast);
  EXPECT_EQ(selected(), std::vector<TEntity*>{a});
  s->remove(a->getNEntity());
  EXPECT_TRUE(selected().empty());
}

TEST_F(SelectionService, ClearsDeletesRemembersAndBracketsItsChanges) {
  INSelection* s = c->getNSelection();
  TBlock* a = block(0);
  TBlock* b = block(2000);
  TSelectionCounter* counter = make<TSelectionCounter>();
  // Holds a counted reference, so that the counter lives until it has been disconnected at the
  // end.
  IPtr<ISelectionEvents> hold = counter;
  ConnectEvents(c.container, counter);
  // Between begin and end the notifications are held back, so two additions are reported by one
  // call when the bracket closes.
  BeginStructureUpdate(s);
  s->add(a->getNEntity());
  s->add(b->getNEntity());
  EXPECT_EQ(counter->calls, 0);
  EndStructureUpdate(s);
  EXPECT_EQ(counter->calls, 1);

  IPtr<ISavedSelection> saved = s->remember();
  s->clear();
  EXPECT_TRUE(selected().empty());
  saved->restore();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{a, b}));
  std::vector<INEntity*> seen;
  // The iterator starts before the first entity, so moveNext has to come before the first
  // getCurrent.
  for (IPtr<IIterator<INEntity>> walk = s->getEnumerator(); walk->moveNext();)
    seen.push_back(walk->getCurrent().get());
  EXPECT_EQ(seen, (std::vector<INEntity*>{a->getNEntity(), b->getNEntity()}));

  // Replaces the selection by a alone, so that deleting must leave b as the one child.
  c->select(a, false);
  s->delete_();
  EXPECT_EQ(c->getChildCount(), 1);
  EXPECT_EQ(c->getChild(0), b);
  DisconnectEvents(c.container, counter);
}

TEST_F(SelectionService, SavesAndLoadsElementFilesAnsweringTheFirstEntity) {
  quorix::testing::TTempFolder folder;
  const std::string two = folder.file("two.psto");
  const std::string none = folder.file("none.psto");
  TBlock* a = block(0);
  TBlock* b = block(2000);
  INSelection* s = c->getNSelection();
  // Nothing is selected yet, so this writes a file without entities, which is loaded further down.
  s->save(none);
  // Selected against the order of creation: b comes first, so loading must answer with the copy of
  // b.
  c->select(b, false);
  c->select(a, true);
  s->save(two);
  s->save(two);  // again over the file, which is kept as a backup
  EXPECT_TRUE(std::filesystem::exists(two));

  TContainerHolder other;
  INSelection* target = other->getNSelection();
  IPtr<INEntity> first = target->load(two);
  ASSERT_EQ(other->getSelection()->getCount(), 2);
  EXPECT_EQ(first.get(), other->getSelection()->getItem(0)->getNEntity());
  EXPECT_TRUE(BoxesEqual(EntityOf(first.get())->getBox(), b->getBox()));
  // A file without entities answers null and still replaces the selection, which becomes empty.
  // The two children loaded before remain.
  EXPECT_EQ(target->load(none), nullptr);
  EXPECT_EQ(other->getSelection()->getCount(), 0);
  EXPECT_THROW(target->load(folder.file("missing.psto")), Exception);
  EXPECT_EQ(other->getChildCount(), 2);
}

TEST_F(SavedSelection, ForgetsFreedEntitiesAndRestoresTheRestInOrder) {
  TBlock* a = block(0);
  TBlock* b = block(2000);
  TBlock* d = block(4000);
  for (TEntity* e : std::vector<TEntity*>{d, a, b}) c->select(e, true);
  IPtr<ISavedSelection> saved = make<CSavedSelection>(c.container);
  c->clearSelects();
  b->free();
  // Freeing b takes it out of the saved list and closes the gap, so two entities are left and a
  // sits at index 1.
  EXPECT_EQ(saved->getCount(), 2);
  EXPECT_EQ(saved->getItem(1).get(), a->getNEntity());
  EXPECT_THROW(saved->getItem(2), ERangeError);
  EXPECT_THROW(saved->getItem(-1), ERangeError);
  saved->restore();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{d, a}));

  a->free();
  d->free();
  EXPECT_EQ(saved->getCount(), 0);
  // Something has to be selected here, or the check could not show that restoring an empty list
  // clears the selection.
  c->selectEntity(block(6000));
  saved->restore();
  EXPECT_TRUE(selected().empty());
}

TEST_F(SavedSelection, HeldAfterTheProjectWentItRestoresNothing) {
  c->selectEntity(block(0));
  IPtr<ISavedSelection> saved = make<CSavedSelection>(c.container);
  c.container->free();
  // The container is already freed, so the fixture must not keep a pointer to it.
  c.container = nullptr;
  EXPECT_EQ(saved->getCount(), 0);
  // There is no project left to select in; the call has to return without touching it.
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
    // Selected in the middle of the walk, d still turns up at the end, so the iterator follows the
    // list itself and not a copy made at its start.
    if (seen.size() == 1) c->select(d, true);
  }
  EXPECT_EQ(seen, (std::vector<INEntity*>{a->getNEntity(), b->getNEntity(), d->getNEntity()}));
  // Once moveNext has answered false there is no current entity, and null comes back.
  EXPECT_EQ(walk->getCurrent(), nullptr);
}

}  // namespace
}  // namespace quorix::container_test
