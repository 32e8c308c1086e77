// Lists of entities: the children of a group, the lists that editors pass around, and the selection
// of a project, which keeps the entities' selected flags right and tells the project once per batch
// of changes. No list owns its entities.
#pragma once

#include <cstdint>
#include <functional>

#include "core/base/list.h"
#include "core/base/update.h"

namespace quorix {

class TEntity;

struct IEntityList : virtual ITypedList<TEntity*> {
  static constexpr TGUID iid = "{569038DF-4164-4958-9350-310A91687DFA}"_guid;
  // Takes the item at from out and inserts it at to (an index at or past the end appends); answers
  // the index at which it now stands. The list operation move does the same.
  virtual std::int32_t moveItem(std::int32_t from, std::int32_t to) = 0;
};

// Brackets batch the changes: the project hears of them once, when the outermost bracket closes.
struct ISelectedEntityList : virtual IEntityList {
  static constexpr TGUID iid = "{AFB706F3-56B2-4A5E-8329-65676C3D5C95}"_guid;
  virtual void beginUpdate() = 0;
  // Closing the outermost bracket tells the project of a change made inside it when notify is true,
  // and drops the change when it is false.
  virtual void endUpdate(bool notify) = 0;
};

class CEntityList : public CClassList<TEntity>, public virtual IEntityList {
 public:
  // -1 for nullptr, also when the list holds nullptr.
  std::int32_t indexOf(TEntity* const& entity) override;
  void move(std::int32_t from, std::int32_t to) override;
  std::int32_t moveItem(std::int32_t from, std::int32_t to) override;

 protected:
  // The interfaces are virtual bases, shared with the selection's, so the table is written out.
  bool getInterface(const TGUID& iid, void** obj) override;
};

// Told after the selection changed.
using TSelectionChanged = std::function<void()>;

// Adding, inserting, deleting and clearing keep the entities' selected flags and report a change;
// the other list operations (setItem, move, sort, truncate, ...) do neither. remove deletes each
// occurrence through deleteAt, so each reports a change.
class CSelectedEntityList final : public CEntityList, public virtual ISelectedEntityList {
 public:
  explicit CSelectedEntityList(TSelectionChanged onChanged);

  // add appends through insert.
  std::int32_t insert(std::int32_t index, TEntity* const& entity) override;
  void deleteAt(std::int32_t index) override;
  void clear() override;

  void beginUpdate() override;
  void endUpdate(bool notify) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  // Outside brackets the handler hears of it at once; inside, or while the handler runs, the change
  // waits for the outermost endUpdate.
  void reportChange();
  // Runs the handler for a pending change, and once more for a change the handler itself made; a
  // change made during that second run stays pending.
  void flush(bool notify);

  TSelectionChanged _onChanged;
  TSimpleLock _updates;
  bool _dirty = false;
  TBinaryLock _lock;
};

IPtr<IEntityList> CreateEntityList();
IPtr<ISelectedEntityList> CreateSelectedEntityList(TSelectionChanged onChanged);

}  // namespace quorix
