/*
 * Checks that loading, saving and undoing a project either succeed whole or leave the container as
 * it was. The tests build a small project in one container, write it to a temporary folder or to
 * memory, read it into another and compare bytes, selection, cameras and history. Failure tests
 * record a state, force an error through cut files, wrong headers or throwing helpers, and compare
 * again. Later tests count reads, writes and snapshot objects to show that unchanged elements are
 * left alone, then nest groups up to the limit and walk them on a fiber's stack.
 */
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/runtime/fibers.h"
#include "core/stream/class_io.h"
#include "scene/container/figures_container.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"
#include "tests/scene/container/container_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_plugin_host.h"

namespace quorix::container_test {
namespace {

// Registers the stream classes before a container exists and gives each test a temporary folder of
// its own for the files it writes.
class ContainerFiles : public ::testing::Test {
 protected:
  // Before any member of a fixture makes a container, whose first snapshot writes these classes.
  ContainerFiles() { RegisterClasses(); }

  // Replaces a file of the same name. The stream is a temporary, closed at the end of its
  // statement, so the returned path can be read at once.
  std::string writeFile(const std::string& name, const TBytes& bytes) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  quorix::testing::TTempFolder folder;
};

// Runs on a loaded project; may record a change as a batch processor can.
class TBatch final : public Implements<TSafeInterfacedObject, IBatchProcessor> {
 public:
  void process(TContainer* container) override {
    ++runs;
    // Runs inside the load, so this change has to survive the reset of the modified state that a
    // load otherwise brings.
    if (change) container->noteModified();
  }
  int runs = 0;
  bool change = false;
};

TEST_F(ContainerFiles, AProjectFileLoadsAsTheFirstUnmodifiedSnapshot) {
  const std::string path = folder.file("project.psts");
  {
    TContainerHolder source;
    BuildSmallProject(*source);
    source->saveToFile(path, false, false);
  }
  for (const bool change : {false, true}) {
    TContainerHolder c;
    // Marked as modified beforehand, so that an unmodified project after the load is the work of
    // the load and not the state a new container has.
    c->noteModified();
    const IPtr<TBatch> batch = make<TBatch>();
    batch->change = change;
    c->loadFromFile(path, batch.get(), nullptr);
    EXPECT_EQ(batch->runs, 1);
    ASSERT_EQ(c->getChildCount(), 1);
    // A project file brings its two cameras along; the undo file test further down finds one.
    EXPECT_EQ(c->getCameras()->getCount(), 2);
    EXPECT_EQ(c->getVersionStr(), "6.15");
    EXPECT_EQ(c->getRevisionLockCount(), 0);
    // A change recorded while loading keeps the project modified.
    EXPECT_EQ(c->getUndoBuffer()->getModified(), change);
    EXPECT_EQ(c->getUndoBuffer()->canUndo(), change);
  }
}

// The last argument of saveToFile() marks a copy. A copy leaves both the modified mark and
// getCanSave() as they were, because the project's own file is still behind; a plain save clears
// both.
TEST_F(ContainerFiles, SavingMakesTheProjectUnmodifiedUnlessAsACopy) {
  TContainerHolder c;
  IUndoBuffer* undo = c->getUndoBuffer();
  c->noteModified();
  undo->setCanSave(true);
  c->saveToFile(folder.file("copy.psts"), false, true);
  EXPECT_TRUE(undo->getModified());
  EXPECT_TRUE(undo->getCanSave());
  c->saveToFile(folder.file("saved.psts"), false, false);
  EXPECT_FALSE(undo->getModified());
  EXPECT_FALSE(undo->getCanSave());
}

TEST_F(ContainerFiles, AnUndoFileKeepsTheSelectionAndNotTheCameras) {
  const std::string path = folder.file("project.undo");
  {
    TContainerHolder source;
    const TSmallProject p = BuildSmallProject(*source);
    source->getSelection()->add(p.second);
    source->saveUndoFile(path);
  }
  TContainerHolder c;
  c->loadFromUndo(path, nullptr, nullptr);
  ASSERT_EQ(c->getSelection()->getCount(), 1);
  EXPECT_EQ(c->getSelection()->getItem(0)->getName(), "B");
  // The one camera is the new container's own: the two of the saved project are not taken over
  // from an undo file.
  EXPECT_EQ(c->getCameras()->getCount(), 1);
  EXPECT_FALSE(c->getUndoBuffer()->getModified());
  EXPECT_FALSE(c->getUndoBuffer()->canUndo());
}

// Two states are recorded, "A" with a selection and "Z" without one, and a camera is added after
// them. The steps must switch name and selection while the camera count stays at its latest value.
TEST_F(ContainerFiles, UndoAndRedoReadTheSnapshotsBackWithoutMovingTheCameras) {
  TContainerHolder c;
  const TSmallProject p = BuildSmallProject(*c);
  IUndoBuffer* undo = c->getUndoBuffer();
  c->getSelection()->add(p.first);
  undo->changed(1);
  p.first->setName("Z");
  c->getSelection()->clear();
  undo->changed(1);
  c->getCameras()->add(nullptr);
  const std::int32_t cameras = c->getCameras()->getCount();

  ASSERT_TRUE(undo->undo());
  // Fetched from the container again, since an undo step may put a new object in the place of
  // p.first.
  TEntity* first = dynamic_cast<TGroup*>(c->getChild(0))->getChild(0);
  EXPECT_EQ(first->getName(), "A");
  ASSERT_EQ(c->getSelection()->getCount(), 1);
  EXPECT_EQ(c->getSelection()->getItem(0), first);
  EXPECT_EQ(c->getCameras()->getCount(), cameras);
  ASSERT_TRUE(undo->redo());
  EXPECT_EQ(dynamic_cast<TGroup*>(c->getChild(0))->getChild(0)->getName(), "Z");
  EXPECT_EQ(c->getSelection()->getCount(), 0);
  EXPECT_EQ(c->getRevisionLockCount(), 0);
}

// A project with history, a selection and two cameras, and what must survive a failed load.
struct TState {
  // Holds name, links and selection in their stored form, so one comparison covers them. Cameras,
  // version text and selection revision are kept apart because equal bytes would not prove them
  // unchanged.
  TBytes project;
  std::int32_t cameras;
  std::string versionStr;
  TGUID selectionRevision;
};

TState StateOf(TContainer& c) {
  return {Save(c, UndoSnapshotFlag), c.getCameras()->getCount(), c.getVersionStr(), c.getSelectionRevision()};
}

// Expects a project that already had an unsaved change and a step to undo, as TFailedLoad::SetUp()
// makes it; on a new container the last two checks would fail.
void ExpectUnchanged(TContainer& c, const TState& before) {
  EXPECT_EQ(Save(c, UndoSnapshotFlag), before.project);
  EXPECT_EQ(c.getCameras()->getCount(), before.cameras);
  EXPECT_EQ(c.getVersionStr(), before.versionStr);
  // No selection notice went out.
  EXPECT_EQ(c.getSelectionRevision(), before.selectionRevision);
  EXPECT_EQ(c.getRevisionLockCount(), 0);
  EXPECT_FALSE(c.getLoading());
  // The history is the one from before.
  EXPECT_TRUE(c.getUndoBuffer()->getModified());
  EXPECT_TRUE(c.getUndoBuffer()->canUndo());
}

class TFailingBatch final : public Implements<TSafeInterfacedObject, IBatchProcessor> {
 public:
  // Raised once the file has been read, so the load has to give up a project that was complete.
  void process(TContainer*) override { throw Exception("batch failed"); }
};

class TFailedLoad : public ContainerFiles {
 protected:
  // The state is taken after changed(1), so it describes a container with history, which is what
  // ExpectUnchanged() looks for.
  void SetUp() override {
    const TSmallProject p = BuildSmallProject(*c);
    c->getSelection()->add(p.first);
    c->getUndoBuffer()->changed(1);
    before = StateOf(*c);
  }
  // The selection bracket is closed: a change is heard at once.
  void expectBracketClosed() {
    // Clearing the selection must bring a new revision straight away. With a bracket left open by
    // the failed load the notice would wait and the revision stay the same. It alters the project,
    // so it has to come after the last ExpectUnchanged().
    c->getSelection()->clear();
    EXPECT_NE(c->getSelectionRevision(), before.selectionRevision);
  }
  // The bytes cut at every length fail to load and change nothing.
  void expectEveryCutFails(const TBytes& bytes, const std::string& name,
                           const std::function<void(const std::string&)>& load) {
    const std::string path = folder.file(name);
    // Starts with an empty file and stops one byte short of the whole, as the whole would load. A
    // file of 500 bytes thus means 500 loads.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      writeFile(name, TBytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)));
      bool failed = false;
      try {
        load(path);
      } catch (const Exception&) {
        failed = true;
      }
      ASSERT_TRUE(failed) << "a file cut to " << size << " bytes was read";
      SCOPED_TRACE(size);
      ExpectUnchanged(*c, before);
      // Stops at the first bad length, as a container once altered would fail the comparison for
      // each length after it.
      if (HasFailure()) break;
    }
    expectBracketClosed();
  }

