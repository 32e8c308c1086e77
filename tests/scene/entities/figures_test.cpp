/*
 * Tests the entity tree: when entities leave it and when their memory goes, how changes climb to
 * the project, how boxes, sizes, locks and rotation follow from each other, what stops a move, and
 * which bytes a stream version holds. Scenes are built from test blocks, groups and a project
 * double that records what it is told, such as changes, undo steps and resizing requests. Store
 * and Load carry entities through a stream, while small byte helpers build expected or old
 * contents by hand. Entities left without owner and parent are freed by the test itself.
 */
#include "scene/entities/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "scene/entities/collision_index.h"
#include "scene/entities/figures_zones.h"
#include "support/class_stream_helpers.h"
#include "support/scene_doubles.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::TBytes;
using scene_test::Box;
using scene_test::TBlock;
using scene_test::TProject;
using scene_test::TProjectHolder;

// The comma expression registers the class during static initialization, before a test runs, so
// that a reader can make a block from the class name in a stream. The constant itself is there to
// give the call a place to run.
const bool kBlockRegistered = (GetStreamableRegistry().registerClass(&TBlock::classInfo), true);

// Counts the destructions of the blocks of a test.
int g_destroyed = 0;
// Counting in the destructor lets a test tell an entity that has left the tree from one whose
// memory is gone.
class TCountedBlock : public Streamable<TCountedBlock, TBlock, "TTestCountedBlock"> {
 public:
  using Streamable::Streamable;
  ~TCountedBlock() override { ++g_destroyed; }
};

// Told when its entity detaches.
class TGuard final : public Implements<TSafeInterfacedObject, IEntityEvents> {
 public:
  void entityDetached(TEntity* entity) override { detached.push_back(entity); }
  std::vector<TEntity*> detached;
};

// Writes the objects one after the other as a complete stream of the given version and returns its
// bytes. The flags are set before the header is written, and complete() runs before the bytes are
// taken.
TBytes Store(const TVersionInfoClass& version, std::initializer_list<TStreamable*> objects,
             std::uint32_t flags = 0) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, SelectionSignature);
  writer->setFlags(flags);
  writer->writeHeader();
  for (TStreamable* object : objects) writer->writeVersionInfo(object);
  writer->complete();
  return stream.getBytes();
}

// Counterpart of Store: reads count entities and hands them over in owning pointers, so they are
// freed with the returned vector. With a root given, that root becomes their owner; the flags have
// to match those used for storing.
std::vector<TStreamablePtr<TEntity>> Load(const TBytes& bytes, int count, TStreamable* root = nullptr,
                                          std::uint32_t flags = 0) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  reader->setFlags(flags);
  reader->setRoot(root);
  reader->readHeader();
  std::vector<TStreamablePtr<TEntity>> entities;
  for (int i = 0; i < count; ++i) entities.push_back(reader->createObjectAs<TEntity>());
  reader->complete();
  // Catches a field read too short or too long even when the values looked at happen to be right.
  EXPECT_EQ(stream.remaining(), 0);
  return entities;
}

// ---- Lifetime -----------------------------------------------------------------------------------

class EntityLifetime : public ::testing::Test {
 protected:
  // The counter is a global shared by the tests, so each one starts it from 0.
  void SetUp() override { g_destroyed = 0; }
};

// free() works in two stages. Parent, owner, links and guards are dealt with at once; the memory
// waits until the reference count reaches 0, which happens here when the plug-in pointer is
// cleared.
TEST_F(EntityLifetime, FreeWhileReferencedDetachesAtOnceAndDestroysAtTheLastRelease) {
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  TCountedBlock* block = make<TCountedBlock>();
  block->setOwner(project.project);
  block->setParent(group);
  TCountedBlock* other = project->add(make<TCountedBlock>());
  // A link of its own, to show that free() drops it while the block is still in memory.
  block->getLinks()->setLink("glue", other);
  const IPtr<IEntityEvents> guard = make<TGuard>();
  block->add_guard(guard.get());

  IPtr<INEntity> plugin(block->getNEntity());
  EXPECT_EQ(block->getReferences(), 1);
  block->free();
  // Out of the tree at once, but alive while the plug-in holds it.
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(block->getIncarnation(), ei_pending);
  EXPECT_EQ(block->getParent(), nullptr);
  EXPECT_EQ(block->getOwner(), nullptr);
  EXPECT_EQ(block->getLinks()->getCount(), 0);
  EXPECT_EQ(static_cast<TGuard&>(*guard).detached, std::vector<TEntity*>{block});
  EXPECT_EQ(std::count(project->registered.begin(), project->registered.end(), block), 0);
  // A second free does nothing; the last release destroys it.
  block->free();
  EXPECT_EQ(g_destroyed, 0);
  plugin = nullptr;
  EXPECT_EQ(g_destroyed, 1);
  // The group lost its only child: being owned, it went too.
  EXPECT_EQ(project->getChildCount(), 1);
  EXPECT_EQ(project->getChild(0), other);
}

TEST_F(EntityLifetime, FreeWithoutReferencesDestroysAtOnceTakingTheSubtree) {
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  for (int i = 0; i < 3; ++i) {
    TCountedBlock* block = make<TCountedBlock>();
    block->setOwner(project.project);
    block->setParent(group);
  }
  // The group and its three blocks: setOwner registers an entity with the project wherever it
  // hangs in the tree, while the project has the group as its single child.
  EXPECT_EQ(project->registered.size(), 4u);
  group->free();
  // The blocks were not freed one by one; they went with the group.
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_EQ(project->getChildCount(), 0);
  EXPECT_TRUE(project->registered.empty());
}

