/*
 * Keeps ordered entity lists, and a selection list that sets an entity's selected flag on entry
 * and clears it on removal. Such a change marks the list dirty and calls the handler at once, or
 * waits while updates are locked and is reported with the others when the lock opens. Reordering
 * touches neither flags nor handler.
 */
#include "scene/entities/figures_entity_list.h"

#include "scene/entities/figures.h"

namespace quorix {

bool CEntityList::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IEntityList>(this, iid, obj) || CClassList<TEntity>::getInterface(iid, obj);
}

bool CSelectedEntityList::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<ISelectedEntityList>(this, iid, obj) || CEntityList::getInterface(iid, obj);
}

std::int32_t CEntityList::indexOf(TEntity* const& entity) {
  return entity ? CClassList<TEntity>::indexOf(entity) : -1;
}

void CEntityList::move(std::int32_t from, std::int32_t to) {
  moveItem(from, to);
}

std::int32_t CEntityList::moveItem(std::int32_t from, std::int32_t to) {
  // The list's own operations: moving changes neither selected flags nor the selection.
  TEntity* const entity = at(from);
  // The target index counts after the removal: moving 0 to 2 in A, B, C leaves B, C, then gives B,
  // C, A.
  CList<TEntity*>::deleteAt(from);
  return CList<TEntity*>::insert(to, entity);
}

CSelectedEntityList::CSelectedEntityList(TSelectionChanged onChanged) : _onChanged(std::move(onChanged)) {}

std::int32_t CSelectedEntityList::insert(std::int32_t index, TEntity* const& entity) {
  TEntity* const item = entity;  // the reference may point into the storage
  const std::int32_t at = CEntityList::insert(index, item);
  item->setSelected(true);
  reportChange();
  return at;
}

void CSelectedEntityList::deleteAt(std::int32_t index) {
  // Must precede the removal, after which the index no longer names this entity.
  at(index)->setSelected(false);
  CEntityList::deleteAt(index);
  reportChange();
}

void CSelectedEntityList::clear() {
  if (getCount() == 0) return;
  for (std::int32_t i = 0; i < getCount(); ++i) at(i)->setSelected(false);
  CEntityList::clear();
  reportChange();
}

void CSelectedEntityList::beginUpdate() {
  _updates.lock();
}

void CSelectedEntityList::endUpdate(bool notify) {
  // With notify false the pending change is dropped, not kept for later.
  if (_updates.unlock()) flush(notify);
}

void CSelectedEntityList::reportChange() {
  _dirty = true;
  if (!_updates.locked()) flush(true);
}

void CSelectedEntityList::flush(bool notify) {
  // Inside a running handler a closing bracket does nothing: the running flush picks the change up.
  const TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  // A handler that edits the selection marks it dirty again, and the second pass reports that.
  // Edits made during the second call wait for the next flush, so a handler that edits every time
  // cannot loop forever.
  for (int pass = 0; pass < 2; ++pass) {
    if (!_dirty) continue;
    _dirty = false;
    if (notify && _onChanged) _onChanged();
  }
}

IPtr<IEntityList> CreateEntityList() {
  return make<CEntityList>();
}

IPtr<ISelectedEntityList> CreateSelectedEntityList(TSelectionChanged onChanged) {
  return make<CSelectedEntityList>(std::move(onChanged));
}

}  // namespace quorix
