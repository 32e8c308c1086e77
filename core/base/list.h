// The system's own containers: a growable list with typed descendants, a string list, dictionaries
// kept in a list of key-value entries, and the iterators over them. Every container is a counted
// object handed around through its interface, so it lives as long as somebody holds it:
//
//   IPtr<IList<IEntity>> parts = make<CInterfaceList<IEntity>>();
//   parts->add(entity);
//   for (const IPtr<IEntity>& part : parts) ...
//
// Items are stored by value, by the kind of T:
//   - an interface I is held as a counted IPtr<I>: taking one adds a reference, overwriting or
//     deleting it releases it;
//   - an object of the safe bases is listed through a plain pointer, written T* (or CClassList<T>),
//     which no list ever frees;
//   - anything else (numbers, strings, records) is copied.
// Index limits are the caller's to respect; debug builds check them.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/named_object.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace list_detail {

template <class T>
struct Item {
  static_assert(!std::is_base_of_v<TSafeBaseObject, T>,
                "objects are listed through plain pointers: write T* or use CClassList<T>");
  using type = T;
};

template <class T>
requires(std::is_base_of_v<IInterface, T> && !std::is_base_of_v<TSafeBaseObject, T>) struct Item<T> {
  using type = IPtr<T>;
};

}  // namespace list_detail

// What a container of T stores and hands out: IPtr<T> for an interface T, T itself otherwise.
template <class T>
using ListItem = typename list_detail::Item<T>::type;

// Whether items of type T may be moved inside a list by moving their bytes as one block. True for
// trivially copyable types and for counted references (a bare pointer whose reference moves with
// it); other types are moved item by item.
template <class T>
inline constexpr bool IsBlockMovable = std::is_trivially_copyable_v<T>;
template <class I>
inline constexpr bool IsBlockMovable<IPtr<I>> = true;

// True when a and b are equal.
template <class T>
using TEqual = std::function<bool(const ListItem<T>& a, const ListItem<T>& b)>;
// Negative when a comes before b, 0 when they are equal, positive when a comes after b.
template <class T>
using TCompare = std::function<std::int32_t(const ListItem<T>& a, const ListItem<T>& b)>;

template <class T>
struct IIterator;

// A sequence that can be walked from its start any number of times.
template <class T>
struct IIterable : virtual IInterface {
  // A new iterator positioned before the first item.
  virtual IPtr<IIterator<T>> getEnumerator() = 0;
  virtual std::int32_t getCount() = 0;
  virtual ListItem<T> getItem(std::int32_t index) = 0;
};

// One walk over a sequence. Every instance, whatever T, answers the same identifier.
template <class T>
struct IIterator : virtual IInterface {
  static constexpr TGUID iid = "{54FBC625-5EA8-4F88-8D88-69F4E62867EB}"_guid;
  // The iterator itself, so that an iterator can stand where a sequence is expected.
  virtual IPtr<IIterator<T>> getEnumerator() = 0;
  // The item at the current position.
  virtual ListItem<T> getCurrent() = 0;
  // Advances by one; false when the position is past the last item.
  virtual bool moveNext() = 0;
};

template <class T>
struct IList : virtual IIterable<T> {
  using Item = ListItem<T>;

  virtual void setItem(std::int32_t index, const Item& item) = 0;
  virtual Item getFirst() = 0;
  virtual Item getLast() = 0;
  virtual void setFirst(const Item& item) = 0;
  virtual void setLast(const Item& item) = 0;
  // Appends; returns the index of the new item.
  virtual std::int32_t add(const Item& item) = 0;
  // Inserts before index; an index at or past the end appends. Returns the index used.
  virtual std::int32_t insert(std::int32_t index, const Item& item) = 0;
  // Deletes the item at index ("delete" is a keyword in C++).
  virtual void deleteAt(std::int32_t index) = 0;
  // Takes the item at from out and puts it back at to; the others keep their order.
  virtual void move(std::int32_t from, std::int32_t to) = 0;
  // The first item i for which equal(item, i) holds; index is left alone when there is none.
  virtual bool find(const Item& item, const TEqual<T>& equal, std::int32_t& index) = 0;
  // Deletes every item i for which equal(item, i) holds.
  virtual void remove(const Item& item, const TEqual<T>& equal) = 0;
  // Empties the list and frees its storage, releasing everything it held.
  virtual void clear() = 0;
  // Empties the list but keeps its storage, and with it the items stored there until they are
  // overwritten or the list is cleared.
  virtual void truncate() = 0;
  // Sets the capacity to at least the count; may also shrink the storage to the count.
  virtual void reserve(std::int32_t capacity) = 0;
  // Quicksort: not stable.
  virtual void sort(const TCompare<T>& compare) = 0;
};

