#include "core/undo/undo_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Data whose whole state is a byte string. A load can be made to fail halfway through, after the
// model has already taken part of the snapshot.
class TModel final : public Implements<TSafeInterfacedObject, IUndoDataSource> {
 public:
  void loadState(TStream& stream) override {
    ++loads;
    Bytes bytes(static_cast<std::size_t>(stream.getSize() - stream.getPosition()));
    stream.readBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    if (failNextLoad) {
      failNextLoad = false;
      state.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
      throw EReadError();
    }
    state = std::move(bytes);
  }
  void saveState(TStream& stream) override {
    ++saves;
    if (failNextSave) {
      auto fail = *failNextSave;
      failNextSave.reset();
      fail();
    }
    stream.writeBuffer(state.data(), static_cast<std::int64_t>(state.size()));
  }

  Bytes state;
  int loads = 0;
  int saves = 0;
  bool failNextLoad = false;
  std::optional<void (*)()> failNextSave;
};

struct Fixture {
  explicit Fixture(std::int32_t capacity, bool delta = false)
      : model(make<TModel>()), buffer(CreateUndoBuffer(model.get(), capacity, delta)) {}
  TModel& m() { return *static_cast<TModel*>(model.get()); }
  // Sets the model's state and reports the change.
  void change(Bytes state) {
    m().state = std::move(state);
    buffer->changed(1);
  }

  IPtr<IUndoDataSource> model;
  IPtr<IUndoBuffer> buffer;
};

Bytes State(std::uint8_t n) {
  return Bytes(100 + n, n);
}

TEST(UndoBuffer, UndoAndRedoGiveBackExactlyTheSavedBytes) {
  for (const bool delta : {false, true}) {
    SCOPED_TRACE(delta ? "with deltas" : "whole snapshots");
    std::mt19937 random(4711);
    constexpr std::int32_t capacity = 8;
    Fixture f(capacity, delta);
    // What the buffer must keep, and which of it the model shows.
    std::vector<Bytes> kept;
    std::size_t shown = 0;
    Bytes state(4000);
    for (auto& b : state) b = static_cast<std::uint8_t>(random());
    f.change(state);
    kept.push_back(state);
    for (int op = 0; op < 400; ++op) {
      const unsigned choice = random() % 10;
      if (choice < 2 && f.buffer->canUndo()) {
        ASSERT_TRUE(f.buffer->undo());
        --shown;
      } else if (choice < 4 && f.buffer->canRedo()) {
        ASSERT_TRUE(f.buffer->redo());
        ++shown;
      } else {
        state = kept[shown];
        // Scattered small edits, an insertion and a deletion now and then.
        for (int edit = 0; edit < 3; ++edit)
          state[random() % state.size()] = static_cast<std::uint8_t>(random());
        if (random() % 4 == 0)
          state.insert(state.begin() + random() % state.size(), 1 + random() % 200, 0x42);
        if (random() % 4 == 0 && state.size() > 500)
          state.erase(state.begin(), state.begin() + random() % 300);
        f.change(state);
        kept.resize(shown + 1);
        kept.push_back(state);
        if (kept.size() > capacity) kept.erase(kept.begin());
        shown = kept.size() - 1;
      }
      ASSERT_EQ(f.m().state, kept[shown]) << "after operation " << op;
      ASSERT_EQ(f.buffer->canUndo(), shown > 0);
      ASSERT_EQ(f.buffer->canRedo(), shown + 1 < kept.size());
    }
  }
}

