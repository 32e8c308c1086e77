/*
 * Maps names to factory functions over the shared name dictionary: creation looks up the key,
 * while removal and membership scan the values.
 */
#include "core/base/class_factory_registry.h"

namespace quorix {

void CClassFactoryRegistry::registerFactory(TClassFactoryFunc factory, std::string_view name) {
  addOnce<EDuplicatedClassFactoryName>(std::string(name), factory);
}

void CClassFactoryRegistry::unregister(TClassFactoryFunc factory) {
  removeValue(factory);
}

bool CClassFactoryRegistry::contains(TClassFactoryFunc factory) {
  return indexOfValue(factory) >= 0;
}

TClassFactoryFunc CClassFactoryRegistry::getFactory(std::string_view name) {
  const std::string key(name);
  TClassFactoryFunc factory = nullptr;
  // The lookup's result decides, not the pointer: a name registered with nullptr returns nullptr.
  if (!tryGetValue(key, factory)) throw EClassFactoryNotFound(key);
  return factory;
}

}  // namespace quorix
