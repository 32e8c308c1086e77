/*
 * Exercises the lists, iterators and dictionaries through their interfaces, with a value class
 * that counts its living instances so that a lost or doubled reference shows as a wrong number.
 * The typed suite runs one set of bodies over three element kinds; a kind turns a character into
 * an item and back, so list contents compare as short strings. The later tests take the interface,
 * class, string and named-object lists, then the iterators and the dictionary. The live counter is
 * static and shared, so tests that read it set it to zero before creating values.
 */
#include "core/base/list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quorix {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The virtual base leaves a single IInterface part in a class that reaches it by several paths.
struct IValue : virtual IInterface {
  static constexpr TGUID iid = "{1F0E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}"_guid;
  virtual char name() = 0;
};

// A counted item that knows how many of its kind are alive, so tests can see releases.
class CValue : public Implements<TSafeInterfacedObject, IValue> {
 public:
  // Construction and destruction are the only places that change the counter, so it equals the
  // number of living values as long as it was zeroed when none were alive.
  explicit CValue(char name) : _name(name) { ++live; }
  ~CValue() override { --live; }
  char name() override { return _name; }

  static inline int live = 0;

 private:
  char _name;
};

// Passed straight to add, the returned temporary dies at the end of the statement and leaves the
// list as sole owner, which the release counts below depend on.
IPtr<IValue> Value(char name) {
  return make<CValue>(name);
}

// The three ways a list stores its items: copied as a block (numbers), moved one by one
// (strings) and counted references moved as a block (interfaces).
struct IntKind {
  using T = int;
  static int item(char c) { return c; }
  static char name(int v) { return static_cast<char>(v); }
};
struct StringKind {
  using T = std::string;
  // Long enough to live on the heap, so that a wrong move shows under the sanitizers.
  static std::string item(char c) { return std::string(40, c); }
  // An item that lost its text in a move shows as '-', so it spoils the compared string instead of
  // reading past an empty one.
  static char name(const std::string& s) { return s.empty() ? '-' : s[0]; }
};
// Pins each kind to its storage path. If std::string counted as block movable, the one-by-one path
// would no longer be tested here.
static_assert(IsBlockMovable<int> && !IsBlockMovable<std::string> && IsBlockMovable<IPtr<IValue>>);

// T is the interface itself while the items are IPtr<IValue>, so test bodies take items from
// item() rather than declaring them as T.
struct InterfaceKind {
  using T = IValue;
  static IPtr<IValue> item(char c) { return Value(c); }
  static char name(const IPtr<IValue>& v) { return v ? v->name() : '-'; }
};

// Gives each test a fresh list, and checks on the way out that dropping the list released the
// interface items. For the other two kinds the counter simply stays at zero.
template <class Kind>
class ListKinds : public ::testing::Test {
 protected:
  using T = typename Kind::T;

  void SetUp() override {
    // The counter outlives a test, so without this a leak in one test would also fail those after
    // it.
    CValue::live = 0;
    list = make<CList<T>>();
  }
  void TearDown() override {
    // The fixture's own members are destroyed only after TearDown, so the list has to be dropped
    // by hand before the count means anything.
    list = nullptr;
    EXPECT_EQ(CValue::live, 0) << "an interface item was not released";
  }

  // Appends to what is there; a test that wants a known start clears the list first.
  void fill(std::string_view names) {
    for (char c : names) list->add(Kind::item(c));
  }
  // Yields one character per item, so a single string comparison checks count, order and content
  // together.
  std::string names() {
    std::string out;
    for (std::int32_t i = 0; i < list->getCount(); ++i) out += Kind::name(list->getItem(i));
    return out;
  }

  IPtr<IList<T>> list;
};

using Kinds = ::testing::Types<IntKind, StringKind, InterfaceKind>;
// Each typed test is compiled once per kind. The fixture is then a dependent base, which is why
// the bodies reach its members through this->.
TYPED_TEST_SUITE(ListKinds, Kinds);

