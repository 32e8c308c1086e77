/*
 * Maps names to classes in one dictionary, checking ancestry on entry; failed lookups in either
 * direction raise EClassNotFound.
 */
#include "core/base/class_registry.h"

namespace quorix {

CClassRegistry::CClassRegistry(TClass baseClass) : _baseClass(baseClass) {}

void CClassRegistry::registerClass(TClass cls, std::string_view name) {
  const std::string key(name.empty() ? cls->getClassName() : name);
  // inheritsFrom counts the class itself, so the base class can be registered too.
  if (_baseClass && !cls->inheritsFrom(*_baseClass)) throw EWrongClassBase(key);
  addOnce<EDuplicatedClassName>(key, cls);
}

void CClassRegistry::unregister(TClass cls) {
  removeValue(cls);
}

bool CClassRegistry::contains(TClass cls) {
  return indexOfValue(cls) >= 0;
}

std::string CClassRegistry::getName(TClass cls) {
  // A class registered as "B" and then as "A" yields "A", the first in sorted order.
  const std::int32_t index = indexOfValue(cls);
  if (index < 0) throw EClassNotFound(std::string(cls->getClassName()));
  return getKey(index);
}

TClass CClassRegistry::getClass(std::string_view name) {
  const std::string key(name);
  TClass cls = nullptr;
  if (!tryGetValue(key, cls)) throw EClassNotFound(key);
  return cls;
}

}  // namespace quorix
