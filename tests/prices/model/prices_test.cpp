/*
 * Checks the part and material price lists, from stored bytes through the category objects to the
 * column texts. The stream tests load a hand-built byte image into a list of the fixture, look at
 * its categories through getItem, and compare the bytes of a new save. Reading, writing and text
 * forms depend on process-wide settings: the decimal separator, DefaultVATRate, FileWriteVersion
 * and the registered stream factories. The fixture sets these up and puts them back around each
 * test, so a test may change them.
 */
#include "prices/model/prices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"
#include "core/base/sys_utils.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streamfactory_attic.h"
#include "core/stream/streamfactory_presentation.h"
#include "core/stream/versions.h"
#include "support/class_stream_helpers.h"
#include "support/log_capture.h"
#include "support/stream_test_support.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::TBytes;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// Float bytes, little-endian.
const std::initializer_list<int> k12_5 = {0x00, 0x00, 0x48, 0x41};
const std::initializer_list<int> k3 = {0x00, 0x00, 0x40, 0x40};
const std::initializer_list<int> k1_5 = {0x00, 0x00, 0xC0, 0x3F};
const std::initializer_list<int> k150 = {0x00, 0x00, 0x16, 0x43};

// Two part categories at Version615: a UTF-8 name and an ANSI one, and every kind of VAT code.
TBytes PartsFile615(int nextID) {
  // By offset: signature at 0, length of the version name at 4, the name at 8, category count at
  // 18, next ID at 22 and the first category at 26. A category is ID, lock byte, name length,
  // name, code-page byte, price, price VAT code, mount price and mount VAT code. nextID fills only
  // the lowest of its four bytes, so it has to stay below 256.
  // TheLargestIDIsRefusedAsHavingNoSuccessor patches offsets 22 and 26 and has to follow a change
  // of this layout.
  return Bytes({"PSTP",
                {10, 0, 0, 0},
                "Version615",
                {2, 0, 0, 0},
                {nextID, 0, 0, 0},
                // ID 5, locked, "Шкаф" in UTF-8
                {5, 0, 0, 0, 1},
                {8, 0, 0, 0},
                {0xD0, 0xA8, 0xD0, 0xBA, 0xD0, 0xB0, 0xD1, 0x84},
                {1},
                k12_5,
                {119},
                {0, 0, 0, 0},
                {2},
                // ID 9, unlocked, "Дверь" in the ANSI code page
                {9, 0, 0, 0, 0},
                {5, 0, 0, 0},
                {0xC4, 0xE2, 0xE5, 0xF0, 0xFC},
                {0},
                k3,
                {255},
                k12_5,
                k1_5,
                {0}});
}

class PricesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterVersionClasses();
    // FormatPrice writes this separator, so expected texts such as "3,00" depend on it.
    SetDecimalSeparator(',');
    DefaultVATRate = 0;
  }
  void TearDown() override {
    // A factory that a test registers would stay for the tests after it and could change the bytes
    // that saveToFile writes.
    CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_Presentation>());
    CStreamFactory::unregister(StreamFactoryClass<CStreamFactory_Attic>());
    // AnOldVersionWritesNoHeaderAndAnsiNames switches this to Version449, which would make later
    // saves come out without a header.
    FileWriteVersion = &Version615::classInfo;
    SetDecimalSeparator('.');
    DefaultVATRate = 0;
  }

  static TBytes Saved(TPriceCategories& list) {
    TMemoryStream stream;
    list.saveToStream(stream);
    return stream.getBytes();
  }

  TScratchFolder folder;
  // The class object passed in decides which kind of category the list creates, and the
  // static_casts in the tests rely on that.
  TStreamablePtr<TPriceCategories> parts{make<TPriceCategories>(TPartCategory::classInfo)};
  TStreamablePtr<TPriceCategories> materials{make<TPriceCategories>(TMaterialCategory::classInfo)};
};