// A list that can search by the items' own equality: identity for pointers and interfaces.
template <class T>
struct ITypedList : virtual IList<T> {
  using Item = ListItem<T>;
  using IList<T>::find;
  using IList<T>::remove;

  // The index of the first equal item, or -1.
  virtual std::int32_t indexOf(const Item& item) = 0;
  virtual bool find(const Item& item, std::int32_t& index) = 0;
  // Deletes every equal item.
  virtual void remove(const Item& item) = 0;
};

struct IStringList : virtual ITypedList<std::string> {};

// A list of named objects that can be searched by name.
template <class T>
struct INamedObjectList : virtual IList<T> {
  // The first object whose name equals name, ignoring the case of ASCII letters; empty when none.
  virtual IPtr<T> findByName(std::string_view name) = 0;
};

// ---------------------------------------------------------------------------------------------
// Range-for over iterators and sequences, with or without the counted reference around them:
//   for (const std::string& key : dictionary->getKeys()) ...

struct TForEnd {};

template <class T>
class TForIterator {
 public:
  TForIterator() = default;
  explicit TForIterator(IPtr<IIterator<T>> iterator) : _iterator(std::move(iterator)) { ++*this; }

  ListItem<T> operator*() const { return _iterator->getCurrent(); }
  TForIterator& operator++() {
    if (_iterator && !_iterator->moveNext()) _iterator = nullptr;
    return *this;
  }
  bool operator==(TForEnd) const noexcept { return !_iterator; }

 private:
  IPtr<IIterator<T>> _iterator;
};

template <class T>
TForIterator<T> begin(IIterable<T>& items) {
  return TForIterator<T>(items.getEnumerator());
}
template <class T>
TForEnd end(IIterable<T>&) {
  return {};
}
template <class T>
TForIterator<T> begin(IIterator<T>& iterator) {
  return TForIterator<T>(iterator.getEnumerator());
}
template <class T>
TForEnd end(IIterator<T>&) {
  return {};
}
// An empty reference walks nothing.
template <class X>
requires requires(X& x) {
  begin(x);
}
auto begin(const IPtr<X>& items) {
  return items ? begin(*items) : decltype(begin(*items))();
}
template <class X>
requires requires(X& x) {
  end(x);
}
TForEnd end(const IPtr<X>&) {
  return {};
}

// ---------------------------------------------------------------------------------------------
// Iterators

// Walks a sequence by asking it on every step, so it sees items added and deleted meanwhile.
template <class T>
class CListIterator : public Implements<TSafeInterfacedObject, IIterator<T>> {
 public:
  explicit CListIterator(IPtr<IIterable<T>> list) : _list(std::move(list)) {}

  IPtr<IIterator<T>> getEnumerator() override { return this; }
  ListItem<T> getCurrent() override { return _list->getItem(_current); }
  bool moveNext() override {
    if (!_list) return false;
    ++_current;
    return _current < _list->getCount();
  }

 private:
  std::int32_t _current = -1;
  IPtr<IIterable<T>> _list;
};

// Walks an array shared with its owner (the plug-ins of one kind, for example).
template <class T>
class CArrayIterator : public Implements<TSafeInterfacedObject, IIterator<T>> {
 public:
  using Array = std::vector<ListItem<T>>;

  explicit CArrayIterator(std::shared_ptr<const Array> array) : _list(std::move(array)) {}

  IPtr<IIterator<T>> getEnumerator() override { return this; }
  ListItem<T> getCurrent() override { return (*_list)[static_cast<std::size_t>(_current)]; }
  bool moveNext() override {
    if (!_list) return false;
    ++_current;
    return static_cast<std::size_t>(_current) < _list->size();
  }

