#include "core/base/update.h"

#include "core/base/events.h"

namespace quorix {

void CUpdateLock::beginUpdate(std::uint32_t mask) {
  _updateCount.fetch_add(1, std::memory_order_acq_rel);
  _mask &= mask;
}

void CUpdateLock::endUpdate() {
  if (_updateCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0 && _isDirty) notify();
}

void CUpdateLock::changed(IInterface* /*sender*/, std::uint32_t flags) {
  _flags |= flags;
  if (_updateCount.load(std::memory_order_acquire) != 0) {
    _isDirty = true;
  } else {
    notify();
  }
}

void CUpdateLock::notify() {
  const std::uint32_t flags = _flags & _mask;
  // Reset before anybody is told: changes made by the handlers start a batch of their own.
  _mask = AllUpdateFlags;
  _flags = 0;
  _isDirty = false;
  // Held for the whole notification: a handler that drops the last reference to the whole must
  // not destroy it, and this lock with it, under our feet.
  const IPtr<IInterface> controller = getController();
  if (const IPtr<IChangeEvents> own = query<IChangeEvents>(controller.get())) {
    own->changed(GetInnerIdentity(static_cast<IUpdateLock*>(this)).get(), flags);
  }
  for (const IPtr<IChangeEvents>& target : EventTargets<IChangeEvents>(controller.get())) {
    target->changed(controller.get(), flags);
  }
}

IPtr<IInterface> CreateUpdateLock(IInterface* controller) {
  IUpdateLock* lock = make<CUpdateLock>(controller);
  return GetInnerIdentity(lock);
}

namespace {

IPtr<IUpdateLock> LockOf(IInterface* intf) {
  return query<IUpdateLock>(GetOuterIdentity(intf).get());
}

}  // namespace

void BeginUpdateLock(IInterface* intf, std::uint32_t mask) {
  if (const IPtr<IUpdateLock> lock = LockOf(intf)) lock->beginUpdate(mask);
}

void EndUpdateLock(IInterface* intf) {
  if (const IPtr<IUpdateLock> lock = LockOf(intf)) lock->endUpdate();
}

void NotifyChanged(IInterface* intf, std::uint32_t flags) {
  if (const IPtr<IUpdateLock> lock = LockOf(intf)) lock->changed(intf, flags);
}

}  // namespace quorix
