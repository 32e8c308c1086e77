// Copy, paste and clone through the clipboard service on a clipboard in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/program_files.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"
#include "tests/scene/container/container_test_support.h"
#include "tests/support/temp_folder.h"

namespace quorix::container_test {
namespace {

namespace fs = std::filesystem;

// A clipboard that can be made to refuse new content, keeping what it held.
class TClipboardDouble final : public platform::ISystemClipboard {
 public:
  std::vector<std::string> formats() override { return held.formats(); }
  std::optional<std::vector<std::uint8_t>> getBytes(std::string_view format) override {
    return held.getBytes(format);
  }
  void setBytes(std::string_view format, std::vector<std::uint8_t> bytes) override {
    // Raised before held is touched, so a refused call leaves the earlier formats in place, and
    // getBytes() still answers them while refuse is set.
    if (refuse) throw std::runtime_error("the window system said no");
    held.setBytes(format, std::move(bytes));
  }

  // Public so that a test can put content here directly, past refuse. addBytes() puts a format
  // beside those present; setBytes() leaves just the one given, which the tests use to reset the
  // clipboard.
  platform::TMemoryClipboard held;
  bool refuse = false;
};

// A block whose stored form cannot be read back.
class TBrittle final : public Streamable<TBrittle, TBlock, "TTestBrittle"> {
 public:
  // The base read runs first, so the block's part of the record has left the stream when the error
  // is raised and the failure falls in the middle of a load.
  void read(IClassReader& reader) override {
    TBlock::read(reader);
    throw EReadError("damaged block");
  }
};

// A block that cannot be stored.
class TUnwritable final : public Streamable<TUnwritable, TBlock, "TTestUnwritable"> {
 public:
  using Streamable::Streamable;
  void write(IClassWriter&) override { throw EWriteError("no room for this block"); }
};

// A file that cannot be opened gives an empty vector and no error, so a caller comparing two
// results must know that the file was there at the first reading.
TBytes FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), {});
}

