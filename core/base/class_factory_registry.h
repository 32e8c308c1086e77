// The registry of class factories: stored names mapped to functions that create an interface, for
// objects a stream stores as interface records (usually parts aggregated in, or contained by, an
// owner that the stream passes as controller). The names are written into files.
#pragma once

#include <string>
#include <string_view>

#include "core/base/class_registry.h"
#include "core/base/interfaces.h"

namespace quorix {

// Creates a new, empty object and returns one of its interfaces; the object reads its contents
// afterwards. controller: the owner the object is aggregated in or contained by, or nullptr.
using TClassFactoryFunc = IPtr<IInterface> (*)(IInterface* controller);

// Each carries the name concerned as its whole message.
class EClassFactoryRegistry : public Exception {
 public:
  using Exception::Exception;
};
class EDuplicatedClassFactoryName : public EClassFactoryRegistry {
 public:
  using EClassFactoryRegistry::EClassFactoryRegistry;
};
class EClassFactoryNotFound : public EClassFactoryRegistry {
 public:
  using EClassFactoryRegistry::EClassFactoryRegistry;
};

struct IClassFactoryRegistry : virtual IInterface {
  // Its own identifier: the class registry's is taken.
  static constexpr TGUID iid = "{435A0D1C-93A6-47F7-A876-03A06A545479}"_guid;

  // Registering the same function under the same name again does nothing.
  virtual void registerFactory(TClassFactoryFunc factory, std::string_view name) = 0;
  // Removes every entry that holds the function.
  virtual void unregister(TClassFactoryFunc factory) = 0;
  virtual bool contains(TClassFactoryFunc factory) = 0;
  virtual TClassFactoryFunc getFactory(std::string_view name) = 0;
};

// A sorted dictionary of names (ordinal, case-sensitive) to factory functions.
class CClassFactoryRegistry : public Implements<CNameRegistry<TClassFactoryFunc>, IClassFactoryRegistry> {
 public:
  // The dictionary's own search by name stays visible beside the search by value.
  using CNameRegistry::contains;

  void registerFactory(TClassFactoryFunc factory, std::string_view name) override;
  void unregister(TClassFactoryFunc factory) override;
  bool contains(TClassFactoryFunc factory) override;
  TClassFactoryFunc getFactory(std::string_view name) override;
};

}  // namespace quorix