// An emptied group asks its handler, if it has one, and frees itself when it has an owner. Moving
// a child upwards is the delicate case: H loses P in the same step in which it gains E, and must
// not count as empty in between.
TEST_F(EntityLifetime, AnOwnedGroupFreesItselfWhenEmptiedUnlessKept) {
  TProjectHolder project;
  // Moving the only child E of P, the only child of H, into H frees P and keeps H.
  TGroup* h = project->add(make<TGroup>());
  TGroup* p = make<TGroup>();
  p->setOwner(project.project);
  p->setParent(h);
  TCountedBlock* e = make<TCountedBlock>();
  e->setOwner(project.project);
  e->setParent(p);
  IPtr<INGroup> watch(p->getNGroup());  // keeps P's memory to look at after it went
  e->setParent(h);
  // P can be seen pending because watch still holds it; without that reference it would be
  // destroyed already.
  EXPECT_EQ(p->getIncarnation(), ei_pending);
  EXPECT_EQ(h->getChildCount(), 1);
  EXPECT_EQ(h->getChild(0), e);
  // The flag must not stay behind on H after the move.
  EXPECT_FALSE(h->flags.contains(entityNoSepuku));
  watch = nullptr;

  // The handler may keep an emptied group; a group without owner never frees itself.
  bool asked = false;
  // The handler gets the emptied group and a flag to clear when the group is to stay.
  h->setOnBecameEmpty([&](TGroup* sender, bool& canFree) {
    asked = sender == h;
    canFree = false;
  });
  // Takes the block out of the tree without freeing it, which is why it is freed by hand below.
  e->setParent(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(project->getChildCount(), 1);
  e->free();

  TGroup* loose = make<TGroup>();
  TBlock* child = make<TBlock>();
  child->setParent(loose);
  child->setParent(nullptr);
  // No owner, so losing the last child leaves the group as it was.
  EXPECT_EQ(loose->getIncarnation(), ei_normal);
  loose->free();
  child->free();
}

TEST_F(EntityLifetime, FailingGuardsAndHandlersDoNotStopAnEntityFromLeaving) {
  class TFailingGuard final : public Implements<TSafeInterfacedObject, IEntityEvents> {
   public:
    void entityDetached(TEntity*) override { throw Exception("guard failed"); }
  };
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  // Throws before it touches canFree, so the outcome shows what a failure alone decides.
  group->setOnBecameEmpty([](TGroup*, bool&) { throw Exception("handler failed"); });
  TCountedBlock* block = make<TCountedBlock>();
  block->setOwner(project.project);
  block->setParent(group);
  const IPtr<IEntityEvents> failing = make<TFailingGuard>();
  const IPtr<IEntityEvents> guard = make<TGuard>();
  // The failing guard is added ahead of the good one, so the good one is reached after an
  // exception.
  block->add_guard(failing.get());
  block->add_guard(guard.get());
  block->free();
  // The exceptions of guard and handler end inside free(); neither reaches this test or holds up
  // the destruction.
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(static_cast<TGuard&>(*guard).detached, std::vector<TEntity*>{block});
  // The failing handler kept the emptied group.
  EXPECT_EQ(project->getChildCount(), 1);
  EXPECT_EQ(group->getChildCount(), 0);
}

TEST(EntityTree, AGroupCannotBeMovedIntoItselfOrItsDescendants) {
  TProjectHolder project;
  TGroup* outer = project->add(make<TGroup>());
  TGroup* inner = make<TGroup>();
  inner->setParent(outer);
  TBlock* leaf = make<TBlock>();
  leaf->setParent(inner);
  // Either move would cut the group off from the project and close a ring, in which a walk up the
  // parents would not end.
  EXPECT_THROW(outer->setParent(outer), EInvalidParent);
  EXPECT_THROW(outer->setParent(inner), EInvalidParent);
  // The check comes before any change: after two refusals the old parent is still in place.
  EXPECT_EQ(outer->getParent(), project.project);
  EXPECT_TRUE(IsDescendantOf(leaf, outer));
  EXPECT_FALSE(IsDescendantOf(outer, inner));
}

// An index names the position the child has after the move. Values from 0 to count - 1 are taken,
// -1 stands for the last place, and anything larger throws and leaves the order alone.
TEST(EntityTree, ChildIndexMovesWithinTheParentAndRefusesPositionsItDoesNotHave) {
  TProjectHolder project;
  std::vector<TBlock*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(project->add(make<TBlock>()));
  const auto order = [&] {
    std::vector<TEntity*> children;
    for (std::int32_t i = 0; i < project->getChildCount(); ++i) children.push_back(project->getChild(i));
    return children;
  };
  const int changes = project->changes;
  // From 0 1 2 3, block 0 is taken out, leaving 1 2 3, and put in at position 2: 1 2 0 3.
  blocks[0]->setChildIndex(2);
  EXPECT_EQ(order(), (std::vector<TEntity*>{blocks[1], blocks[2], blocks[0], blocks[3]}));
  blocks[1]->setChildIndex(-1);
  EXPECT_EQ(order(), (std::vector<TEntity*>{blocks[2], blocks[0], blocks[3], blocks[1]}));
  EXPECT_EQ(blocks[1]->getChildIndex(), 3);
  EXPECT_EQ(project->changes, changes);  // nothing is told
  // Four children give the positions 0 to 3, so 4 is the first one refused.
  EXPECT_THROW(blocks[2]->setChildIndex(4), EChildIndex);
  EXPECT_THROW(blocks[2]->setChildIndex(1000), EChildIndex);
  EXPECT_EQ(order(), (std::vector<TEntity*>{blocks[2], blocks[0], blocks[3], blocks[1]}));

  TBlock* loose = make<TBlock>();
  EXPECT_EQ(loose->getChildIndex(), -1);
  // Without a parent there is no order to change: the call does nothing and does not throw,
  // whatever the index.
  loose->setChildIndex(5);
  loose->free();
}

// ---- Properties ---------------------------------------------------------------------------------

TEST(EntityProperties, InheritedNameIsTheTitleOfTheOriginFile) {
  TBlock* block = make<TBlock>();
  // No name is set, so the block has its default name, which stands for the origin file. Directory
  // and extension are cut off.
  block->setOriginName("lib\\Кухня\\Шкаф верхний.meb");
  EXPECT_EQ(block->getName(), "Шкаф верхний");
  // Differs from the default name in its capital letter and is therefore an ordinary name,
  // returned as it is in spite of the origin.
  block->setName("Inherited");
  EXPECT_EQ(block->getName(), "Inherited");
  block->free();
}

TEST(EntityProperties, ChangesClimbToTheProjectWithNewRevisionsUnlessLocked) {
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  TBlock* block = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
  block->setOwner(project.project);
  block->setParent(group);

  // The group's revision is watched although the block is changed, because a change gives the
  // entities above it new revisions too.
  TGUID revision = group->getRevision();
  int changes = project->changes;
  block->setName("Box");
  EXPECT_NE(group->getRevision(), revision);
  EXPECT_TRUE(project->needsUpdate);
  EXPECT_GT(project->changes, changes);

  changes = project->changes;
  block->setName("Box");  // the same text: nothing
  EXPECT_EQ(project->changes, changes);

  block->setPartList(true);  // a list change asks for no redraw
  // needsUpdate holds the answer of the latest change: true after the name, false after the list
  // setting.
  EXPECT_FALSE(project->needsUpdate);
  EXPECT_EQ(project->changes, changes + 1);

  // The lock holds back new revisions but not the notice to the project, so a redraw is still
  // asked for.
  project->revisionLock = 1;
  revision = block->getRevision();
  block->getProperties()->setValue(".k", "v");
  EXPECT_EQ(block->getRevision(), revision);
  EXPECT_TRUE(project->needsUpdate);

  block->noteModified();
  // The list has one step, so the setters used above recorded none; noteModified does.
  EXPECT_EQ(project->undo().steps, std::vector<std::int32_t>{1});
}

TEST(EntityProperties, SizesComeFromTheBoxOrTheSizeProperties) {
  TBlock* block = make<TBlock>(Box(0, 0, 0, 3000, 10000, 200));
  // The sizes go by magnitude, not by axis: the largest extent is the length, the next the width,
  // the smallest the depth. 10000 box units make 1.0, so 10000, 3000 and 200 give 1.0, 0.3 and
  // 0.02.
  EXPECT_DOUBLE_EQ(block->getLength(), 1.0);
  EXPECT_DOUBLE_EQ(block->getWidth(), 0.3);
  EXPECT_DOUBLE_EQ(block->getDepth(), 0.02);
  // A size property goes before the box, and both decimal comma and point are read.
  block->getProperties()->setValue(LengthKey, "2,5");
  block->getProperties()->setValue(WidthKey, "0.5");
  EXPECT_DOUBLE_EQ(block->getLength(), 2.5);
  // Area is length by width, 2.5 * 0.5 = 1.25. The volume multiplies that by the depth, which has
  // no property here and still comes from the box: 1.25 * 0.02 = 0.025.
  EXPECT_DOUBLE_EQ(block->getArea(), 1.25);
  EXPECT_DOUBLE_EQ(block->getVolume(), 0.025);

  // The dimension box shrinks to the centre without use_dimension; the corrected one is the box.
  block->setUseDimension(false);
  // The centre of 0..3000, 0..10000 and 0..200 is (1500, 5000, 100), taken as both corners.
  EXPECT_EQ(block->getDimensionBox(), Box(1500, 5000, 100, 1500, 5000, 100));
  EXPECT_EQ(block->getCorrectedDimensionBox(), block->getBox());
  block->free();
}

TEST(EntityProperties, FlagPropertiesAndWhatTheyMean) {
  TProjectHolder project;
  TBlock* block = project->add(make<TBlock>());
  // The flag is kept as a text property, and selecting and snapping follow from it together with
  // the project's setting.
  block->setHidden(true);
  EXPECT_EQ(block->getProperties()->getValue(HiddenKey), "1");
  EXPECT_TRUE(block->getUnselectable());
  EXPECT_FALSE(block->getSnappable());
  // The block stays hidden; what changes is how the project treats hidden entities.
  project->collideHidden = true;
  EXPECT_FALSE(block->getUnselectable());
  EXPECT_TRUE(block->getSnappable());
  block->setHidden(false);
  // Clearing the flag removes the property instead of storing a 0.
  EXPECT_EQ(block->getProperties()->getCount(), 0);
  // Muting rules out selection even though collideHidden is still on.
  block->setMute(true);
  EXPECT_TRUE(block->getUnselectable());
}

// ---- Rotation and resizing ----------------------------------------------------------------------

// The property set is written as a record of its own; a reference to it through the entity's face
// of it finds that record.
TEST(EntityProperties, AReferenceThroughTheEntitysFaceFindsThePropertySetRecord) {
  TProjectHolder project;
  TBlock* block = project->add(make<TBlock>());
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, SelectionSignature);
  writer->writeHeader();
  writer->writeVersionInfo(block);
  // Appended after the block's record, so the index written for the reference is the last four
  // bytes of the stream.
  writer->writeInterfaceRef(block->getProperties());
  const TBytes& bytes = stream.getBytes();
  // Starts at a value that the check below would refuse. memcpy is used since the four bytes need
  // not lie aligned for an int32.
  std::int32_t index = -1;
  std::memcpy(&index, bytes.data() + bytes.size() - 4, 4);
  EXPECT_EQ(index, 0);
}