TYPED_TEST(ListKinds, GrowsInStepsAndKeepsItems) {
  std::vector<std::int32_t> capacities;
  // The capacity is read through the concrete class. This local hides the fixture's member of the
  // same name, hence this->list for the calls through the interface.
  auto* list = dynamic_cast<CList<typename TestFixture::T>*>(this->list.get());
  ASSERT_NE(list, nullptr);
  std::string expected;
  for (int i = 0; i < 118; ++i) {
    // Runs from '!' (33) to 'z' (122) and starts over at i = 90, so all names stay printable.
    const char c = static_cast<char>('!' + i % 90);
    expected += c;
    this->list->add(TypeParam::item(c));
    // Notes a capacity only when it differs from the last one, which leaves one entry per growth
    // step.
    if (capacities.empty() || capacities.back() != list->getCapacity()) {
      capacities.push_back(list->getCapacity());
    }
  }
  // The steps are 4 three times, 16 four times, then a quarter of the capacity rounded down: 76 /
  // 4 = 19 gives 95 and 95 / 4 = 23 gives 118. The 118 items fill the last capacity exactly, so no
  // further step follows.
  EXPECT_THAT(capacities, ElementsAre(4, 8, 12, 28, 44, 60, 76, 95, 118));
  EXPECT_EQ(this->names(), expected);
}

TYPED_TEST(ListKinds, InsertDeleteAndMoveKeepTheOthersInOrder) {
  struct Case {
    const char* what;
    std::function<void(IList<typename TestFixture::T>&)> op;
    const char* after;
  };
  const auto item = [](char c) { return TypeParam::item(c); };
  // The target of a move is the index the item has afterwards: move(0, 2) takes a out of abcd,
  // leaving bcd, and puts it at 2, giving bcad. An insert index past the end is cut to the count,
  // so insert(9) returns 4.
  const std::vector<Case> cases = {
      {"insert at the front", [&](auto& l) { EXPECT_EQ(l.insert(0, item('x')), 0); }, "xabcd"},
      {"insert in the middle", [&](auto& l) { EXPECT_EQ(l.insert(2, item('x')), 2); }, "abxcd"},
      {"insert at the end", [&](auto& l) { EXPECT_EQ(l.insert(4, item('x')), 4); }, "abcdx"},
      {"insert past the end appends", [&](auto& l) { EXPECT_EQ(l.insert(9, item('x')), 4); }, "abcdx"},
      {"delete the first", [](auto& l) { l.deleteAt(0); }, "bcd"},
      {"delete in the middle", [](auto& l) { l.deleteAt(1); }, "acd"},
      {"delete the last", [](auto& l) { l.deleteAt(3); }, "abc"},
      {"move back to the front", [](auto& l) { l.move(2, 0); }, "cabd"},
      {"move forward", [](auto& l) { l.move(0, 2); }, "bcad"},
      {"move first to last", [](auto& l) { l.move(0, 3); }, "bcda"},
      {"move last to first", [](auto& l) { l.move(3, 0); }, "dabc"},
      {"move onto itself", [](auto& l) { l.move(1, 1); }, "abcd"},
      {"set the first and the last",
       [&](auto& l) {
         // Reads one slot while writing another of the same list: abcd becomes dbcd, and setLast
         // then makes it dbcz. The last item must survive being copied to the front.
         l.setFirst(l.getLast());
         l.setLast(item('z'));
       },
       "dbcz"},
  };
  for (const Case& c : cases) {
    // The cases share one list, and fill appends, so each must empty it first.
    this->list->clear();
    this->fill("abcd");
    c.op(*this->list);
    EXPECT_EQ(this->names(), c.after) << c.what;
  }
}

TYPED_TEST(ListKinds, RemoveDeletesEveryMatchAndFindLeavesIndexOnMiss) {
  // The matches stand at 1, 2 and 4. The adjacent pair catches a removal that steps over the item
  // sliding into the freed slot.
  this->fill("abbcb");
  // Compares by name because item('b') builds a new object on each call for interfaces, and
  // identity would match nothing.
  const TEqual<typename TestFixture::T> same = [](const auto& a, const auto& b) {
    return TypeParam::name(a) == TypeParam::name(b);
  };
  // An arbitrary start value, so that a miss which wrote to the index would be noticed.
  std::int32_t index = 42;
  EXPECT_FALSE(this->list->find(TypeParam::item('z'), same, index));
  EXPECT_EQ(index, 42);
  EXPECT_TRUE(this->list->find(TypeParam::item('b'), same, index));
  EXPECT_EQ(index, 1);

  this->list->remove(TypeParam::item('b'), same);  // two adjacent and one apart
  EXPECT_EQ(this->names(), "ac");
}