TEST_F(PricesTest, PartsFileReadsFieldByFieldAndRoundTripsByteExact) {
  const std::string file = folder / "parts.ese";
  WriteFileBytes(file, PartsFile615(10));
  parts->loadFromFile(file);

  ASSERT_EQ(parts->getCount(), 2);
  auto* a = static_cast<TPartCategory*>(parts->getItem(0));
  auto* b = static_cast<TPartCategory*>(parts->getItem(1));
  EXPECT_EQ(a->getID(), 5);
  EXPECT_TRUE(a->getLocked());
  EXPECT_EQ(a->getName(), "Шкаф");
  EXPECT_EQ(a->getPrice(), 12.5f);
  // Code 119 is 100 + 19, while the mount code 2 is one of the four short codes and stands for 7.
  EXPECT_EQ(a->getPriceVAT(), 19);
  EXPECT_EQ(a->getMountVAT(), 7);
  EXPECT_EQ(b->getName(), "Дверь");
  // getName converts the ANSI name, but the raw name keeps its form, as the save below has to give
  // back the same bytes.
  EXPECT_FALSE(b->getRawName().isUtf8());
  EXPECT_EQ(b->getPriceVAT(), 12.5f);
  EXPECT_EQ(b->getMount(), 1.5f);
  EXPECT_EQ(b->getMountVAT(), -1);
  EXPECT_FALSE(a->getEmpty());
  EXPECT_EQ(parts->getNextID(), 10);
  EXPECT_FALSE(parts->getModified());

  EXPECT_EQ(Saved(*parts), PartsFile615(10));
}

TEST_F(PricesTest, StoredNextIDBelowTheHighestIDMovesAboveIt) {
  TMemoryStream stream(PartsFile615(3));
  parts->loadFromStream(stream, true);
  // The stream says 3, but ID 9 is in use, so the next ID becomes 9 + 1 = 10 and add hands out no
  // duplicate.
  EXPECT_EQ(parts->getNextID(), 10);
  EXPECT_EQ(parts->add(parts->getCount())->getID(), 10);
}

TEST_F(PricesTest, TheLargestIDIsRefusedAsHavingNoSuccessor) {
  // The stored next ID, then the first category's ID.
  for (const std::size_t at : {22u, 26u}) {
    TBytes bytes = PartsFile615(10);
    // Together with the 0x7F below this writes FF FF FF 7F, which is 2147483647 in little-endian
    // order.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 3, 0xFF);
    bytes[at + 3] = 0x7F;
    TMemoryStream stream(bytes);
    try {
      parts->loadFromStream(stream, true);
      ADD_FAILURE() << at;
    } catch (const EClassIO& e) {
      EXPECT_EQ(e.getMessage(), "Invalid price category ID 2147483647 in the stream");
    }
  }
  // An ID equal to the maximum would leave no next ID, so add throws and the list stays empty. One
  // below the maximum is still handed out.
  parts->setNextID(std::numeric_limits<std::int32_t>::max());
  EXPECT_THROW(parts->add(0), ERangeError);
  EXPECT_EQ(parts->getCount(), 0);
  parts->setNextID(std::numeric_limits<std::int32_t>::max() - 1);
  EXPECT_EQ(parts->add(0)->getID(), std::numeric_limits<std::int32_t>::max() - 1);
}

// The rates -1, 0, 7 and 22 have the codes 0 to 3, and the other whole rates here up to 100 are
// stored as 100 + rate, so 19 gives 119 and 100 gives 200. A rate with a fraction (12.5) or above
// 100 (150) is written as 255 followed by the float, five bytes in all.
TEST_F(PricesTest, VATCodesOnWriteAndRead) {
  struct Case {
    float rate;
    TBytes bytes;
  };
  const std::vector<Case> cases = {
      {-1, {0}},
      {0, {1}},
      {7, {2}},
      {22, {3}},
      {19, {119}},
      {100, {200}},
      {12.5f, Bytes({{255}, k12_5})},
      {150, Bytes({{255}, k150})},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    WriteVATCode(*CreateClassWriter(stream, &Version615::classInfo, PriceSignature), c.rate);
    EXPECT_EQ(stream.getBytes(), c.bytes) << c.rate;
  }
  // Bytes below 100 name the four short rates by their remainder of 4.
  for (const auto& [code, rate] : std::vector<std::pair<int, float>>{{4, -1}, {6, 7}, {99, 22}, {101, 1}}) {
    // 4 % 4 is 0 and reads as -1, 6 % 4 is 2 and reads as 7, 99 % 4 is 3 and reads as 22. 101 is
    // past that range and reads as 101 - 100 = 1.
    TMemoryStream stream(TBytes{static_cast<std::uint8_t>(code)});
    EXPECT_EQ(ReadVATCode(*CreateClassReader(stream, nullptr, PriceSignature)), rate) << code;
  }
}

