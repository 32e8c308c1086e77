/*
 * Exercises the metre-based view that a scene entity offers through getNEntity, and then the
 * envelope helpers that widen a selection. The entity tests build a small project, act through the
 * view and read the result back from the block itself, whose boxes count 10000 units to the metre.
 * Values, parenting, flags, hooks and interface queries are checked this way. The envelope tests
 * share a fixture with a nested group tree and a selection that counts its notices. Several steps
 * depend on order, because counters are read or reset just before the action they measure.
 */
#include "scene/entities/pimp_structure_entity.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/runtime/plugin_host_intf.h"
#include "scene/entities/figures.h"
#include "support/scene_doubles.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

using scene_test::Box;
using scene_test::TBlock;
using scene_test::TProjectHolder;
using scene_test::TurnedBox;

// A quarter turn in radians. About the y axis it swaps the x and z extents of a box, so 20000 by
// 4000 becomes 4000 by 20000.
constexpr double Quarter = std::numbers::pi / 2;

// The default tolerance is in scene units; a caller comparing metres passes a much smaller one.
void ExpectBoxNear(const TBox& actual, const TBox& expected, double tolerance = 1e-6) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "coordinate " << i;
}

TEST(EntityView, SpeaksMetresAndRefusesNumbersThatAreNotFinite) {
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(12345, 0, -5000, 22345, 4000, 5000)));
  INEntity* n = block->getNEntity();

  // The position is the minimum corner of the box divided by 10000: 12345 becomes 1.2345 and -5000
  // becomes -0.5.
  const float3 position = n->getPosition();
  EXPECT_NEAR(position.x, 1.2345, 1e-12);
  EXPECT_EQ(position.y, 0);
  EXPECT_NEAR(position.z, -0.5, 1e-12);
  ExpectBoxNear(n->getBox(), Box(1.2345, 0, -0.5, 2.2345, 0.4, 0.5), 1e-12);

  // Moving keeps the size: the block stays 10000 by 4000 by 10000 units while its minimum corner
  // goes to the given point.
  n->setPosition({1, 2, 3});
  ExpectBoxNear(block->getBox(), Box(10000, 20000, 30000, 20000, 24000, 40000));
  n->moveTo({0, 0, 0});
  ExpectBoxNear(block->getBox(), Box(0, 0, 0, 10000, 4000, 10000));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(n->setPosition({nan, 0, 0}), EInvalidOp);
  EXPECT_THROW(n->moveTo({0, inf, 0}), EInvalidOp);
  EXPECT_THROW(n->resize({1, 1, nan}), EInvalidOp);
  EXPECT_THROW(n->setDimensions({inf, 1, 1}), EInvalidOp);
  EXPECT_THROW(n->setRotation({nan, 0, 0}), EInvalidOp);
  EXPECT_THROW(n->rotate({0, nan, 0}), EInvalidOp);
  EXPECT_THROW(n->unrotate({0, 0, inf}), EInvalidOp);
  // Each call above had one bad component among finite ones. The box and the angle are unchanged,
  // so a refused call leaves nothing half applied.
  ExpectBoxNear(block->getBox(), Box(0, 0, 0, 10000, 4000, 10000));
  EXPECT_EQ(block->getRotation().y, 0);
}