TYPED_TEST(ListKinds, SortsWithDuplicatesAndKeepsItemsWhenInterrupted) {
  // Only the sign of the difference counts: negative puts a before b, zero makes them equal.
  const TCompare<typename TestFixture::T> byName = [](const auto& a, const auto& b) {
    return TypeParam::name(a) - TypeParam::name(b);
  };
  this->fill("dbeacbfa");
  this->list->sort(byName);
  EXPECT_EQ(this->names(), "aabbcdef");

  this->list->clear();
  this->fill("hgfedcba");
  int calls = 0;
  const TCompare<typename TestFixture::T> failing = [&](const auto& a, const auto& b) {
    // Throws on the ninth comparison, when the sort of the eight reversed items is already under
    // way and items may be out of their slots.
    if (++calls == 9) throw Exception("comparison failed");
    return byName(a, b);
  };
  EXPECT_THROW(this->list->sort(failing), Exception);
  std::string after = this->names();
  // The order after an interrupted sort is left open, so the names are sorted here and only the
  // presence of each item, exactly once, is checked. For interfaces TearDown adds that no
  // reference was lost.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, "abcdefgh");
}

TYPED_TEST(ListKinds, ReserveGrowsAndShrinksDownToTheCount) {
  auto* list = dynamic_cast<CList<typename TestFixture::T>*>(this->list.get());
  this->fill("abc");
  this->list->reserve(100);
  EXPECT_EQ(list->getCapacity(), 100);
  // A request below the count is raised to it: three items keep a capacity of 3, and none is
  // dropped.
  this->list->reserve(1);
  EXPECT_EQ(list->getCapacity(), 3);
  EXPECT_EQ(this->names(), "abc");
  this->list->clear();
  // Clearing gives the storage back too, unlike truncate, which only resets the count.
  EXPECT_EQ(list->getCapacity(), 0);
  EXPECT_EQ(this->list->getCount(), 0);
}

TEST(InterfaceList, TruncateKeepsItemsAliveUntilOverwrittenOrCleared) {
  CValue::live = 0;
  IPtr<IList<IValue>> list = make<CInterfaceList<IValue>>();
  for (char c : std::string("abc")) list->add(Value(c));
  // The count drops to zero but the slots keep their references, so a, b and c stay alive until
  // something overwrites or clears them.
  list->truncate();
  EXPECT_EQ(list->getCount(), 0);
  EXPECT_EQ(CValue::live, 3);

  list->add(Value('x'));  // overwrites the slot of a
  // Alive are now x, b and c; a went when its slot was reused.
  EXPECT_EQ(CValue::live, 3);
  list->insert(0, Value('y'));  // x moves onto the slot of b, which is released
  // Alive are now y, x and c, with c still lying behind a count of 2.
  EXPECT_EQ(CValue::live, 3);
  EXPECT_EQ(list->getFirst()->name(), 'y');
  EXPECT_EQ(list->getLast()->name(), 'x');

  // Must also release c, although it lies beyond the count.
  list->clear();
  EXPECT_EQ(CValue::live, 0);
}

TEST(InterfaceList, HoldsCountedReferencesAndSearchesByIdentity) {
  // The inner block ends the life of the list, a and twin before the final count is taken.
  CValue::live = 0;
  {
    IPtr<ITypedList<IValue>> list = make<CInterfaceList<IValue>>();
    const IPtr<IValue> a = Value('a');
    const IPtr<IValue> twin = Value('a');
    list->add(a);
    list->add(Value('b'));
    list->add(a);
    // One reference is the local a, the other two are its slots in the list.
    EXPECT_EQ(static_cast<CValue*>(a.get())->getRefCount(), 3);
    // twin has the same name but is another object, so only a search by identity misses it.
    EXPECT_EQ(list->indexOf(twin), -1);
    std::int32_t index = -1;
    EXPECT_TRUE(list->find(a, index));
    EXPECT_EQ(index, 0);
    list->remove(a);
    EXPECT_EQ(list->getCount(), 1);
    // Both slots gave up their reference, and the local one is left.
    EXPECT_EQ(static_cast<CValue*>(a.get())->getRefCount(), 1);
    list->deleteAt(0);
    EXPECT_EQ(CValue::live, 2);  // b went with its slot
  }
  EXPECT_EQ(CValue::live, 0);
}