// Turns about three axes do not commute, so the way back has to undo them in reverse order and not
// merely negate the angles. The cases include a quarter turn about y, where the other two angles
// become ambiguous, and an angle of 1e-13, close to no turn at all.
TEST(EntityRotation, ForwardThenBackRestoresTheAngles) {
  const TVector_4 cases[] = {MakeDirection(0.3, 0.5, 0.7), MakeDirection(-1.2, 2.5, 0.1),
                             MakeDirection(0, 1.5707963267948966, 0), MakeDirection(1e-13, -0.4, 3)};
  for (const TVector_4& start : cases) {
    TBlock* block = make<TBlock>(Box(0, 0, 0, 1000, 2000, 3000));
    // Starts from a turned block, so the angles under test have to be combined with others.
    block->rotate(500, 500, 500, 0.2, -0.1, 0.05, true);
    const TVector_4 before = block->getRotation();
    block->rotate(100, 200, 300, start.x, start.y, start.z, true);
    block->rotate(100, 200, 300, start.x, start.y, start.z, false);
    EXPECT_NEAR(block->getRotation().x, before.x, 1e-9);
    EXPECT_NEAR(block->getRotation().y, before.y, 1e-9);
    EXPECT_NEAR(block->getRotation().z, before.z, 1e-9);
    block->free();
  }
}

// The second call starts from a block already turned by (0.1, 0.2, 0.3) and must end at (0.4,
// -0.3, 0.2), not at the sum of both.
TEST(EntityRotation, RotateToTurnsToAbsoluteAnglesAndMirrorNegatesTwo) {
  TBlock* block = make<TBlock>(Box(0, 0, 0, 1000, 2000, 3000));
  block->rotateTo(0.1, 0.2, 0.3);
  block->rotateTo(0.4, -0.3, 0.2);
  EXPECT_NEAR(block->getRotation().x, 0.4, 1e-12);
  EXPECT_NEAR(block->getRotation().y, -0.3, 1e-12);
  EXPECT_NEAR(block->getRotation().z, 0.2, 1e-12);
  // Mirroring turns y from -0.3 into 0.3 and z from 0.2 into -0.2.
  block->mirror(block->getBox());
  EXPECT_TRUE(block->getMirrored());
  EXPECT_NEAR(block->getRotation().y, 0.3, 1e-12);
  EXPECT_NEAR(block->getRotation().z, -0.2, 1e-12);
  block->free();
}

// A quarter turn about an axis exchanges the locks of the other two and leaves its own. About z,
// the locks x and z become y and z: x moves to y, z stays.
TEST(EntityRotation, LocksFollowQuarterTurns) {
  struct Case {
    TAxis axis;
    TLocks before;
    TLocks after;
  };
  const Case cases[] = {{yAxis, {xAxis}, {zAxis}},
                        {zAxis, {xAxis, zAxis}, {yAxis, zAxis}},
                        {xAxis, {yAxis}, {zAxis}},
                        {xAxis, {xAxis}, {xAxis}}};
  for (const Case& test : cases) {
    TBlock* block = make<TBlock>();
    block->setLocks(test.before);
    block->rotateLocks(test.axis);
    EXPECT_EQ(block->getLocks(), test.after) << int(test.axis);
    block->free();
  }
}

TEST(EntityRotation, DimensionsResizeFromTheMinimumCornerOfTheUnrotatedBox) {
  TBlock* block = make<TBlock>(Box(100, 200, 300, 1100, 1200, 1300));
  // The minimum corner (100, 200, 300) stays in place, so the maximum becomes (100 + 500, 200 +
  // 600, 300 + 700).
  block->setDimensions(MakeDirection(500, 600, 700));
  EXPECT_EQ(block->getBox(), Box(100, 200, 300, 600, 800, 1000));
  // A quarter turn about y: the unrotated box keeps the extents; the reference is the unrotated
  // minimum corner carried through the turn about the centre (350, 500, 650).
  block->rotate(0, std::acos(0.0), 0, true);
  const TBox unrotated = block->get_unrotated_box();
  EXPECT_NEAR(BoxExtent(unrotated, xAxis), 500, 1e-9);
  EXPECT_NEAR(BoxExtent(unrotated, zAxis), 700, 1e-9);
  // The turn about y exchanges the extents along x and z in the box around the turned block: 500
  // by 700 becomes 700 by 500.
  EXPECT_NEAR(BoxExtent(block->getBox(), xAxis), 700, 1e-9);
  // Relative to the centre (350, 500, 650) the corner (100, 200, 300) lies at (-250, -300, -350).
  // The turn carries that to (-350, -300, 250), which gives (0, 200, 900).
  const TVector_4 reference = block->getReference();
  EXPECT_NEAR(reference.x, 0, 1e-9);
  EXPECT_NEAR(reference.y, 200, 1e-9);
  EXPECT_NEAR(reference.z, 900, 1e-9);
  block->free();
}

