#include "scene/entities/property_list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/byte_stream.h"
#include "core/base/sys_utils.h"
#include "core/stream/versions.h"
#include "support/class_stream_helpers.h"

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
      {"ab", "a", 1},                            // a prefix comes first
      {"_", "a", 1},                             // "_" sorts after the letters, folded to upper case
      {"Я", "я", -1},                            // only ASCII letters fold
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
  s.set->setColor("c", TSingleRGB{1, 0, 0});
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

TEST(PropertySet, FloatsAreWrittenWithAPointWhateverTheDecimalSeparator) {
  const char separator = DecimalSeparator();
  SetDecimalSeparator(',');
  const IPtr<IPropertySet> set = query<IPropertySet>(CreatePropertySet(nullptr).get());
  set->setFloat(".x", 1.5L);
  set->setFloat(".single", 0.1f);
  set->setFloat(".small", 1e-6L);
  SetDecimalSeparator(separator);
  EXPECT_EQ(set->getValue(".x"), "1.5");
  EXPECT_EQ(set->getValue(".single"), "0.100000001490116");
  EXPECT_EQ(set->getValue(".small"), "1E-6");

  struct Case {
    const char* text;
    long double expected;
  };
  const Case cases[] = {{"1.5", 1.5L}, {"1,5", 1.5L}, {"-2", -2}, {"1E-6", 1e-6L},
                        {"1.5.0", 7},  {"1,5.0", 7},  {"x", 7},   {"", 7}};
  for (const Case& test : cases) {
    set->setText(std::string("v=") + test.text);
    EXPECT_EQ(set->getFloat("v", 7), test.expected) << test.text;
  }
}

TEST(PropertySet, ColoursAreThreeNumbers) {
  OwnedSet s;
  const TSingleRGB fallback{0.25f, 0.5f, 0.75f};
  EXPECT_EQ(s.set->getColor(".light.color", fallback), fallback);
  s.set->setColor(".light.color", TSingleRGB{1, 0.5f, 0});
  EXPECT_EQ(s.o().notices, 3);
  EXPECT_EQ(s.set->getValue(".light.color.red"), "1");
  EXPECT_EQ(s.set->getValue(".light.color.green"), "0.5");
  EXPECT_EQ(s.set->getValue(".light.color.blue"), "0");
  EXPECT_EQ(s.set->getColor(".LIGHT.COLOR", fallback), (TSingleRGB{1, 0.5f, 0}));
  s.set->setValue(".light.color.blue", "");
  EXPECT_EQ(s.set->getColor(".light.color", fallback), (TSingleRGB{1, 0.5f, 0.75f}));
}

using classio_test::Bytes;
using classio_test::TBytes;

// A class stream of the newest version holding one property set as its owner stores it.
TBytes StoredSet(IPropertySet* set, std::uint32_t flags) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  writer->setFlags(flags);
  writer->writeHeader();
  writer->writeNewInterface(set);
  return stream.getBytes();
}

TEST(PropertySet, HiddenKeysAreStoredOnlyInUndoSnapshots) {
  OwnedSet s;
  s.set->setValue("__h", "x");
  s.set->setValue(".a", "1");
  const TBytes header = Bytes({"PSTS", {10, 0, 0, 0}, "Version615", {12, 0, 0, 0}, "8D3556197C43"});
  // Raw strings of the newest version: length, bytes, 1 for UTF-8.
  EXPECT_EQ(StoredSet(s.set.get(), 0),
            Bytes({header, {1, 0, 0, 0}, {2, 0, 0, 0}, ".a", {1}, {1, 0, 0, 0}, "1", {1}}));
  const TBytes snapshot = StoredSet(s.set.get(), 1);
  EXPECT_EQ(snapshot, Bytes({header,
                             {2, 0, 0, 0},
                             {2, 0, 0, 0},
                             ".a",
                             {1},
                             {1, 0, 0, 0},
                             "1",
                             {1},  //
                             {3, 0, 0, 0},
                             "__h",
                             {1},
                             {1, 0, 0, 0},
                             "x",
                             {1}}));

  // Read back through the factory into a new owner, which is not told.
  OwnedSet other;
  TMemoryStream stream(snapshot);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  const IPtr<IInterface> read = reader->readNewInterface(other.owner.get());
  const IPtr<IPropertySet> copy = query<IPropertySet>(read.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getText(), ".a=1\r\n__h=x\r\n");
  EXPECT_EQ(other.o().notices, 0);
  EXPECT_TRUE(Supports(copy.get(), IPropertyEvents::iid));  // aggregated into its owner
}