// Gives each test its own clipboard service over a clipboard in memory, with its own cache and
// program folders. The environment variable, the program folder and EntityClipboard belong to the
// whole process, so the constructor sets them and the destructor puts them back; two tests of this
// fixture cannot run side by side in one process.
class ContainerClipboard : public ::testing::Test {
 protected:
  ContainerClipboard() {
    RegisterClasses();
    // The registry outlives a test while this constructor runs once for each, so the test classes
    // are registered the first time alone.
    if (!GetStreamableRegistry().contains(&TBrittle::classInfo))
      GetStreamableRegistry().registerClass(&TBrittle::classInfo);
    if (!GetStreamableRegistry().contains(&TUnwritable::classInfo))
      GetStreamableRegistry().registerClass(&TUnwritable::classInfo);
    // Kept before setenv overwrites it. The optional tells a variable that was unset, which the
    // destructor unsets again, from one set to an empty string.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) _savedCache = cache;
    ::setenv("XDG_CACHE_HOME", _temp.file("cache").c_str(), 1);
    platform::SetProgramFolder(_temp.file("program"));
    // Made after both folders are redirected, so that the data file lands under _temp and not in
    // the user's own cache.
    EntityClipboard = CreateClipboard({}, system);
  }
  ~ContainerClipboard() override {
    // The service goes first, while the cache folder it works in is still set and on disk: _temp
    // is a member and is removed after this body has run.
    EntityClipboard = nullptr;
    if (_savedCache) {
      ::setenv("XDG_CACHE_HOME", _savedCache->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    platform::SetProgramFolder({});
  }

  // The place the service has to use below the cache folder, spelled out here rather than asked of
  // it, so that a change of location shows. The closing slash lets dataFile() append the name.
  std::string folder() const { return _temp.file("cache") + "/Orvek/QUORIX/clipboard/"; }
  std::string dataFile() const { return folder() + std::string(CopyFileName); }
  // A top-level block of the container.
  static TBlock* AddBlock(TContainer& c, const TBox& box) {
    TBlock* block = make<TBlock>(box);
    block->setOwner(&c);
    block->setParent(&c);
    return block;
  }
  // Writes the current selection straight to memory, so a test can offer entity data on the
  // clipboard without copySelects(), which would put a path there.
  static TBytes SelectionBytes(TContainer& c) {
    TMemoryStream stream;
    c.saveSelectsToStream(stream, &Version615::classInfo, 0);
    return stream.getBytes();
  }
  // Nothing but the data file, the clone files gone.
  void expectNoCloneFile() {
    // An empty folder passes as well, which is the case when nothing was copied; a folder that
    // does not exist makes the iterator throw and fails the test.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
      EXPECT_EQ(entry.path().filename(), CopyFileName);
  }

  std::shared_ptr<TClipboardDouble> system = std::make_shared<TClipboardDouble>();
  testing::TTempFolder _temp;
  std::optional<std::string> _savedCache;
};

// Copies twice and pastes once. The second copy replaces the first, so the block beside the group
// must not turn up in the target.
TEST_F(ContainerClipboard, APasteInAnotherProjectGetsTheLastCopyAtThePastePoint) {
  TContainerHolder source;
  const TSmallProject p = BuildSmallProject(*source);
  TBlock* beside = AddBlock(*source, Box(5000, 0, 0, 6000, 1000, 1000));
  TContainerHolder target;
  TBlock* present = AddBlock(*target, Box(0, 0, 0, 10, 10, 10));
  target->selectEntity(present);
  // A selection alone does not make paste a valid command; nothing has been copied yet.
  EXPECT_FALSE(target->getValidCommands().contains(vcPaste));

  source->selectEntity(beside);
  source->copySelects();
  // With false the group takes the place of the earlier selection. Were it added to it, two
  // entities would be pasted and the child count below would be 3.
  source->select(p.group, false);
  source->copySelects();
  // Only the path is on the clipboard, naming a file of the user alone.
  EXPECT_EQ(system->formats(), std::vector<std::string>{std::string(EntityFilePathFormat)});
  EXPECT_EQ(EntityClipboard->getDataFilePath(), dataFile());
  struct stat info {};
  ASSERT_EQ(::stat(dataFile().c_str(), &info), 0);
  // The mask drops the file type bits of st_mode; 0600 is read and write for the owner and nothing
  // for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TVector_4 offset{};
  offset.x = 10000;
  offset.y = 5000;
  offset.z = -2000;
  target->pasteSelects(offset);
  ASSERT_EQ(target->getChildCount(), 2);
  auto* pasted = dynamic_cast<TGroup*>(target->getChild(1));
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->getChildCount(), 2);
  ASSERT_EQ(target->getSelection()->getCount(), 1);
  EXPECT_EQ(target->getSelection()->getItem(0), pasted);
  EXPECT_FALSE(present->getSelected());
  // The paste point is where the centre of the pasted box lands, not a corner of it, and it is an
  // absolute position: the group's place in the source does not count.
  const TVector_4 centre = BoxCenter(pasted->getBox());
  EXPECT_DOUBLE_EQ(centre.x, 10000);
  EXPECT_DOUBLE_EQ(centre.y, 5000);
  EXPECT_DOUBLE_EQ(centre.z, -2000);
  EXPECT_EQ(target->getRevisionLockCount(), 0);
}

TEST_F(ContainerClipboard, EntityDataOnTheClipboardIsPastedWhenNoPathIsThere) {
  TContainerHolder source;
  const TSmallProject p = BuildSmallProject(*source);
  source->selectEntity(p.first);
  // Written straight into held, so the clipboard has the entity data and no path, a state that
  // copySelects() does not produce.
  system->held.addBytes(EntityListFormat, SelectionBytes(*source));
  TContainerHolder target;
  target->pasteSelects(TVector_4{});
  ASSERT_EQ(target->getChildCount(), 1);
  EXPECT_EQ(target->getChild(0)->getName(), "A");
  EXPECT_TRUE(target->getChild(0)->getSelected());

  // With both formats the path comes first.
  source->select(p.second, false);
  source->copySelects();
  source->select(p.first, false);
  // Now the clipboard offers "B" through the path and "A" as entity data, since addBytes() keeps
  // the path. The name of the second child tells which of the two was read.
  system->held.addBytes(EntityListFormat, SelectionBytes(*source));
  target->pasteSelects(TVector_4{});
  ASSERT_EQ(target->getChildCount(), 2);
  EXPECT_EQ(target->getChild(1)->getName(), "B");
}

// Two cases end without an error and without a child: a clipboard with no format on it, and a path
// to a data file that this test never wrote.
TEST_F(ContainerClipboard, NothingToPasteDoesNothing) {
  TContainerHolder target;
  target->pasteSelects(TVector_4{});
  // A path whose file went.
  system->setBytes(EntityFilePathFormat, EncodeClipboardPath(dataFile()));
  target->pasteSelects(TVector_4{});
  EXPECT_EQ(target->getChildCount(), 0);
}

// The project in its undo form (selection and last found included) and the selection revision.
struct TProjectState {
  TBytes project;
  // Changes when a selection notice goes out, so an equal value shows that no listener was told
  // anything, which the project's bytes could not show.
  TGUID selectionRevision;
  std::string versionStr;
};

TProjectState StateOf(TContainer& c) {
  return {Save(c, UndoSnapshotFlag), c.getSelectionRevision(), c.getVersionStr()};
}

// For use after an operation that threw. Besides the equal bytes, a lock count of 0 shows that the
// locks taken on the way were released while the exception passed through.
void ExpectUnchanged(TContainer& c, const TProjectState& before) {
  EXPECT_EQ(Save(c, UndoSnapshotFlag), before.project);
  EXPECT_EQ(c.getSelectionRevision(), before.selectionRevision);
  EXPECT_EQ(c.getVersionStr(), before.versionStr);
  EXPECT_EQ(c.getRevisionLockCount(), 0);
}

TEST_F(ContainerClipboard, ADamagedPasteRaisesAndAddsNothing) {
  TBytes selection;
  {
    // The source lives in this block alone, so the bytes have to stand without the project they
    // came from.
    TContainerHolder source;
    const TSmallProject p = BuildSmallProject(*source);
    source->selectEntity(p.group);
    selection = SelectionBytes(*source);
  }
  TContainerHolder target;
  const TSmallProject p = BuildSmallProject(*target);
  target->selectEntity(p.second);
  const TProjectState before = StateOf(*target);
  // The first half, rounded down: 101 bytes would give 50. Reading therefore starts and then runs
  // out of data.
  const TBytes cut(selection.begin(), selection.begin() + std::ptrdiff_t(selection.size() / 2));
  system->held.addBytes(EntityListFormat, cut);
  EXPECT_THROW(target->pasteSelects(TVector_4{}), EReadError);
  ExpectUnchanged(*target, before);
  // The same through the data file.
  std::ofstream(EntityClipboard->getDataFileName(), std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  // The stream above was a temporary, closed at the end of its statement, so the cut bytes are on
  // disk before the paste reads them. setBytes() also drops the entity data, leaving the path as
  // the one source.
  system->setBytes(EntityFilePathFormat, EncodeClipboardPath(dataFile()));
  EXPECT_THROW(target->pasteSelects(TVector_4{}), EReadError);
  ExpectUnchanged(*target, before);
}

// A copy has two results, the data file and the path on the clipboard, and the path is the same
// for each copy. If a refused copy had already overwritten the file, the old path would bring up
// the new content; hence both are compared.
TEST_F(ContainerClipboard, AFailingCopyRaisesAndKeepsThePreviousCopy) {
  TContainerHolder source;
  const TSmallProject p = BuildSmallProject(*source);
  source->selectEntity(p.first);
  source->copySelects();
  const TBytes file = FileBytes(dataFile());
  const std::optional<std::vector<std::uint8_t>> path = system->getBytes(EntityFilePathFormat);

  source->select(p.group, false);
  system->refuse = true;
  classio_test::ExpectRaises<Exception>([&] { source->copySelects(); },
                                        "Cannot open clipboard: the window system said no");
  EXPECT_EQ(FileBytes(dataFile()), file);
  EXPECT_EQ(system->getBytes(EntityFilePathFormat), path);

  // A data file's name taken by a folder.
  system->refuse = false;
  fs::remove(dataFile());
  // A file cannot be created under a name a folder holds, so this copy fails at the data file, and
  // the path of the first copy must stay.
  fs::create_directory(dataFile());
  EXPECT_THROW(source->copySelects(), EFCreateError);
  EXPECT_EQ(system->getBytes(EntityFilePathFormat), path);
}

TEST_F(ContainerClipboard, AFailedFirstCopyLeavesNoDataFileAndTheClipboardAsItWas) {
  TContainerHolder source;
  auto* block = make<TUnwritable>(Box(0, 0, 0, 10, 10, 10));
  block->setOwner(source.container);
  block->setParent(source.container);
  source->selectEntity(block);
  system->held.setBytes("text/plain", {'h', 'i'});
  // The second round starts from the same state and shows that the first failure left nothing
  // behind that alters the next attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(source->copySelects(), EWriteError);
    EXPECT_FALSE(fs::exists(dataFile()));
    EXPECT_EQ(system->held.formats(), std::vector<std::string>{"text/plain"});
    EXPECT_FALSE(EntityClipboard->hasData());
    // Even with the clipboard naming the data file.
    system->setBytes(EntityFilePathFormat, EncodeClipboardPath(dataFile()));
    // The path is there and the file is not, so the format alone must not count as data.
    EXPECT_FALSE(EntityClipboard->hasData());
    system->held.setBytes("text/plain", {'h', 'i'});
  }
}

// The boxes of the container's top-level entities, in order.
std::vector<TBox> Boxes(TContainer& c) {
  std::vector<TBox> boxes;
  for (std::int32_t i = 0; i < c.getChildCount(); ++i) boxes.push_back(c.getChild(i)->getBox());
  return boxes;
}

TEST_F(ContainerClipboard, ACloneSelectsTheCopiesWhereTheOriginalsWere) {
  // With no face the distance is used. The two moves say how far each side ends up from the box
  // before the clone: in "away" the originals travel and the copies take their old place, while
  // with a face the originals stay.
  struct {
    const char* name;
    std::optional<TFace> face;
    float3 distance;
    float3 originalsMove;
    // For the block at Box(5000, 0, 0, 6000, 1000, 1000), "front" expects the copy at Box(7000,
    // 2000, 0, 8000, 3000, 1000) and "left" at Box(5000, 2000, 2000, 6000, 3000, 3000).
    float3 copiesMove;
  } const cases[] = {
      {"in place", std::nullopt, {}, {}, {}},
      {"away", std::nullopt, {100, 0, -50}, {100, 0, -50}, {}},
      {"front", TFace::Front, {}, {}, {2000, 2000, 0}},
      {"top", TFace::Top, {}, {}, {2000, 0, 2000}},
      {"left", TFace::Left, {}, {}, {0, 2000, 2000}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TContainerHolder c;
    const TSmallProject p = BuildSmallProject(*c);
    TBlock* beside = AddBlock(*c, Box(5000, 0, 0, 6000, 1000, 1000));
    c->selectEntity(p.group);
    c->selectEntity(beside);
    const std::vector<TBox> boxes = Boxes(*c);
    if (t.face) {
      c->clone(*t.face);
    } else {
      c->clone(t.distance);
    }
    // Two originals and two copies. The originals keep places 0 and 1 and the copies follow in the
    // same order at 2 and 3, which is why i is paired with 2 + i.
    ASSERT_EQ(c->getChildCount(), 4);
    ASSERT_EQ(c->getSelection()->getCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
      TEntity* original = c->getChild(i);
      TEntity* copy = c->getChild(2 + i);
      EXPECT_FALSE(original->getSelected());
      EXPECT_EQ(c->getSelection()->getItem(i), copy);
      TBox moved = boxes[std::size_t(i)];
      OffsetBox(moved, t.originalsMove.x, t.originalsMove.y, t.originalsMove.z);
      EXPECT_EQ(original->getBox(), moved);
      moved = boxes[std::size_t(i)];
      OffsetBox(moved, t.copiesMove.x, t.copiesMove.y, t.copiesMove.z);
      EXPECT_EQ(copy->getBox(), moved);
    }
    EXPECT_EQ(dynamic_cast<TGroup*>(c->getChild(2))->getChildCount(), 2);
    EXPECT_EQ(c->getRevisionLockCount(), 0);
    expectNoCloneFile();
  }
}

TEST_F(ContainerClipboard, ACloneThatCannotReadItsCopiesBackLeavesTheOriginals) {
  TContainerHolder c;
  const TSmallProject p = BuildSmallProject(*c);
  // Can be stored but raises when read, so the clone gets as far as its file and fails on the way
  // back.
  TBrittle* brittle = make<TBrittle>();
  brittle->setOwner(c.container);
  brittle->setParent(c.container);
  c->selectEntity(p.group);
  c->selectEntity(brittle);
  const TProjectState before = StateOf(*c);
  // Had it succeeded, this form would have moved the originals by 100 in x; the equal bytes show
  // that they stand where they stood.
  EXPECT_THROW(c->clone(float3{100, 0, 0}), EReadError);
  ExpectUnchanged(*c, before);
  EXPECT_EQ(c->getChildCount(), 2);
  EXPECT_THROW(c->clone(TFace::Front), EReadError);
  ExpectUnchanged(*c, before);
  expectNoCloneFile();
}

// The links and the selection of the project point at its own entities.
void ExpectResolved(TContainer& c, const std::string& where) {
  IEntityList* entities = c.getEntities();
  std::unordered_set<TEntity*> own;
  for (std::int32_t i = 0; i < entities->getCount(); ++i) own.insert(entities->getItem(i));
  for (TEntity* entity : own) {
    IEntityLinks* links = entity->getLinks();
    for (std::int32_t k = 0; k < links->getCount(); ++k) {
      TEntity* target = links->getLink(links->getName(k));
      // An empty link is accepted. The target is looked up by address and not followed, so a stale
      // pointer is reported rather than used. A failed ASSERT leaves this function, not the test
      // that called it.
      ASSERT_TRUE(!target || own.contains(target)) << where;
    }
  }
  ISelectedEntityList* selection = c.getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    TEntity* selected = selection->getItem(i);
    // A group is accepted by its type because getEntities() does not list groups; that it belongs
    // to this project is checked through its owner.
    ASSERT_TRUE(dynamic_cast<TGroup*>(selected) || own.contains(selected)) << where;
    ASSERT_EQ(selected->getOwner(), &c) << where;
  }
}

// The project's entities as a fresh read of the state lists them, with what a read computes or
// leaves as a new entity has it: boxes, flags, level of detail, link targets.
void ExpectListedAsRead(TContainer& c, const std::string& where) {
  TContainerHolder read;
  // Only the stored form passes from c to read, so whatever c's entities hold beyond it, left over
  // from their earlier life, shows as a difference below.
  Load(*read, Save(c, UndoSnapshotFlag), UndoSnapshotFlag);
  const auto ids = [](TContainer& container) {
    std::vector<TGUID> list;
    for (std::int32_t i = 0; i < container.getEntities()->getCount(); ++i)
      list.push_back(container.getEntities()->getItem(i)->getUID());
    return list;
  };
  ASSERT_EQ(ids(c), ids(*read)) << where;
  for (std::int32_t i = 0; i < c.getEntities()->getCount(); ++i) {
    TEntity* shown = c.getEntities()->getItem(i);
    TEntity* fresh = read->getEntities()->getItem(i);
    ASSERT_EQ(shown->getBox(), fresh->getBox()) << where;
    ASSERT_EQ(shown->flags.bits(), fresh->flags.bits()) << where;
    ASSERT_EQ(shown->LOD, fresh->LOD) << where;
    IEntityLinks* links = shown->getLinks();
    ASSERT_EQ(links->getCount(), fresh->getLinks()->getCount()) << where;
    for (std::int32_t k = 0; k < links->getCount(); ++k) {
      TEntity* target = links->getLink(links->getName(k));
      TEntity* freshTarget = fresh->getLinks()->getLink(links->getName(k));
      // The targets are different objects in the two projects, so their UIDs are compared; an
      // empty link counts as TGUID{} on both sides.
      ASSERT_EQ(target ? target->getUID() : TGUID{}, freshTarget ? freshTarget->getUID() : TGUID{}) << where;
    }
  }
}

// A block that reads its record again: it stores every field it has.
class TAgainBlock final : public Streamable<TAgainBlock, TBlock, "TTestAgainBlock"> {
 public:
  using Streamable::Streamable;

