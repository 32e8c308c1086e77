// Class references and the registry that maps stored names to classes.
//
// A class reference (TClass) is the one TMetaClass object of a class: its own name, its parent and
// whatever class-level operations its kind of class adds (streamable classes add their virtual
// constructor, core/class_io.h). Class references are constant-initialised, so they can be used
// by any initialisation of any unit.
//
// The names a registry holds are written into files: they must stay exactly as registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"
#include "core/base/list.h"

namespace quorix {

class TMetaClass {
 public:
  constexpr TMetaClass(const char* name, const TMetaClass* parent) noexcept : _name(name), _parent(parent) {}
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;
  virtual ~TMetaClass() = default;

  // The class's own name.
  std::string_view getClassName() const noexcept { return _name; }
  const TMetaClass* getClassParent() const noexcept { return _parent; }
  // Whether the class is this class or descends from it.
  bool inheritsFrom(const TMetaClass& other) const noexcept {
    for (const TMetaClass* cls = this; cls; cls = cls->_parent) {
      if (cls == &other) return true;
    }
    return false;
  }

 private:
  const char* _name;
  const TMetaClass* _parent;
};

using TClass = const TMetaClass*;

// Each carries the name concerned as its whole message.
class EClassRegistry : public Exception {
 public:
  using Exception::Exception;
};
// A class that does not descend from the registry's base class was to be registered.
class EWrongClassBase : public EClassRegistry {
 public:
  using EClassRegistry::EClassRegistry;
};
// Another class is already registered under the name.
class EDuplicatedClassName : public EClassRegistry {
 public:
  using EClassRegistry::EClassRegistry;
};
// A name, or a class, that is not registered.
class EClassNotFound : public EClassRegistry {
 public:
  using EClassRegistry::EClassRegistry;
};

// A sorted dictionary of names (ordinal, case-sensitive): the common ground of the class registry
// and the class factory registry. Removal and membership are linear scans over the entries.
template <class V>
class CNameRegistry : public CDictionary<V> {
 public:
  CNameRegistry() : CDictionary<V>(true) {}

 protected:
  // Adds the entry; the same value under the name already is nothing, another raises EDuplicate.
  template <class EDuplicate>
  void addOnce(const std::string& name, V value) {
    V registered{};
    if (this->tryGetValue(name, registered)) {
      if (registered == value) return;
      throw EDuplicate(name);
    }
    this->add(name, value);
  }
  // The position of the first entry holding the value, or -1.
  std::int32_t indexOfValue(V value) {
    std::int32_t index = 0;
    for (const V registered : this->getValues()) {
      if (registered == value) return index;
      ++index;
    }
    return -1;
  }
  void removeValue(V value) {
    for (std::int32_t index = indexOfValue(value); index >= 0; index = indexOfValue(value)) {
      this->remove(this->getKey(index));
    }
  }
};

struct IClassRegistry : virtual IInterface {
  static constexpr TGUID iid = "{C202F111-FAA8-49C8-AFB1-C1310ADA698C}"_guid;

  // Registers the class under the name, or under its own name when the name is empty. Registering
  // the same class under the same name again does nothing.
  virtual void registerClass(TClass cls, std::string_view name = {}) = 0;
  // Removes every entry that holds the class.
  virtual void unregister(TClass cls) = 0;
  virtual bool contains(TClass cls) = 0;
  // The name the class is registered under (the first entry in the registry's order).
  virtual std::string getName(TClass cls) = 0;
  virtual TClass getClass(std::string_view name) = 0;
};

// A sorted dictionary of names (ordinal, case-sensitive) to classes that descend from one base.
class CClassRegistry : public Implements<CNameRegistry<TClass>, IClassRegistry> {
 public:
  // The dictionary's own search by name stays visible beside the search by value.
  using CNameRegistry::contains;

  // baseClass: the class every registered class must descend from, or nullptr for none.
  explicit CClassRegistry(TClass baseClass);

  void registerClass(TClass cls, std::string_view name = {}) override;
  void unregister(TClass cls) override;
  bool contains(TClass cls) override;
  std::string getName(TClass cls) override;
  TClass getClass(std::string_view name) override;

 private:
  TClass _baseClass;
};

}  // namespace quorix
