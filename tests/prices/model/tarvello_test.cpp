/*
 * Checks how supplier price files become price tables and discount groups, and how these answer
 * queries. LoadPriceTables reads a folder into a global table manager and a global gift mapper;
 * other tests fill local ones from scratch files. A TPriceQuery goes in with the wanted size and
 * comes back with the size, price, measure and description that the table chose. Tables and groups
 * are found by name, and a malformed line raises EPricesParseLine with its file and line.
 */
#include "prices/model/tarvello.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stream_test_support.h"

namespace quorix {
namespace {

const std::string kData = std::string(QUORIX_TEST_DATA) + "/supplier/";

class TarvelloTest : public ::testing::Test {
 protected:
  // The manager and the mapper are global, so tables loaded by one test would otherwise be seen by
  // the next.
  void TearDown() override { FreePriceTables(); }
};

TEST(PriceLines, CleaningAndSplitting) {
  struct Case {
    std::string line, cleaned;
  };
  // The earliest comment mark cuts the line: in "a;b#c" that is the semicolon, and "(*" drops the
  // rest even where "*)" follows. Trailing tabs go but a trailing blank stays. A single quote mark
  // alone gives an empty line, while a pair of them is kept.
  for (const Case& c : std::vector<Case>{{"A12\t10// c", "A12\t10"},
                                         {"A12\t10 // c", "A12\t10 "},
                                         {"a;b#c", "a"},
                                         {"x (* y *)", "x "},
                                         {"x\t\t", "x"},
                                         {"\"", ""},
                                         {"'", ""},
                                         {"''", "''"},
                                         {"p ** q @@ r", "p "}}) {
    EXPECT_EQ(CleanPriceLine(c.line), c.cleaned) << c.line;
  }
  // The flag keeps empty fields, which matters where a column's position counts. An empty line
  // gives no fields even then.
  EXPECT_EQ(SplitPriceLine("a\t\tb", true), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitPriceLine("a\t\tb", false), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitPriceLine("", true).empty());
}

TEST_F(TarvelloTest, SizeTablesChainAcrossFilesAndCase) {
  LoadPriceTables(kData + "ok");
  const TPriceTableManager& manager = *GetPriceTableManager();
  ASSERT_EQ(manager.getCount(), 4);
  const TPriceTable* doors = manager.findTable("Двери");
  ASSERT_NE(doors, nullptr);
  ASSERT_NE(doors->getNext(), nullptr);

  // The query is both input and output: FindPrice replaces width with the size it chose, so a
  // query is reset before the next lookup.
  TPriceQuery q;
  q.width = 500;
  // "600,5" is a size; "1.234,5" is no number and reads 0, noted with its file and line.
  ASSERT_TRUE(doors->FindPrice({"a12"}, false, q));
  EXPECT_EQ(q.width, 600.5);
  EXPECT_EQ(q.price, 0);
  EXPECT_EQ(q.measure, NoTableMeasure);
  EXPECT_EQ(q.description, "%c (%w) - a12");
  EXPECT_EQ(manager.getUnreadableNumbers().count, 1);
  EXPECT_EQ(manager.getUnreadableNumbers().fileName, kData + "ok/1.cnn");
  EXPECT_EQ(manager.getUnreadableNumbers().line, 4);

  // A step of 0 takes any size and leaves it.
  q = {};
  q.width = 700;
  ASSERT_TRUE(doors->FindPrice({"B7"}, false, q));
  EXPECT_EQ(q.width, 700);
  // Prices are held in ten-thousandths, so 300 is stored as 3000000.
  EXPECT_EQ(q.price, 300 * 10000);

  // Only the second table of the chain (the other file) has C3; the comment is cut.
  q = {};
  q.width = 900;
  ASSERT_TRUE(doors->FindPrice({"c3"}, false, q));
  EXPECT_EQ(q.price, 10 * 10000);
  EXPECT_EQ(q.width, 1000);
  // A12 and B7 are each found alone above, but asking this table for both finds nothing even
  // without matchAll. A failed lookup leaves the description empty.
  EXPECT_FALSE(doors->FindPrice({"A12", "B7"}, false, q));
  EXPECT_EQ(q.description, "");

  // The last table of a file without a final empty line; "%M" is replaced as written.
  q = {};
  ASSERT_TRUE(manager.findTable("СТОЛ")->FindPrice({"a12"}, true, q));
  EXPECT_EQ(q.description, "%c: a12");
  EXPECT_EQ(q.price, 50 * 10000);
}

TEST_F(TarvelloTest, WidthByHeightTables) {
  LoadPriceTables(kData + "ok");
  const TPriceTable* cupboards = GetPriceTableManager()->findTable("шкафы");
  ASSERT_NE(cupboards, nullptr);
  TPriceQuery q;
  q.width = 500;
  q.height = 1500;
  q.depth = 500;
  // Each dimension goes up to the next size of the table: 500 to 800, 1500 to 2000 and 500 to 600.
  ASSERT_TRUE(cupboards->FindPrice({"дуб"}, false, q));
  EXPECT_EQ(q.price, 4 * 10000);
  EXPECT_EQ(q.measure, maArea);
  EXPECT_EQ(q.width, 800);
  EXPECT_EQ(q.height, 2000);
  EXPECT_EQ(q.depth, 600);
  EXPECT_EQ(q.description, "%c (%w x %h)");

  struct Case {
    std::vector<std::string> categories;
    bool matchAll;
    long double depth;
    bool found;
  };
  // With matchAll the query has to name all categories of the table, so "дуб" alone fails while
  // "ЯСЕНЬ" and "Дуб" together match. Without it one common category is enough, as "ясень" next to
  // the unknown "клён". A depth of 700 fails because the table goes only to 600.
  for (const Case& c : std::vector<Case>{{{"дуб"}, true, 0, false},
                                         {{"ЯСЕНЬ", "Дуб"}, true, 0, true},
                                         {{"клён", "ясень"}, false, 0, true},
                                         {{"клён"}, false, 0, false},
                                         {{"дуб"}, false, 700, false}}) {
    q = {};
    q.width = 100;
    q.height = 100;
    q.depth = c.depth;
    EXPECT_EQ(cupboards->FindPrice(c.categories, c.matchAll, q), c.found) << c.categories.size() << c.depth;
  }
  // 1500 is wider than the widest size, and there is nothing to round up to.
  q = {};
  q.width = 1500;
  EXPECT_FALSE(cupboards->FindPrice({"дуб"}, false, q));

  // Without a measure line and without categories.
  const TPriceTable* shelves = GetPriceTableManager()->findTable("Полки");
  q = {};
  q.width = 123;
  ASSERT_TRUE(shelves->FindPrice({}, true, q));
  EXPECT_EQ(q.measure, NoTableMeasure);
  EXPECT_EQ(q.price, 7 * 10000);
  EXPECT_EQ(q.width, 123);
}

TEST_F(TarvelloTest, DiscountGroups) {
  LoadPriceTables(kData + "ok");
  const TGiftMapper& mapper = *GetGiftMapper();
  ASSERT_EQ(mapper.getGroups().size(), 2u);
  const std::int32_t facades = mapper.findGroup("Facades");
  ASSERT_GE(facades, 0);
  EXPECT_EQ(mapper.getGroups()[static_cast<std::size_t>(facades)].number, 5);
  EXPECT_EQ(FormatGroupName(mapper.getGroups()[static_cast<std::size_t>(facades)].nameTemplate, 5),
            "Фасады 5%");
  const std::int32_t cupboards = mapper.findGroup("шкафы");
  EXPECT_EQ(mapper.getGroups()[static_cast<std::size_t>(cupboards)].nameTemplate, "ШКАФЫ");
  EXPECT_TRUE(mapper.CheckCategory("a12", facades));
  EXPECT_FALSE(mapper.CheckCategory("a12", cupboards));
  EXPECT_TRUE(mapper.CheckCategory("b7", cupboards));
  EXPECT_FALSE(mapper.CheckCategory("c3", facades));
}

// "%d" takes the number with its sign, each time it occurs, and "%%" becomes one percent sign.
// Other sequences, and a percent sign at the end, stay as they are.
TEST(GroupNames, OnlyTheNumberAndPercentAreFilled) {
  EXPECT_EQ(FormatGroupName("%d%% off", 5), "5% off");
  EXPECT_EQ(FormatGroupName("%s %n %x %", 5), "%s %n %x %");
  EXPECT_EQ(FormatGroupName("%d-%d", -3), "-3--3");
}

TEST_F(TarvelloTest, MapLineWithoutGroupNamesFileAndLineAndKeepsWhatWasRead) {
  try {
    LoadPriceTables(kData + "bad_rab");
    FAIL() << "nothing raised";
  } catch (const EPricesParseLine& e) {
    EXPECT_EQ(e.getMessage(), "Файл: " + kData + "bad_rab/m.rab   Строка: 2");
    EXPECT_EQ(e.Line, 2);
    EXPECT_EQ(e.FileName, kData + "bad_rab/m.rab");
  }
  // The error does not undo the load: the tables and the map line read before it stay until
  // FreePriceTables.
  ASSERT_NE(GetPriceTableManager(), nullptr);
  EXPECT_NE(GetPriceTableManager()->findTable("t"), nullptr);
  EXPECT_TRUE(GetGiftMapper()->CheckCategory("x", GetGiftMapper()->findGroup("g1")));
  FreePriceTables();
  EXPECT_EQ(GetPriceTableManager(), nullptr);
  EXPECT_EQ(GetGiftMapper(), nullptr);
}

TEST_F(TarvelloTest, GroupLineErrors) {
  testing::TScratchFolder folder;
  // The three texts lack the number, have a word in its place, and repeat a group name in another
  // case.
  for (const std::string_view text : {"A\n", "A\tfive\n", "A\t1\na\t2\n"}) {
    testing::WriteFileBytes(folder / "g.rag", testing::Bytes(text));
    TGiftMapper mapper;
    EXPECT_THROW(mapper.AppendGroupsFromFile(folder / "g.rag"), EPricesParseLine) << text;
  }
  TGiftMapper mapper;
  try {
    mapper.AppendGroupsFromFile(folder / "missing.rag");
    FAIL();
  } catch (const EPricesParseLine& e) {
    // There is no line to name when the file cannot be opened, so the message ends after the path.
    EXPECT_EQ(e.getMessage(), "Файл: " + (folder / "missing.rag"));
  }
}

TEST_F(TarvelloTest, ShortSizeRowNamesItsLine) {
  try {
    LoadPriceTables(kData + "short_row");
    FAIL() << "nothing raised";
  } catch (const EPricesParseLine& e) {
    EXPECT_EQ(e.Line, 3);
    EXPECT_EQ(e.getMessage(), "Файл: " + kData + "short_row/x.cnn   Строка: 3");
  }
}

TEST_F(TarvelloTest, NumbersOfTables) {
  testing::TScratchFolder folder;
  // Sizes of every form a table may hold, each priced by its row number.
  testing::WriteFileBytes(folder / "n.cnn", testing::Bytes("T\n\tA\n"
                                                           " 10 \t1\n"
                                                           "+20,25\t2\n"
                                                           "3e1\t3\n"
                                                           "0.1234567890123456789\t4\n"
                                                           "1,\t5\n"
                                                           "-\t6\n"
                                                           "0x10\t7\n"));
  TPriceTableManager manager;
  manager.AppendFromFile(folder / "n.cnn", &TParmuthPriceTable::Create);
  const TPriceTable* table = manager.findTable("t");
  struct Case {
    double width;
    TCurrency price;
    double step;
  };
  // The first row in file order that is large enough wins, not the closest one: 0.5 takes row 1
  // with size 10 although "1," further down would fit more tightly. An equal size fits as well, as
  // 30 shows.
  for (const Case& c : std::vector<Case>{{5, 1, 10}, {20.1, 2, 20.25}, {30, 3, 30}, {0.5, 1, 10}}) {
    TPriceQuery q;
    q.width = c.width;
    ASSERT_TRUE(table->FindPrice({"A"}, false, q)) << c.width;
    EXPECT_EQ(q.price, c.price * 10000) << c.width;
    EXPECT_EQ(q.width, c.step) << c.width;
  }
  // "-" and "0x10" are no sizes: they read 0, which takes any width, and are counted.
  EXPECT_EQ(manager.getUnreadableNumbers().count, 2);
  EXPECT_EQ(manager.getUnreadableNumbers().line, 8);
  TPriceQuery q;
  // 31 is above every real size, so the search reaches the "-" row, whose size 0 takes any width,
  // and gives price 6.
  q.width = 31;
  ASSERT_TRUE(table->FindPrice({"A"}, false, q));
  EXPECT_EQ(q.price, 6 * 10000);
}

TEST_F(TarvelloTest, OversizedLinesAreRefused) {
  testing::TScratchFolder folder;
  // The last line carries 1048577 digits, one more than 2 to the power of 20. It is refused as a
  // whole, and the table begun above it is not kept.
  testing::WriteFileBytes(folder / "big.cnn",
                          testing::Bytes("T\n\tA\n0\t" + std::string((1 << 20) + 1, '1')));
  TPriceTableManager manager;
  EXPECT_THROW(manager.AppendFromDirectory(folder / ""), EPrices);
  EXPECT_EQ(manager.getCount(), 0);
}

}  // namespace
}  // namespace quorix
