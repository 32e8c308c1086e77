// The six safe bases of the object model. They differ only in who counts the references:
//   TSafeUncountedObject    nobody; never freed by releasing
//   TSafeInterfacedObject   the object itself
//   TSafeControlledObject   the object itself, holding a counted reference to its controller
//   TSafeContainedObject    the controller, for every face but the object's own IInterface
//   TSafeAggregatedObject   the controller, and queries on its outward faces go to the controller
// A class implements interfaces by naming them after its base:
//
//   class CUpdateLock : public Implements<TSafeAggregatedObject, IUpdateLock> { ... };
//
// Objects are made with make<T>(...), which drops the construction reference. An object held as a
// plain data member keeps that reference, so releasing never frees it; its holder's destructor does.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"

namespace quorix {

// The outward face of an aggregated object; it has no operations of its own.
struct IOuterIdentity : virtual IInterface {
  static constexpr TGUID iid = "{86BEDCE1-70C5-4D46-99B6-A5B65BC507D5}"_guid;
};

// The face through which an aggregated object answers for itself alone.
struct IInnerIdentity : virtual IInterface {
  static constexpr TGUID iid = "{15D91E18-DCE0-439C-92AF-0EE71FC11535}"_guid;
};

class TSafeBaseObject;

// One row of an interface table written out by hand (for faces held apart from the object, or
// interfaces that are virtual bases): answers iid when it is I's, storing the face with a
// reference taken through it (none for obj == nullptr).
template <Interface I>
bool AnswerFace(I* face, const TGUID& iid, void** obj) {
  if (iid != I::iid) return false;
  if (obj) {
    face->_AddRef();
    *obj = face;
  }
  return true;
}

// Asked of QueryInterface, hands out the implementing object itself, uncounted.
inline constexpr TGUID ObjCastGUID = "{708074AD-DD1B-48EA-B5C3-85C9F1ADEA67}"_guid;

// The object behind an interface, or nullptr when it is not one of the safe bases. For an outward
// face of an aggregated object this is the controller's object, as for any other of its queries.
TSafeBaseObject* ImplementingObject(IInterface* intf);

// The common root: supplies the own query over the interfaces each class names.
class TSafeBaseObject : public virtual IInterface {
 public:
  TSafeBaseObject(const TSafeBaseObject&) = delete;
  TSafeBaseObject& operator=(const TSafeBaseObject&) = delete;
  virtual ~TSafeBaseObject() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return ownQuery(iid, obj); }

  // Runs after the most derived constructor (make<T> calls it).
  virtual void afterConstruction() {}
  // Destroys the object now. A counting object that is still referenced raises EInvalidPointer and
  // stays alive. Bases with another lifetime rule (streamable objects) override it.
  virtual void free();

 protected:
  TSafeBaseObject() = default;

  virtual void beforeDestruction() {}
  // The object's interface table: answers the identifiers its class and ancestors implement,
  // storing the interface with a reference taken through that interface (none for obj == nullptr).
  virtual bool getInterface(const TGUID& iid, void** obj);
  // QueryInterface over the interface table alone.
  HRESULT ownQuery(const TGUID& iid, void** obj);
};

namespace implements_detail {

template <class... Is>
struct Faces : Is... {};

template <class F, class I>
struct Prepend;
template <class... Is, class I>
struct Prepend<Faces<Is...>, I> {
  using type = Faces<I, Is...>;
};

template <class I, class... All>
inline constexpr bool IsParentOfAnother = ((!std::is_same_v<I, All> && std::is_base_of_v<I, All>) || ...);

template <class AllList, class... Is>
struct SelectFaces;
template <class... All>
struct SelectFaces<Faces<All...>> {
  using type = Faces<>;
};
template <class... All, class I, class... Rest>
struct SelectFaces<Faces<All...>, I, Rest...> {
  using rest = typename SelectFaces<Faces<All...>, Rest...>::type;
  using type = std::conditional_t<IsParentOfAnother<I, All...>, rest, typename Prepend<rest, I>::type>;
};

// The listed interfaces without those that another listed one derives from: a parent listed beside
// its child is the child's own face, not a second copy.
template <class... Is>
using FacesOf = typename SelectFaces<Faces<Is...>, Is...>::type;

}  // namespace implements_detail

// Adds the listed interfaces to the interface table of Base. A parent interface may be listed
// beside its child: both then name the same face.
template <class Base, Interface... Intfs>
class Implements : public Base, public implements_detail::FacesOf<Intfs...> {
 public:
  using Base::Base;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return (answer<Intfs>(iid, obj) || ...) || Base::getInterface(iid, obj);
  }

 private:
  template <class I>
  bool answer(const TGUID& iid, void** obj) {
    if (iid != I::iid) return false;
    if (obj) {
      I* face = this;
      face->_AddRef();
      *obj = face;
    }
    return true;
  }
};