TEST(EntityView, RotationDimensionsAndTheTwoResizes) {
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(0, 0, 0, 20000, 10000, 4000)));
  INEntity* n = block->getNEntity();
  n->rotate({0, Quarter, 0});
  EXPECT_NEAR(n->getRotation().y, Quarter, 1e-12);
  // The box is the turned one, the dimensions are not.
  EXPECT_NEAR(BoxExtent(block->getBox(), xAxis), 4000, 1e-6);
  const float3 size = n->getDimensions();
  EXPECT_NEAR(size.x, 2, 1e-9);
  EXPECT_NEAR(size.y, 1, 1e-9);
  EXPECT_NEAR(size.z, 0.4, 1e-9);

  // resize turns back about the centre the entity had before; setDimensions about the new one.
  const TVector_4 angles = block->getRotation();
  // Must be read before resize, which moves the centre. The expected box is built by turning back
  // about this old centre, growing, and turning again about the same point.
  const TVector_4 before = BoxCenter(block->getBox());
  const TBox unrotated = TurnedBox(block->getBox(), before, angles, true);
  // Growth keeps the minimum corner of the unrotated box. Only x changes, from 20000 to 30000, to
  // match the 3 metres passed to resize.
  const TBox grown = Box(unrotated.xMin, unrotated.yMin, unrotated.zMin, unrotated.xMin + 30000,
                         unrotated.yMin + 10000, unrotated.zMin + 4000);
  n->resize({3, 1, 0.4});
  ExpectBoxNear(block->getBox(), TurnedBox(grown, before, angles, false));

  TProjectHolder q;
  TBlock* other = q->add(make<TBlock>(Box(0, 0, 0, 20000, 10000, 4000)));
  other->getNEntity()->rotate({0, Quarter, 0});
  other->getNEntity()->setDimensions({3, 1, 0.4});
  ExpectBoxNear(other->getBox(), TurnedBox(grown, BoxCenter(grown), angles, false));
  // Growing x by 10000 from a fixed corner shifts the centre by 5000. The two methods turn about
  // centres that far apart, so their boxes differ by about 5000 in x, well over the threshold.
  EXPECT_GT(std::abs(other->getBox().xMin - block->getBox().xMin), 1000);

  const TBox placed = block->getBox();
  // Resetting clears the angles only. The box stays where the turn had put it and so becomes the
  // entity's unrotated box.
  n->resetRotation();
  EXPECT_EQ(n->getRotation().y, 0);
  ExpectBoxNear(block->getBox(), placed);
  // Undoing a negative quarter turn adds a positive one, starting from the zero left by the reset.
  n->unrotate({0, -Quarter, 0});
  EXPECT_NEAR(n->getRotation().y, Quarter, 1e-12);
}

TEST(EntityView, TreeFacesAndForeignObjects) {
  TProjectHolder p;
  TGroup* group = p->add(make<TGroup>());
  TBlock* a = p->add(make<TBlock>(Box(0, 0, 0, 100, 100, 100)));
  TBlock* b = p->add(make<TBlock>(Box(200, 0, 0, 300, 100, 100)));
  a->setParent(group);
  b->setParent(group);

  std::vector<INEntity*> children;
  // The enumerator starts before the first child, so moveNext has to succeed before getCurrent is
  // used.
  for (IPtr<IIterator<INEntity>> it = group->getNEntity()->getEnumerator(); it->moveNext();) {
    children.push_back(it->getCurrent().get());
  }
  EXPECT_EQ(children, (std::vector<INEntity*>{a->getNEntity(), b->getNEntity()}));
  // An entity without children still hands out an enumerator, one that ends at once, so callers
  // need no null check.
  EXPECT_FALSE(a->getNEntity()->getEnumerator()->moveNext());

  EXPECT_EQ(a->getNEntity()->getParent().get(), group->getNGroup());
  EXPECT_EQ(a->getNEntity()->getProject(), query<INProject>(static_cast<TEntity*>(p.project)));
  EXPECT_EQ(group->getNEntity()->getChildIndex(), 0);

  // This object implements INGroup but is no entity of the scene, so it cannot become a parent.
  // The refusal leaves the old parent in place.
  const IPtr<INGroup> foreign = make<scene_test::TForeignEntity<INGroup>>();
  EXPECT_THROW(a->getNEntity()->setParent(foreign.get()), EInvalidCast);
  EXPECT_EQ(a->getParent(), group);
  a->getNEntity()->setParent(nullptr);
  EXPECT_EQ(a->getParent(), nullptr);
  // The project itself is accepted as a group, which differs from null: null leaves the block with
  // no parent at all.
  a->getNEntity()->setParent(p.project->getNGroup());
  EXPECT_EQ(a->getParent(), p.project);
}

TEST(EntityView, SnapFlagNameAndMirror) {
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(0, 0, 0, 100, 100, 100)));
  INEntity* n = block->getNEntity();
  // Taken before the flag is switched and compared before the name and mirror calls, so it covers
  // only the two flag changes.
  const std::int32_t changes = p->changes;
  n->setSnapFlag(true);
  EXPECT_TRUE(n->getFlags().contains(entitySnap));
  n->setSnapFlag(false);
  EXPECT_FALSE(block->flags.contains(entitySnap));
  EXPECT_EQ(p->changes, changes);  // nobody told
  n->setName("Shelf");
  EXPECT_EQ(n->getName(), "Shelf");
  n->mirror();
  EXPECT_TRUE(n->getMirrored());
}

// Records the hooks it is called with; throws when asked to.
class TInvalidateHook final : public Implements<TSafeInterfacedObject, INHook_after_entity_invalidate> {
 public:
  TInvalidateHook(std::vector<std::string>& log, std::string name, bool fails)
      : _log(log), _name(std::move(name)), _fails(fails) {}
  void execute(INEntity* entity) override {
    // Logged before the throw, so a failing hook still leaves its entry.
    _log.push_back(_name + " " + entity->getName());
    if (_fails) throw EInvalidOp();
  }