TEST(UndoBuffer, CapacityDropsTheOldestStatesAndTheSavedMarkWithThem) {
  Fixture f(3);
  f.change(State(1));
  EXPECT_TRUE(f.buffer->getModified());  // until the owner declares the first state saved
  f.buffer->setModified(false);
  EXPECT_FALSE(f.buffer->getModified());
  f.change(State(2));
  EXPECT_TRUE(f.buffer->getModified());
  ASSERT_TRUE(f.buffer->undo());
  EXPECT_FALSE(f.buffer->getModified());  // back at the saved state
  ASSERT_TRUE(f.buffer->redo());
  for (std::uint8_t n = 3; n <= 5; ++n) f.change(State(n));
  // States 3, 4, 5 are kept; the saved state 1 is gone.
  ASSERT_TRUE(f.buffer->undo());
  ASSERT_TRUE(f.buffer->undo());
  EXPECT_EQ(f.m().state, State(3));
  EXPECT_FALSE(f.buffer->canUndo());
  EXPECT_TRUE(f.buffer->getModified());
  // An undo that callers should not have asked for fails instead of reading outside the states.
  EXPECT_FALSE(f.buffer->undo());
  EXPECT_EQ(f.m().state, State(3));
}

TEST(UndoBuffer, ANewChangeDropsTheRedoStates) {
  Fixture f(10, true);
  for (std::uint8_t n = 1; n <= 4; ++n) f.change(State(n));
  f.buffer->setModified(false);  // state 4 saved
  ASSERT_TRUE(f.buffer->undo());
  ASSERT_TRUE(f.buffer->undo());
  EXPECT_TRUE(f.buffer->canRedo());
  f.change(State(9));
  EXPECT_FALSE(f.buffer->canRedo());
  EXPECT_TRUE(f.buffer->getModified());  // the saved state went with the redo states
  ASSERT_TRUE(f.buffer->undo());
  EXPECT_EQ(f.m().state, State(2));
  ASSERT_TRUE(f.buffer->redo());
  EXPECT_EQ(f.m().state, State(9));
}

TEST(UndoBuffer, ChangesInsideBracketsMakeOneSnapshot) {
  Fixture f(10);
  EXPECT_EQ(f.buffer->beginUpdate(), 1);
  EXPECT_EQ(f.buffer->beginUpdate(), 2);
  f.change(State(1));
  f.change(State(2));
  f.buffer->endUpdate();
  f.change(State(3));
  EXPECT_EQ(f.m().saves, 0);
  f.buffer->endUpdate();
  EXPECT_EQ(f.m().saves, 1);
  f.buffer->beginUpdate();
  f.buffer->endUpdate();  // nothing reported: no snapshot
  EXPECT_EQ(f.m().saves, 1);
  EXPECT_FALSE(f.buffer->canUndo());
  f.change(State(4));  // outside brackets: at once
  EXPECT_EQ(f.m().saves, 2);
  ASSERT_TRUE(f.buffer->undo());
  EXPECT_EQ(f.m().state, State(3));
}

TEST(UndoBuffer, WithoutCapacityNothingIsKeptButChangesStillCount) {
  for (const std::int32_t capacity : {0, -5}) {
    Fixture f(capacity);
    f.buffer->setModified(false);
    f.change(State(1));
    EXPECT_EQ(f.m().saves, 0);
    EXPECT_FALSE(f.buffer->canUndo());
    EXPECT_FALSE(f.buffer->canRedo());
    EXPECT_TRUE(f.buffer->getModified());
    f.buffer->setModified(false);
    EXPECT_FALSE(f.buffer->getModified());
  }
}

TEST(UndoBuffer, ClearForgetsEverything) {
  Fixture f(10);
  f.change(State(1));
  f.change(State(2));
  f.buffer->setCanSave(true);
  f.buffer->clear();
  EXPECT_FALSE(f.buffer->canUndo());
  EXPECT_FALSE(f.buffer->canRedo());
  EXPECT_FALSE(f.buffer->getCanSave());
  EXPECT_FALSE(f.buffer->getModified());
}

