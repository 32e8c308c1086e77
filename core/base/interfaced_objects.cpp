/*
 * Implements counting, destruction and interface queries for the safe bases. A query runs through
 * the virtual getInterface, from the most derived table down to TSafeBaseObject; an aggregated
 * part asks its controller first. The object's own count starts at 1, afterConstruction takes it
 * to 0, and a later release that reaches 0 leads through beforeLastRelease to free. Contained and
 * aggregated objects answer for their own IInterface with a separate face, so that a controller
 * can hold them without counting on itself.
 */
#include "core/base/interfaced_objects.h"

namespace quorix {

TSafeBaseObject* ImplementingObject(IInterface* intf) {
  void* obj = nullptr;
  if (!intf || intf->QueryInterface(ObjCastGUID, &obj) != S_OK) return nullptr;
  return static_cast<TSafeBaseObject*>(obj);
}

void TSafeBaseObject::free() {
  // When this throws, delete is not reached and the object stays whole.
  beforeDestruction();
  delete this;
}

bool TSafeBaseObject::getInterface(const TGUID& iid, void** obj) {
  if (iid == ObjCastGUID) {
    if (obj) *obj = this;  // the object itself, not an interface: nothing is counted
    return true;
  }
  if (iid == IInterface::iid) {
    if (obj) {
      IInterface* face = this;
      face->_AddRef();
      *obj = face;
    }
    return true;
  }
  return false;
}

HRESULT TSafeBaseObject::ownQuery(const TGUID& iid, void** obj) {
  if (getInterface(iid, obj)) return S_OK;
  if (obj) *obj = nullptr;
  return E_NOINTERFACE;
}

void TSafeInterfacedObject::afterConstruction() {
  TSafeBaseObject::afterConstruction();
  // Not ownRelease, which would destroy the object on reaching 0.
  _references.fetch_sub(1, std::memory_order_release);
}

void TSafeInterfacedObject::beforeDestruction() {
  if (_references.load(std::memory_order_acquire) != 0) throw EInvalidPointer();
  // References taken and dropped by the destructor must not start a second destruction.
  _references.fetch_add(1, std::memory_order_relaxed);
  TSafeBaseObject::beforeDestruction();
}

std::int32_t TSafeInterfacedObject::ownRelease() {
  if (const std::int32_t left = _references.fetch_sub(1, std::memory_order_acq_rel) - 1; left != 0) {
    return left;
  }
  // The hook runs with the count back at 1, so a reference taken and dropped inside it goes 1, 2,
  // 1 and starts no second last release. If the hook keeps one, the final decrement goes from 2 to
  // 1 and the object lives on.
  _references.fetch_add(1, std::memory_order_relaxed);
  try {
    beforeLastRelease();
  } catch (...) {
    _references.fetch_sub(1, std::memory_order_acq_rel);
    throw;
  }
  const std::int32_t left = _references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) free();
  return left;
}

bool TSafeContainedObject::getInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::iid) {
    if (obj) {
      _own._AddRef();
      *obj = static_cast<IInterface*>(&_own);
    }
    return true;
  }
  return TSafeInterfacedObject::getInterface(iid, obj);
}

TSafeBaseObject* TSafeContainedObject::ownerOf(TSafeBaseObject* obj) {
  auto* contained = dynamic_cast<TSafeContainedObject*>(obj);
  return contained ? ImplementingObject(contained->_controller) : nullptr;
}

bool TSafeContainedObject::getOwner(const TGUID& iid, void** obj) {
  // Starts with this object itself; an object that is not contained is still asked, but ends the
  // walk.
  for (TSafeBaseObject* current = this; current; current = ownerOf(current)) {
    IInterface* face = current;
    if (face->QueryInterface(iid, obj) == S_OK) return true;
  }
  return false;
}

HRESULT TSafeAggregatedObject::QueryInterface(const TGUID& iid, void** obj) {
  // IInnerIdentity is kept from the controller, which could otherwise answer in the part's place.
  if (_controller && iid != IInnerIdentity::iid) {
    if (_controller->QueryInterface(iid, obj) == S_OK) return S_OK;
  }
  return ownQuery(iid, obj);
}

bool TSafeAggregatedObject::getInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::iid || iid == IInnerIdentity::iid) {
    if (obj) {
      _inner._AddRef();
      // The inner face is both the part's IInterface and its IInnerIdentity.
      if (iid == IInnerIdentity::iid) {
        *obj = static_cast<IInnerIdentity*>(&_inner);
      } else {
        *obj = static_cast<IInterface*>(&_inner);
      }
    }
    return true;
  }
  return Implements::getInterface(iid, obj);
}

namespace {

IPtr<IInterface> IdentityThrough(IInterface* intf, IInterface* face) {
  return query<IInterface>(face ? face : intf);
}

}  // namespace

IPtr<IInterface> GetOuterIdentity(IInterface* intf) {
  if (!intf) return nullptr;
  // Asked for IInterface, the outward face passes the query to the controller, which gives the
  // identity of the whole.
  const IPtr<IOuterIdentity> outer = query<IOuterIdentity>(intf);
  return IdentityThrough(intf, outer.get());
}

IPtr<IInterface> GetInnerIdentity(IInterface* intf) {
  if (!intf) return nullptr;
  // The inner face answers from the part's own table, bypassing the controller.
  const IPtr<IInnerIdentity> inner = query<IInnerIdentity>(intf);
  return IdentityThrough(intf, inner.get());
}

}  // namespace quorix
