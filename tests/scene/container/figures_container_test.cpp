/*
 * Checks the project container as a whole: its starting state, its undo steps, its reactions to
 * cameras and dimensions, visits, and its stored form. The storage tests build the expected stream
 * by hand from small byte helpers, which SmallProjectBytes joins in the order of the format. The
 * same bytes serve both ways: saving must produce them, and loading them must give a project that
 * saves to them again. A flag of 1 selects the undo snapshot, which stores the selection and tags
 * and leaves out the cameras.
 */
#include "scene/container/figures_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/view/view3d.h"
#include "scene/entities/papi_properties.h"
#include "tests/scene/container/container_test_support.h"

namespace quorix::container_test {
namespace {

using classio_test::Dbl;
using classio_test::Int;

class Container : public ::testing::Test {
 protected:
  // Loading creates objects by the class names in the stream, so the classes must be registered
  // before any test reads one.
  void SetUp() override { RegisterClasses(); }
};

TEST_F(Container, ANewProjectIsEmptyWithOneCameraTheDefaultRoomAndOneSnapshot) {
  TContainerHolder c;
  EXPECT_EQ(c->getChildCount(), 0);
  EXPECT_EQ(c->getEntities()->getCount(), 0);
  EXPECT_EQ(c->getSelection()->getCount(), 0);
  EXPECT_EQ(c->getCameras()->getCount(), 1);
  EXPECT_TRUE(c->getCameras()->getCurrent());
  // The default room of 6 by 3 by 4 becomes this box at 10000 units for each unit of the settings,
  // with the length along x, the height along y and the width along z.
  EXPECT_TRUE(BoxesEqual(c->getWorkingBox(), Box(0, 0, 0, 60000, 30000, 40000)));
  EXPECT_TRUE(BoxesEqual(c->getDimensionBox(), c->getWorkingBox()));
  EXPECT_EQ(c->getProperties()->getValue(".lighting.reflections.environment"), "default.environmentmap");
  EXPECT_TRUE(dynamic_cast<TProjectInfo*>(c->getProjectInfo()));
  EXPECT_TRUE(dynamic_cast<TPriceInfo*>(c->getPriceInfo()));
  ASSERT_TRUE(c->getRoom());
  // Both calls give the same object, once as the room and once as the stored information.
  EXPECT_EQ(c->getRoom(), c->getRoomInfo());
  IUndoBuffer* undo = c->getUndoBuffer();
  EXPECT_FALSE(undo->getModified());
  EXPECT_FALSE(undo->canUndo());
  // One snapshot: a change makes a second one that can be undone back to the first.
  c->noteModified();
  EXPECT_TRUE(undo->canUndo());
  EXPECT_TRUE(undo->getModified());
  EXPECT_FALSE(c->getLoading());
}

TEST_F(Container, NewFileForgetsTheProjectAndGivesItANewIdentity) {
  TContainerHolder c;
  BuildSmallProject(*c);
  c->getProperties()->setValue("custom", "1");
  const TGUID uid = c->getUID();
  // Used only to fill in the old project. After the new file the information is fetched again from
  // the container, so the check does not depend on this pointer.
  TProjectInfo* oldInfo = static_cast<TProjectInfo*>(c->getProjectInfo());
  oldInfo->setCustomer("Someone");
  c->__newFile();
  EXPECT_EQ(c->getChildCount(), 0);
  EXPECT_EQ(c->getEntities()->getCount(), 0);
  EXPECT_EQ(c->getCameras()->getCount(), 1);
  EXPECT_NE(c->getUID(), uid);
  EXPECT_EQ(c->getProperties()->getValue("custom"), "");
  EXPECT_EQ(static_cast<TProjectInfo*>(c->getProjectInfo())->getCustomer(), "");
  EXPECT_EQ(c->getNdimensions()->getView(voPlan)->getCount(), 0);
  // Starting a new file is not itself a change: there is nothing to save and nothing to undo.
  EXPECT_FALSE(c->getUndoBuffer()->getModified());
  EXPECT_FALSE(c->getUndoBuffer()->canUndo());
}

TEST_F(Container, TheDefaultRoomSettingsGiveTheWorkingBox) {
  // These settings are globals, read when a project is made or started anew. Here 5, 2.5 and 3
  // give 50000, 25000 and 30000.
  DefaultRoomLength = 5;
  DefaultRoomHeight = 2.5;
  DefaultRoomWidth = 3;
  TContainerHolder c;
  EXPECT_TRUE(BoxesEqual(c->getWorkingBox(), Box(0, 0, 0, 50000, 25000, 30000)));
  // With the default room off, a new file keeps the working box it finds, even one as small as
  // this.
  DefaultRoom = false;
  c->setWorkingBox(Box(0, 0, 0, 1, 1, 1));
  c->__newFile();
  EXPECT_TRUE(BoxesEqual(c->getWorkingBox(), Box(0, 0, 0, 1, 1, 1)));
  // Puts the globals back to the values that the other tests count on. The checks above do not end
  // the test when they fail, so this is reached even then.
  DefaultRoom = true;
  DefaultRoomLength = 6;
  DefaultRoomHeight = 3;
  DefaultRoomWidth = 4;
}

TEST_F(Container, TeardownTellsTheUndoBufferNothing) {
  // Made without the holder, because the test frees the project itself halfway through.
  auto* c = make<TContainer>(true);
  BuildSmallProject(*c);
  // Clearing the buffer and the flag first means that anything reported during the teardown would
  // show up below.
  c->getUndoBuffer()->clear();
  c->getUndoBuffer()->setModified(false);
  // This reference keeps the buffer alive after the project is gone.
  const IPtr<IUndoBuffer> undo = c->getUndoBuffer();
  c->free();
  EXPECT_FALSE(undo->getModified());
  EXPECT_FALSE(undo->canUndo());
  // The buffer outlives the project: its source is gone and says so.
  EXPECT_THROW(undo->changed(1), EClassIO);
}

TEST_F(Container, EntitiesJoinAndLeaveTheFlatListAndTheSelection) {
  TContainerHolder c;
  const TSmallProject p = BuildSmallProject(*c);
  // Groups are not listed.
  ASSERT_EQ(c->getEntities()->getCount(), 2);
  EXPECT_EQ(c->getEntities()->getItem(0), p.first);
  // Added straight to the list, without a selection call; freeing the entity must still find it
  // there.
  c->getSelection()->add(p.second);
  p.second->free();
  EXPECT_EQ(c->getEntities()->getCount(), 1);
  EXPECT_EQ(c->getSelection()->getCount(), 0);
}

// Keeps each call with its sender and flags, in order of arrival, so a test can check both what
// was passed on and that nothing was left out.
class TDimensionsListener final : public Implements<TSafeInterfacedObject, IDimensionsEvents> {
 public:
  void dimensionsChanged(INDimensions* sender, TNUpdateFlags flags) override {
    heard.push_back({sender, flags});
  }
  struct THeard {
    INDimensions* sender;
    TNUpdateFlags flags;
  };
  std::vector<THeard> heard;
};

TEST_F(Container, ADimensionChangeWithDataIsAStepAndAlwaysGoesOn) {
  TContainerHolder c;
  const IPtr<TDimensionsListener> listener = make<TDimensionsListener>();
  ConnectEvents(c.container, listener.get());
  IUndoBuffer* undo = c->getUndoBuffer();
  INDimensions* root = c->getNdimensions();
  c->getUpdateFlag();
  // A change of the view alone makes no undo step and asks for no update; with data, as in the
  // next call, it does both. The listener hears of both.
  c->dimensionsChanged(root, ufView);
  EXPECT_FALSE(undo->canUndo());
  EXPECT_FALSE(c->getNeedsUpdate());
  c->dimensionsChanged(root, ufViewData);
  EXPECT_TRUE(undo->canUndo());
  EXPECT_TRUE(c->getNeedsUpdate());
  ASSERT_EQ(listener->heard.size(), 2u);
  EXPECT_EQ(listener->heard[0].sender, root);
  EXPECT_EQ(listener->heard[0].flags, ufView);
  EXPECT_EQ(listener->heard[1].flags, ufViewData);
  // A real change of the dimensions arrives the same way.
  IPtr<INDimension> dimension = root->getView(voPlan)->addLine(true)->add();
  dimension->getStart()->do_tie(1.0);
  // The calls above are counted exactly, but a real edit may report more than once, so only an
  // increase is asked for.
  EXPECT_GT(listener->heard.size(), 2u);
  DisconnectEvents(c.container, listener.get());
}

// One command, one undo step: the ends tied inside the command's bracket take one snapshot.
TEST_F(Container, TyingManyDimensionEndsInOneCommandIsOneUndoStep) {
  TContainerHolder c;
  std::vector<TBlock*> blocks;
  for (int i = 0; i < 100; ++i) {
    // Blocks 10 wide at every 20 along x, so none touch. Dimension d takes blocks 2d and 2d + 1,
    // and the last one, 49, uses blocks 98 and 99.
    TBlock* block = make<TBlock>(Box(i * 20, 0, 0, i * 20 + 10, 10, 10));
    block->setOwner(c.container);
    block->setParent(c.container);
    blocks.push_back(block);
  }
  IUndoBuffer* undo = c->getUndoBuffer();
  // Leaves exactly one snapshot as the base, so a single undo must lead back to it with nothing
  // further to undo.
  undo->clear();
  undo->changed(1);
  const TBytes before = Save(*c, UndoSnapshotFlag);
  // Everything up to endUpdate counts as one change. Without the bracket, adding the line and
  // tying the hundred ends could each leave a step of its own.
  c->beginUpdate();
  IPtr<INDimensionLine> line = c->getNdimensions()->getView(voPlan)->addLine(true);
  for (int d = 0; d < 50; ++d) {
    IPtr<INDimension> dimension = line->add();
    dimension->getStart()->do_tie(blocks[std::size_t(d) * 2]->getNEntity(), dtFirst);
    dimension->getStop()->do_tie(blocks[std::size_t(d) * 2 + 1]->getNEntity(), dtLast);
  }
  c->endUpdate();
  const TBytes tied = Save(*c, UndoSnapshotFlag);
  // Guards the checks that follow: if the ties were not stored at all, undo and redo would seem to
  // work with nothing to restore.
  ASSERT_NE(tied, before);
  ASSERT_TRUE(undo->undo());
  EXPECT_EQ(Save(*c, UndoSnapshotFlag), before);
  EXPECT_FALSE(undo->canUndo());
  ASSERT_TRUE(undo->redo());
  EXPECT_EQ(Save(*c, UndoSnapshotFlag), tied);
  EXPECT_FALSE(undo->canRedo());
}

TEST_F(Container, CameraReactions) {
  TContainerHolder c;
  IUndoBuffer* undo = c->getUndoBuffer();
  // The current camera moved: savable, not modified.
  IPtr<INCamera> camera = query<INCamera>(c->getCameras()->getCurrent().get());
  // Moving a camera only makes saving possible; it must not mark the project as modified, since
  // looking around is not an edit.
  camera->setFocus(camera->getFocus() + 1);
  EXPECT_TRUE(undo->getCanSave());
  EXPECT_FALSE(undo->getModified());
  // A camera added or removed: modified.
  IPtr<INView> added = c->getCameras()->add(nullptr);
  EXPECT_TRUE(undo->getModified());
  // Resets the flag so that the removal has to set it again by itself.
  undo->setModified(false);
  c->getCameras()->remove(added.get());
  EXPECT_TRUE(undo->getModified());
}

TEST_F(Container, ReplacingTheCamerasMovesTheConnection) {
  TContainerHolder c;
  // The reference keeps the old cameras alive after they are replaced, so that a change to them
  // can still be tried. It must no longer reach the project.
  const IPtr<INCameras> old = c->getCameras();
  const IPtr<INCameras> other = CreateCameras();
  c->setCameras(other.get());
  old->add(nullptr);
  EXPECT_FALSE(c->getUndoBuffer()->getModified());
  other->add(nullptr);
  EXPECT_TRUE(c->getUndoBuffer()->getModified());
}

// Logs the order of the calls. The two switches let a test refuse entry to the project or fail in
// the middle of a visit.
class TProjectVisitor final : public Implements<TSafeInterfacedObject, INVisitor> {
 public:
  bool visitProject(INProject*) override {
    log.push_back("project");
    return enter;
  }
  void leaveProject(INProject*) override { log.push_back("leave project"); }
  bool visitGroup(INGroup*) override {
    log.push_back("group");
    if (fail) throw Exception("visit failed");
    // Refuses entry to the group, so its blocks are not visited and the log stays at one line for
    // the group.
    return false;
  }
  void leaveGroup(INGroup*) override {}
  bool visitFlat(INFlat*) override { return false; }
  void leaveFlat(INFlat*) override {}
  bool visitMesh(INMesh*) override { return false; }
  void leaveMesh(INMesh*) override {}
  bool enter = true;
  bool fail = false;
  std::vector<std::string> log;
};

TEST_F(Container, AVisitEntersTheProjectThenItsChildren) {
  TContainerHolder c;
  BuildSmallProject(*c);
  const IPtr<TProjectVisitor> visitor = make<TProjectVisitor>();
  c->accept(visitor.get());
  EXPECT_EQ(visitor->log, (std::vector<std::string>{"project", "group", "leave project"}));
  visitor->log.clear();
  // When the visitor refuses the project, neither its children nor the leaving call follow.
  visitor->enter = false;
  c->accept(visitor.get());
  EXPECT_EQ(visitor->log, (std::vector<std::string>{"project"}));
  visitor->log.clear();
  visitor->enter = true;
  visitor->fail = true;
  // The exception reaches the caller, but only after the project has been left, so a visitor can
  // rely on enter and leave being paired.
  EXPECT_THROW(c->accept(visitor.get()), Exception);
  EXPECT_EQ(visitor->log, (std::vector<std::string>{"project", "group", "leave project"}));
}

TEST_F(Container, TheStructureBracketHoldsTheUndoStep) {
  TContainerHolder c;
  IStructureUpdate* update = c.container;
  // The two changes inside the bracket make no step until it is closed, and then they make a
  // single one: after one undo there is nothing more to undo.
  update->beginUpdate();
  update->changed(ufData);
  c->noteModified();
  EXPECT_FALSE(c->getUndoBuffer()->canUndo());
  update->endUpdate();
  EXPECT_TRUE(c->getUndoBuffer()->canUndo());
  c->getUndoBuffer()->undo();
  EXPECT_FALSE(c->getUndoBuffer()->canUndo());
}

// ---- Stored form --------------------------------------------------------------------------------

TBytes Str(std::string_view text) {
  // The length comes first and no terminator follows, so "A" is the number 1 and one character.
  return Bytes({Int(std::int32_t(text.size())), TBytes(text.begin(), text.end())});
}
// A string with one more byte at the end, 0 for an empty string and 1 for any other.
TBytes Raw(std::string_view text) {
  return Bytes({Str(text), {text.empty() ? 0 : 1}});
}
// Two bytes for each character, low byte first. The length counts characters, not bytes: "glue" is
// the number 4 followed by eight bytes.
TBytes WStr(std::string_view ascii) {
  TBytes b = Int(std::int32_t(ascii.size())).bytes;
  for (char ch : ascii) b.insert(b.end(), {std::uint8_t(ch), 0});
  return b;
}
// Puts the number into the last byte and leaves the rest zero, so it must fit in one byte. Guid(3)
// reads back as the identifier ending in 3.
TBytes Guid(int n) {
  TBytes b(16, 0);
  b[15] = std::uint8_t(n);
  return b;
}
// The count, then each key with its value. An empty set is just a zero.
TBytes Props(std::vector<std::pair<std::string_view, std::string_view>> entries) {
  TBytes b = Int(std::int32_t(entries.size())).bytes;
  for (const auto& [key, value] : entries) b = Bytes({b, Raw(key), Raw(value)});
  return b;
}
// The part that each entity writes before its own data. The uid stands in it twice, because the
// small project uses the same value for an entity's identity and its revision.
TBytes EntityPart(std::string_view name, int uid, const TBytes& properties, std::optional<int> tag) {
  TBytes b = Bytes({Raw(name),  {0},       {1},       Int(-1),  {0},      {0},  //
                    Dbl(0),     Dbl(0),    Dbl(0),    Dbl(1e7), Dbl(1e7), Dbl(1e7), Raw(""),
                    Raw(""),  //
                    {0},        Guid(uid), Guid(uid), Dbl(0),   Dbl(0),   Dbl(0),   Str("8D3556197C43"),
                    properties, {0}});
  // Without a tag nothing is written, not even a zero, so the data that follows moves up.
  if (tag) b = Bytes({b, Int(*tag)});
  return b;
}
// Only the extent along x differs between the two blocks; the others are the same for both.
TBytes BlockBox(double x0, double x1) {
  return Bytes({Dbl(x0), Dbl(0), Dbl(0), Dbl(x1), Dbl(2000), Dbl(3000)});
}

// Equal bytes, or where they first differ.
void ExpectSameBytes(const TBytes& actual, const TBytes& expected) {
  // Stops at the first difference or at the end of the shorter array. If one is merely the
  // beginning of the other, only one iterator has reached its end and the failure is still
  // reported.
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return;
  ADD_FAILURE() << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
                << (a - actual.begin()) << ": " << ::testing::PrintToString(TBytes(a, actual.end()))
                << " and " << ::testing::PrintToString(TBytes(e, expected.end()));
}

// What the objects the container holds write of themselves, taken from their own writers (their
// bytes are fixed by their own tests); the header the writer puts first is cut off.
template <class Write>
TBytes WrittenBy(std::uint32_t flags, Write&& write) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  // The flags have to be set before anything is written, as the objects write different fields for
  // a snapshot.
  writer->setFlags(flags);
  writer->writeHeader();
  write(*writer);
  // The header is 18 bytes: 4 for the signature, 4 for the length of the version name and 10 for
  // "Version615".
  return TBytes(stream.getBytes().begin() + 18, stream.getBytes().end());
}

// The small project as a Version615 stream, written out field by field.
TBytes SmallProjectBytes(TContainer& c, std::uint32_t flags, int lastFound) {
  const bool undo = flags & UndoSnapshotFlag;
  // Tags belong to the snapshot only; for a project file the result is empty and EntityPart leaves
  // the field out.
  const auto tag = [undo](int value) { return undo ? std::optional<int>(value) : std::nullopt; };
  const TBytes records = WrittenBy(flags, [&](IClassWriter& w) {
    w.writeVersionInfo(c.getRoomInfo());
    w.writeVersionInfo(c.getProjectInfo());
    w.writeVersionInfo(c.getPriceInfo());
  });
  const TBytes cameras =
      WrittenBy(flags, [&](IClassWriter& w) { query<IStreamable>(c.getCameras())->write(w); });
  // The dimensions refer to their layers by the index in the stream's interface table, which by then
  // holds the property sets of the container, the group and the two blocks, and the two views.
  const TBytes dimensions = WrittenBy(flags, [&](IClassWriter& w) {
    const IPtr<IInterface> earlier = CreateEntityList();
    // Only the number of entries matters here, so one list is added again and again. A snapshot
    // writes no cameras and so has no two views in the table: 4 entries instead of 6.
    for (int i = 0; i < (undo ? 4 : 6); ++i) w.addInterface(earlier.get());
    query<IStreamable>(c.getNdimensions())->write(w);
  });
  // A snapshot has the number of selected entities, their object numbers and that of the last
  // found one, with -1 for none. Objects are numbered from the version object at 0, then A, B, the
  // group and the room, so 1 and 2 are the two blocks.
  TBytes own = undo ? Bytes({Int(2), Int(1), Int(2), Int(lastFound)}) : cameras;
  return Bytes({"PSTS", Str("Version615"),
                EntityPart("inherited", 1,
                           Props({{".lighting.reflections.environment", "default.environmentmap"}}), tag(0)),
                Int(1),  // the group
                Str("TGroup"), EntityPart("inherited", 2, Props({}), tag(0)), Int(2), Str("TTestBlock"),
                EntityPart("A", 3, Props({}), tag(5)), BlockBox(0, 1000),  //
                Str("TTestBlock"), EntityPart("B", 4, undo ? Props({{"__hidden", "1"}}) : Props({}), tag(0)),
                BlockBox(1000, 2000),                                        //
                Dbl(0), Dbl(0), Dbl(0), Dbl(60000), Dbl(30000), Dbl(40000),  // the working box
                records, own,
                // Trailers in table order: the version object, A (its link to B, object 2), B, the
                // group, the room and the information, the cameras' views, and the container last.
                Int(1), WStr("glue"), Int(2), Int(0), Int(0), Int(0), dimensions});
}

TEST_F(Container, TheSmallProjectIsStoredFieldByField) {
  for (const std::uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    TContainerHolder c;
    const TSmallProject p = BuildSmallProject(*c);
    if (flags) {
      c->getSelection()->add(p.first);
      c->getSelection()->add(p.second);
    }
    // The entities were added straight to the selection list, which sets no last found entity,
    // hence -1.
    ExpectSameBytes(Save(*c, flags), SmallProjectBytes(*c, flags, -1));
  }
}

TEST_F(Container, TheSmallProjectIsReadBackAndWrittenByteForByte) {
  for (const std::uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    TBytes bytes;
    {
      // The inner block ends the life of the source before its bytes are loaded, so the result
      // cannot lean on any of its objects.
      TContainerHolder source;
      BuildSmallProject(*source);
      // Number 1 makes A the last found entity. It has no effect for flags 0, where the cameras
      // are written in place of the selection.
      bytes = SmallProjectBytes(*source, flags, 1);
    }
    TContainerHolder c;
    Load(*c, bytes, flags);
    ASSERT_EQ(c->getChildCount(), 1);
    auto* group = dynamic_cast<TGroup*>(c->getChild(0));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getChildCount(), 2);
    TEntity* first = group->getChild(0);
    TEntity* second = group->getChild(1);
    EXPECT_EQ(first->getName(), "A");
    // The link is stored as an object number and must lead to the newly read B.
    EXPECT_EQ(first->getLinks()->getLink("glue"), second);
    EXPECT_EQ(c->getEntities()->getCount(), 2);
    EXPECT_EQ(c->getUID(), "{00000000-0000-0000-0000-000000000001}"_guid);
    EXPECT_EQ(first->getRevision(), "{00000000-0000-0000-0000-000000000003}"_guid);
    EXPECT_EQ(c->getNdimensions()->getView(voPlan)->getCount(), 1);
    EXPECT_EQ(c->getVersionStr(), "6.15");
    if (flags) {
      ASSERT_EQ(c->getSelection()->getCount(), 2);
      EXPECT_EQ(c->getSelection()->getItem(0), first);
      EXPECT_EQ(c->getLastFound(), first);
      EXPECT_EQ(first->getTag(), 5);
      EXPECT_EQ(second->getProperties()->getValue("__hidden"), "1");
      // An undo snapshot does not move the cameras.
      EXPECT_EQ(c->getCameras()->getCount(), 1);
      // The cameras then are the reading project's own.
      EXPECT_EQ(Save(*c, flags), SmallProjectBytes(*c, flags, 1));
    } else {
      EXPECT_EQ(c->getSelection()->getCount(), 0);
      EXPECT_EQ(c->getLastFound(), nullptr);
      EXPECT_EQ(first->getTag(), 0);
      // The two stored cameras replace the single one that a new project starts with.
      EXPECT_EQ(c->getCameras()->getCount(), 2);
      EXPECT_EQ(Save(*c, flags), bytes);
    }
    // A load must be drawn but is no edit, so the update is asked for and the modified flag stays
    // off.
    EXPECT_TRUE(c->getNeedsUpdate());
    EXPECT_FALSE(c->getUndoBuffer()->getModified());
  }
}

