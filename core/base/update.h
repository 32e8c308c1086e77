// Update locks: an object that batches its changes carries a CUpdateLock as a part of its
// aggregate. Code that changes the object brackets the change and reports it:
//
//   BeginUpdateLock(texture);
//   ... change it ...
//   NotifyChanged(texture);
//   EndUpdateLock(texture);
//
// and the lock tells the object's connected targets once, through IChangeEvents, when the
// outermost bracket closes (at once for a change reported outside any bracket). Also the two
// re-entrance guards of the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

inline constexpr std::uint32_t AllUpdateFlags = 0xFFFFFFFFu;

struct IUpdateLock : virtual IInterface {
  static constexpr TGUID iid = "{8FD1913A-5A8D-4278-B6CA-F3C12A57804F}"_guid;
  // Opens a bracket; only the flags in mask go out with the next notification.
  virtual void beginUpdate(std::uint32_t mask) = 0;
  virtual void endUpdate() = 0;
  virtual void changed(IInterface* sender, std::uint32_t flags) = 0;
};

// The event an update lock fires: sender changed, flags say what.
struct IChangeEvents : virtual IInterface {
  static constexpr TGUID iid = "{684E5351-53BA-4551-9985-10EBA6184977}"_guid;
  virtual void changed(IInterface* sender, std::uint32_t flags) = 0;
};

// Counts nested brackets and turns the changes reported inside them into one notification. Its
// controller is the object whose changes it batches.
class CUpdateLock : public Implements<TSafeAggregatedObject, IUpdateLock> {
 public:
  explicit CUpdateLock(IInterface* controller) : Implements(controller) {}

  void beginUpdate(std::uint32_t mask) override;
  void endUpdate() override;
  void changed(IInterface* sender, std::uint32_t flags) override;

 private:
  void notify();

  std::atomic<std::int32_t> _updateCount{0};
  bool _isDirty = false;
  std::uint32_t _flags = 0;
  std::uint32_t _mask = AllUpdateFlags;
};

// A new lock aggregated into controller. Returns the lock's own IInterface: the controller keeps it
// for as long as it lives and answers IUpdateLock with it.
IPtr<IInterface> CreateUpdateLock(IInterface* controller);

// These find the lock of the whole object that intf belongs to, and do nothing when it has none.
void BeginUpdateLock(IInterface* intf, std::uint32_t mask = AllUpdateFlags);
void EndUpdateLock(IInterface* intf);
void NotifyChanged(IInterface* intf, std::uint32_t flags = 0);

// The nesting count of begin-update and end-update brackets; the owner does its deferred work when
// the outermost bracket closes. A guard of the main thread, not a lock between threads.
struct TSimpleLock {
  std::int32_t _count = 0;

  // True when this opened the outermost bracket.
  bool lock() noexcept { return _count++ == 0; }
  // True when this closed the outermost bracket.
  bool unlock() noexcept { return --_count == 0; }
  bool locked() const noexcept { return _count != 0; }
};

// A re-entrance guard of the main thread: a routine that finds it set skips its work.
//
//   TBinaryLock::TGuard guard(_lock);
//   if (!guard) return;
struct TBinaryLock {
  bool _locked = false;

  bool locked() const noexcept { return _locked; }

  // Sets the lock for its own lifetime, unless it was already set; clears it only if it set it.
  class TGuard {
   public:
    explicit TGuard(TBinaryLock& lock) noexcept : _lock(lock), _acquired(!lock._locked) {
      _lock._locked = true;
    }
    ~TGuard() {
      if (_acquired) _lock._locked = false;
    }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

    // True when this guard set the lock, so the guarded work may run.
    explicit operator bool() const noexcept { return _acquired; }

   private:
    TBinaryLock& _lock;
    bool _acquired;
  };
};

}  // namespace quorix