TEST_F(PricesTest, MaterialsWithoutHeaderLoadThroughTheSecondAttempt) {
  const std::string file = folder / "materials.mse";
  // Version 1.00 form: no header, names without the code-page byte; measure 9 is out of range.
  WriteFileBytes(file, Bytes({{2, 0, 0, 0},
                              {4, 0, 0, 0},
                              {3, 0, 0, 0, 0},
                              {3, 0, 0, 0},
                              {0xC4, 0xF3, 0xE1},
                              {2},
                              {0, 0, 0x20, 0x40},
                              {101},
                              {7, 0, 0, 0, 1},
                              {0, 0, 0, 0},
                              {9},
                              k3,
                              {3}}));
  materials->loadFromFile(file);
  ASSERT_EQ(materials->getCount(), 2);
  auto* oak = static_cast<TMaterialCategory*>(materials->getItem(0));
  EXPECT_EQ(oak->getName(), "Дуб");
  EXPECT_EQ(oak->getMeasure(), maArea);
  EXPECT_EQ(oak->getPrice(), 2.5f);
  EXPECT_EQ(oak->getPriceVAT(), 1);
  // A measure outside the known ones is read as maCount and does not fail the load.
  EXPECT_EQ(static_cast<TMaterialCategory*>(materials->getItem(1))->getMeasure(), maCount);
  // The stored next ID is 4, but ID 7 is in use, so it moves to 8.
  EXPECT_EQ(materials->getNextID(), 8);
}

TEST_F(PricesTest, AnOldVersionWritesNoHeaderAndAnsiNames) {
  FileWriteVersion = &Version449::classInfo;
  TPriceCategory* c = materials->add(0);
  c->setName("Дуб");
  static_cast<TMaterialCategory*>(c)->setMeasure(maVolume);
  // The only category has ID 0, so the count and the next ID are both 1. The last byte is the VAT
  // code for a rate of 0, which the category took from DefaultVATRate.
  EXPECT_EQ(Saved(*materials), Bytes({{1, 0, 0, 0},
                                      {1, 0, 0, 0},
                                      {0, 0, 0, 0, 0},
                                      {3, 0, 0, 0},
                                      {0xC4, 0xF3, 0xE1},
                                      {3},
                                      {0, 0, 0, 0},
                                      {1}}));
}

TEST_F(PricesTest, ZlibWrappedFileRoundTrips) {
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Attic>(), {TStreamKind::skPrices});
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Presentation>(), {TStreamKind::skPrices});
  TMemoryStream fixture(PartsFile615(10));
  parts->loadFromStream(fixture, true);
  // The folder "sub" is not there yet, so the save has to create it.
  const std::string file = folder / "sub/parts.ese";
  ASSERT_TRUE(parts->saveToFile(file, true));
  EXPECT_EQ(ReadFileBytes(file).at(0), 'P');
  EXPECT_NE(ReadFileBytes(file), PartsFile615(10));

  TStreamablePtr<TPriceCategories> again{make<TPriceCategories>(TPartCategory::classInfo)};
  again->loadFromFile(file);
  EXPECT_EQ(Saved(*again), PartsFile615(10));
}