TEST_F(Container, ASelectionReferenceOutsideTheProjectIsDamage) {
  TContainerHolder source;
  BuildSmallProject(*source);
  // Object 4 is the room.
  TBytes bytes = SmallProjectBytes(*source, 1, 4);
  TContainerHolder c;
  EXPECT_THROW(Load(*c, bytes, 1), EClassIO);
  // The lock and the loading state taken for the read have to be given back even when it fails, or
  // the project would stay stuck in them.
  EXPECT_EQ(c->getRevisionLockCount(), 0);
  EXPECT_FALSE(c->getLoading());
}

// Which parts a version stores. A part it does not store must come back with the value a new
// project has.
struct TGate {
  const TVersionInfoClass* version;
  bool price;
  bool propertiesText;  // the properties stored as text after the information
  bool properties;
  bool cameras;  // and dimensions
};

TEST_F(Container, VersionGatesRoundTrip) {
  const TGate gates[] = {
      {&Version101::classInfo, false, false, false, false},
      {&Version109::classInfo, false, false, false, false},
      {&Version113::classInfo, false, false, false, false},
      {&Version362::classInfo, true, false, false, false},
      {&Version419_b::classInfo, true, true, true, false},
      {&Version435::classInfo, true, true, true, false},
      {&Version449::classInfo, true, false, true, false},
      {&Version502::classInfo, true, false, true, false},
      {&Version530::classInfo, true, false, true, true},
      {&Version615::classInfo, true, false, true, true},
  };
  for (const TGate& gate : gates) {
    SCOPED_TRACE(std::string(gate.version->getClassName()));
    TContainerHolder source;
    BuildSmallProject(*source);
    // The fractions have an exact binary form, so the box can be compared without rounding getting
    // in the way.
    source->setWorkingBox(Box(0, 0, 0, 50000.5, 25000.25, 30000));
    source->getProperties()->setValue("color", "red");
    static_cast<TPriceInfo*>(source->getPriceInfo())->setDiscount(7);
    const TBytes bytes = Save(*source, 0, gate.version);
    const std::string text = "color=red\r\n";
    // The key and the value stand joined by an equals sign only in the text form; as a property
    // set each has its own length, so the search finds nothing there.
    const bool hasText = std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    EXPECT_EQ(hasText, gate.propertiesText);

    TContainerHolder c;
    Load(*c, bytes, 0);
    EXPECT_TRUE(BoxesEqual(c->getWorkingBox(), source->getWorkingBox()));
    EXPECT_EQ(static_cast<TPriceInfo*>(c->getPriceInfo())->getDiscount(), gate.price ? 7 : 0);
    EXPECT_EQ(c->getProperties()->getValue("color"), gate.properties ? "red" : "");
    // One camera is the reader's own, left when the stream has none; two come from the stream.
    EXPECT_EQ(c->getCameras()->getCount(), gate.cameras ? 2 : 1);
    EXPECT_EQ(c->getNdimensions()->getView(voPlan)->getCount(), gate.cameras ? 1 : 0);
    ASSERT_EQ(c->getChildCount(), 1);
    EXPECT_EQ(dynamic_cast<TGroup*>(c->getChild(0))->getChildCount(), 2);
    // Saving again in the same version must give the same bytes, which also covers the fields that
    // the checks above do not look at.
    EXPECT_EQ(Save(*c, 0, gate.version), bytes);
  }
}