TEST(PropertySet, StoredEntriesOutOfOrderArePutInOrder) {
  const TBytes header = Bytes({"PSTS", {10, 0, 0, 0}, "Version615"});
  // Keys "b", "a", "B" as ANSI raw strings: the later "B" replaces "b".
  const TBytes data =
      Bytes({header,       {3, 0, 0, 0}, {1, 0, 0, 0}, "b",          {0},          {1, 0, 0, 0}, "1", {0},  //
             {1, 0, 0, 0}, "a",          {0},          {1, 0, 0, 0}, "2",          {0},                     //
             {1, 0, 0, 0}, "B",          {0},          {2, 0, 0, 0}, {0xC0, 0xFF}, {0}});
  TMemoryStream stream(data);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  const IPtr<IPropertySet> set = query<IPropertySet>(CreatePropertySet(nullptr).get());
  query<IStreamable>(set.get())->read(*reader);
  ASSERT_EQ(set->getCount(), 2);
  EXPECT_EQ(set->getKey(0), "a");
  EXPECT_EQ(set->getKey(1), "B");
  EXPECT_EQ(set->getValue("b"), "\xD0\x90\xD1\x8F");  // Windows-1251 "Ая", decoded

  // A count that the rest of the stream cannot hold is refused before anything is allocated.
  TMemoryStream damaged(Bytes({header, {0xFF, 0xFF, 0xFF, 0x7F}}));
  const IPtr<IClassReader> bad = CreateClassReader(damaged, &Version100::classInfo, ProjectSignature);
  bad->readHeader();
  EXPECT_THROW(query<IStreamable>(set.get())->read(*bad), EReadError);
}

// A set read from an old stream in the ANSI code page (Windows-1251) keeps its bytes when written
// at the newest version; a value whose text changes is written as UTF-8, flagged.
TEST(PropertySet, KeysAndValuesKeepTheBytesTheyWereReadWith) {
  const TBytes key = {0xCA, 0xEB, 0xFE, 0xF7}, value = {0xC0, 0xFF};  // "Ключ", "Ая"
  TMemoryStream stream(Bytes({{'P', 'S', 'T', 'S', 10, 0, 0, 0},
                              "Version329",
                              {2, 0, 0, 0},
                              {4, 0, 0, 0},
                              key,
                              {2, 0, 0, 0},
                              value,
                              {1, 0, 0, 0},
                              "k",
                              {1, 0, 0, 0},
                              "v"}));
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  const IPtr<IPropertySet> set = query<IPropertySet>(CreatePropertySet(nullptr).get());
  query<IStreamable>(set.get())->read(*reader);
  EXPECT_EQ(set->getValue("\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"), "\xD0\x90\xD1\x8F");
  set->setValue("k", "v");  // the same text: still the bytes read

  const TBytes header = Bytes({"PSTS", {10, 0, 0, 0}, "Version615", {12, 0, 0, 0}, "8D3556197C43"});
  const TBytes kept = Bytes({{4, 0, 0, 0}, key, {0}, {2, 0, 0, 0}, value, {0}});
  EXPECT_EQ(StoredSet(set.get(), 0),
            Bytes({header, {2, 0, 0, 0}, {1, 0, 0, 0}, "k", {0}, {1, 0, 0, 0}, "v", {0}, kept}));
  set->setValue("k", "w");
  EXPECT_EQ(StoredSet(set.get(), 0),
            Bytes({header, {2, 0, 0, 0}, {1, 0, 0, 0}, "k", {0}, {1, 0, 0, 0}, "w", {1}, kept}));
}

}  // namespace
}  // namespace quorix
