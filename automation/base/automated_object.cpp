/*
 * Runs calls by name and walks automation lists. A caller first turns a name into a number with
 * getIDsOfNames, then passes that number to invoke; both go to the table the object's class
 * returns from dispatchTable, which checks kind and argument count before calling the bound
 * method. CEnumVARIANT separately steps through an IVariantList, keeping only a position and a
 * reference to the list.
 */
#include "automation/base/automated_object.h"

#include <algorithm>

namespace quorix {

namespace {

// Folds A to Z only, whatever the locale; other bytes, such as those of Cyrillic letters, must
// match exactly.
bool SameNameAscii(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

[[noreturn]] void UnknownName(std::string_view name) {
  throw EAutomationError(DISP_E_UNKNOWNNAME, "Неизвестное имя: " + std::string(name));
}

}  // namespace

// The number is the index in order of registration, and the first match wins if a name was
// registered twice.
TDispID TDispatchTable::find(std::string_view name) const {
  for (std::size_t i = 0; i < _members.size(); ++i) {
    if (SameNameAscii(_members[i].name, name)) return static_cast<TDispID>(i);
  }
  UnknownName(name);
}

TVariant TDispatchTable::invoke(TAutomatedObject& self, TDispID member, TInvokeKind kind,
                                std::span<const TVariant> arguments) const {
  if (member < 0 || static_cast<std::size_t>(member) >= _members.size()) UnknownName(std::to_string(member));
  const TMember& entry = _members[static_cast<std::size_t>(member)];
  const bool put = kind == TInvokeKind::propertyPut;
  // A write needs a setter and a read needs a property. The method kind is let through for a
  // property too, and then runs its getter.
  if ((put && !entry.put) || (kind == TInvokeKind::propertyGet && !entry.isProperty)) UnknownName(entry.name);
  // Getter and setter have their own counts: a plain property takes 0 arguments to read and 1 to
  // write.
  if (arguments.size() != (put ? entry.putCount : entry.count))
    throw EAutomationError(DISP_E_BADPARAMCOUNT, "Неверное число аргументов: " + entry.name);
  return (put ? entry.put : entry.call)(self, arguments);
}

TAutomatedObject::TAutomatedObject(const TGUID&) {}

TDispID TAutomatedObject::getIDsOfNames(std::string_view name) {
  return dispatchTable().find(name);
}

TVariant TAutomatedObject::invoke(TDispID member, TInvokeKind kind, std::span<const TVariant> arguments) {
  return dispatchTable().invoke(*this, member, kind, arguments);
}

// A class that doesn't override this has no members, so any name or number given to it ends in
// DISP_E_UNKNOWNNAME.
const TDispatchTable& TAutomatedObject::dispatchTable() const {
  static const TDispatchTable none;
  return none;
}

TControlledAutomatedObject::TControlledAutomatedObject(IInterface* controller, const TGUID& dispatchInterface)
    : TAutomatedObject(dispatchInterface), _controller(controller) {}

CEnumVARIANT::CEnumVARIANT(IPtr<IVariantList> list, std::int32_t current)
    : _list(std::move(list)), _current(current) {}

// With 5 items, position 3 and a count of 4, it delivers 2, leaves the position at 5 and returns
// S_FALSE. The size is asked anew on each call, so items added between calls are still reached.
HRESULT CEnumVARIANT::Next(std::uint32_t count, TVariant* items, std::uint32_t* fetched) {
  const std::int32_t size = _list->getCount();
  std::uint32_t delivered = 0;
  while (delivered < count && _current < size) {
    items[delivered] = _list->getItem(static_cast<std::int32_t>(_current));
    ++delivered;
    ++_current;
  }
  if (fetched) *fetched = delivered;
  return delivered == count ? S_OK : S_FALSE;
}

HRESULT CEnumVARIANT::Skip(std::uint32_t count) {
  _current += count;
  return _current < _list->getCount() ? S_OK : S_FALSE;
}

HRESULT CEnumVARIANT::Reset() {
  _current = 0;
  return S_OK;
}

HRESULT CEnumVARIANT::Clone(IPtr<IEnumVARIANT>* enumerator) {
  if (!enumerator) return E_INVALIDARG;
  CEnumVARIANT* copy = make<CEnumVARIANT>(_list, 0);
  // Set after construction because the position is 64 bits wide while the constructor takes 32.
  // The copy shares the list but then moves on its own.
  copy->_current = _current;
  *enumerator = copy;
  return S_OK;
}

IPtr<IInterface> newEnumVariant(IVariantList* list, std::int32_t start) {
  return IPtr<IEnumVARIANT>(make<CEnumVARIANT>(list, start));
}

}  // namespace quorix