// ---- Collisions ---------------------------------------------------------------------------------

struct MoveCase {
  const char* what;
  // Changes the finished scene of mover and obstacle just before the move is tried.
  std::function<void(TProject&, TEntity& mover, TEntity& obstacle)> setUp;
  double move;  // along x
  bool allowed;
  // A blocked move is shortened to what the gap allows and not dropped: for 800 towards the
  // obstacle, 1500 - 1000 = 500 is left.
  double left;  // what is left of the move
};

TEST(EntityCollisions, MovesAreLimitedByTheTopLevelEntities) {
  // The mover at 0..1000 moves along x towards an obstacle at 1500..2500.
  const MoveCase cases[] = {
      {"free way", [](TProject&, TEntity&, TEntity&) {}, 400, true, 400},
      {"up to the obstacle", [](TProject&, TEntity&, TEntity&) {}, 800, false, 500},
      {"moving away", [](TProject&, TEntity&, TEntity&) {}, -800, true, -800},
      {"locked position", [](TProject&, TEntity& m, TEntity&) { m.setLockPosition(true); }, 400, false, 0},
      {"mover does not collide", [](TProject&, TEntity& m, TEntity&) { m.setUncollides(true); }, 800, true,
       800},
      {"obstacle passive", [](TProject&, TEntity&, TEntity& o) { o.setUncollidable(true); }, 800, true, 800},
      {"obstacle muted", [](TProject&, TEntity&, TEntity& o) { o.setMute(true); }, 800, true, 800},
      {"obstacle hidden", [](TProject&, TEntity&, TEntity& o) { o.setHidden(true); }, 800, true, 800},
      {"hidden, but hidden ones collide",
       [](TProject& p, TEntity&, TEntity& o) {
         o.setHidden(true);
         p.collideHidden = true;
       },
       800, false, 500},
      {"obstacle selected", [](TProject&, TEntity&, TEntity& o) { o.setSelected(true); }, 800, true, 800},
      {"obstacle already colliding", [](TProject&, TEntity&, TEntity& o) { o.flags.include(entityCollides); },
       800, true, 800},
  };
  // The cases run with and without a collision scope, since a scope changes how obstacles are
  // found but must not change the answer.
  for (const bool scoped : {false, true}) {
    for (const MoveCase& test : cases) {
      TProjectHolder project;
      TBlock* mover = project->add(make<TBlock>(Box(0, 0, 0, 1000, 1000, 1000)));
      TBlock* obstacle = project->add(make<TBlock>(Box(1500, 0, 0, 2500, 1000, 1000)));
      test.setUp(*project.project, *mover, *obstacle);
      // Made after setUp, so that it sees the scene in its final state, and declared after the
      // project, so that it is destroyed first.
      std::unique_ptr<TCollisionScope> scope;
      if (scoped) scope = std::make_unique<TCollisionScope>(*project.project);
      // Goes in as the move wanted and comes back as the move possible.
      double d = test.move;
      EXPECT_EQ(CanMoveAlongAxis(mover, d, xAxis), test.allowed) << test.what << (scoped ? " (scoped)" : "");
      EXPECT_EQ(d, test.left) << test.what << (scoped ? " (scoped)" : "");
    }
  }
}

// The box around a group decides nothing by itself; a move is stopped by members. That holds for a
// group in the way and for a group being moved.
TEST(EntityCollisions, GroupsAreTestedMemberByMember) {
  for (const bool scoped : {false, true}) {
    TProjectHolder project;
    // An obstacle group of two members with a gap between them at x 1000..3000.
    TGroup* obstacle = project->add(make<TGroup>());
    for (const TBox& box : {Box(0, 0, 0, 1000, 1000, 1000), Box(3000, 0, 0, 4000, 1000, 1000)}) {
      TBlock* member = make<TBlock>(box);
      member->setOwner(project.project);
      member->setParent(obstacle);
    }
    // A mover inside the group's box, in the gap, moving down onto nothing.
    TBlock* mover = project->add(make<TBlock>(Box(1500, 2000, 0, 2500, 3000, 1000)));
    std::unique_ptr<TCollisionScope> scope;
    if (scoped) scope = std::make_unique<TCollisionScope>(*project.project);
    // Takes the mover from y 2000..3000 to 500..1500, level with the members but at x 1500..2500,
    // inside the gap. Testing the group's box as a whole would stop it at y 1000.
    double d = -1500;
    EXPECT_TRUE(CanMoveAlongAxis(mover, d, yAxis));
    EXPECT_EQ(d, -1500);
    // Sideways above the members: nothing in the way; then level with them, into the right one.
    d = 1000;
    EXPECT_TRUE(CanMoveAlongAxis(mover, d, xAxis));
    EXPECT_EQ(d, 1000);
    mover->moveBy(0, -2000, 0);
    d = 1000;
    EXPECT_FALSE(CanMoveAlongAxis(mover, d, xAxis));
    // The mover ends at x 2500 and the right member begins at 3000.
    EXPECT_EQ(d, 500);

    // A moving (so selected) group whose box meets a post that its members pass.
    TGroup* moving = project->add(make<TGroup>());
    moving->setSelected(true);
    // The two members leave z 1000..3000 open between them, and they lie far enough along y to be
    // clear of the first group.
    for (const TBox& box : {Box(0, 5000, 0, 1000, 6000, 1000), Box(0, 5000, 3000, 1000, 6000, 4000)}) {
      TBlock* member = make<TBlock>(box);
      member->setOwner(project.project);
      member->setParent(moving);
    }
    // At z 1500..2500 the post lies inside the moving group's box but between its members.
    TBlock* post = project->add(make<TBlock>(Box(2000, 5000, 1500, 2500, 6000, 2500)));
    d = 3000;
    EXPECT_TRUE(CanMoveAlongAxis(moving, d, xAxis));
    EXPECT_EQ(d, 3000);
    post->moveBy(0, 0, 1000);  // now in the way of the second member
    d = 3000;
    EXPECT_FALSE(CanMoveAlongAxis(moving, d, xAxis));
    // The post is now at z 2500..3500 and overlaps the member at 3000..4000. From its end at x
    // 1000 to the post at 2000 there is room for 1000.
    EXPECT_EQ(d, 1000);
  }
}