 private:
  // Held by reference, so the vector has to outlive every call of execute.
  std::vector<std::string>& _log;
  std::string _name;
  bool _fails;
};

TEST(EntityView, InvalidateStepsChangesAndTellsEveryHookInOrder) {
  test::THostInstalled installed;
  std::vector<std::string> log;
  // The failing hook comes first on purpose: "second B" in the log then shows that its exception
  // neither stops the round nor reaches the caller of invalidate.
  installed.host->add(make<TInvalidateHook>(log, "first", true));
  installed.host->add(make<TInvalidateHook>(log, "second", false));
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(0, 0, 0, 100, 100, 100)));
  block->setName("B");
  auto* undo = static_cast<scene_test::TCountingUndo*>(p->getUndoBuffer());
  // Both baselines are read after the block is added and named, so that only the effect of
  // invalidate is measured.
  const std::size_t steps = undo->steps.size();
  const std::int32_t changes = p->changes;

  block->getNEntity()->invalidate();
  EXPECT_EQ(undo->steps.size(), steps + 1);
  EXPECT_GT(p->changes, changes);
  EXPECT_TRUE(p->needsUpdate);
  EXPECT_EQ(log, (std::vector<std::string>{"first B", "second B"}));  // a failing hook is skipped
}

// An automation object that answers one identifier and counts how many were made.
class TWrapper final : public TSafeInterfacedObject {
 public:
  static inline int made = 0;
  static constexpr TGUID IEntity = "{DC7000AF-B69B-4F49-97F5-82A2070249DE}"_guid;
  TWrapper() { ++made; }

 protected:
  // Answers its one identifier and leaves the rest to the base class. A null obj only asks whether
  // the interface exists, so no reference is taken; otherwise the added reference belongs to the
  // caller.
  bool getInterface(const TGUID& iid, void** obj) override {
    if (iid != IEntity) return TSafeInterfacedObject::getInterface(iid, obj);
    if (obj) {
      _AddRef();
      *obj = static_cast<IInterface*>(this);
    }
    return true;
  }
};