 private:
  std::int32_t _current = -1;
  std::shared_ptr<const Array> _list;
};

// ---------------------------------------------------------------------------------------------
// Lists

namespace list_detail {

// Moves the items at [from, to) one place up. Slot `to` must hold an empty value; slot `from`
// is left empty. What moved is not released: it lives on one place up.
template <class T>
void ShiftUp(T* items, std::int32_t from, std::int32_t to) {
  if (from >= to) return;
  if constexpr (IsBlockMovable<T>) {
    std::memmove(static_cast<void*>(items + from + 1), static_cast<const void*>(items + from),
                 sizeof(T) * static_cast<std::size_t>(to - from));
    ::new (static_cast<void*>(items + from)) T();
  } else {
    std::move_backward(items + from, items + to, items + to + 1);
    items[from] = T();
  }
}

// Moves the items at [from + 1, to) one place down. Slot `from` must hold an empty value; slot
// `to - 1` is left empty.
template <class T>
void ShiftDown(T* items, std::int32_t from, std::int32_t to) {
  if (from + 1 >= to) return;
  if constexpr (IsBlockMovable<T>) {
    std::memmove(static_cast<void*>(items + from), static_cast<const void*>(items + from + 1),
                 sizeof(T) * static_cast<std::size_t>(to - from - 1));
    ::new (static_cast<void*>(items + to - 1)) T();
  } else {
    std::move(items + from + 1, items + to, items + from);
    items[to - 1] = T();
  }
}

// Ordinal, case-sensitive comparison of two texts by their UTF-16 code units, as the wide strings
// they are stored as: -1, 0 or 1. UTF-8 bytes give the same order but for characters above U+FFFF,
// whose surrogates come before U+E000..U+FFFF.
std::int32_t CompareOrdinal(const std::string& a, const std::string& b) noexcept;

}  // namespace list_detail

// The generic growable list. The storage (its length is the capacity) grows in steps: by 4 up to a
// capacity of 8, by 16 up to 64, then by a quarter.
template <class T>
class CList : public TSafeInterfacedObject, public virtual IList<T> {
 public:
  using Item = ListItem<T>;

  CList() = default;

  IPtr<IIterator<T>> getEnumerator() override {
    return make<CListIterator<T>>(IPtr<IIterable<T>>(static_cast<IIterable<T>*>(this)));
  }
  std::int32_t getCount() override { return _count; }
  Item getItem(std::int32_t index) override { return at(index); }

  void setItem(std::int32_t index, const Item& item) override {
    assert(index >= 0 && index < _count);
    _items[index] = item;
  }
  Item getFirst() override { return at(0); }
  Item getLast() override { return at(_count - 1); }
  void setFirst(const Item& item) override { setItem(0, item); }
  void setLast(const Item& item) override { setItem(_count - 1, item); }

  std::int32_t add(const Item& item) override { return insert(_count, item); }

  std::int32_t insert(std::int32_t index, const Item& item) override {
    assert(index >= 0);
    Item value(item);  // item may be a reference into the storage that is about to move
    if (_count == _capacity) grow();
    if (index >= _count) {
      index = _count;
    } else {
      _items[_count] = Item();  // release what truncate left there before the block lands on it
      list_detail::ShiftUp(_items.get(), index, _count);
    }
    _items[index] = std::move(value);
    ++_count;
    return index;
  }

  void deleteAt(std::int32_t index) override {
    assert(index >= 0 && index < _count);
    _items[index] = Item();
    list_detail::ShiftDown(_items.get(), index, _count);
    --_count;
  }

  void move(std::int32_t from, std::int32_t to) override {
    assert(from >= 0 && from < _count && to >= 0 && to < _count);
    if (from == to) return;
    Item value = std::move(_items[from]);
    _items[from] = Item();
    if (to > from) {
      list_detail::ShiftDown(_items.get(), from, to + 1);
    } else {
      list_detail::ShiftUp(_items.get(), to, from);
    }
    _items[to] = std::move(value);
  }

  bool find(const Item& item, const TEqual<T>& equal, std::int32_t& index) override {
    for (std::int32_t i = 0; i < _count; ++i) {
      if (equal(item, _items[i])) {
        index = i;
        return true;
      }
    }
    return false;
  }