// The look-up of a collision scope gives the answers of the walk over every top-level entity.
TEST(EntityCollisions, AScopeGivesTheSameAnswersAsTheFullWalk) {
  TProjectHolder project;
  // A fixed seed, so that a round that fails can be repeated.
  std::mt19937 random(7);
  const auto coordinate = [&](double range) {
    return std::uniform_real_distribution<double>(0, range)(random);
  };
  const auto randomBox = [&](double size) {
    const double x = coordinate(60000), y = coordinate(20000), z = coordinate(60000);
    return Box(x, y, z, x + coordinate(size), y + coordinate(size), z + coordinate(size));
  };
  std::vector<TEntity*> entities;
  for (int i = 0; i < 300; ++i) {
    // One entity in four is a group of three blocks scattered over the floor, whose box is mostly
    // empty space.
    if (i % 4 == 3) {
      TGroup* group = project->add(make<TGroup>());
      for (int k = 0; k < 3; ++k) make<TBlock>(randomBox(4000))->setParent(group);
      entities.push_back(group);
    } else {
      // Now and then one that spans most of the floor.
      entities.push_back(project->add(make<TBlock>(randomBox(i % 50 == 0 ? 50000 : 6000))));
    }
    if (i % 10 == 0) entities.back()->setSelected(true);
  }
  // Everything compared between the two ways of asking: the verdict, the three components of the
  // move and the overlaps found, in the order they were found.
  struct Answer {
    bool allowed;
    double dx, dy, dz;
    std::vector<TEntity*> collisions;
  };
  const auto ask = [&](TEntity* mover, double dx, double dy, double dz) {
    // Braces evaluate their parts from left to right, so canMoveBy runs first and what it cuts
    // from the components is what gets copied into the answer.
    Answer answer{mover->canMoveBy(dx, dy, dz), dx, dy, dz, {}};
    // Asks about overlaps at the present place; no entity is moved, so all rounds work on the same
    // scene.
    project->forEachChildNear(mover->getBox(), [&](TEntity* other) {
      if (mover->collidesWith(other)) answer.collisions.push_back(other);
    });
    return answer;
  };
  for (int round = 0; round < 200; ++round) {
    TEntity* mover = entities[random() % entities.size()];
    // dy is 0 unless the round is a multiple of 3, and dz is 0 in odd rounds, which mixes moves
    // along one, two and three axes.
    const double dx = coordinate(20000) - 10000, dy = round % 3 ? 0 : coordinate(8000) - 4000,
                 dz = round % 2 ? 0 : coordinate(20000) - 10000;
    // Has to come before the scope is made, as it is the answer of the full walk. The scope ends
    // with the round, so the next round starts without one again.
    const Answer walked = ask(mover, dx, dy, dz);
    const TCollisionScope scope(*project.project);
    const Answer looked = ask(mover, dx, dy, dz);
    EXPECT_EQ(looked.allowed, walked.allowed) << round;
    EXPECT_EQ(looked.dx, walked.dx) << round;
    EXPECT_EQ(looked.dy, walked.dy) << round;
    EXPECT_EQ(looked.dz, walked.dz) << round;
    EXPECT_EQ(looked.collisions, walked.collisions) << round;
  }
}

TEST(EntityCollisions, OverlapsIgnoreTheEntityItselfAndTheSelection) {
  TProjectHolder project;
  TBlock* a = project->add(make<TBlock>(Box(0, 0, 0, 1000, 1000, 1000)));
  TBlock* b = project->add(make<TBlock>(Box(998, 0, 0, 2000, 1000, 1000)));  // 2 units: no contact
  EXPECT_FALSE(a->collidesWith(b));
  // b now begins at 997 and reaches 3 units into a, which counts as a collision where 2 did not.
  b->moveBy(-1, 0, 0);
  EXPECT_TRUE(a->collidesWith(b));
  EXPECT_FALSE(a->collidesWith(a));
  b->setSelected(true);
  EXPECT_FALSE(a->collidesWith(b));
  EXPECT_TRUE(b->collidesWith(a));  // b's own test is of a, which is not inside the selection
}

// ---- Hiding -------------------------------------------------------------------------------------

TEST(EntityHiding, HideAndUnhideThroughGroups) {
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  std::vector<TBlock*> members;
  for (int i = 0; i < 3; ++i) {
    TBlock* member = make<TBlock>();
    member->setParent(group);
    members.push_back(member);
  }
  TBlock* outside = project->add(make<TBlock>());
  for (TBlock* member : members) member->hide();
  EXPECT_TRUE(group->getHidden());  // every member is
  // Hiding the group moves the flag up: the group gets the property and the members lose theirs,
  // staying hidden through their parent.
  group->hide();
  for (TBlock* member : members) EXPECT_EQ(member->getProperties()->getValue(HiddenKey), "");
  EXPECT_EQ(group->getProperties()->getValue(HiddenKey), "1");
  EXPECT_TRUE(members[1]->getInsideHidden());

  // Splits the group's flag. The group gives it up and the other members take it on themselves, so
  // that the rest stays hidden while this one shows.
  members[1]->unhide();
  EXPECT_FALSE(group->getHidden());
  EXPECT_EQ(group->getProperties()->getValue(HiddenKey), "");
  EXPECT_FALSE(members[1]->getHidden());
  EXPECT_TRUE(members[0]->getHidden());
  EXPECT_TRUE(members[2]->getHidden());
  EXPECT_FALSE(outside->getHidden());
  EXPECT_TRUE(group->getSomethingHidden());
  // Clears what is left on the members, though the group itself no longer carries the flag.
  group->unhideAll();
  EXPECT_FALSE(group->getSomethingHidden());
}

// ---- Groups -------------------------------------------------------------------------------------

TEST(Groups, AnEmptyGroupHasTheZeroBoxAndCountsAsHiddenAndNonvisual) {
  TGroup* group = make<TGroup>();
  EXPECT_EQ(group->getBox(), TBox{});
  EXPECT_TRUE(group->getHidden());
  EXPECT_TRUE(group->getNonvisual());
  // Starts at 1 so that sizes left unwritten would show in the sum.
  double l = 1, w = 1, d = 1;
  group->computeSizes(l, w, d);
  EXPECT_EQ(l + w + d, 0);
  group->free();
}

// A box without extent would stretch the joined box to a place where nothing is, so it is left out
// as long as another child has a real one.
TEST(Groups, BoxesJoinTheChildrenLeavingOutPointsAndWhileAskedTheSelection) {
  TGroup* group = make<TGroup>();
  TBlock* a = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
  TBlock* point = make<TBlock>(Box(-50, -50, -50, -50, -50, -50));
  TBlock* b = make<TBlock>(Box(20, 5, 5, 30, 40, 8));
  for (TBlock* child : {a, point, b}) child->setParent(group);
  // Joined from a and b: y reaches 40 through b and z reaches 10 through a. The point at -50 has
  // no effect.
  EXPECT_EQ(group->getBox(), Box(0, 0, 0, 30, 40, 10));
  b->setSelected(true);
  // A global read while boxes are computed; it is switched back below so that later results and
  // other tests see the usual boxes.
  ExcludeSelectedFromGroupBoxes = true;
  EXPECT_EQ(group->getBox(), Box(0, 0, 0, 10, 10, 10));
  a->setSelected(true);
  // With a and b left out, the point is the one child remaining, and its place is used after all.
  EXPECT_EQ(group->getBox(), Box(-50, -50, -50, -50, -50, -50));
  ExcludeSelectedFromGroupBoxes = false;
  // The dimension box joins the children's dimension boxes.
  b->setUseDimension(false);
  EXPECT_EQ(group->getDimensionBox(), Box(0, 0, 0, 10, 10, 10));  // points count only when all are
  group->free();
}