TEST(EntityView, AutomationQueriesMakeANewObjectEachTime) {
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(0, 0, 0, 100, 100, 100)));
  void* obj = nullptr;
  // Relies on the global factory being unset at this point.
  EXPECT_NE(block->QueryInterface(TWrapper::IEntity, &obj), S_OK) << "none without the factory";

  EntityWrapperFactory = [](TEntity*) -> IPtr<IInterface> { return make<TWrapper>(); };
  TWrapper::made = 0;
  IPtr<IInterface> first;
  IPtr<IInterface> second;
  // The query writes the pointer straight into the empty IPtr, which then owns the returned
  // reference. A filled one would lose its old reference.
  ASSERT_EQ(block->getNEntity()->QueryInterface(TWrapper::IEntity, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(block->QueryInterface(TWrapper::IEntity, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(TWrapper::made, 2);
  EXPECT_NE(first.get(), second.get());
  // Other identifiers stay the entity's own.
  EXPECT_EQ(query<INEntity>(block->getNEntity()).get(), block->getNEntity());
  EXPECT_EQ(TWrapper::made, 2);
  // The factory is global, so it is cleared to keep later tests from getting wrappers.
  EntityWrapperFactory = nullptr;
}

TEST(LightNumbers, FromTheNameAfterTheFirstLight) {
  struct TCase {
    const char* name;
    std::int32_t number;
  };
  // Hexadecimal is accepted after $, 0x or x: 1F is 16 + 15 = 31 and x1a is 16 + 10 = 26. Names
  // that yield no usable number give 1. Note the pair -4, which gives 1, and -4a, which gives 4.
  // Eleven nines come out as nine.
  const TCase cases[] = {
      {"LIGHT3", 3},
      {"LIGHTa", 1},
      {"LIGHT 7", 7},
      {"LIGHT12a", 12},
      {"LIGHT-4", 1},
      {"LIGHT$1F", 31},
      {"LIGHT0x10", 16},
      {"LIGHTx1a", 26},
      {"Lamp LIGHT5", 1},
      {"LIGHT", 1},
      {"LIGHT+9", 9},
      {"LIGHT-4a", 4},
      {"LIGHT99999999999", 999999999},
  };
  TProjectHolder p;
  TBlock* block = p->add(make<TBlock>(Box(0, 0, 0, 1, 1, 1)));
  for (const TCase& c : cases) {
    block->setName(c.name);
    EXPECT_EQ(LightNumberFromName(block), c.number) << c.name;
  }
}

// The tree is element holding inner and b, with inner holding a; loose stands outside. Both groups
// carry the envelope key, so a has two envelopes above it and b has one.
class Envelopes : public ::testing::Test {
 protected:
  Envelopes() {
    selection = CreateSelectedEntityList([this] { ++notices; });
    element = p->add(make<TGroup>());
    element->getProperties()->setValue(EnvelopeKey, "1");
    inner = p->add(make<TGroup>());
    inner->getProperties()->setValue(EnvelopeKey, "1");
    inner->setParent(element);
    a = p->add(make<TBlock>(Box(0, 0, 0, 100, 100, 100)));
    b = p->add(make<TBlock>(Box(200, 0, 0, 300, 100, 100)));
    loose = p->add(make<TBlock>(Box(400, 0, 0, 500, 100, 100)));
    a->setParent(inner);
    b->setParent(element);
  }

  std::vector<TEntity*> selected() {
    std::vector<TEntity*> result;
    for (std::int32_t i = 0; i < selection->getCount(); ++i) result.push_back(selection->getItem(i));
    return result;
  }

  TProjectHolder p;
  IPtr<ISelectedEntityList> selection;
  int notices = 0;
  TGroup* element;
  TGroup* inner;
  TBlock* a;
  TBlock* b;
  TBlock* loose;
};

TEST_F(Envelopes, OutermostEnvelopeAndItsGroups) {
  // The search climbs past inner to the topmost marked group. An entity with no envelope above it
  // stands for itself.
  EXPECT_EQ(OutermostEnvelope(a), element);
  EXPECT_EQ(OutermostEnvelope(loose), loose);
  EXPECT_TRUE(IsEnvelopeGroup(inner));
  EXPECT_FALSE(IsEnvelopeGroup(nullptr));
  a->getProperties()->setValue(EnvelopeKey, "1");
  EXPECT_FALSE(IsEnvelopeGroup(a)) << "only groups";
}

TEST_F(Envelopes, WidenOnceAtTheLastMemberAndRestoreTheOldOrder) {
  for (TEntity* e : {static_cast<TEntity*>(a), static_cast<TEntity*>(loose), static_cast<TEntity*>(b)}) {
    selection->add(e);
  }
  // Adding to the selection raises notices, so the count restarts here to cover only the
  // envelope's own work.
  notices = 0;
  IPtr<ISelectionEnvelope> envelope = CreateEnvelope(selection.get());
  // Both a and b widen to element, which appears once and takes the place of b, the later of the
  // two, hence after loose.
  EXPECT_EQ(selected(), (std::vector<TEntity*>{loose, element}));
  EXPECT_TRUE(element->getSelected());
  EXPECT_FALSE(a->getSelected());
  envelope->restore();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{a, loose, b}));
  EXPECT_EQ(notices, 0) << "the envelope's change is not told";
  envelope->release();  // again: nothing
  selection->add(element);
  // Exactly one notice for one add shows that restoring ended the silent period and that the extra
  // release did not upset it.
  EXPECT_EQ(notices, 1) << "the bracket is closed";
}

TEST_F(Envelopes, ReleaseKeepsTheSelectionAndTheLastReferenceReleases) {
  selection->add(a);
  {
    // Going out of scope drops the only reference without an explicit release or restore, and the
    // widened selection stays.
    IPtr<ISelectionEnvelope> envelope = CreateEnvelope(selection.get());
    EXPECT_EQ(selected(), (std::vector<TEntity*>{element}));
  }
  EXPECT_EQ(selected(), (std::vector<TEntity*>{element}));
  notices = 0;
  selection->clear();
  EXPECT_EQ(notices, 1);
}

TEST_F(Envelopes, AnEntityFreedMeanwhileIsNotRestored) {
  selection->add(a);
  selection->add(loose);
  IPtr<ISelectionEnvelope> envelope = CreateEnvelope(selection.get());
  // The entity leaves the selection before it is freed, but the envelope still remembers it from
  // the original order. Restoring has to drop it and bring back only a.
  selection->deleteAt(selection->indexOf(loose));
  loose->free();
  envelope->restore();
  EXPECT_EQ(selected(), (std::vector<TEntity*>{a}));
}

}  // namespace
}  // namespace quorix
