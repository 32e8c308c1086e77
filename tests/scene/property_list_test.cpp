#include <gtest/gtest.h>

#include <string>

#include "scene/property_list.h"

namespace quorix {
namespace {

// An owner of a property set, as an entity is: it keeps the set's own IInterface and counts the
// notices it gets.
class TOwner final : public Implements<TSafeInterfacedObject, IPropertyEvents> {
 public:
  TOwner() : _set(CreatePropertySet(static_cast<IPropertyEvents*>(this))) {}

  void propertiesChanged(IPropertySet* changed) override {
    ++notices;
    EXPECT_EQ(changed, properties().get());
  }
  IPtr<IPropertySet> properties() { return query<IPropertySet>(_set.get()); }

  int notices = 0;

 private:
  IPtr<IInterface> _set;
};

struct OwnedSet {
  IPtr<IPropertyEvents> owner = make<TOwner>();
  TOwner& o() { return *static_cast<TOwner*>(owner.get()); }
  IPtr<IPropertySet> set = o().properties();
};

TEST(PropertySet, KeysCompareIgnoringTheCaseOfAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {".Entity.Hidden", ".entity.hidden", 0},
      {"a", "B", -1},
      {"ab", "a", 1},                 // a prefix comes first
      {"_", "a", 1},                  // "_" sorts after the letters, folded to upper case
      {"Я", "я", -1},                 // only ASCII letters fold
      {"\xF0\x9F\x98\x80", "\xEF\xBC\xA1", -1},  // U+1F600 before U+FF21, as in UTF-16
      {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", 1},
  };
  for (const Case& test : cases) {
    const std::int32_t c = ComparePropertyKeys(test.a, test.b);
    EXPECT_EQ((c > 0) - (c < 0), test.sign) << test.a << " vs " << test.b;
  }
}

TEST(PropertySet, ValuesAreFoundByAnyCaseOfTheirKeyAndKeptInKeyOrder) {
  OwnedSet s;
  s.set->setValue(".Entity.Hidden", "1");
  EXPECT_EQ(s.set->getValue(".entity.hidden"), "1");
  s.set->setValue(".ENTITY.HIDDEN", "2");
  EXPECT_EQ(s.set->getCount(), 1);
  EXPECT_EQ(s.set->getKey(0), ".Entity.Hidden");  // the first spelling stays
  EXPECT_EQ(s.set->getValue(".entity.hidden"), "2");
  s.set->setValue("b", "x");
  s.set->setValue("A", "y");
  s.set->setValue("", "ignored");
  ASSERT_EQ(s.set->getCount(), 3);
  EXPECT_EQ(s.set->getKey(0), ".Entity.Hidden");
  EXPECT_EQ(s.set->getKey(1), "A");
  EXPECT_EQ(s.set->getKey(2), "b");
  EXPECT_EQ(s.set->getValue("missing"), "");
  EXPECT_THROW(s.set->getKey(3), Exception);
  // The plug-ins' face is the same set.
  const IPtr<INEntityProperties> plugin = query<INEntityProperties>(s.set.get());
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->getValue("a"), "y");
  EXPECT_EQ(plugin->getCount(), 3);
}

TEST(PropertySet, AnEmptyValueRemovesTheKey) {
  OwnedSet s;
  s.set->setValue("gone", "");
  EXPECT_EQ(s.o().notices, 0);  // absent: nothing changes, nobody is told
  s.set->setValue("k", "v");
  s.set->setValue("K", "");
  EXPECT_EQ(s.set->getCount(), 0);
  EXPECT_EQ(s.o().notices, 2);
}

TEST(PropertySet, OwnerIsToldOncePerBracket) {
  OwnedSet s;
  s.set->setValue("a", "1");
  s.set->setValue("a", "1");  // the same value is reported too
  EXPECT_EQ(s.o().notices, 2);
  s.set->beginUpdate();
  s.set->beginUpdate();
  s.set->setValue("a", "2");
  s.set->setValue("b", "1");
  s.set->endUpdate();
  EXPECT_EQ(s.o().notices, 2);
  s.set->endUpdate();
  EXPECT_EQ(s.o().notices, 3);
  s.set->beginUpdate();
  s.set->endUpdate();
  EXPECT_EQ(s.o().notices, 3);
  s.set->setText("x=1");
  EXPECT_EQ(s.o().notices, 3);
  s.set->clear();
  s.set->clear();
  EXPECT_EQ(s.o().notices, 5);
  // A free-standing copy tells nobody.
  s.set->setValue("a", "1");
  const IPtr<IPropertySet> copy = s.set->clone();
  copy->setValue("a", "2");
  EXPECT_EQ(s.o().notices, 6);
  EXPECT_EQ(s.set->getValue("a"), "1");
  EXPECT_EQ(copy->getValue("a"), "2");
}

TEST(PropertySet, TextFormEscapesEqualSignsAndLineBreaks) {
  const IPtr<IPropertySet> set = query<IPropertySet>(CreatePropertySet(nullptr).get());
  EXPECT_EQ(set->getText(), "");
  set->setValue("a=b", "x\r\ny");
  EXPECT_EQ(set->getText(), "a@EQ;b=x@BR;y\r\n");
  set->setText(set->getText());
  ASSERT_EQ(set->getCount(), 1);
  EXPECT_EQ(set->getValue("a=b"), "x\r\ny");

  set->setText("k2=2\r\nk1=1\r\nbad\r\na=b=c");
  ASSERT_EQ(set->getCount(), 2);
  EXPECT_EQ(set->getKey(0), "k1");
  EXPECT_EQ(set->getKey(1), "k2");
  EXPECT_EQ(set->getValue("k2"), "2");
  set->setText("K=1\r\nk=2\r\n");  // the later line wins
  ASSERT_EQ(set->getCount(), 1);
  EXPECT_EQ(set->getValue("k"), "2");
  // The text form does not protect a literal escape.
  EXPECT_EQ(UnescapePropertyText(EscapePropertyText("@EQ;")), "=");
}

}  // namespace
}  // namespace quorix