  void remove(const Item& item, const TEqual<T>& equal) override {
    const Item value(item);  // item may lie in the list itself
    for (std::int32_t i = 0; i < _count;) {
      if (equal(value, _items[i])) {
        deleteAt(i);
      } else {
        ++i;
      }
    }
  }

  void clear() override {
    truncate();
    setCapacity(0);
  }
  void truncate() override { _count = 0; }
  void reserve(std::int32_t capacity) override {
    const std::int32_t wanted = std::max(capacity, _count);
    if (wanted != _capacity) setCapacity(wanted);
  }

  void sort(const TCompare<T>& compare) override {
    if (_count > 1) quickSort(0, _count - 1, compare);
  }

  // Exchanges two items.
  void swap(std::int32_t i, std::int32_t j) {
    assert(i >= 0 && i < _count && j >= 0 && j < _count);
    std::swap(_items[i], _items[j]);
  }

  std::int32_t getCapacity() const noexcept { return _capacity; }
  // The storage as one block (nullptr without storage): valid until the list next changes.
  Item* data() noexcept { return _items.get(); }
  // The item at index, in place: valid until the list next changes.
  const Item& at(std::int32_t index) const {
    assert(index >= 0 && index < _count);
    return _items[index];
  }

 private:
  void grow() {
    const std::int32_t step = _capacity > 64 ? _capacity / 4 : _capacity > 8 ? 16 : 4;
    setCapacity(_capacity + step);
  }

  // Reallocates the storage; slots beyond the old capacity start empty, slots beyond the new one
  // are released.
  void setCapacity(std::int32_t capacity) {
    std::unique_ptr<Item[]> items;
    if (capacity > 0) {
      items = std::make_unique<Item[]>(static_cast<std::size_t>(capacity));
      std::move(_items.get(), _items.get() + std::min(capacity, _capacity), items.get());
    }
    _items = std::move(items);
    _capacity = capacity;
  }