 protected:
  bool readsAgain() const noexcept override { return true; }
};

// A scripted run of 200 mixed commands on a project of 600 blocks, 100 of which can read their
// records again, each command one undo step; then undo and redo back and forth over the whole
// history. Every state an undo or redo step returns to saves the bytes that state saved when it was
// made, its links and selection point at its own entities, it lists its entities as a fresh read
// does, and an undo file written there reads back into the same bytes. Most steps keep the elements
// the two states share and read the others; across a command that moved every element, the blocks
// that can read their records again do so.
TEST_F(ContainerClipboard, UndoAndRedoOverAScriptedRunGiveBackEveryState) {
  // The buffer keeps the whole run.
  struct TCapacity {
    // 200 commands and the state before them make 201. The destructor puts the old value back also
    // when an ASSERT ends the test early.
    std::int32_t saved = std::exchange(UndoCapacity, 201);
    ~TCapacity() { UndoCapacity = saved; }
  } capacity;
  if (!GetStreamableRegistry().contains(&TAgainBlock::classInfo))
    GetStreamableRegistry().registerClass(&TAgainBlock::classInfo);
  TContainerHolder c;
  c->beginUpdate();
  for (int i = 0; i < 500; ++i) {
    // Fifty blocks to a row, 20 apart and 10 wide. For i = 123 that is column 23 and row 2, so
    // Box(460, 0, 40, 470, 10, 50).
    TBlock* block = AddBlock(*c, Box(i % 50 * 20, 0, i / 50 * 20, i % 50 * 20 + 10, 10, i / 50 * 20 + 10));
    if (i % 10 == 9) block->getLinks()->setLink("previous", c->getChild(i - 1));
  }
  for (int i = 0; i < 100; ++i) {
    TEntity* block = make<TAgainBlock>(Box(i * 20, 0, 5000, i * 20 + 10, 10, 5010));
    block->setOwner(c.container);
    block->setParent(c.container);
    // The index i is not the child index here, as 500 blocks come before. The new block is last,
    // so count - 2 is the one before it: for i = 9 the count is 510 and the link goes to child
    // 508.
    if (i % 10 == 9) block->getLinks()->setLink("previous", c->getChild(c->getChildCount() - 2));
  }
  c->endUpdate();
  IUndoBuffer* undo = c->getUndoBuffer();
  // Drops what the building recorded and takes the finished project as the first state, the one
  // states[0] stands for.
  undo->clear();
  undo->changed(1);
  std::mt19937 random(2026);
  // Picks a top-level child, groups included. The container must not be empty, or the remainder
  // would be taken by zero.
  const auto pick = [&] { return c->getChild(std::int32_t(random() % std::uint32_t(c->getChildCount()))); };
  const auto selectSome = [&](int count) {
    c->clearSelects();
    // The same child can be picked twice, so the selection may come out smaller than count.
    for (int k = 0; k < count; ++k) c->selectEntity(pick());
  };
  IPtr<INDimensionLine> line;
  // states[n] is the project after n commands, so an index into this list is also a position in
  // the undo history.
  std::vector<TBytes> states{Save(*c, UndoSnapshotFlag)};
  // The states made by moving every element.
  std::unordered_set<std::size_t> movedAll;
  for (int command = 0; command < 200; ++command) {
    c->beginUpdate();
    switch (command % 10) {
      case 0:
        pick()->moveBy(double(random() % 100), 0, -double(random() % 50));
        break;
      case 1: {
        TEntity* entity = pick();
        TBox box = entity->getBox();
        box.xMax += 5;
        entity->fitToBox(box);
        break;
      }
      case 2:
        pick()->setName("Board " + std::to_string(command));
        break;
      case 3:
        selectSome(3);
        c->group();
        break;
      case 4: {
        // Searches from the end for the last top-level group. With none there, ungroup() runs on
        // an empty selection and the command still counts as a step.
        TEntity* found = nullptr;
        for (std::int32_t i = c->getChildCount() - 1; i >= 0 && !found; --i)
          if (dynamic_cast<TGroup*>(c->getChild(i))) found = c->getChild(i);
        c->clearSelects();
        if (found) c->selectEntity(found);
        c->ungroup();
        break;
      }
      case 5:
        selectSome(2);
        c->deleteSelects();
        break;
      case 6:
        selectSome(2);
        c->copySelects();
        c->pasteSelects(TVector_4{0, 0, 500, 1});
        break;
      case 7: {
        if (!line) line = c->getNdimensions()->getView(voPlan)->addLine(true);
        IPtr<INDimension> dimension = line->add();
        dimension->getStart()->do_tie(pick()->getNEntity(), dtFirst);
        dimension->getStop()->do_tie(pick()->getNEntity(), dtLast);
        break;
      }
      case 8:
        dynamic_cast<TRoom*>(c->getRoomInfo())->setRotation(wallFloor, command);
        break;
      case 9:
        for (std::int32_t i = 0; i < c->getChildCount(); ++i) c->getChild(i)->moveBy(0, 0, 7);
        // The new state is not pushed yet, so the current size is the index it will get: command 9
        // finds 10 states and marks state 10.
        movedAll.insert(states.size());
        break;
    }
    c->changed(ufData);
    c->endUpdate();
    states.push_back(Save(*c, UndoSnapshotFlag));
  }
  // Back to the oldest state the buffer keeps, then back and forth at random.
  const std::string undoFile = _temp.file("run.undo");
  std::size_t shown = states.size() - 1;
  while (undo->canUndo()) {
    ASSERT_TRUE(undo->undo());
    --shown;
    ASSERT_EQ(Save(*c, UndoSnapshotFlag), states[shown]) << "state " << shown;
  }
  const std::size_t oldest = shown;
  ASSERT_EQ(oldest, 0u);
  const auto readingAgain = [&] {
    std::vector<TEntity*> list;
    for (std::int32_t i = 0; i < c->getChildCount(); ++i)
      if (dynamic_cast<TAgainBlock*>(c->getChild(i))) list.push_back(c->getChild(i));
    return list;
  };
  int readAgain = 0;
  for (int step = 0; step < 100; ++step) {
    // State 0 leaves only the way forward and the last state only the way back; in between a
    // random number decides.
    const bool back = shown > oldest && (shown + 1 == states.size() || random() % 2 == 0);
    const std::vector<TEntity*> before = readingAgain();
    ASSERT_TRUE(back ? undo->undo() : undo->redo()) << "step " << step;
    const std::size_t from = shown;
    shown = back ? shown - 1 : shown + 1;
    const std::string where = "state " + std::to_string(shown) + " at step " + std::to_string(step);
    ASSERT_EQ(Save(*c, UndoSnapshotFlag), states[shown]) << where;
    // The later of the two states was made by the command being crossed, whichever way the step
    // goes: 9 to 10 and 10 to 9 both give 10.
    if (movedAll.contains(std::max(from, shown))) {
      ASSERT_EQ(readingAgain(), before) << where;
      ++readAgain;
    }
    ExpectResolved(*c, where);
    ExpectListedAsRead(*c, where);
    if (step % 25 == 0) {
      c->saveUndoFile(undoFile);
      TContainerHolder read;
      read->loadFromUndo(undoFile, nullptr, nullptr);
      ASSERT_EQ(Save(*read, UndoSnapshotFlag), states[shown]) << where;
    }
  }
  // Guards the address check above: a walk that crossed none of the commands moving all elements
  // would pass without testing it.
  EXPECT_GT(readAgain, 0);
}

// The undo snapshot as the buffer takes it: the records of the elements it finds unchanged since
// the last one are copied.
TBytes UndoSnapshot(TContainer& c) {
  TMemoryStream stream;
  c.saveUndoState(stream);
  return stream.getBytes();
}

// A project of boards and groups of three boards, every tenth element linked to the one before.
void AddBoards(TContainer& c, int count) {
  if (!GetStreamableRegistry().contains(&TFlatShape::classInfo)) RegisterFlatShapeClass();
  const auto board = [&](TGroup* parent, double x, double z) {
    TEntity* part = TFlatShape::classInfo.createAt(x, 0, z, TFace::Front);
    part->setOwner(&c);
    part->setParent(parent);
    return part;
  };
  c.beginUpdate();
  for (int i = 0; i < count; ++i) {
    const double x = i % 20 * 1000.0, z = i / 20 * 1000.0;
    TEntity* element;
    // Of 300 elements 60 become groups, so 180 boards sit in groups and 240 stand alone.
    if (i % 5 == 0) {
      auto* group = make<TGroup>();
      group->setOwner(&c);
      group->setParent(&c);
      for (int k = 0; k < 3; ++k) board(group, x + k * 200, z);
      element = group;
    } else {
      element = board(&c, x, z);
    }
    // Uses i as a child index, so the container has to be empty before the call.
    if (i % 10 == 9) element->getLinks()->setLink("previous", c.getChild(i - 1));
  }
  c.endUpdate();
}

// Mixed commands on a project of boards, each command one undo step: moves, resizes, names,
// group, ungroup, delete, paste, ties, room changes, properties, members of groups, outlines,
// turns and flags.
class TBoardCommands {
 public:
  explicit TBoardCommands(TContainer& c) : _c(c) {}