  TContainerHolder c;
  TState before;
};

TEST_F(TFailedLoad, AWrongSignatureOrVersionChangesNothing) {
  TBytes project;
  {
    TContainerHolder source;
    project = Save(*source, 0);
  }
  TBytes wrongSignature = project;
  // Turns "PSTS" into "PSTO", the signature of element files, while the rest stays a good project:
  // the signature alone has to be enough to refuse it.
  wrongSignature[3] = 'O';
  const std::string signaturePath = writeFile("signature.psts", wrongSignature);
  EXPECT_THROW(c->loadFromFile(signaturePath, nullptr, nullptr), EWrongSignature);
  ExpectUnchanged(*c, before);
  EXPECT_THROW(c->loadFromUndo(signaturePath, nullptr, nullptr), EWrongSignature);
  ExpectUnchanged(*c, before);
  // Undo files are Version615 only.
  TBytes old;
  {
    TContainerHolder source;
    // Written with the undo flag and the right signature, so that the version is the one thing
    // wrong with it.
    old = Save(*source, UndoSnapshotFlag, &Version530::classInfo);
  }
  EXPECT_THROW(c->loadFromUndo(writeFile("old.undo", old), nullptr, nullptr), EWrongVersion);
  ExpectUnchanged(*c, before);
  EXPECT_THROW(c->loadFromFile(folder.file("missing.psts"), nullptr, nullptr), Exception);
  ExpectUnchanged(*c, before);
  expectBracketClosed();
}

TEST_F(TFailedLoad, EveryMessageSaysWhatAndInWhichFile) {
  struct Case {
    std::string name;
    TBytes bytes;
    std::function<void(TContainer&, const std::string&)> load;
    // The expected text is this, then the words in file and the quoted path. The reader knows what
    // went wrong and the load adds where.
    std::string message;  // before the file's name
  };
  const auto project = [](TContainer& c, const std::string& file) { c.loadFromFile(file, nullptr, nullptr); };
  const auto element = [](TContainer& c, const std::string& file) {
    c.loadSelectsFromFile(file, nullptr, nullptr);
  };
  const auto undo = [](TContainer& c, const std::string& file) { c.loadFromUndo(file, nullptr, nullptr); };
  // Each row breaks the header at a later point or in another way. In "cut.undo" the length says
  // 10 and "Version6" has 8 characters, so the read runs short by 2; in "class.psto" one object is
  // announced and its class name has length 0.
  for (const Case& k : std::vector<Case>{
           {"blank.psts", Bytes({"    ", "and more"}), project,
            "Signature \"    \" found where \"PSTS\" was expected"},
           {"version.psts", Bytes({"PSTS", classio_test::Int(4), "Nope"}), project,
            "Unknown stream version \"Nope\""},
           {"class.psto",
            Bytes({"PSTO", classio_test::Int(10), "Version615", classio_test::Int(1), classio_test::Int(0)}),
            element, "Unknown class \"\" in the stream"},
           {"cut.undo", Bytes({"PSTS", classio_test::Int(10), "Version6"}), undo, "Stream read error"}}) {
    const std::string file = writeFile(k.name, k.bytes);
    try {
      k.load(*c, file);
      // Reached only when the load did not throw; without it a file that loads would pass
      // unnoticed.
      ADD_FAILURE() << k.name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.getMessage(), k.message + " in file \"" + file + "\"");
    }
    ExpectUnchanged(*c, before);
  }
}

