// Snapshot undo. After every change the owner of the data (an IUndoDataSource) writes its whole
// state into a memory stream; undo and redo hand an older or newer snapshot back to it to read.
// With deltas on, every kept snapshot but the current one is a byte-level delta against its
// neighbour towards the current one, so memory holds one whole snapshot plus deltas.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/list.h"

namespace quorix {

// What a source keeps beside the bytes of a snapshot (where its parts lie, say) to read a step to
// or from it faster; the buffer holds it for the source and hands it back with those bytes.
struct TUndoStateNotes {
  virtual ~TUndoStateNotes() = default;
};

// An undo or redo step as its source reads it: the whole bytes and notes of the state wanted and of
// the state shown.
struct TUndoStepStates {
  std::span<const std::uint8_t> wanted;
  const TUndoStateNotes* wantedNotes = nullptr;
  std::span<const std::uint8_t> shown;
  const TUndoStateNotes* shownNotes = nullptr;
};

struct IUndoDataSource : virtual IInterface {
  static constexpr TGUID iid = "{BFB1AF59-DE56-4DB6-A5EF-6238412A95D5}"_guid;
  // Reads the whole state from the stream. A read that fails part-way is then given the state
  // shown before, through restoreState.
  virtual void loadState(TStream& stream) = 0;
  // Writes the whole state into the stream.
  virtual void saveState(TStream& stream) = 0;
  // Reads back the state shown before a failed loadState; a source that keeps something beside
  // its stored state (what the failed read replaced) puts it back here.
  virtual void restoreState(TStream& stream) { loadState(stream); }
  // saveState, giving the notes the source wants back with these bytes; by default none.
  virtual std::shared_ptr<const TUndoStateNotes> saveNotedState(TStream& stream) {
    saveState(stream);
    return nullptr;
  }
  // loadState of a step, the stream holding states.wanted: the source may leave alone what the
  // shown and the wanted state share. By default the wanted state is read whole.
  virtual void loadStep(TStream& stream, const TUndoStepStates& states) {
    (void)states;
    loadState(stream);
  }
};

struct IUndoBuffer : virtual IInterface {
  static constexpr TGUID iid = "{B957EB35-E2C8-4642-887C-A397CC8D930E}"_guid;
  // Whether the state shown differs from the saved one.
  virtual bool getModified() = 0;
  virtual bool canUndo() = 0;
  virtual bool canRedo() = 0;
  virtual bool getCanSave() = 0;
  // True: counts as modified until the next setModified (false). False: the state shown is saved.
  virtual void setModified(bool value) = 0;
  virtual void setCanSave(bool value) = 0;
  virtual void clear() = 0;
  // Hands the previous (next) state to the source; false when that failed, and then the buffer
  // and the source stay at the state they were at. Callers check canUndo (canRedo) first.
  virtual bool undo() = 0;
  virtual bool redo() = 0;
  // Brackets: the changes reported inside make one snapshot when the outermost bracket closes.
  virtual std::int32_t beginUpdate() = 0;
  virtual void endUpdate() = 0;
  // Reports a change: a snapshot now, or when the bracket closes. Every caller passes 1. A snapshot
  // that fails raises (EUndoOutOfMemory when memory ran out) and leaves the kept states as they
  // were; the buffer then counts as modified, the state shown being none of them.
  virtual void changed(std::int32_t reason) = 0;
};

// A snapshot could not be kept for want of memory.
class EUndoOutOfMemory : public Exception {
 public:
  EUndoOutOfMemory() : Exception("Out of memory: the undo step was not stored") {}
};

// One kept state: a whole snapshot or a delta. A kept item is replaced, never changed in place,
// so copies of it share its bytes.
struct TMemoryUndoItem {
  std::shared_ptr<std::vector<std::uint8_t>> content = std::make_shared<std::vector<std::uint8_t>>();
  // The source's notes on the whole snapshot, also while content is a delta.
  std::shared_ptr<const TUndoStateNotes> notes;
};

// A stream over the bytes of one item. The item's storage grows in the steps of the lists and is
// cut to the stream's size when the stream is destroyed.
class TMemoryUndoStream final : public TStream {
 public:
  explicit TMemoryUndoStream(TMemoryUndoItem& item);
  ~TMemoryUndoStream() override;

  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  // Returns the new position without clamping it.
  std::int64_t seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t getSize() override { return _size; }
  void setSize(std::int64_t size) override;

 private:
  void growTo(std::int64_t length);
  // What readBuffer took from the window, counted into the position; the window anew.
  void takeWindow() noexcept;
  void pointWindow() noexcept;

  std::vector<std::uint8_t>& _item;
  std::int64_t _size;
  std::int64_t _position = 0;
};

class CMemoryUndoBuffer final : public Implements<TSafeInterfacedObject, IUndoBuffer> {
 public:
  // A negative capacity counts as 0: the buffer keeps nothing.
  CMemoryUndoBuffer(IUndoDataSource* source, std::int32_t capacity, bool delta);

  bool getModified() override { return _current != _persistent; }
  bool canUndo() override { return _current > 0; }
  bool canRedo() override { return _current < _items->getCount() - 1; }
  bool getCanSave() override { return _can_save; }
  void setModified(bool value) override { _persistent = value ? ModifiedMark : _current; }
  void setCanSave(bool value) override { _can_save = value; }
  void clear() override;
  bool undo() override { return step(_current - 1); }
  bool redo() override { return step(_current + 1); }
  std::int32_t beginUpdate() override { return ++_update_count; }
  void endUpdate() override;
  void changed(std::int32_t reason) override;

 private:
  // _persistent when the state shown counts as modified whatever is kept.
  static constexpr std::int32_t ModifiedMark = -2;

  void snapshot();
  bool step(std::int32_t target);
  void load(const TMemoryUndoItem& item, const TMemoryUndoItem& shown);
  void restore(const TMemoryUndoItem& item);

  IPtr<IList<TMemoryUndoItem>> _items;
  IPtr<IUndoDataSource> _source;
  std::int32_t _capacity;
  bool _delta;
  std::int32_t _current = -1;     // the state the source shows, -1 when empty
  std::int32_t _persistent = -1;  // the saved state; -1 none, ModifiedMark flagged as modified
  std::atomic<std::int32_t> _update_count{0};
  bool _is_dirty = false;
  bool _can_save = false;
  // The source shows the current item's state: no snapshot failed since it was read or taken.
  // When it does not, a step first takes the state shown, to give it back should the step fail.
  bool _shown_kept = true;
};

// An undo buffer that keeps no snapshots, for data without undo.
class CMockUndoBuffer final : public Implements<TSafeInterfacedObject, IUndoBuffer> {
 public:
  bool getModified() override { return _modified; }
  bool canUndo() override { return false; }
  bool canRedo() override { return false; }
  bool getCanSave() override { return _can_save; }
  void setModified(bool value) override { _modified = value; }
  void setCanSave(bool value) override { _can_save = value; }
  void clear() override { _can_save = _modified = false; }
  bool undo() override { return true; }
  bool redo() override { return true; }
  std::int32_t beginUpdate() override { return 0; }
  void endUpdate() override {}
  void changed(std::int32_t) override {}

 private:
  bool _can_save = false;
  bool _modified = false;
};

IPtr<IUndoBuffer> CreateUndoBuffer(IUndoDataSource* source, std::int32_t capacity, bool delta);
IPtr<IUndoBuffer> CreateMockUndoBuffer();

}  // namespace quorix