// Tries every prefix of the image, from no bytes to one byte short. Even where the first category
// is complete the list ends up empty, so no partial list is left behind.
TEST_F(PricesTest, FileCutAnywhereLoadsEmptyAndIsLogged) {
  testing::TLogCapture log;
  const TBytes whole = PartsFile615(10);
  const std::string file = folder / "cut.ese";
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // The list must hold something before each load, or the empty result would not show that a
    // failed load drops the old content.
    parts->add(0)->setName("stays?");
    WriteFileBytes(file, TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    parts->loadFromFile(file);
    EXPECT_EQ(parts->getCount(), 0) << size;
  }
  EXPECT_TRUE(log.written());
  // A missing file clears the list without a log entry.
  parts->add(0);
  parts->loadFromFile(folder / "none.ese");
  EXPECT_EQ(parts->getCount(), 0);
}

TEST_F(PricesTest, FailedSaveAnswersFalseAndKeepsModified) {
  testing::TLogCapture log;
  CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Presentation>(), {TStreamKind::skPrices});
  parts->add(0)->setName("x");
  ASSERT_TRUE(parts->getModified());
  // A plain file now stands where the next path needs a folder, which makes that save fail.
  WriteFileBytes(folder / "file", {1});
  EXPECT_FALSE(parts->saveToFile(folder / "file/parts.ese", false));
  EXPECT_TRUE(parts->getModified());
  EXPECT_TRUE(log.written());
  EXPECT_TRUE(parts->saveToFile(folder / "parts.ese", false));
  EXPECT_FALSE(parts->getModified());
}

TEST_F(PricesTest, TextForms) {
  EXPECT_EQ(FormatPrice(0), "");
  EXPECT_EQ(FormatPrice(3), "3,00");
  EXPECT_EQ(FormatPrice(1234.567f), "1234,57");
  EXPECT_EQ(FormatVATRate(-1), "н/д");
  EXPECT_EQ(FormatVATRate(18), "18");
  struct Case {
    std::string text;
    float old, price, rate;
  };
  // Text that cannot be used keeps the old value. "-" and "н/д" set a rate to -1 but are no price;
  // 120 and -5 are prices but are refused as rates; "1.234,5" is neither. A point is taken as well
  // as the comma that SetUp chose.
  const std::vector<Case> cases = {
      {"-", 20, 20, -1},         {"н/д", 20, 20, -1}, {"120", 20, 120, 20}, {"12.5", 0, 12.5f, 12.5f},
      {"12,5", 0, 12.5f, 12.5f}, {"abc", 7, 7, 7},    {"", 7, 7, 7},        {"-5", 3, -5, 3},
      {"1.234,5", 2, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePrice(c.text, c.old), c.price) << c.text;
    EXPECT_EQ(ParseVATRate(c.text, c.old), c.rate) << c.text;
  }
  EXPECT_EQ(ParseMeasure("м2", maCount), maArea);
  // "шт" is recognised only with its leading tab, the form getColumnText gives; without it the old
  // measure stays.
  EXPECT_EQ(ParseMeasure("\tшт", maArea), maCount);
  EXPECT_EQ(ParseMeasure("шт", maLength), maLength);
}

class TListener : public Implements<TSafeInterfacedObject, IPriceCategoriesEvents> {
 public:
  void priceCategoriesChanged(TPriceCategories&) override { ++calls; }
  int calls = 0;
};