TEST_F(TFailedLoad, AFileCutAnywhereChangesNothing) {
  TBytes project;
  {
    TContainerHolder source;
    const TSmallProject p = BuildSmallProject(*source);
    // Makes the file differ from the project in c, so that a name taken over from a half-read file
    // would show in the bytes.
    p.first->setName("other");
    project = Save(*source, 0);
  }
  expectEveryCutFails(project, "cut.psts",
                      [&](const std::string& path) { c->loadFromFile(path, nullptr, nullptr); });
}

// The file itself is good and would load, so the error comes from the batch processor alone.
TEST_F(TFailedLoad, AFailingBatchChangesNothing) {
  const std::string path = folder.file("project.psts");
  {
    TContainerHolder source;
    source->saveToFile(path, false, false);
  }
  const IPtr<TFailingBatch> batch = make<TFailingBatch>();
  EXPECT_THROW(c->loadFromFile(path, batch.get(), nullptr), Exception);
  ExpectUnchanged(*c, before);
}

// An element file of the small project's group, of the group and a block beside it, or of nothing.
struct TElementCase {
  // The number of entities selected for the file: 0 none, 1 the group, 2 the group and the block
  // beside it.
  std::int32_t count;
  const char* name;
};

TEST_F(ContainerFiles, AnElementFileAddsItsEntitiesAsTheSelection) {
  for (const TElementCase& t : {TElementCase{0, "none"}, TElementCase{1, "one"}, TElementCase{2, "two"}}) {
    SCOPED_TRACE(t.name);
    const std::string path = folder.file(std::string(t.name) + ".psto");
    {
      TContainerHolder source;
      const TSmallProject p = BuildSmallProject(*source);
      TBlock* beside = make<TBlock>(Box(5000, 0, 0, 6000, 1000, 1000));
      beside->setOwner(source.container);
      beside->setParent(source.container);
      if (t.count > 0) source->selectEntity(p.group);
      if (t.count > 1) source->selectEntity(beside);
      source->saveSelectsToFile(path, false);
      // Saving a single entity makes the file its origin; with two entities, or none, the name
      // stays empty. The same rule is checked on the loading side.
      EXPECT_EQ(p.group->getOriginName(), t.count == 1 ? path : "");
    }
    TContainerHolder c;
    TBlock* present = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
    present->setOwner(c.container);
    present->setParent(c.container);
    // Selected beforehand to show that a load replaces the selection, even when the file holds no
    // entity.
    c->selectEntity(present);
    c->loadSelectsFromFile(path, nullptr, nullptr);
    ASSERT_EQ(c->getChildCount(), 1 + t.count);
    ASSERT_EQ(c->getSelection()->getCount(), t.count);
    // The present block is child 0, so loaded entity i is child 1 + i, in the order of the file.
    for (std::int32_t i = 0; i < t.count; ++i) EXPECT_EQ(c->getSelection()->getItem(i), c->getChild(1 + i));
    EXPECT_FALSE(present->getSelected());
    EXPECT_EQ(c->getRevisionLockCount(), 0);
    EXPECT_EQ(c->getVersionStr(), "6.15");
    if (t.count == 0) continue;
    auto* group = dynamic_cast<TGroup*>(c->getChild(1));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getChildCount(), 2);
    // The link between the members came along and points at the new member.
    EXPECT_EQ(group->getChild(0)->getLinks()->getLink("glue"), group->getChild(1));
    EXPECT_EQ(group->getOriginName(), t.count == 1 ? path : "");
    // Groups are not counted here. One present block and two group members make 3 for the file
    // with the group alone; the block beside the group makes it 4 for the other.
    EXPECT_EQ(c->getEntities()->getCount(), 1 + 2 * 1 + (t.count - 1));
  }
}

TEST_F(TFailedLoad, ADamagedElementFileAddsNothing) {
  TBytes selection;
  {
    TContainerHolder source;
    const TSmallProject p = BuildSmallProject(*source);
    source->selectEntity(p.group);
    TMemoryStream stream;
    source->saveSelectsToStream(stream, &Version615::classInfo, 0);
    selection = stream.getBytes();
  }
  expectEveryCutFails(selection, "cut.psto",
                      [&](const std::string& path) { c->loadSelectsFromFile(path, nullptr, nullptr); });
}

// Three files that are well formed and still must add nothing: one whose object is no entity, one
// of another kind, and one on which the batch processor fails.
TEST_F(TFailedLoad, AnElementFileOfTheWrongKindOrFailingBatchAddsNothing) {
  TBytes notAnEntity;
  TBytes project;
  {
    TContainerHolder source;
    TMemoryStream stream;
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, SelectionSignature);
    writer->writeHeader();
    // Announces one object, and the room information takes its place. Signature and version are
    // right, so the error comes from the type of the object read.
    writer->writeInteger(1);
    writer->writeVersionInfo(source->getRoomInfo());
    writer->complete();
    notAnEntity = stream.getBytes();
    project = Save(*source, 0);
  }
  EXPECT_THROW(c->loadSelectsFromFile(writeFile("room.psto", notAnEntity), nullptr, nullptr), EInvalidCast);
  ExpectUnchanged(*c, before);
  EXPECT_THROW(c->loadSelectsFromFile(writeFile("project.psts", project), nullptr, nullptr), EWrongSignature);
  ExpectUnchanged(*c, before);
  const std::string path = folder.file("element.psto");
  {
    TContainerHolder source;
    BuildSmallProject(*source);
    source->selectAll();
    source->saveSelectsToFile(path, false);
  }
  const IPtr<TFailingBatch> batch = make<TFailingBatch>();
  EXPECT_THROW(c->loadSelectsFromFile(path, batch.get(), nullptr), Exception);
  ExpectUnchanged(*c, before);
  expectBracketClosed();
}