  // The number picks the kind of command and also serves as the value in names, tags, room
  // rotations, notes and prices, so a repeated kind stores something new within a run.
  void run(int command) {
    _c.beginUpdate();
    switch (command % 14) {
      case 0:
        pick()->moveBy(double(_random() % 100), 0, -double(_random() % 50));
        break;
      case 1: {
        TEntity* entity = pick();
        TBox box = entity->getBox();
        box.xMax += 5;
        entity->fitToBox(box);
        break;
      }
      case 2:
        pick()->setName("Board " + std::to_string(command));
        break;
      case 3:
        selectSome(3);
        _c.group();
        break;
      case 4: {
        TEntity* found = nullptr;
        for (std::int32_t i = _c.getChildCount() - 1; i >= 0 && !found; --i)
          if (dynamic_cast<TGroup*>(_c.getChild(i))) found = _c.getChild(i);
        _c.clearSelects();
        if (found) _c.selectEntity(found);
        _c.ungroup();
        break;
      }
      case 5:
        selectSome(2);
        _c.deleteSelects();
        break;
      case 6:
        selectSome(2);
        _c.copySelects();
        _c.pasteSelects(TVector_4{0, 0, 500, 1});
        break;
      case 7: {
        if (!_line) _line = _c.getNdimensions()->getView(voPlan)->addLine(true);
        IPtr<INDimension> dimension = _line->add();
        dimension->getStart()->do_tie(pick()->getNEntity(), dtFirst);
        dimension->getStop()->do_tie(pick()->getNEntity(), dtLast);
        break;
      }
      case 8:
        dynamic_cast<TRoom*>(_c.getRoomInfo())->setRotation(wallFloor, command);
        break;
      case 9:
        pick()->getProperties()->setValue("note", std::to_string(command));
        break;
      case 10:
        // When pick() lands on a board nothing changes, yet the step is still recorded below; the
        // undo walk counts on one step for each command.
        if (auto* group = dynamic_cast<TGroup*>(pick())) {
          group->getChild(0)->setTag(command);
          group->getChild(group->getChildCount() - 1)->moveBy(0, 10, 0);
        }
        break;
      case 11:
        if (auto* board = dynamic_cast<TFlatShape*>(pick())) {
          IPtr<IShapeData> outline = query<IShapeData>(board->getInternalShape());
          TShapePoint point = outline->getPoint(1);
          point.Y += 10;
          outline->setPoint(1, point);
          board->getInternalShape()->notifyChanged();
        }
        break;
      case 12:
        pick()->rotate(0, 0.25, 0, true);
        break;
      case 13: {
        TEntity* entity = pick();
        entity->setMirrored(!entity->getMirrored());
        entity->setLocks(TLocks{xAxis, zAxis});
        entity->setPriceID(command);
        break;
      }
    }
    _c.changed(ufData);
    _c.endUpdate();
  }