TEST_F(PricesTest, CategoryRules) {
  IPtr<TListener> listener(make<TListener>());
  ConnectEvents(parts.get(), listener.get());

  DefaultVATRate = 18;
  auto* fresh = static_cast<TPartCategory*>(parts->add(0));
  EXPECT_EQ(fresh->getPriceVAT(), 18);
  EXPECT_EQ(fresh->getID(), 0);
  EXPECT_TRUE(fresh->getEmpty());
  EXPECT_EQ(listener->calls, 1);
  // A category never changed goes without making the list modified.
  parts->removeCategory(fresh);
  EXPECT_FALSE(parts->getModified());
  // A removed category no longer belongs to the list, so it has to be freed here.
  fresh->free();

  auto* c = static_cast<TPartCategory*>(parts->add(0));
  // The category already has 18, so setting it again is no change and it stays empty. The mount
  // rate below is a change, and it also becomes the new DefaultVATRate.
  c->setPriceVAT(18);
  EXPECT_TRUE(c->getEmpty());
  c->setMountVAT(10);
  EXPECT_EQ(DefaultVATRate, 10);
  EXPECT_TRUE(parts->getModified());
  c->setColumnText(2, "7,5");
  c->setColumnText(3, "200");
  EXPECT_EQ(c->getColumnText(2), "7,50");
  EXPECT_EQ(c->getColumnText(3), "18");
  EXPECT_EQ(c->getColumnText(0), " ");
  c->toggle(0);
  EXPECT_EQ(c->getCellText(0), "×");
  EXPECT_FALSE(c->isEditable(0));

  // IDs: a set ID at or above nextID raises it; find answers the first match.
  c->setID(40);
  EXPECT_EQ(parts->getNextID(), 41);
  // add hands out 41 here; the list then accepts 40 a second time.
  TPriceCategory* twin = parts->add(1);
  twin->setID(40);
  EXPECT_EQ(parts->find(40), c);
  EXPECT_EQ(parts->find(-1), nullptr);
  EXPECT_EQ(parts->find(3), nullptr);
  // IDs far apart are found as well.
  TPriceCategory* far = parts->add(2);
  far->setID(-5);
  EXPECT_EQ(parts->find(-5), far);
  EXPECT_EQ(parts->find(40), c);
  far->setID(2'000'000'000);
  EXPECT_EQ(parts->find(2'000'000'000), far);
  EXPECT_EQ(parts->find(-5), nullptr);
  far->free();
  twin->setName("Б");
  c->setName("а");
  // By code point "Б" comes before "а", so c in front shows that the order ignores case.
  parts->sort();
  EXPECT_EQ(parts->getItem(0), c);
  EXPECT_EQ(parts->findName("Б"), twin);
  EXPECT_EQ(parts->findName(""), nullptr);
  // Freeing a category takes it out of its list.
  twin->free();
  EXPECT_EQ(parts->getCount(), 1);
  EXPECT_EQ(parts->find(40), c);

  parts->clear();
  EXPECT_EQ(parts->getCount(), 0);
  EXPECT_FALSE(parts->getModified());
  // Clearing does not reset the counter, which still stands one above the highest ID ever set.
  EXPECT_EQ(parts->getNextID(), 2'000'000'001);
  // parts belongs to the fixture and outlives this test's listener, so the two are separated while
  // both exist.
  DisconnectEventSource(parts.get());
}

TEST_F(PricesTest, ColumnsOfBothKinds) {
  EXPECT_EQ(TPartCategory::classInfo.getStrHeader(2), "Цена с НДС");
  EXPECT_EQ(TPartCategory::classInfo.getStrAlignment(4), TColumnAlignment::caRight);
  EXPECT_EQ(TMaterialCategory::classInfo.getStrHeader(2), "Ед.изм.");
  EXPECT_EQ(TMaterialCategory::classInfo.getStrAlignment(2), TColumnAlignment::caLeft);
  EXPECT_EQ(TMaterialCategory::classInfo.getStrAlignment(0), TColumnAlignment::caCenter);
  auto* m = static_cast<TMaterialCategory*>(materials->add(0));
  EXPECT_EQ(m->getColumnText(2), "\tшт");
  m->setColumnText(2, "мп");
  EXPECT_EQ(m->getMeasure(), maLength);
  m->setColumnText(2, "kg");
  EXPECT_EQ(m->getMeasure(), maLength);
}

TEST_F(PricesTest, GlobalListsAreOfTheirKinds) {
  EXPECT_EQ(&GetPartCategories(), &GetPartCategories());
  EXPECT_EQ(&GetPartCategories().getPriceCategoryClass(), &TPartCategory::classInfo);
  EXPECT_EQ(&GetMaterialCategories().getPriceCategoryClass(), &TMaterialCategory::classInfo);
}

}  // namespace
}  // namespace quorix