TEST(UndoBuffer, AFailedLoadLeavesBufferAndModelAtTheStateTheyShowed) {
  for (const bool delta : {false, true}) {
    SCOPED_TRACE(delta ? "with deltas" : "whole snapshots");
    Fixture f(10, delta);
    for (std::uint8_t n = 1; n <= 3; ++n) f.change(State(n));
    ASSERT_TRUE(f.buffer->undo());  // at state 2, states 1 and 3 are deltas now

    for (const bool undo : {true, false}) {
      f.m().failNextLoad = true;
      const int loads = f.m().loads;
      EXPECT_FALSE(undo ? f.buffer->undo() : f.buffer->redo());
      // The half-read snapshot was replaced by the state shown before.
      EXPECT_EQ(f.m().loads, loads + 2);
      EXPECT_EQ(f.m().state, State(2));
      EXPECT_TRUE(f.buffer->canUndo());
      EXPECT_TRUE(f.buffer->canRedo());
    }
    // Every kept state is still intact.
    ASSERT_TRUE(f.buffer->undo());
    EXPECT_EQ(f.m().state, State(1));
    ASSERT_TRUE(f.buffer->redo());
    ASSERT_TRUE(f.buffer->redo());
    EXPECT_EQ(f.m().state, State(3));
  }
}

TEST(UndoBuffer, AFailedSnapshotIsReportedAndKeepsTheStates) {
  for (const bool delta : {false, true}) {
    SCOPED_TRACE(delta ? "with deltas" : "whole snapshots");
    Fixture f(10, delta);
    f.change(State(1));
    f.change(State(2));
    f.buffer->setModified(false);

    f.m().failNextSave = [] { throw std::bad_alloc(); };
    EXPECT_THROW(f.change(State(3)), EUndoOutOfMemory);
    // The model shows a state that no kept snapshot holds: it counts as modified.
    EXPECT_TRUE(f.buffer->getModified());
    EXPECT_FALSE(f.buffer->canRedo());

    f.m().failNextSave = [] { throw EWriteError(); };
    EXPECT_THROW(f.change(State(4)), EWriteError);

    ASSERT_TRUE(f.buffer->undo());
    EXPECT_EQ(f.m().state, State(1));
    ASSERT_TRUE(f.buffer->redo());
    EXPECT_EQ(f.m().state, State(2));
    f.change(State(5));
    ASSERT_TRUE(f.buffer->undo());
    EXPECT_EQ(f.m().state, State(2));

    // Once a snapshot failed no kept state holds what the model shows: a step takes it first and
    // a failed one gives it back.
    f.m().failNextSave = [] { throw EWriteError(); };
    EXPECT_THROW(f.change(State(6)), EWriteError);
    f.m().failNextLoad = true;
    const int loads = f.m().loads;
    EXPECT_FALSE(f.buffer->undo());
    EXPECT_EQ(f.m().loads, loads + 2);
    EXPECT_EQ(f.m().state, State(6));
    EXPECT_TRUE(f.buffer->canUndo());
    // Nor does a source that cannot write what it shows get asked to read anything.
    f.m().failNextSave = [] { throw EWriteError(); };
    EXPECT_FALSE(f.buffer->undo());
    EXPECT_EQ(f.m().loads, loads + 2);
    EXPECT_EQ(f.m().state, State(6));
    // Once taken, the step goes through.
    ASSERT_TRUE(f.buffer->undo());
    EXPECT_EQ(f.m().state, State(1));
  }
}

TEST(UndoBuffer, MemoryUndoStreamReadsAndWritesTheItem) {
  TMemoryUndoItem item;
  {
    TMemoryUndoStream stream(item);
    const Bytes ten(10, 1);
    EXPECT_EQ(stream.write(ten.data(), 10), 10);
    EXPECT_EQ(item.content->size(), 10u);  // the larger of the end and the growth step (0 + 4)
    const std::uint8_t two = 2;
    EXPECT_EQ(stream.write(&two, 1), 1);
    EXPECT_EQ(item.content->size(), 26u);  // 10 + 16
    EXPECT_EQ(stream.getSize(), 11);
    EXPECT_EQ(stream.seek(-20, TSeekOrigin::soCurrent), -9);  // no clamping
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(stream.write(&byte, 1), 0);
    EXPECT_EQ(stream.seek(-1, TSeekOrigin::soEnd), 10);
    EXPECT_EQ(stream.read(&byte, 5), 1);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(stream.read(&byte, 1), 0);
    stream.setSize(4);
    EXPECT_EQ(stream.getPosition(), 4);
  }
  EXPECT_EQ(*item.content, Bytes(4, 1));  // cut to the stream's size
  TMemoryUndoStream again(item);
  EXPECT_EQ(again.getSize(), 4);
}

