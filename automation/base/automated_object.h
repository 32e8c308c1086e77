// The base of every automation object: calls by name through a table each class declares beside its
// typed methods, the indexable list protocol of automation collections and its enumerator.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "automation/base/automation_error.h"
#include "automation/base/variant.h"
#include "core/base/interfaced_objects.h"

namespace quorix {

using TDispID = std::int32_t;

// How a named member is called: as a method, read as a property or written as one.
enum class TInvokeKind : std::uint8_t { method, propertyGet, propertyPut };

// Calls by name. A name is looked up once (ASCII case ignored) and then called by its number.
struct IDispatch : virtual IInterface {
  static constexpr TGUID iid = "{00020400-0000-0000-C000-000000000046}"_guid;
  // DISP_E_UNKNOWNNAME for a name the object has no member of.
  virtual TDispID getIDsOfNames(std::string_view name) = 0;
  // DISP_E_UNKNOWNNAME for an unknown number or a kind the member lacks, DISP_E_BADPARAMCOUNT for a
  // wrong count, DISP_E_TYPEMISMATCH for an argument of the wrong kind.
  virtual TVariant invoke(TDispID member, TInvokeKind kind, std::span<const TVariant> arguments) = 0;
};

class TAutomatedObject;

// The named members of one class: methods, and properties whose getter and setter are the typed
// get<Name>/set<Name> methods.
class TDispatchTable {
 public:
  using TCall = std::function<TVariant(TAutomatedObject& self, std::span<const TVariant> arguments)>;

  template <class M>
  TDispatchTable& method(std::string name, M member) {
    _members.push_back({std::move(name), Bind(member), ArgCount(member), nullptr, 0});
    return *this;
  }
  template <class G>
  TDispatchTable& property(std::string name, G getter) {
    _members.push_back({std::move(name), Bind(getter), ArgCount(getter), nullptr, 0});
    _members.back().isProperty = true;
    return *this;
  }
  template <class G, class S>
  TDispatchTable& property(std::string name, G getter, S setter) {
    _members.push_back({std::move(name), Bind(getter), ArgCount(getter), Bind(setter), ArgCount(setter)});
    _members.back().isProperty = true;
    return *this;
  }

  TDispID find(std::string_view name) const;
  TVariant invoke(TAutomatedObject& self, TDispID member, TInvokeKind kind,
                  std::span<const TVariant> arguments) const;

 private:
  struct TMember {
    std::string name;
    TCall call;  // the method, or the property's getter
    std::size_t count;
    TCall put;
    std::size_t putCount;
    bool isProperty = false;
  };

  template <class C, class R, class... A>
  static constexpr std::size_t ArgCount(R (C::*)(A...)) {
    return sizeof...(A);
  }
  template <class C, class R, class... A>
  static constexpr std::size_t ArgCount(R (C::*)(A...) const) {
    return sizeof...(A);
  }
  template <class C, class R, class... A>
  static TCall Bind(R (C::*member)(A...)) {
    return [member](TAutomatedObject& self, std::span<const TVariant> arguments) {
      return Call<C, R, A...>(self, arguments, [member](C& object, A... values) -> R {
        return (object.*member)(std::forward<A>(values)...);
      });
    };
  }
  template <class C, class R, class... A>
  static TCall Bind(R (C::*member)(A...) const) {
    return [member](TAutomatedObject& self, std::span<const TVariant> arguments) {
      return Call<C, R, A...>(self, arguments, [member](C& object, A... values) -> R {
        return (object.*member)(std::forward<A>(values)...);
      });
    };
  }
  template <class C, class R, class... A, class F>
  static TVariant Call(TAutomatedObject& self, std::span<const TVariant> arguments, const F& typed) {
    C& object = dynamic_cast<C&>(self);
    return [&]<std::size_t... I>(std::index_sequence<I...>)->TVariant {
      std::tuple<std::decay_t<A>...> values{arguments[I].template as<std::decay_t<A>>()...};
      if constexpr (std::is_void_v<R>) {
        typed(object, std::get<I>(values)...);
        return {};
      } else {
        return TVariant(typed(object, std::get<I>(values)...));
      }
    }
    (std::index_sequence_for<A...>{});
  }

  std::vector<TMember> _members;
};

// Answers IDispatch through the class's table. The dispatch interface's identifier names the
// object's own automation interface; the base keeps nothing of it.
class TAutomatedObject : public Implements<TSafeInterfacedObject, IDispatch> {
 public:
  explicit TAutomatedObject(const TGUID& dispatchInterface);

  TDispID getIDsOfNames(std::string_view name) override;
  TVariant invoke(TDispID member, TInvokeKind kind, std::span<const TVariant> arguments) override;

 protected:
  // The named members of the class; the base has none.
  virtual const TDispatchTable& dispatchTable() const;
};

// An automation object owned by another: it keeps its controller alive while it lives.
class TControlledAutomatedObject : public TAutomatedObject {
 public:
  TControlledAutomatedObject(IInterface* controller, const TGUID& dispatchInterface);

 protected:
  IInterface* controller() const noexcept { return _controller.get(); }

 private:
  IPtr<IInterface> _controller;
};

// The list protocol of automation collections; indexes run from 0 to count - 1.
struct IVariantList : virtual IInterface {
  static constexpr TGUID iid = "{9DD7707F-D7A5-403A-B0E1-B54C3DCE10C1}"_guid;
  virtual std::int32_t getCount() = 0;
  virtual TVariant getItem(std::int32_t index) = 0;
};

struct IEnumVARIANT : virtual IInterface {
  static constexpr TGUID iid = "{00020404-0000-0000-C000-000000000046}"_guid;
  // S_OK when all count were delivered into items, else S_FALSE; fetched may be nullptr.
  virtual HRESULT Next(std::uint32_t count, TVariant* items, std::uint32_t* fetched) = 0;
  virtual HRESULT Skip(std::uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  // E_INVALIDARG without a place for the result.
  virtual HRESULT Clone(IPtr<IEnumVARIANT>* enumerator) = 0;
};

// Walks an IVariantList; the list's failures pass through.
class CEnumVARIANT : public Implements<TSafeInterfacedObject, IEnumVARIANT> {
 public:
  CEnumVARIANT(IPtr<IVariantList> list, std::int32_t current);

  HRESULT Next(std::uint32_t count, TVariant* items, std::uint32_t* fetched) override;
  HRESULT Skip(std::uint32_t count) override;
  HRESULT Reset() override;
  HRESULT Clone(IPtr<IEnumVARIANT>* enumerator) override;

 private:
  IPtr<IVariantList> _list;
  std::int64_t _current;
};

// The enumerator of a list's _NewEnum, starting at start.
IPtr<IInterface> newEnumVariant(IVariantList* list, std::int32_t start);

// The value of text properties an automation wrapper leaves empty.
inline std::string emptyText() {
  return {};
}

}  // namespace quorix