TEST_F(Container, AnOlderStreamResetsTheCamerasToTheWorkingBox) {
  TContainerHolder source;
  source->setWorkingBox(Box(0, 0, 0, 20000, 20000, 20000));
  TContainerHolder c;
  // The second camera shows that a stream without cameras resets the list to one and does not just
  // leave it alone.
  c->getCameras()->add(nullptr);
  Load(*c, Save(*source, 0, &Version502::classInfo), 0);
  EXPECT_EQ(c->getCameras()->getCount(), 1);
}

TEST_F(Container, AnInformationObjectThatFailsToReadIsReplaced) {
  TContainerHolder source;
  TBytes bytes = Save(*source, 0);
  // The room's class name becomes one that no class has.
  const std::string room = "TRoom";
  const auto at = std::search(bytes.begin(), bytes.end(), room.begin(), room.end());
  ASSERT_NE(at, bytes.end());
  *(at + 1) = 'X';
  TContainerHolder c;
  EXPECT_THROW(Load(*c, bytes, 0), Exception);
  // The load fails, yet all three information objects are there, so callers need not expect null
  // from a project that could not be read.
  EXPECT_TRUE(c->getRoom());
  EXPECT_TRUE(c->getProjectInfo());
  EXPECT_TRUE(c->getPriceInfo());
}

}  // namespace
}  // namespace quorix::container_test