// A selection-load hook writing its label, whether it got the project's selection and its count.
template <class Hook>
class TLoadHook final : public Implements<TSafeInterfacedObject, Hook> {
 public:
  // Keeps references to the log and the project's selection, so both must outlive the hook.
  TLoadHook(std::vector<std::string>& log, INSelection* project, std::string label, bool fails = false)
      : _log(log), _project(project), _label(std::move(label)), _fails(fails) {}
  // The entry is written before the throw, so a failing hook is still seen in the log. The word
  // foreign appears if the hook is handed a selection other than the project's.
  void execute(INSelection* selection) override {
    _log.push_back(_label + (selection == _project ? " " : " foreign ") +
                   std::to_string(selection->getCount()));
    if (_fails) throw EInvalidOp();
  }

 private:
  std::vector<std::string>& _log;
  INSelection* _project;
  std::string _label;
  bool _fails;
};

TEST_F(ContainerFiles, TheSelectionLoadHooksRunAroundEveryElementLoadInTheirOrder) {
  const std::string empty = folder.file("empty.psto");
  const std::string group = folder.file("group.psto");
  {
    TContainerHolder source;
    // Saved while the source is still empty, which makes this an element file with no entity.
    source->saveSelectsToFile(empty, false);
    BuildSmallProject(*source);
    source->selectAll();
    source->saveSelectsToFile(group, false);
  }
  testing::TLogCapture capture;
  test::THostInstalled installed;
  TContainerHolder c;
  INSelection* selection = c->getNSelection();
  std::vector<std::string> log;
  // The hooks labelled A throw and those labelled B come after them, so the log shows that a
  // failing hook stops neither the next hook nor the load.
  installed.host->add(make<TLoadHook<INHook_before_selection_load>>(log, selection, "before A", true));
  installed.host->add(make<TLoadHook<INHook_after_selection_load>>(log, selection, "after A", true));
  installed.host->add(make<TLoadHook<INHook_before_selection_load>>(log, selection, "before B"));
  installed.host->add(make<TLoadHook<INHook_after_selection_load>>(log, selection, "after B"));
  c->loadSelectsFromFile(group, nullptr, nullptr);
  EXPECT_EQ(c->getSelection()->getCount(), 1);
  c->loadSelectsFromFile(empty, nullptr, nullptr);
  EXPECT_EQ(c->getSelection()->getCount(), 0);
  EXPECT_THROW(c->loadSelectsFromFile(folder.file("missing.psto"), nullptr, nullptr), EFOpenError);
  // The counts follow the selection: 0 before and 1 after the group, 1 before and 0 after the
  // empty file, and 0 twice for the file that does not exist. The hooks after a load thus run even
  // when it fails.
  EXPECT_EQ(log, (std::vector<std::string>{"before A 0", "before B 0", "after A 1", "after B 1",  //
                                           "before A 1", "before B 1", "after A 0", "after B 0",  //
                                           "before A 0", "before B 0", "after A 0", "after B 0"}));
}

// A block whose reads and writes fail while told to, each failure used up once.
class TFickle final : public Streamable<TFickle, TBlock, "TTestFickle"> {
 public:
  using Streamable::Streamable;
  void read(IClassReader& reader) override {
    TBlock::read(reader);
    // Counts down only while above zero, so it ends at exactly 0 and later reads work. The error
    // comes after the base read, with the block already filled.
    if (failReads > 0 && failReads-- > 0) throw EReadError("fickle block unreadable");
  }
  void write(IClassWriter& writer) override {
    // Unlike in read(), the error comes first, before the block has put anything into the stream.
    if (failWrites > 0 && failWrites-- > 0) throw EWriteError("fickle block unwritable");
    TBlock::write(writer);
  }
  // Shared by all blocks of the class, since a read makes new objects that the test could not
  // reach to set them up. A test must leave both counters at 0.
  static inline int failReads = 0;
  static inline int failWrites = 0;
};

TBlock* AddTo(TContainer& c, TBlock* block) {
  block->setOwner(&c);
  block->setParent(&c);
  return block;
}

// Builds two states that differ in the box of one block, then makes the reading of that block
// fail. A failed step has to return false and change nothing, and the same step has to work once
// the cause is gone.
TEST_F(ContainerFiles, AFailedUndoStepKeepsTheProjectAndSaysWhy) {
  if (!GetStreamableRegistry().contains(&TFickle::classInfo))
    GetStreamableRegistry().registerClass(&TFickle::classInfo);
  const quorix::testing::TLogCapture log;
  TContainerHolder c;
  IUndoBuffer* undo = c->getUndoBuffer();
  // The step back must read the fickle block again: it moved, between blocks that stay.
  AddTo(*c, make<TBlock>(Box(-20, 0, 0, -10, 10, 10)));
  TBlock* fickle = AddTo(*c, make<TFickle>(Box(0, 0, 0, 10, 10, 10)));
  AddTo(*c, make<TBlock>(Box(20, 0, 0, 30, 10, 10)));
  undo->changed(1);
  fickle->moveBy(5, 0, 0);
  undo->changed(1);
  // A change no kept state holds.
  TFickle::failWrites = 1;
  AddTo(*c, make<TBlock>(Box(40, 0, 0, 50, 10, 10)));
  // The fourth block is now in the project and in no recorded state, because writing this snapshot
  // failed.
  EXPECT_THROW(undo->changed(1), EWriteError);

  const TBytes before = Save(*c, UndoSnapshotFlag);
  const std::string version = c->getVersionStr();
  // Both the read of the changed element and the whole read it then falls back to fail.
  TFickle::failReads = 2;
  EXPECT_FALSE(undo->undo());
  // At 0 both attempts have taken place: first the read of the one changed block, then the read of
  // the whole state.
  EXPECT_EQ(TFickle::failReads, 0);
  EXPECT_EQ(Save(*c, UndoSnapshotFlag), before);
  EXPECT_EQ(c->getVersionStr(), version);
  // undo() reports failure by its result and throws nothing, so the log is where the reason can be
  // found.
  EXPECT_NE(log.text().find("fickle block unreadable"), std::string::npos) << log.text();
  EXPECT_TRUE(undo->canUndo());
  EXPECT_EQ(c->getRevisionLockCount(), 0);
  // The kept states are intact.
  ASSERT_TRUE(undo->undo());
  // Three and not four: the block added before the failed snapshot belongs to no state, so it is
  // gone after this step and does not come back with the redo.
  EXPECT_EQ(c->getChildCount(), 3);
  EXPECT_EQ(c->getChild(1)->getBox(), Box(0, 0, 0, 10, 10, 10));
  ASSERT_TRUE(undo->redo());
  EXPECT_EQ(c->getChildCount(), 3);
  EXPECT_EQ(c->getChild(1)->getBox(), Box(5, 0, 0, 15, 10, 10));
}