 private:
  TEntity* pick() { return _c.getChild(std::int32_t(_random() % std::uint32_t(_c.getChildCount()))); }
  void selectSome(int count) {
    _c.clearSelects();
    for (int k = 0; k < count; ++k) _c.selectEntity(pick());
  }

  TContainer& _c;
  // Separate from the generator of the undo walk, so that drawing steps there does not alter the
  // commands.
  std::mt19937 _random{2027};
  IPtr<INDimensionLine> _line;
};

// After every command of a scripted run, and after every undo and redo step over it, the undo
// snapshot that copies the records of unchanged elements holds the bytes of a full write.
TEST_F(ContainerClipboard, EveryUndoSnapshotOfAScriptedRunOfBoardsEqualsAFullWrite) {
  {
    // Without an undo buffer, every snapshot is the first after its command.
    TContainerHolder c(false);
    AddBoards(*c, 300);
    TBoardCommands commands(*c);
    for (int command = 0; command < 200; ++command) {
      commands.run(command);
      // Each snapshot builds on the one before, so a change that did not mark its element shows
      // here as old bytes, right at the command that made it.
      ASSERT_EQ(UndoSnapshot(*c), Save(*c, UndoSnapshotFlag)) << "command " << command;
    }
  }
  struct TCapacity {
    std::int32_t saved = std::exchange(UndoCapacity, 101);
    ~TCapacity() { UndoCapacity = saved; }
  } capacity;
  TContainerHolder c;
  AddBoards(*c, 300);
  IUndoBuffer* undo = c->getUndoBuffer();
  undo->clear();
  undo->changed(1);
  TBoardCommands commands(*c);
  const auto expectFull = [&](const std::string& where) {
    ASSERT_EQ(UndoSnapshot(*c), Save(*c, UndoSnapshotFlag)) << where;
  };
  for (int command = 0; command < 100; ++command) commands.run(command);
  std::mt19937 random(7);
  // Position in the history: 0 is the project as built and 100 the state after the last command,
  // which is why the capacity is 101.
  std::size_t shown = 100;
  for (int step = 0; step < 150; ++step) {
    const bool back = shown > 0 && (shown == 100 || random() % 2 == 0);
    ASSERT_TRUE(back ? undo->undo() : undo->redo()) << "step " << step;
    shown = back ? shown - 1 : shown + 1;
    expectFull("state " + std::to_string(shown) + " at step " + std::to_string(step));
  }
  // A command after a step: its snapshot is the first since the step read the state.
  for (int command = 0; command < 20; ++command) {
    // A round goes one step back, puts a new command in place of the undone one, then undoes and
    // redoes it, so it ends at the depth it began with.
    ASSERT_TRUE(undo->undo());
    commands.run(command);
    expectFull("command " + std::to_string(command));
    ASSERT_TRUE(undo->undo());
    expectFull("undone command " + std::to_string(command));
    ASSERT_TRUE(undo->redo());
    expectFull("redone command " + std::to_string(command));
  }
}

}  // namespace
}  // namespace quorix::container_test