  void quickSort(std::int32_t lo, std::int32_t hi, const TCompare<T>& compare) {
    std::int32_t i = lo;
    do {
      i = lo;
      std::int32_t j = hi;
      const Item pivot = _items[static_cast<std::uint32_t>(lo + hi) >> 1];
      do {
        while (compare(_items[i], pivot) < 0) ++i;
        while (compare(_items[j], pivot) > 0) --j;
        if (i <= j) {
          if (i != j) std::swap(_items[i], _items[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (lo < j) quickSort(lo, j, compare);
      lo = i;
    } while (i < hi);
  }

  std::unique_ptr<Item[]> _items;
  std::int32_t _capacity = 0;
  std::int32_t _count = 0;
};

// A list of pointers or interfaces that searches by identity: the same pointer or reference.
// T is an interface (items are counted) or a pointer type.
template <class T>
class CPointerList : public CList<T>, public virtual ITypedList<T> {
  static_assert(std::is_pointer_v<T> || std::is_base_of_v<IInterface, T>,
                "a pointer list holds pointers or interfaces");

 public:
  using Item = ListItem<T>;
  using CList<T>::find;
  using CList<T>::remove;

  std::int32_t indexOf(const Item& item) override {
    for (std::int32_t i = 0, n = this->getCount(); i < n; ++i) {
      if (this->at(i) == item) return i;
    }
    return -1;
  }
  bool find(const Item& item, std::int32_t& index) override {
    const std::int32_t found = indexOf(item);
    if (found < 0) return false;
    index = found;
    return true;
  }
  void remove(const Item& item) override {
    CList<T>::remove(item, [](const Item& a, const Item& b) { return a == b; });
  }
};

// A list of objects through plain pointers. It never frees them: their owner does.
template <class T>
class CClassList : public CPointerList<T*> {
  static_assert(std::is_class_v<T>, "a class list holds objects");
};

// A list of counted interface references.
template <class T>
class CInterfaceList : public CPointerList<T> {
  static_assert(std::is_base_of_v<IInterface, T> && !std::is_base_of_v<TSafeBaseObject, T>,
                "an interface list holds interfaces");
};

// A list of named objects, searched by name.
template <class T>
class CNamedObjectList : public CList<T>, public virtual INamedObjectList<T> {
  static_assert(std::is_base_of_v<INamedObject, T>, "a named-object list holds named objects");

 public:
  IPtr<T> findByName(std::string_view name) override {
    for (std::int32_t i = 0, n = this->getCount(); i < n; ++i) {
      const IPtr<T>& item = this->at(i);
      if (SameText(item->getName(), name)) return item;
    }
    return nullptr;
  }
};

// A list of texts. Searching follows the case sensitivity chosen at creation; remove(item) always
// deletes exactly equal texts only.
class CStringList : public CList<std::string>, public virtual IStringList {
 public:
  explicit CStringList(bool case_sensitive) : _case_sensitive(case_sensitive) {}

  using CList<std::string>::find;
  using CList<std::string>::remove;

  std::int32_t indexOf(const std::string& item) override;
  bool find(const std::string& item, std::int32_t& index) override;
  void remove(const std::string& item) override;

 private:
  bool _case_sensitive;
};

// ---------------------------------------------------------------------------------------------
// Dictionaries

template <class K, class V>
struct TDictionaryEntry {
  ListItem<K> entryKey{};
  ListItem<V> entryValue{};
};

template <class K, class V>
inline constexpr bool IsBlockMovable<TDictionaryEntry<K, V>> =
    IsBlockMovable<ListItem<K>>&& IsBlockMovable<ListItem<V>>;

class EDictionary : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* KeyNotInDict = "key not in dict";
inline constexpr const char* KeyAlreadyInDict = "key already in dict";

namespace list_detail {

template <class K, class V>
struct IDictionary : virtual IInterface {
  using Key = ListItem<K>;
  using Value = ListItem<V>;

  // The keys, then the values, in entry order.
  virtual IPtr<IIterator<K>> getKeys() = 0;
  virtual IPtr<IIterator<V>> getValues() = 0;
  virtual std::int32_t getCount() = 0;
  virtual Key getKey(std::int32_t index) = 0;
  // True when the key is present, with index its entry; otherwise index is where it belongs.
  virtual bool find(const Key& key, std::int32_t& index) = 0;
  virtual bool contains(const Key& key) = 0;
  // The value of the key; value is empty and the result false when the key is missing.
  virtual bool tryGetValue(const Key& key, Value& value) = 0;
  // Raises EDictionary "key not in dict" when the key is missing.
  virtual Value getValue(const Key& key) = 0;
  // Replaces the entry of the key, or adds one.
  virtual void setValue(const Key& key, const Value& value) = 0;
  // Raises EDictionary "key already in dict" when the key is present; returns the new entry's index.
  virtual std::int32_t add(const Key& key, const Value& value) = 0;
  // Raises EDictionary "key not in dict" when the key is missing.
  virtual void remove(const Key& key) = 0;
  virtual void clear() = 0;
};

template <class... A>
struct Dictionary;
template <class K, class V>
struct Dictionary<K, V> {
  using type = IDictionary<K, V>;
};
template <class V>
struct Dictionary<V> {
  using type = IDictionary<std::string, V>;
};
template <>
struct Dictionary<> {
  using type = IDictionary<std::string, std::string>;
};

}  // namespace list_detail

// IDictionary<K, V>; IDictionary<T> is IDictionary<std::string, T>; IDictionary<> maps texts to texts.
template <class... A>
using IDictionary = typename list_detail::Dictionary<A...>::type;

// Steps over the entries of a dictionary; the two below hand out their keys or their values.
template <class K, class V>
class CDictionaryIterator : public TSafeInterfacedObject {
 public:
  using Entries = CList<TDictionaryEntry<K, V>>;

  explicit CDictionaryIterator(IPtr<Entries> entries) : _list(std::move(entries)) {}

 protected:
  bool step() {
    if (!_list) return false;
    ++_current;
    return _current < _list->getCount();
  }
  const TDictionaryEntry<K, V>& entry() const { return _list->at(_current); }

 private:
  std::int32_t _current = -1;
  IPtr<Entries> _list;
};

template <class K, class V>
class CDictionaryKeysIterator : public Implements<CDictionaryIterator<K, V>, IIterator<K>> {
 public:
  using Implements<CDictionaryIterator<K, V>, IIterator<K>>::Implements;

  IPtr<IIterator<K>> getEnumerator() override { return this; }
  ListItem<K> getCurrent() override { return this->entry().entryKey; }
  bool moveNext() override { return this->step(); }
};

template <class K, class V>
class CDictionaryValuesIterator : public Implements<CDictionaryIterator<K, V>, IIterator<V>> {
 public:
  using Implements<CDictionaryIterator<K, V>, IIterator<V>>::Implements;

  IPtr<IIterator<V>> getEnumerator() override { return this; }
  ListItem<V> getCurrent() override { return this->entry().entryValue; }
  bool moveNext() override { return this->step(); }
};

// CDictionary<K, V> (compare, sorted); CDictionary<T> (sorted) has string keys compared ordinally,
// case-sensitively; CDictionary<> (sorted) maps texts to texts.
template <class... A>
class CDictionary;

// A dictionary of entries kept in a list. A sorted one keeps the greatest key first and searches by
// halving; an unsorted one keeps the order in which the entries came and searches in that order.
template <class K, class V>
class CDictionary<K, V> : public TSafeInterfacedObject, public virtual list_detail::IDictionary<K, V> {
 public:
  using Key = ListItem<K>;
  using Value = ListItem<V>;
  using Entry = TDictionaryEntry<K, V>;

  CDictionary(TCompare<K> compare, bool sorted)
      : _entrys(make<CList<Entry>>()), _compare(std::move(compare)), _sorted(sorted) {}

  IPtr<IIterator<K>> getKeys() override { return make<CDictionaryKeysIterator<K, V>>(_entrys); }
  IPtr<IIterator<V>> getValues() override { return make<CDictionaryValuesIterator<K, V>>(_entrys); }
  std::int32_t getCount() override { return _entrys->getCount(); }
  Key getKey(std::int32_t index) override { return _entrys->at(index).entryKey; }

  bool find(const Key& key, std::int32_t& index) override {
    const std::int32_t count = _entrys->getCount();
    if (!_sorted) {
      for (index = 0; index < count; ++index) {
        if (_compare(key, _entrys->at(index).entryKey) == 0) return true;
      }
      return false;
    }
    // Descending order: a key that compares below an entry's belongs after it.
    std::int32_t lo = 0;
    std::int32_t hi = count - 1;
    bool found = false;
    while (lo <= hi) {
      const std::int32_t mid = static_cast<std::int32_t>(static_cast<std::uint32_t>(lo + hi) >> 1);
      const std::int32_t c = _compare(key, _entrys->at(mid).entryKey);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) found = true;
      }
    }
    index = lo;
    return found;
  }

  bool contains(const Key& key) override {
    std::int32_t index = 0;
    return find(key, index);
  }

  bool tryGetValue(const Key& key, Value& value) override {
    value = Value();
    std::int32_t index = 0;
    if (!find(key, index)) return false;
    value = _entrys->at(index).entryValue;
    return true;
  }

  Value getValue(const Key& key) override {
    std::int32_t index = 0;
    if (!find(key, index)) throw EDictionary(KeyNotInDict);
    return _entrys->at(index).entryValue;
  }

  void setValue(const Key& key, const Value& value) override {
    std::int32_t index = 0;
    if (find(key, index)) {
      _entrys->setItem(index, Entry{key, value});
    } else {
      _entrys->insert(index, Entry{key, value});
    }
  }

  std::int32_t add(const Key& key, const Value& value) override {
    std::int32_t index = 0;
    if (find(key, index)) throw EDictionary(KeyAlreadyInDict);
    return _entrys->insert(index, Entry{key, value});
  }

  void remove(const Key& key) override {
    std::int32_t index = 0;
    if (!find(key, index)) throw EDictionary(KeyNotInDict);
    _entrys->deleteAt(index);
  }

  void clear() override { _entrys->clear(); }

 private:
  IPtr<CList<Entry>> _entrys;
  TCompare<K> _compare;
  bool _sorted;
};

template <class V>
class CDictionary<V> : public CDictionary<std::string, V> {
 public:
  explicit CDictionary(bool sorted) : CDictionary<std::string, V>(list_detail::CompareOrdinal, sorted) {}
};

template <>
class CDictionary<> : public CDictionary<std::string> {
 public:
  using CDictionary<std::string>::CDictionary;
};

}  // namespace quorix