TEST(ClassList, NeverFreesItsObjects) {
  CValue::live = 0;
  // Held by plain pointer with no counted reference, so the test owns the object and has to free
  // it at the end.
  CValue* object = make<CValue>('o');
  {
    IPtr<ITypedList<CValue*>> list = make<CClassList<CValue>>();
    list->add(object);
    list->add(object);
    EXPECT_EQ(list->indexOf(object), 0);
    list->remove(object);
    EXPECT_EQ(list->getCount(), 0);
    // Leaves the object in the list while the list dies, the moment at which an owning list would
    // destroy it.
    list->add(object);
  }
  EXPECT_EQ(CValue::live, 1);
  EXPECT_EQ(object->getRefCount(), 0);
  object->free();
}

// The constructor flag turns case sensitivity on. It governs indexOf and find, while remove
// compares exactly even in the insensitive list, so removing "abc" leaves "ABC" in place.
TEST(StringList, SearchFollowsCaseButRemoveIsExact) {
  IPtr<IStringList> insensitive = make<CStringList>(false);
  insensitive->add("ABC");
  insensitive->add("def");
  EXPECT_EQ(insensitive->indexOf("abc"), 0);
  std::int32_t index = -1;
  EXPECT_TRUE(insensitive->find("DEF", index));
  EXPECT_EQ(index, 1);
  insensitive->remove("abc");
  EXPECT_EQ(insensitive->getCount(), 2);
  insensitive->remove("ABC");
  EXPECT_EQ(insensitive->getFirst(), "def");

  IPtr<IStringList> sensitive = make<CStringList>(true);
  sensitive->add("ABC");
  EXPECT_EQ(sensitive->indexOf("abc"), -1);
  EXPECT_FALSE(sensitive->find("abc", index));
  // Still 1 from the find in the other list, since a miss leaves the index alone.
  EXPECT_EQ(index, 1);
}

struct IUnit : virtual INamedObject {
  static constexpr TGUID iid = "{6A7B8C9D-0E1F-4A2B-8C3D-4E5F6A7B8C9D}"_guid;
};

class CUnit : public Implements<TSafeInterfacedObject, IUnit> {
 public:
  explicit CUnit(std::string name) : _name(std::move(name)) {}
  std::string getName() override { return _name; }
  // Differs from the name, so a lookup that matched captions would fail the test.
  std::string getCaption() override { return "caption of " + _name; }

 private:
  std::string _name;
};

// Both "Cm" and "cm" match "CM", and the lower index wins. The whole name has to match, so "m"
// does not find "mm", and the Cyrillic letters that look like "mm" are different characters.
TEST(NamedObjectList, FindsByNameIgnoringAsciiCase) {
  IPtr<INamedObjectList<IUnit>> units = make<CNamedObjectList<IUnit>>();
  units->add(make<CUnit>("mm"));
  units->add(make<CUnit>("Cm"));
  units->add(make<CUnit>("cm"));
  const IPtr<IUnit> found = units->findByName("CM");
  ASSERT_TRUE(found);
  EXPECT_EQ(found, units->getItem(1));
  EXPECT_FALSE(units->findByName("m"));
  EXPECT_FALSE(units->findByName("мм"));
}

