// Counted interfaces: IInterface with identifier-based QueryInterface, and IPtr<T>, the counted
// reference that every holder of an interface uses.
//
// Every interface derives virtually from IInterface (directly or through its parent interface)
// and names its identifier:
//
//   struct IChangeEvents : virtual IInterface {
//     static constexpr TGUID iid = "{684E5351-53BA-4551-9985-10EBA6184977}"_guid;
//     virtual void changed(IInterface* sender, std::uint32_t flags) = 0;
//   };
//
// Classes implement interfaces through the safe bases of core/interfaced_objects.h.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/base/guid.h"

namespace quorix {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

struct IInterface {
  static constexpr TGUID iid = "{00000000-0000-0000-C000-000000000046}"_guid;

  // On success stores the interface (counted) in *obj and returns S_OK; otherwise stores nullptr
  // and returns E_NOINTERFACE. *obj is a pointer to the interface named by iid, so only code that
  // knows that type may use or release it. With obj == nullptr the call only answers whether the
  // interface exists and takes no reference.
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

template <class T>
concept Interface = requires {
  { T::iid } -> std::convertible_to<TGUID>;
}
&&std::is_base_of_v<IInterface, T>;

// A counted reference. Taking a pointer adds a reference, dropping it releases one.
template <class T>
class IPtr {
 public:
  IPtr() noexcept = default;
  IPtr(std::nullptr_t) noexcept {}
  IPtr(T* p) noexcept : _p(p) {
    if (_p) _p->_AddRef();
  }
  IPtr(const IPtr& other) noexcept : IPtr(other._p) {}
  IPtr(IPtr&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> IPtr(const IPtr<U>& other)
  noexcept : IPtr(other.get()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> IPtr(IPtr<U>&& other)
  noexcept : _p(other.detach()) {}

  ~IPtr() {
    if (_p) _p->_Release();
  }

  IPtr& operator=(const IPtr& other) noexcept {
    IPtr(other).swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& other) noexcept {
    IPtr(std::move(other)).swap(*this);
    return *this;
  }
  IPtr& operator=(T* p) noexcept {
    IPtr(p).swap(*this);
    return *this;
  }
  IPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Takes over a reference that the caller already holds (no _AddRef).
  static IPtr adopt(T* p) noexcept {
    IPtr r;
    r._p = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* detach() noexcept { return std::exchange(_p, nullptr); }

  void reset() noexcept {
    if (T* p = std::exchange(_p, nullptr)) p->_Release();
  }
  void swap(IPtr& other) noexcept { std::swap(_p, other._p); }

  T* get() const noexcept { return _p; }
  T* operator->() const noexcept { return _p; }
  T& operator*() const noexcept { return *_p; }
  explicit operator bool() const noexcept { return _p != nullptr; }

  // The object's answer to QueryInterface for I; empty when it has no such interface.
  template <Interface I>
  IPtr<I> query() const;

  friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a._p == b._p; }
  friend bool operator==(const IPtr& a, std::nullptr_t) noexcept { return a._p == nullptr; }

 private:
  T* _p = nullptr;
};

// QueryInterface for I on any interface pointer (nullptr gives an empty reference).
template <Interface I>
IPtr<I> query(IInterface* intf) {
  if (!intf) return nullptr;
  void* obj = nullptr;
  if (intf->QueryInterface(I::iid, &obj) != S_OK) return nullptr;
  return IPtr<I>::adopt(static_cast<I*>(obj));
}

template <class T>
template <Interface I>
IPtr<I> IPtr<T>::query() const {
  return quorix::query<I>(_p);
}

// Whether the object answers the identifier at all.
inline bool Supports(IInterface* intf, const TGUID& iid) {
  return intf && intf->QueryInterface(iid, nullptr) == S_OK;
}

}  // namespace quorix