// A block that counts its reads and writes.
class TCounted final : public Streamable<TCounted, TBlock, "TTestCounted"> {
 public:
  using Streamable::Streamable;
  void read(IClassReader& reader) override {
    ++reads;
    TBlock::read(reader);
  }
  void write(IClassWriter& writer) override {
    ++writes;
    TBlock::write(writer);
  }
  // Counted for the class and not for each object, because an undo step may make new objects. The
  // test sets both to 0 right before the step it measures.
  static inline int reads = 0;
  static inline int writes = 0;
};

// An undo or redo step reads again only the elements the command changed, also when the changed
// one sits in a group, or when elements were added or taken away; links and ties to the elements
// kept hold after the step.
TEST_F(ContainerFiles, AnUndoStepReadsOnlyTheElementsThatDiffer) {
  if (!GetStreamableRegistry().contains(&TCounted::classInfo))
    GetStreamableRegistry().registerClass(&TCounted::classInfo);
  TContainerHolder c;
  IUndoBuffer* undo = c->getUndoBuffer();
  std::vector<TCounted*> blocks;
  c->beginUpdate();
  for (int i = 0; i < 100; ++i) {
    blocks.push_back(make<TCounted>(Box(i * 20, 0, 0, i * 20 + 10, 10, 10)));
    AddTo(*c, blocks.back());
  }
  TGroup* group = make<TGroup>();
  group->setOwner(c.container);
  group->setParent(c.container);
  TCounted* member = make<TCounted>(Box(0, 20, 0, 10, 30, 10));
  member->setParent(group);
  blocks[1]->getLinks()->setLink("next", blocks[2]);
  blocks[2]->getLinks()->setLink("previous", blocks[1]);
  // Ties a block that stays to one that is moved later, so both a kept and a newly read end of the
  // dimension are covered.
  const IPtr<INDimension> dimension = c->getNdimensions()->getView(voPlan)->addLine(true)->add();
  dimension->getStart()->do_tie(blocks[1]->getNEntity(), dtFirst);
  dimension->getStop()->do_tie(blocks[2]->getNEntity(), dtLast);
  c->endUpdate();
  const TBytes built = Save(*c, UndoSnapshotFlag);

  // What a step back and a step forward read again.
  struct TCommand {
    std::string name;
    std::function<void()> run;
    // An element present in both states with equal content costs no read. Undoing an addition only
    // removes, so 0, and redoing it reads 1; for the deletion it is the other way round.
    int undoReads;
    int redoReads;
  };
  // The lambdas capture by reference, so each acts on the pointers as renewed after the command
  // before it.
  const std::vector<TCommand> commands = {
      {"move one", [&] { blocks[2]->moveBy(5, 0, 0); }, 1, 1},
      {"move a member", [&] { member->moveBy(0, 5, 0); }, 1, 1},
      {"add one", [&] { AddTo(*c, make<TCounted>(Box(0, 50, 0, 10, 60, 10))); }, 0, 1},
      {"delete one",
       [&] {
         c->clearSelects();
         c->selectEntity(blocks[50]);
         c->deleteSelects();
       },
       1, 0},
  };
  for (const TCommand& command : commands) {
    const TBytes before = Save(*c, UndoSnapshotFlag);
    command.run();
    undo->changed(1);
    const TBytes after = Save(*c, UndoSnapshotFlag);
    // Reset after the state has been saved, as saving writes the blocks and would be counted.
    TCounted::reads = TCounted::writes = 0;
    ASSERT_TRUE(undo->undo()) << command.name;
    EXPECT_EQ(TCounted::reads, command.undoReads) << command.name;
    // A step back must not take a snapshot of the state it leaves; that state was recorded when
    // the command ended.
    EXPECT_EQ(TCounted::writes, 0) << command.name;
    ASSERT_EQ(Save(*c, UndoSnapshotFlag), before) << command.name;
    TCounted::reads = 0;
    ASSERT_TRUE(undo->redo()) << command.name;
    EXPECT_EQ(TCounted::reads, command.redoReads) << command.name;
    ASSERT_EQ(Save(*c, UndoSnapshotFlag), after) << command.name;
    // The elements read again are new entities; the ties are in the bytes compared.
    for (const std::size_t i : {1, 2, 50}) blocks[i] = dynamic_cast<TCounted*>(c->getChild(std::int32_t(i)));
    // Looked up by type, because the group's index shifts when a block before it is deleted.
    for (std::int32_t i = 0; i < c->getChildCount(); ++i)
      if (auto* found = dynamic_cast<TGroup*>(c->getChild(i)))
        member = dynamic_cast<TCounted*>(found->getChild(0));
  }
  // The links point at the blocks the project holds now, the kept and the read one alike.
  EXPECT_EQ(blocks[1]->getLinks()->getLink("next"), blocks[2]);
  EXPECT_EQ(blocks[2]->getLinks()->getLink("previous"), blocks[1]);
  // One step back for each of the four commands, down to the project as first built.
  for (std::size_t i = 0; i < commands.size(); ++i) ASSERT_TRUE(undo->undo());
  EXPECT_EQ(Save(*c, UndoSnapshotFlag), built);
}