// Creates an object of one of the safe bases and completes its construction.
template <class T, class... Args>
requires std::is_base_of_v<TSafeBaseObject, T> T* make(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  obj->afterConstruction();
  return obj;
}

// A base whose counting does nothing: _AddRef and _Release return -1 and never free.
class TSafeUncountedObject : public TSafeBaseObject {
 public:
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
};

// The reference-counted base of nearly every class. The count is 1 while constructing, so that
// references taken and dropped by a constructor do not destroy the object; make<T> then drops it.
class TSafeInterfacedObject : public TSafeBaseObject {
 public:
  std::int32_t _AddRef() override { return ownAddRef(); }
  std::int32_t _Release() override { return ownRelease(); }
  void afterConstruction() override;

  std::int32_t getRefCount() const noexcept { return _references.load(std::memory_order_relaxed); }

 protected:
  TSafeInterfacedObject() = default;

  // Runs when the last reference goes, with the count at 1. A hook that takes a new reference keeps
  // the object alive; one that raises leaves it alive and the exception propagates.
  virtual void beforeLastRelease() {}
  void beforeDestruction() override;

  std::int32_t ownAddRef() noexcept { return _references.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::int32_t ownRelease();

  // A face of the object that counts on the object itself, whoever else counts its other faces.
  template <class Face>
  class TOwnFace final : public Face {
   public:
    explicit TOwnFace(TSafeInterfacedObject& owner) : _owner(owner) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return _owner.ownQuery(iid, obj); }
    std::int32_t _AddRef() override { return _owner.ownAddRef(); }
    std::int32_t _Release() override { return _owner.ownRelease(); }

   private:
    TSafeInterfacedObject& _owner;
  };

 private:
  std::atomic<std::int32_t> _references{1};
};

// Counts itself and keeps its controller alive for as long as it lives (iterators keep their
// collection this way).
class TSafeControlledObject : public TSafeInterfacedObject {
 public:
  explicit TSafeControlledObject(IInterface* controller) : _controller(controller) {}

  const IPtr<IInterface>& getController() const noexcept { return _controller; }

 private:
  IPtr<IInterface> _controller;
};

// An object whose lifetime follows its owner (the controller): its own IInterface counts on the
// object, every other face on the controller. The controller must hold the object, through that
// IInterface, for as long as the controller lives.
class TSafeContainedObject : public TSafeInterfacedObject {
 public:
  explicit TSafeContainedObject(IInterface* controller) : _controller(controller) {}

  std::int32_t _AddRef() override { return _controller ? _controller->_AddRef() : ownAddRef(); }
  std::int32_t _Release() override { return _controller ? _controller->_Release() : ownRelease(); }

  IPtr<IInterface> getController() const { return IPtr<IInterface>(_controller); }

  // Walks the chain of owners from this object: the first that is a T, or nullptr.
  template <class T>
  T* getOwner() {
    for (TSafeBaseObject* current = this; current;) {
      if (T* found = dynamic_cast<T*>(current)) return found;
      current = ownerOf(current);
    }
    return nullptr;
  }
  // The same walk, for the first object that answers iid; stores that interface (counted).
  bool getOwner(const TGUID& iid, void** obj);
  template <Interface I>
  IPtr<I> getOwnerInterface() {
    void* obj = nullptr;
    if (!getOwner(I::iid, &obj)) return nullptr;
    return IPtr<I>::adopt(static_cast<I*>(obj));
  }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  // The object implementing the controller of a contained object; nullptr for anything else.
  static TSafeBaseObject* ownerOf(TSafeBaseObject* obj);

  IInterface* _controller;
  TOwnFace<IInterface> _own{*this};
};

// An extra interface served by a part of an aggregate. Its outward faces (IOuterIdentity and the
// interfaces of descendants) ask the controller first and count on it; IInnerIdentity and its own
// IInterface answer for the part alone and count on it. A controller that serves the part's
// interfaces asks the part's own IInterface, never an outward face (which would ask it back).
class TSafeAggregatedObject : public Implements<TSafeInterfacedObject, IOuterIdentity> {
 public:
  explicit TSafeAggregatedObject(IInterface* controller) : _controller(controller) {}

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return _controller ? _controller->_AddRef() : ownAddRef(); }
  std::int32_t _Release() override { return _controller ? _controller->_Release() : ownRelease(); }

  IPtr<IInterface> getController() const { return IPtr<IInterface>(_controller); }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  IInterface* _controller;
  TOwnFace<IInnerIdentity> _inner{*this};
};

// The identity of the whole an interface belongs to: for a part of an aggregate the controller's
// IInterface, for anything else the object's own IInterface.
IPtr<IInterface> GetOuterIdentity(IInterface* intf);
// The identity of the object itself: for a part of an aggregate the part's own IInterface.
IPtr<IInterface> GetInnerIdentity(IInterface* intf);

}  // namespace quorix