TEST(ListIterator, SeesItemsAddedWhileWalkingAndWalksInRangeFor) {
  IPtr<IList<int>> list = make<CList<int>>();
  list->add(1);
  list->add(2);
  std::vector<int> seen;
  // 1 adds 3, 2 adds 4 and 3 adds 5, then the additions stop. The walk sees them only if it checks
  // the count at each step instead of fixing the end at the start.
  for (int item : list) {
    seen.push_back(item);
    if (item < 4) list->add(item + 2);
  }
  EXPECT_THAT(seen, ElementsAre(1, 2, 3, 4, 5));

  const IPtr<IIterator<int>> iterator = list->getEnumerator();
  // Puts the iterator on 1, so the loop below begins with 2.
  ASSERT_TRUE(iterator->moveNext());
  seen.clear();
  for (int item : iterator) seen.push_back(item);  // continues where the iterator stands
  EXPECT_THAT(seen, ElementsAre(2, 3, 4, 5));
  // A positive answer therefore says nothing about the element type, which the caller has to know.
  EXPECT_TRUE(Supports(iterator.get(), IIterator<std::string>::iid));  // one identifier for every T

  IPtr<IList<int>> none;
  for ([[maybe_unused]] int item : none) ADD_FAILURE() << "an empty reference walks nothing";
  // An iterator over no list has to report its end at once rather than touch the list.
  const IPtr<IIterator<int>> orphan = make<CListIterator<int>>(nullptr);
  EXPECT_FALSE(orphan->moveNext());
}

TEST(ArrayIterator, WalksTheSharedArrayAsItIsNow) {
  auto array = std::make_shared<std::vector<IPtr<IValue>>>();
  array->push_back(Value('a'));
  // The iterator shares the vector instead of copying it, so b is seen although it is added
  // afterwards.
  IPtr<IIterator<IValue>> iterator = make<CArrayIterator<IValue>>(array);
  array->push_back(Value('b'));
  std::string seen;
  for (const IPtr<IValue>& v : iterator) seen += v->name();
  EXPECT_EQ(seen, "ab");
}

// Joins the keys in index order. The loop keeps the temporary iterator from getKeys alive until it
// ends.
std::string Keys(IDictionary<int>& dictionary) {
  std::string keys;
  for (const std::string& key : dictionary.getKeys()) keys += key;
  return keys;
}

TEST(Dictionary, SortedKeepsTheGreatestKeyFirstUnsortedKeepsArrivalOrder) {
  IPtr<IDictionary<int>> sorted = make<CDictionary<int>>(true);
  IPtr<IDictionary<int>> unsorted = make<CDictionary<int>>(false);
  for (IDictionary<int>* d : {sorted.get(), unsorted.get()}) {
    d->add("a", 1);
    d->add("c", 3);
    d->add("b", 2);
  }
  EXPECT_EQ(Keys(*sorted), "cba");
  EXPECT_EQ(sorted->getKey(0), "c");
  std::vector<int> values;
  // Values come in the order of their keys, c, b, a, not in the order of adding.
  for (int v : sorted->getValues()) values.push_back(v);
  EXPECT_THAT(values, ElementsAre(3, 2, 1));
  EXPECT_EQ(Keys(*unsorted), "acb");

  struct Case {
    const char* key;
    bool found;
    std::int32_t sortedIndex, unsortedIndex;
  };
  // On a miss, unlike the lists, find sets the index. Sorted, it is the place where the key would
  // go: in c, b, a the key "d" belongs at 0, "bb" at 1 between c and b, and the empty key at 3.
  // Unsorted, it is the count, 3.
  for (const Case& c : {Case{"c", true, 0, 1}, Case{"a", true, 2, 0}, Case{"d", false, 0, 3},
                        Case{"bb", false, 1, 3}, Case{"", false, 3, 3}}) {
    std::int32_t index = -1;
    EXPECT_EQ(sorted->find(c.key, index), c.found) << c.key;
    EXPECT_EQ(index, c.sortedIndex) << c.key;
    EXPECT_EQ(unsorted->find(c.key, index), c.found) << c.key;
    EXPECT_EQ(index, c.unsortedIndex) << c.key;
  }
}