// Across a command that changed every element, the boards read their records again instead of
// going and coming anew, and each is then what a fresh read of the state makes: what the renderers
// set on it (flags, level of detail) is gone, and it has the links of the state and no others. A
// board somebody holds goes, and a new one takes its place.
TEST_F(ContainerFiles, BoardsReadAgainAreWhatAFreshReadMakes) {
  TContainerHolder c;
  IUndoBuffer* undo = c->getUndoBuffer();
  std::vector<TEntity*> boards;
  c->beginUpdate();
  for (int i = 0; i < 10; ++i) {
    auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(i * 1000.0, 0, 0, TFace::Front));
    board->setOwner(c.container);
    board->setParent(c.container);
    // Normalised, as every board read is: the states' bytes are those a read gives.
    board->getShape();
    boards.push_back(board);
  }
  boards[1]->getLinks()->setLink("next", boards[2]);
  c->changed(ufData);
  c->endUpdate();
  const TBytes before = Save(*c, UndoSnapshotFlag);
  c->beginUpdate();
  // Moving all ten leaves no board with the record it had, so none can simply be kept as it
  // stands.
  for (TEntity* board : boards) board->moveBy(0, 0, 250);
  // The two states differ in links as well: before, board 1 points at board 2; after, board 3
  // does. A step must both add the links of its state and remove those of the other.
  boards[1]->getLinks()->setLink("next", nullptr);
  boards[3]->getLinks()->setLink("previous", boards[2]);
  c->changed(ufData);
  c->endUpdate();
  const TBytes after = Save(*c, UndoSnapshotFlag);

  const auto expectAsRead = [&](const TBytes& bytes, const char* where) {
    ASSERT_EQ(Save(*c, UndoSnapshotFlag), bytes) << where;
    TContainerHolder read;
    Load(*read, bytes, UndoSnapshotFlag);
    ASSERT_EQ(c->getChildCount(), read->getChildCount()) << where;
    for (std::int32_t i = 0; i < c->getChildCount(); ++i) {
      TEntity* shown = c->getChild(i);
      TEntity* fresh = read->getChild(i);
      EXPECT_EQ(shown->getBox(), fresh->getBox()) << where << " " << i;
      EXPECT_EQ(shown->flags.bits(), fresh->flags.bits()) << where << " " << i;
      EXPECT_EQ(shown->LOD, fresh->LOD) << where << " " << i;
      // A link entry left over from the other state would make this count larger than that of the
      // fresh read.
      EXPECT_EQ(shown->getLinks()->getCount(), fresh->getLinks()->getCount()) << where << " " << i;
    }
  };
  // Puts marks on the boards that are no part of their stored form. If reading again did not reset
  // them, they would differ from a fresh read.
  const auto showIt = [&] {
    for (TEntity* board : boards) {
      board->flags.include(entityVisible);
      board->flags.include(entityCollides);
      board->LOD = 3;
    }
  };
  showIt();
  ASSERT_TRUE(undo->undo());
  expectAsRead(before, "undone");
  // The same addresses as before the step: the objects were filled again in place and not
  // exchanged.
  for (std::size_t i = 0; i < boards.size(); ++i) EXPECT_EQ(c->getChild(std::int32_t(i)), boards[i]) << i;
  EXPECT_EQ(boards[1]->getLinks()->getLink("next"), boards[2]);
  EXPECT_EQ(boards[3]->getLinks()->getLink("previous"), nullptr);
  showIt();
  ASSERT_TRUE(undo->redo());
  expectAsRead(after, "redone");
  EXPECT_EQ(boards[1]->getLinks()->getLink("next"), nullptr);
  EXPECT_EQ(boards[3]->getLinks()->getLink("previous"), boards[2]);

  // A reference from outside the project. It also keeps board 0 alive, so that its owner can still
  // be looked at after the step has put it out.
  const IPtr<INEntity> held(boards[0]->getNEntity());
  ASSERT_TRUE(undo->undo());
  expectAsRead(before, "undone while held");
  EXPECT_NE(c->getChild(0), boards[0]);
  EXPECT_EQ(boards[0]->getOwner(), nullptr);
  // One held board does not stop the other nine from being read again in place.
  for (std::size_t i = 1; i < boards.size(); ++i) EXPECT_EQ(c->getChild(std::int32_t(i)), boards[i]) << i;

  // The next snapshot writes what the boards read again hold, not a record kept from before. (A
  // board stores the box it last computed, which a read leaves to be computed again.)
  const auto savedWithBoxes = [&] {
    // Called for its effect and not its result: each box is computed now, so that two saves of
    // equal projects hold equal boxes.
    for (std::int32_t i = 0; i < c->getChildCount(); ++i) c->getChild(i)->getBox();
    return Save(*c, UndoSnapshotFlag);
  };
  c->beginUpdate();
  boards[5]->moveBy(1, 0, 0);
  c->changed(ufData);
  c->endUpdate();
  const TBytes moved = savedWithBoxes();
  ASSERT_TRUE(undo->undo());
  expectAsRead(before, "undone after a command");
  ASSERT_TRUE(undo->redo());
  EXPECT_EQ(savedWithBoxes(), moved);
}

// A chain of groups one inside the other, depth of them, the innermost holding a block, the
// outermost a top-level entity of the project.
TGroup* AddChain(TContainer& c, int depth) {
  // Works from the inside out: the block goes into the first group, that group into the next.
  // Depth 2 gives a group in a group with the block innermost. The depth has to be at least 1, as
  // the result is cast to a group.
  TEntity* inner = make<TBlock>(Box(0, 0, 0, 10, 10, 10));
  for (int level = 0; level < depth; ++level) {
    TGroup* group = make<TGroup>();
    inner->setParent(group);
    inner = group;
  }
  inner->setOwner(&c);
  inner->setParent(&c);
  return static_cast<TGroup*>(inner);
}

// A board of the undo snapshot tests, top-level or in the group.
TFlatShape* AddBoard(TContainer& c, TGroup* parent, double x) {
  if (!GetStreamableRegistry().contains(&TFlatShape::classInfo)) RegisterFlatShapeClass();
  auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, 0, 0, TFace::Front));
  board->setOwner(&c);
  board->setParent(parent);
  return board;
}

// The undo snapshot as the buffer takes it, with the objects it wrote rather than copied.
std::pair<TBytes, std::int64_t> UndoSnapshot(TContainer& c) {
  TMemoryStream stream;
  c.saveUndoState(stream);
  return {stream.getBytes(), c.getSnapshotObjectsWritten()};
}