TEST(UndoBuffer, MockBufferKeepsOnlyItsFlags) {
  const IPtr<IUndoBuffer> mock = CreateMockUndoBuffer();
  EXPECT_FALSE(mock->canUndo());
  EXPECT_FALSE(mock->canRedo());
  EXPECT_TRUE(mock->undo());
  EXPECT_TRUE(mock->redo());
  mock->changed(1);
  EXPECT_FALSE(mock->getModified());
  mock->setModified(true);
  mock->setCanSave(true);
  EXPECT_TRUE(mock->getModified());
  EXPECT_TRUE(mock->getCanSave());
  mock->clear();
  EXPECT_FALSE(mock->getModified());
  EXPECT_FALSE(mock->getCanSave());
}

// Notes that name the bytes they were made with.
struct TNamedNotes final : TUndoStateNotes {
  explicit TNamedNotes(Bytes bytes) : bytes(std::move(bytes)) {}
  Bytes bytes;
};

// A source that notes each state it saves and, on every step, checks that the states it is given
// are whole and come with their own notes: the one wanted and the one it shows.
class TNotingModel final : public Implements<TSafeInterfacedObject, IUndoDataSource> {
 public:
  void loadState(TStream& stream) override {
    Bytes bytes(static_cast<std::size_t>(stream.getSize() - stream.getPosition()));
    stream.readBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    state = std::move(bytes);
  }
  void saveState(TStream& stream) override { stream.writeBuffer(state.data(), std::int64_t(state.size())); }
  std::shared_ptr<const TUndoStateNotes> saveNotedState(TStream& stream) override {
    saveState(stream);
    return std::make_shared<TNamedNotes>(state);
  }
  void loadStep(TStream& stream, const TUndoStepStates& states) override {
    const auto* wanted = dynamic_cast<const TNamedNotes*>(states.wantedNotes);
    const auto* shown = dynamic_cast<const TNamedNotes*>(states.shownNotes);
    ASSERT_TRUE(wanted && shown);
    EXPECT_EQ(Bytes(states.wanted.begin(), states.wanted.end()), wanted->bytes);
    EXPECT_EQ(Bytes(states.shown.begin(), states.shown.end()), shown->bytes);
    EXPECT_EQ(shown->bytes, state);
    ++steps;
    loadState(stream);
    EXPECT_EQ(state, wanted->bytes);
  }

  Bytes state;
  int steps = 0;
};

TEST(UndoBuffer, AStepGivesItsSourceBothStatesWithTheirNotes) {
  for (const bool delta : {false, true}) {
    SCOPED_TRACE(delta ? "with deltas" : "whole snapshots");
    const IPtr<IUndoDataSource> source = make<TNotingModel>();
    auto& model = *static_cast<TNotingModel*>(source.get());
    const IPtr<IUndoBuffer> buffer = CreateUndoBuffer(source.get(), 8, delta);
    for (std::uint8_t n = 0; n < 5; ++n) {
      model.state = State(n);
      buffer->changed(1);
    }
    std::mt19937 random(7);
    for (int step = 0; step < 40; ++step) {
      const bool back = buffer->canUndo() && (!buffer->canRedo() || random() % 2 == 0);
      ASSERT_TRUE(back ? buffer->undo() : buffer->redo());
    }
    EXPECT_EQ(model.steps, 40);
  }
}

}  // namespace
}  // namespace quorix