// A tag in the extras of a child claims one of the group's sizes for that child's largest extent.
// Children are asked in order, the first claim to a size wins, and a size without claim comes from
// the group's box.
TEST(Groups, SizeTagsOfTheChildrenTakeOverTheSizes) {
  TGroup* group = make<TGroup>();
  TBlock* door = make<TBlock>(Box(0, 0, 0, 6000, 7000, 180));
  TBlock* top = make<TBlock>(Box(0, 7000, 0, 5000, 7180, 4000));
  door->setExtras("{groupheight}");  // reads as {GroupLength}
  // The tags may stand among other text. GroupLength is already taken by the door, so the top
  // supplies the width alone.
  top->setExtras("x {GroupWidth} {GroupLength}");
  for (TBlock* child : {door, top}) child->setParent(group);
  double l = 0, w = 0, d = 0;
  // The joined box measures 6000 by 7180 by 4000, so the plain extents would have given a length
  // of 7180 and a width of 6000.
  group->computeSizes(l, w, d);
  EXPECT_EQ(l, 7000);  // the door's largest size, found first
  EXPECT_EQ(w, 5000);  // the top's largest size
  EXPECT_EQ(d, 4000);  // the box's smallest extent
  group->free();
}

TEST(Groups, ResizingAsksTheProjectToSpreadTheChange) {
  TProjectHolder project;
  TGroup* group = project->add(make<TGroup>());
  TBlock* child = make<TBlock>(Box(0, 0, 0, 1000, 2000, 3000));
  child->setParent(group);
  // A group does not store a box of its own to set: it works out the difference to its present one
  // and hands that to the project, here 1500 - 1000 = 500, 0 and 2000 - 3000 = -1000.
  group->setBox(Box(0, 0, 0, 1500, 2000, 2000));
  // ASSERT, since the lines below read the first entry.
  ASSERT_EQ(project->scaled.size(), 1u);
  EXPECT_EQ(project->scaled[0].group, group);
  EXPECT_NEAR(project->scaled[0].change.x, 500, 1e-9);
  EXPECT_NEAR(project->scaled[0].change.y, 0, 1e-9);
  EXPECT_NEAR(project->scaled[0].change.z, -1000, 1e-9);

  TGroup* loose = make<TGroup>();
  loose->setBox(Box(0, 0, 0, 1, 1, 1));  // without project nothing happens
  loose->free();
}

TEST(Groups, ZonesAreTheExtentsOfTheLockedAxes) {
  TGroup* group = make<TGroup>();
  TBlock* locked = make<TBlock>(Box(100, 0, 0, 300, 10, 10));
  TBlock* free = make<TBlock>(Box(500, 0, 0, 900, 10, 10));
  TBlock* deep = make<TBlock>(Box(1000, 0, 0, 1200, 10, 10));
  locked->setLocks({xAxis});
  deep->setLocks({xAxis, yAxis});
  for (TBlock* child : {locked, free, deep}) child->setParent(group);
  CZoneList zones;
  group->getZones(xAxis, zones);
  // locked gives 300 - 100 = 200 and deep 1200 - 1000 = 200; the block between them has no lock
  // and adds nothing.
  EXPECT_EQ(zones.getFixedLength(), 400);
  zones.clear();
  group->setLocks({yAxis});
  group->getZones(yAxis, zones);  // the group's own extent takes in the member's
  // deep has a locked y extent too, but it lies within the group's own 0..10 and is not counted a
  // second time.
  EXPECT_EQ(zones.getFixedLength(), 10);
  // A modifier is 1 for the axes that lie in the face and 0 for the one across it: z for the back,
  // x for the right.
  EXPECT_EQ(FacePlaneModifiers(TFace::Back), (float3{1, 1, 0}));
  EXPECT_EQ(FacePlaneModifiers(TFace::Right), (float3{0, 1, 1}));
  EXPECT_EQ(AllAxesModifiers(), (float3{1, 1, 1}));
  group->free();
}

TEST(Groups, MirroringAGroupMirrorsEachChild) {
  TGroup* group = make<TGroup>();
  TBlock* child = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
  child->setParent(group);
  // Mirrored beforehand, so that the group's mirroring shows as a change back to false: mirroring
  // toggles the state.
  child->mirror(child->getBox());
  group->mirror(group->getBox());
  EXPECT_TRUE(group->getMirrored());
  EXPECT_FALSE(child->getMirrored());
  group->free();
}

class TVisitor final : public Implements<TSafeInterfacedObject, INVisitor> {
 public:
  // Logs before it may throw, so a visit that fails is still in the log. The result tells whether
  // the group's children are to be visited.
  bool visitGroup(INGroup* group) override {
    log.push_back("visit");
    if (failOn == group) throw Exception("visit failed");
    return enter;
  }
  void leaveGroup(INGroup*) override { log.push_back("leave"); }
  bool visitProject(INProject*) override { return true; }
  void leaveProject(INProject*) override {}
  bool visitFlat(INFlat*) override { return false; }
  void leaveFlat(INFlat*) override {}
  bool visitMesh(INMesh*) override { return false; }
  void leaveMesh(INMesh*) override {}

  bool enter = true;
  // Compared as an interface pointer, so it must be the same face of the group that accept() hands
  // over.
  INGroup* failOn = nullptr;
  std::vector<std::string> log;
};

TEST(Groups, VisitsEnterAndLeaveEvenWhenAMemberFails) {
  TGroup* outer = make<TGroup>();
  TGroup* inner = make<TGroup>();
  inner->setParent(outer);
  IPtr<INVisitor> visitor = make<TVisitor>();
  auto& v = static_cast<TVisitor&>(*visitor);
  outer->accept(visitor.get());
  // The inner pair lies between the outer visit and the outer leave.
  EXPECT_EQ(v.log, (std::vector<std::string>{"visit", "visit", "leave", "leave"}));
  v.log.clear();
  v.failOn = inner->getNGroup();
  EXPECT_THROW(outer->accept(visitor.get()), Exception);
  // One leave for two visits: the group whose visit failed was not entered, while the outer one is
  // left before the exception goes on to the caller.
  EXPECT_EQ(v.log, (std::vector<std::string>{"visit", "visit", "leave"}));
  v.log.clear();
  v.failOn = nullptr;
  v.enter = false;
  outer->accept(visitor.get());
  // A refused group is not entered: its members are not visited and there is no leave either.
  EXPECT_EQ(v.log, std::vector<std::string>{"visit"});
  outer->free();
}

// ---- Stored form --------------------------------------------------------------------------------