// Every change of what a kept element stores reaches its stamp (or a count kept apart): the next
// snapshot writes the element again and holds the bytes a full write gives. A change that no
// notice reached would come back as the copied bytes of before.
TEST_F(ContainerFiles, EveryChangeOfAnElementMakesTheNextSnapshotWriteItAgain) {
  struct TCase {
    const char* name;
    std::function<void(TFlatShape* board, TFlatShape* member)> change;
  };
  // Each row changes one thing on a single board or on a group member. A value equal to the one a
  // new board has could leave nothing to write again, so the rows set something different.
  const TCase cases[] = {
      {"setLocks",
       [](TFlatShape* b, TFlatShape*) {
         b->setLocks(TLocks{xAxis, yAxis});
       }},
      {"setUseDimension", [](TFlatShape* b, TFlatShape*) { b->setUseDimension(false); }},
      {"setLockPosition", [](TFlatShape* b, TFlatShape*) { b->setLockPosition(true); }},
      {"setLocked", [](TFlatShape* b, TFlatShape*) { b->setLocked(true); }},
      {"setMirrored", [](TFlatShape* b, TFlatShape*) { b->setMirrored(true); }},
      {"setPriceID", [](TFlatShape* b, TFlatShape*) { b->setPriceID(7); }},
      {"setTag", [](TFlatShape* b, TFlatShape*) { b->setTag(5); }},
      {"setUID", [](TFlatShape* b, TFlatShape*) { b->setUID(CreateGUID()); }},
      {"setRevision", [](TFlatShape* b, TFlatShape*) { b->setRevision(CreateGUID()); }},
      {"setOriginName", [](TFlatShape* b, TFlatShape*) { b->setOriginName("/tmp/board.e3d"); }},
      {"setName", [](TFlatShape* b, TFlatShape*) { b->setName("Shelf"); }},
      {"setExtras", [](TFlatShape* b, TFlatShape*) { b->setExtras("extra"); }},
      {"setPartList", [](TFlatShape* b, TFlatShape*) { b->setPartList(true); }},
      {"property value", [](TFlatShape* b, TFlatShape*) { b->getProperties()->setValue("colour", "oak"); }},
      {"property text", [](TFlatShape* b, TFlatShape*) { b->getProperties()->setText("a=1\r\n"); }},
      {"moveBy", [](TFlatShape* b, TFlatShape*) { b->moveBy(10, 0, 0); }},
      {"rotate", [](TFlatShape* b, TFlatShape*) { b->rotate(0, 0.5, 0, true); }},
      {"setMatrix",
       [](TFlatShape* b, TFlatShape*) {
         TMatrix_4x4 m = b->getMatrix();
         TranslateMatrix(m, 0, 5, 0);
         b->setMatrix(m);
       }},
      {"setTxtMatrix",
       [](TFlatShape* b, TFlatShape*) {
         float4x4 m = b->getTxtMatrix();
         m.element(3) += 2;
         b->setTxtMatrix(m);
       }},
      {"setTextureAlignments",
       [](TFlatShape* b, TFlatShape*) {
         b->setTextureAlignments({ta_max, ta_max});
       }},
      {"setNMatRot", [](TFlatShape* b, TFlatShape*) { b->setNMatRot(mr_rotated); }},
      {"setIsTransparent", [](TFlatShape* b, TFlatShape*) { b->setIsTransparent(true); }},
      {"setCutList", [](TFlatShape* b, TFlatShape*) { b->setCutList(false); }},
      {"setUseList", [](TFlatShape* b, TFlatShape*) { b->setUseList(true); }},
      {"setUseMeasure", [](TFlatShape* b, TFlatShape*) { b->setUseMeasure(maArea); }},
      {"setCutLengthO", [](TFlatShape* b, TFlatShape*) { b->setCutLengthO(3); }},
      {"setThin", [](TFlatShape* b, TFlatShape*) { b->setThin(b->getThin() + 1); }},
      {"outline point",
       [](TFlatShape* b, TFlatShape*) {
         IPtr<IShapeData> outline = query<IShapeData>(b->getInternalShape());
         TShapePoint p = outline->getPoint(0);
         p.X += 1;
         outline->setPoint(0, p);
       }},
      {"setInternalShape",
       [](TFlatShape* b, TFlatShape*) { b->setInternalShape(CreateClosedShape(7).get()); }},
      {"member setTag", [](TFlatShape*, TFlatShape* m) { m->setTag(9); }},
      {"member setMirrored", [](TFlatShape*, TFlatShape* m) { m->setMirrored(true); }},
      {"member setChildIndex", [](TFlatShape*, TFlatShape* m) { m->setChildIndex(0); }},
      {"member leaves", [](TFlatShape* b, TFlatShape* m) { m->setParent(b->getParent()); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Made with false, so there is no undo buffer to take snapshots of its own between those
    // compared here.
    TContainerHolder c(false);
    TFlatShape* board = AddBoard(*c, &*c, 0);
    auto* group = make<TGroup>();
    group->setOwner(&*c);
    group->setParent(&*c);
    // Takes place 0 in the group, so that the member is at place 1 and moving it to 0 is a real
    // change.
    AddBoard(*c, group, 1000);
    TFlatShape* member = AddBoard(*c, group, 2000);
    AddBoard(*c, &*c, 3000);
    // The first snapshot writes all elements and gives the later ones records to copy; its result
    // is not needed.
    UndoSnapshot(*c);
    // Nothing changed: the elements are copied, and only the header's, the project's and the
    // information objects are written.
    const auto [same, unchanged] = UndoSnapshot(*c);
    ASSERT_EQ(same, Save(*c, UndoSnapshotFlag));
    test.change(board, member);
    const auto [bytes, written] = UndoSnapshot(*c);
    EXPECT_EQ(bytes, Save(*c, UndoSnapshotFlag));
    // Equal bytes alone would also come from a snapshot that copied nothing. Compared with the
    // count of the unchanged project, this shows that the changed element was the reason for more
    // writing.
    EXPECT_GT(written, unchanged);
  }
}

// A command that touches one element writes that element's objects and copies the others.
TEST_F(ContainerFiles, ASnapshotAfterACommandOnOneElementWritesOnlyThatElement) {
  TContainerHolder c(false);
  std::vector<TEntity*> elements;
  for (int i = 0; i < 20; ++i) {
    if (i % 4 == 0) {
      auto* group = make<TGroup>();
      group->setOwner(&*c);
      group->setParent(&*c);
      for (int k = 0; k < 3; ++k) AddBoard(*c, group, i * 1000 + k * 200);
      elements.push_back(group);
    } else {
      elements.push_back(AddBoard(*c, &*c, i * 1000));
    }
  }
  const std::int64_t all = UndoSnapshot(*c).second;
  // With nothing changed in between, this is the cost that remains when all elements are copied;
  // the counts below are measured from it.
  const std::int64_t none = UndoSnapshot(*c).second;
  // 5 groups of 3 boards and 15 boards.
  EXPECT_EQ(all - none, 5 * 4 + 15);
  elements[1]->moveBy(10, 0, 0);
  auto [bytes, written] = UndoSnapshot(*c);
  EXPECT_EQ(bytes, Save(*c, UndoSnapshotFlag));
  EXPECT_EQ(written, none + 1);
  elements[4]->moveBy(0, 10, 0);
  std::tie(bytes, written) = UndoSnapshot(*c);
  EXPECT_EQ(bytes, Save(*c, UndoSnapshotFlag));
  // The moved element is a group, so the group and its three boards are written again. Element 1,
  // moved earlier, is copied once more, as the snapshot in between has its new record.
  EXPECT_EQ(written, none + 4);
}

TEST_F(ContainerFiles, GroupsNestUpToTheLimitAndEverythingSavedOpensAgain) {
  const std::string limitText =
      "Groups cannot be nested more than " + std::to_string(MaxGroupNesting) + " levels deep";
  for (const int depth : {126, 127, 128, MaxGroupNesting}) {
    SCOPED_TRACE(depth);
    TContainerHolder c;
    TGroup* top = AddChain(*c, depth);
    IUndoBuffer* undo = c->getUndoBuffer();
    undo->changed(1);
    // Taken before the element file is saved, because that gives the chain an origin name. The
    // recorded undo state is from before it too, so an undo below comes back to exactly these
    // bytes.
    const TBytes saved = Save(*c, 0);

    // Project file, element file.
    const std::string project = folder.file("deep.psts"), element = folder.file("deep.psto");
    c->saveToFile(project, false, true);
    c->selectEntity(top);
    c->saveSelectsToFile(element, false);
    TContainerHolder opened, inserted;
    opened->loadFromFile(project, nullptr, nullptr);
    EXPECT_EQ(Save(*opened, 0), saved);
    inserted->loadSelectsFromFile(element, nullptr, nullptr);
    ASSERT_EQ(inserted->getChildCount(), 1);
    EXPECT_EQ(GroupHeight(inserted->getChild(0)), depth);

    // One level more: the group command, as far as the limit allows.
    if (depth < MaxGroupNesting) {
      // The chain is still selected from the save above, so the command puts one more group around
      // it.
      c->group();
      undo->changed(1);
      EXPECT_EQ(GroupHeight(c->getChild(0)), depth + 1);
      ASSERT_TRUE(undo->undo());
      EXPECT_EQ(Save(*c, 0), saved);
      ASSERT_TRUE(undo->redo());
      EXPECT_EQ(GroupHeight(c->getChild(0)), depth + 1);
    } else {
      const TBytes before = Save(*c, 0);  // the element file named the chain its origin
      classio_test::ExpectRaises<EInvalidParent>([&] { c->group(); }, limitText);
      EXPECT_EQ(Save(*c, 0), before);
      // Nor can a plug-in or any other caller put the chain one level down.
      TGroup* outer = make<TGroup>();
      outer->setOwner(c.container);
      outer->setParent(c.container);
      const TBytes withOuter = Save(*c, 0);
      // Moving the whole chain into the empty group would make it one level too deep. The refusal
      // has to come before anything is changed, so the chain keeps its parent.
      classio_test::ExpectRaises<EInvalidParent>([&] { top->setParent(outer); }, limitText);
      EXPECT_EQ(top->getParent(), c.container);
      EXPECT_EQ(Save(*c, 0), withOuter);
      outer->free();
    }
  }
}

// Every walk of the tree recurses once per level: at the limit each fits the stack of a
// micro-thread's fiber as well as the main one's.
TEST_F(ContainerFiles, AtTheLimitEveryWalkOfTheTreeFitsTheStack) {
  // One body for both runs, so that the fiber goes through the same walks as the main stack:
  // saving, loading, boxes, selecting, moving and undoing.
  const auto walks = [] {
    TContainerHolder c;
    TGroup* top = AddChain(*c, MaxGroupNesting);
    const TBytes saved = Save(*c, 0);
    {
      TContainerHolder opened;
      Load(*opened, saved, 0);
      EXPECT_EQ(Save(*opened, 0), saved);
    }
    EXPECT_EQ(top->getBox(), Box(0, 0, 0, 10, 10, 10));
    // Overlaps the chain's block between 5 and 10 on each axis, so that the pass over the project
    // has two boxes that meet.
    AddTo(*c, make<TBlock>(Box(5, 5, 5, 20, 20, 20)));
    c->selectEntity(top);  // the collision pass over the project
    top->moveBy(1, 0, 0);
    c->getUndoBuffer()->changed(1);
    EXPECT_TRUE(c->getUndoBuffer()->undo());
  };
  walks();
  std::exception_ptr failure;
  const TFiberPtr fiber = CreateFiber([&] {
    // An exception cannot pass from the fiber's stack to the one that switched to it, so it is
    // stored and raised again after the switch back.
    try {
      walks();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  SwitchFiber(fiber.get());
  // Checked before the stored exception: a fiber that gave up control halfway would leave failure
  // empty and the walks incomplete.
  ASSERT_TRUE(FiberFinished(fiber.get()));
  if (failure) std::rethrow_exception(failure);
}

}  // namespace
}  // namespace quorix::container_test