// Texts compare as the UTF-16 strings they are stored as: a character above U+FFFF (surrogates
// D800..DFFF) sorts below one of U+E000..U+FFFF, though its UTF-8 bytes are greater.
TEST(Dictionary, TextKeysFollowTheOrderOfTheirUtf16CodeUnits) {
  // Stored as D83D DE00, whose first unit is below E000, though the UTF-8 byte F0 is above EE.
  const std::string wide = "\xF0\x9F\x98\x80";    // U+1F600
  const std::string privateUse = "\xEE\x80\x80";  // U+E000
  const std::string cyrillic = "\xD0\x96";        // U+0416
  // Besides the surrogates the table covers a shared prefix, where the shorter text is the lesser,
  // and equal texts. The results are compared as exactly -1, 0 or 1.
  const struct {
    std::string a, b;
    std::int32_t order;
  } cases[] = {
      {wide, privateUse, -1},
      {privateUse, wide, 1},
      {"x" + wide, "x" + privateUse, -1},
      {cyrillic, wide, -1},
      {wide + "a", wide + "b", -1},
      {"ab", "a", 1},
      {"", "a", -1},
      {wide, wide, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(list_detail::CompareOrdinal(c.a, c.b), c.order) << c.a << " " << c.b;
  IPtr<IDictionary<int>> sorted = make<CDictionary<int>>(true);
  sorted->add(wide, 1);
  sorted->add(privateUse, 2);
  sorted->add(cyrillic, 3);
  EXPECT_EQ(Keys(*sorted), privateUse + wide + cyrillic);
}

TEST(Dictionary, FailuresRaiseAndLeaveTheEntriesAlone) {
  IPtr<IDictionary<>> d = make<CDictionary<>>(true);
  d->add("key", "one");
  try {
    // Has to raise before it stores anything; the value is read back as "one" further down.
    d->add("key", "two");
    ADD_FAILURE() << "add of a present key";
  } catch (const EDictionary& e) {
    EXPECT_EQ(e.getMessage(), "key already in dict");
  }
  for (const auto& missing :
       std::vector<std::function<void()>>{[&] { d->getValue("nope"); }, [&] { d->remove("nope"); }}) {
    try {
      missing();
      ADD_FAILURE() << "a missing key";
    } catch (const EDictionary& e) {
      EXPECT_EQ(e.getMessage(), "key not in dict");
    }
  }
  EXPECT_EQ(d->getCount(), 1);
  EXPECT_EQ(d->getValue("key"), "one");

  // Replaces the value of a present key, so the count stays at 1, and adds a missing key where add
  // and setValue differ only for keys already there.
  d->setValue("key", "two");
  EXPECT_EQ(d->getCount(), 1);
  EXPECT_EQ(d->getValue("key"), "two");
  d->setValue("other", "three");
  EXPECT_EQ(d->getCount(), 2);

  // A miss empties the output instead of leaving the old text in it.
  std::string value = "stale";
  EXPECT_FALSE(d->tryGetValue("nope", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(d->tryGetValue("other", value));
  EXPECT_EQ(value, "three");
  EXPECT_FALSE(d->contains("nope"));
  d->remove("key");
  EXPECT_FALSE(d->contains("key"));
  d->clear();
  EXPECT_EQ(d->getCount(), 0);
}

TEST(Dictionary, TakesAnyKeyWithItsComparisonAndCountsInterfaceValues) {
  CValue::live = 0;
  {
    // With two type arguments the first is the key and the second the value; with one, as above,
    // keys are text and the argument is the value. The comparison builds -1, 0 or 1 from two
    // tests, so it cannot overflow as a subtraction of far-apart keys could.
    IPtr<IDictionary<int, IValue>> d =
        make<CDictionary<int, IValue>>([](const int& a, const int& b) { return (a > b) - (a < b); }, true);
    for (int key : {5, 1, 9, 3}) d->setValue(key, Value(static_cast<char>('0' + key)));
    std::vector<int> keys;
    for (int key : d->getKeys()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre(9, 5, 3, 1));
    EXPECT_EQ(d->getValue(3)->name(), '3');
    d->setValue(3, Value('x'));
    // Replacing the value of key 3 released the old one, so four values remain for four keys.
    EXPECT_EQ(CValue::live, 4);
    const IPtr<IIterator<IValue>> values = d->getValues();
    d = nullptr;  // the iterator keeps the entries
    std::string seen;
    for (const IPtr<IValue>& v : values) seen += v->name();
    // Keys run 9, 5, 3, 1, and x stands where key 3 was given its new value.
    EXPECT_EQ(seen, "95x1");
  }
  EXPECT_EQ(CValue::live, 0);
}

}  // namespace
}  // namespace quorix