// Field bytes.
TBytes Int(std::int32_t v) {
  // Least significant byte first: 42 becomes 42, 0, 0, 0, and -1 becomes four bytes of 255.
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
// Copies the bytes as the machine holds them, which also keeps the bit patterns of NaN and
// infinity.
TBytes Dbl(double v) {
  TBytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
// An ANSI string.
TBytes Str(std::string_view text) {
  // The length counts bytes, and no terminator follows the text.
  return Bytes({Int(std::int32_t(text.size())), TBytes(text.begin(), text.end())});
}
// A raw string of Version500 on: the text and 1 for UTF-8 (an empty text counts as ANSI).
TBytes Raw(std::string_view text) {
  return Bytes({Str(text), {text.empty() ? 0 : 1}});
}
// The three numeric fields are copied in the machine's byte order, the last eight bytes as they
// stand.
TBytes Guid(const TGUID& g) {
  TBytes b(16);
  std::memcpy(b.data(), &g.D1, 4);
  std::memcpy(b.data() + 4, &g.D2, 2);
  std::memcpy(b.data() + 6, &g.D3, 2);
  std::memcpy(b.data() + 8, g.D4, 8);
  return b;
}
TBytes Header(std::string_view version) {
  return Bytes({"PSTO", Str(version)});
}

// Given to the stored entities so that the bytes to expect are known in advance.
constexpr TGUID kUid = "{11223344-5566-7788-99AA-BBCCDDEEFF00}"_guid;

// The entity part of Version615 for the values a new entity has, with its name, uid and properties.
TBytes EntityPart615(std::string_view name, const TBytes& properties) {
  return Bytes({Raw(name),
                {0},      // locks
                {1},      // use_dimension
                Int(-1),  // price_id
                {0},
                {0},  // part_list, locked
                Dbl(0),
                Dbl(0),
                Dbl(0),
                Dbl(1e7),
                Dbl(1e7),
                Dbl(1e7),  // legacy box
                Raw(""),
                Raw(""),  // extras, origin_name
                {0},      // lock_position
                Guid(kUid),
                Guid({}),  // UID, revision
                Dbl(0),
                Dbl(0),
                Dbl(0),  // rotation
                Str("8D3556197C43"),
                properties,
                {0}});  // mirrored
}

TEST(EntityStream, AnEntityOfTheNewestVersion) {
  TBlock* block = make<TBlock>(Box(1, 2, 3, 4, 5, 6));
  block->setName("Box");
  // Locks are stored as bits, x as 1, y as 2 and z as 4, so x and z give the 5 expected below.
  block->setLocks({xAxis, zAxis});
  block->setUseDimension(false);
  block->setPriceID(42);
  block->setPartList(true);
  block->setLocked(true);
  block->setUID(kUid);
  block->getProperties()->setValue("k", "v");
  block->setTag(7);
  // The block belongs to no project, and its revision is still the empty one after all these
  // changes.
  const TBytes expected = Bytes({Header("Version615"),
                                 Str("TTestBlock"),  //
                                 Raw("Box"),
                                 {5},
                                 {0},
                                 Int(42),
                                 {1},
                                 {1},  // name, locks x and z, ...
                                 Dbl(0),
                                 Dbl(0),
                                 Dbl(0),
                                 Dbl(1e7),
                                 Dbl(1e7),
                                 Dbl(1e7),
                                 Raw(""),
                                 Raw(""),
                                 {0},
                                 Guid(kUid),
                                 Guid({}),
                                 Dbl(0),
                                 Dbl(0),
                                 Dbl(0),  //
                                 Str("8D3556197C43"),
                                 Int(1),
                                 Raw("k"),
                                 Raw("v"),
                                 {0},
                                 Dbl(1),
                                 Dbl(2),
                                 Dbl(3),
                                 Dbl(4),
                                 Dbl(5),
                                 Dbl(6),    // the block's box
                                 Int(0)});  // trailer: no links
  EXPECT_EQ(Store(Version615::classInfo, {block}), expected);
  // An undo snapshot adds the tag.
  const TBytes snapshot = Store(Version615::classInfo, {block}, 1);
  // Counted from the end: 4 bytes of trailer, 48 bytes for the six doubles of the box, and before
  // them the 4 bytes of the tag.
  EXPECT_EQ(TBytes(snapshot.end() - 4 - 48 - 4, snapshot.end() - 48 - 4), Int(7));
  // Needs the same flag as the writing; without it the four bytes of the tag would be taken for
  // the start of the box.
  EXPECT_EQ(Load(snapshot, 1, nullptr, 1)[0]->getTag(), 7);
  EXPECT_EQ(Load(expected, 1)[0]->getTag(), 0);
  block->free();
}

TEST(EntityStream, AGroupStoresItsChildrenButNotTheVolatileOnes) {
  TGroup* group = make<TGroup>();
  group->setUID(kUid);
  TBlock* kept = make<TBlock>(Box(0, 0, 0, 1, 1, 1));
  TBlock* passing = make<TBlock>(Box(0, 0, 0, 2, 2, 2));
  kept->setUID(kUid);
  passing->setVolatile(true);
  kept->setParent(group);
  passing->setParent(group);
  // The child count is 1, not 2: the volatile block is left out of the count as well as of the
  // children written.
  const TBytes expected = Bytes({Header("Version615"), Str("TGroup"), EntityPart615("inherited", Int(0)),  //
                                 Int(1), Str("TTestBlock"), EntityPart615("inherited", Int(0)), Dbl(0),
                                 Dbl(0), Dbl(0), Dbl(1), Dbl(1), Dbl(1),  //
                                 Int(0), Int(0)});  // the trailers of the child, then of the group
  EXPECT_EQ(Store(Version615::classInfo, {group}), expected);
  const auto loaded = Load(expected, 1);
  auto* copy = dynamic_cast<TGroup*>(loaded[0].get());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->getChildCount(), 1);
  EXPECT_EQ(copy->getChild(0)->getParent(), copy);
  EXPECT_EQ(copy->getChild(0)->getBox(), Box(0, 0, 0, 1, 1, 1));
  group->free();
}

TEST(EntityStream, OldGroupsCarryTheLockedByteAfterTheirChildren) {
  // Version108: ANSI names, no legacy box, floats as singles; the locked byte follows the children.
  const TBytes entity = Bytes({Str(""), {2}, {1}, Int(7), {0}});  // name, locks y, use_dimension, price, list
  // The same entity bytes serve for the group and for its child. The single byte at the end
  // belongs to the group alone, as a box is the last thing the block has.
  const TBytes v108 = Bytes({Header("Version108"),
                             Str("TGroup"),
                             entity,
                             Int(1),
                             Str("TTestBlock"),
                             entity,
                             Dbl(0),
                             Dbl(0),
                             Dbl(0),
                             Dbl(5),
                             Dbl(5),
                             Dbl(5),
                             {1}});
  const auto loaded = Load(v108, 1);
  TEntity* group = loaded[0].get();
  EXPECT_TRUE(group->getLocked());
  EXPECT_EQ(group->getPriceID(), 7);
  EXPECT_EQ(group->getLocks(), TLocks{yAxis});
  // The group's box is not in the stream; it follows from the one child.
  EXPECT_EQ(group->getBox(), Box(0, 0, 0, 5, 5, 5));
  // Version106 has no such byte (Load checks that the stream is used up).
  const TBytes v106 = Bytes({Header("Version106"), Str("TGroup"), entity, Int(0)});
  EXPECT_FALSE(Load(v106, 1)[0]->getLocked());
}

TEST(EntityStream, Version433CarriesThePositionAndANaNAngleReadsAsNoTurn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Between the versions tested above: strings carry no encoding byte yet, there is a legacy box
  // and a position, and neither a property set nor a mirrored byte. The last six numbers are the
  // block's own box.
  const TBytes v433 = Bytes({Header("Version433"),
                             Str("TTestBlock"),
                             Str("Box"),
                             {0},
                             {1},
                             Int(-1),
                             {1},
                             {0},
                             Dbl(1),
                             Dbl(2),
                             Dbl(3),
                             Dbl(4),
                             Dbl(5),
                             Dbl(6),  // legacy box, dropped
                             Str(""),
                             Str(""),
                             {0},
                             Guid(kUid),
                             Guid(kUid),  //
                             Dbl(nan),
                             Dbl(0.5),
                             Dbl(std::numeric_limits<double>::infinity()),
                             Dbl(10),
                             Dbl(20),
                             Dbl(30),  // position
                             Dbl(0),
                             Dbl(0),
                             Dbl(0),
                             Dbl(1),
                             Dbl(1),
                             Dbl(1)});
  const auto loaded = Load(v433, 1);
  TEntity* block = loaded[0].get();
  // Angles that are not finite, NaN as well as infinity, are replaced by 0 one at a time; the 0.5
  // beside them is kept.
  EXPECT_EQ(block->getRotation().x, 0);
  EXPECT_EQ(block->getRotation().y, 0.5);
  EXPECT_EQ(block->getRotation().z, 0);
  EXPECT_EQ(block->getObsoletePosition(), MakeVector(10, 20, 30));
  // The stored numbers 1 to 6 are read past, leaving the default.
  EXPECT_EQ(block->getObsoleteMinMax(), DefaultEntityBox);
  EXPECT_EQ(block->getUID(), kUid);
  EXPECT_EQ(block->getName(), "Box");
}

// Every field survives a round trip through the versions that carry it and takes its default
// through the others.
TEST(EntityStream, VersionGates) {
  // Most fields get a value that differs from their default, so that a field missing from a
  // version can be told from one that was read.
  TBlock* source = make<TBlock>(Box(100, 200, 300, 400, 500, 600));
  source->setName("Box");
  source->setLocks({xAxis, zAxis});
  source->setUseDimension(false);
  source->setPriceID(42);
  source->setLocked(true);
  source->setExtras("extras");
  source->setOriginName("/lib/chair.meb");
  source->setLockPosition(true);
  source->setUID(kUid);
  source->setRevision("{00000000-0000-0000-0000-000000000001}"_guid);
  source->mirror(source->getBox());
  source->rotate(0.25, -0.5, 1.0, true);
  source->getProperties()->setValue(".k", "v");

  // Chosen around the versions at which a field comes or goes, so that both sides of a gate are
  // tried: Version101 lacks use_dimension, Version102 has it.
  const TVersionInfoClass* versions[] = {
      &Version101::classInfo, &Version102::classInfo, &Version105::classInfo,   &Version106::classInfo,
      &Version110::classInfo, &Version112::classInfo, &Version326::classInfo,   &Version370::classInfo,
      &Version386::classInfo, &Version387::classInfo, &Version419_c::classInfo, &Version430::classInfo,
      &Version433::classInfo, &Version435::classInfo, &Version449::classInfo,   &Version502::classInfo,
      &Version600::classInfo, &Version615::classInfo};
  for (const TVersionInfoClass* version : versions) {
    // Newer version classes derive from older ones, so this is true for the version of the gate
    // and for those after it.
    const auto from = [&](const TMetaClass& gate) { return version->inheritsFrom(gate); };
    const std::string v(version->getClassName());
    // The vector owns the entity that read refers to and has to live as long as the checks.
    const auto loaded = Load(Store(*version, {source}), 1);
    TEntity& read = *loaded[0];
    EXPECT_EQ(read.getName(), "Box") << v;
    EXPECT_EQ(read.getLocks(), source->getLocks()) << v;
    EXPECT_EQ(read.getBox(), source->getBox()) << v;
    EXPECT_EQ(read.getUseDimension(), from(Version102::classInfo) ? false : true) << v;
    EXPECT_EQ(read.getPriceID(), from(Version105::classInfo) ? 42 : -1) << v;
    // Before the field, a named entity read without a parent above the root is listed.
    EXPECT_EQ(read.getPartList(), !from(Version106::classInfo)) << v;
    EXPECT_EQ(read.getLocked(), from(Version110::classInfo)) << v;
    EXPECT_EQ(read.getExtras(), from(Version326::classInfo) ? "extras" : "") << v;
    EXPECT_EQ(read.getOriginName(), from(Version370::classInfo) ? "/lib/chair.meb" : "") << v;
    EXPECT_EQ(read.getLockPosition(), from(Version419_c::classInfo)) << v;
    // Compared for equality alone: for older streams the test asks no more than that the uid is
    // not the source's.
    EXPECT_EQ(read.getUID() == kUid, from(Version430::classInfo)) << v;
    EXPECT_EQ(read.getRevision(), from(Version430::classInfo) ? source->getRevision() : TGUID{}) << v;
    EXPECT_EQ(read.getRotation(), from(Version433::classInfo) ? source->getRotation() : TVector_4{}) << v;
    // The position is carried from Version433 until Version435 drops it, which among the versions
    // listed leaves Version433 alone.
    EXPECT_EQ(read.getObsoletePosition(), from(Version433::classInfo) && !from(Version435::classInfo)
                                              ? source->getPosition()
                                              : TVector_4{})
        << v;
    EXPECT_EQ(read.getProperties()->getValue(".k"), from(Version449::classInfo) ? "v" : "") << v;
    EXPECT_EQ(read.getMirrored(), from(Version600::classInfo)) << v;
  }

  // The name "inherited" is stored empty before Version387.
  TBlock* unnamed = make<TBlock>();
  unnamed->setOriginName("chair.meb");
  // The origin name is in both streams, but an empty name does not refer to it. The stored default
  // name of Version387 does, and reads as the file's title.
  EXPECT_EQ(Load(Store(Version386::classInfo, {unnamed}), 1)[0]->getName(), "");
  EXPECT_EQ(Load(Store(Version387::classInfo, {unnamed}), 1)[0]->getName(), "chair");
  unnamed->free();
  source->free();
}

TEST(EntityStream, ReadingMakesTheRootTheOwnerAndRefusesAnyOtherKindOfRoot) {
  TProjectHolder project;
  TBlock* block = make<TBlock>();
  const TBytes bytes = Store(Version615::classInfo, {block});
  {
    // The inner block frees the loaded entity before the project's list is looked at again.
    const auto loaded = Load(bytes, 1, project.project);
    EXPECT_EQ(loaded[0]->getOwner(), project.project);
    EXPECT_EQ(project->registered, std::vector<TEntity*>{loaded[0].get()});
  }
  EXPECT_TRUE(project->registered.empty());  // freed entities leave the project
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  // A block is accepted as root at first; the refusal comes when an entity is created and the root
  // should become its owner.
  reader->setRoot(block);
  reader->readHeader();
  EXPECT_THROW(reader->createObject(), EInvalidCast);
  block->free();
}

TEST(EntityStream, ReadEntityIntoFreesWhatIsNoEntity) {
  // The version object is a streamable object but no entity.
  const TBytes bytes = Bytes({Header("Version615"), Str("Version615")});
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  reader->readHeader();
  TGroup* group = make<TGroup>();
  EXPECT_THROW(ReadEntityInto(*reader, group), EInvalidCast);
  // The object was refused before it could become a child.
  EXPECT_EQ(group->getChildCount(), 0);
  group->free();
}

}  // namespace
}  // namespace quorix
