/*
 * Writes the global part and material categories to tab-separated text files and reads them back.
 * A file opens with a header line carrying the next free ID, followed by one line per category.
 * Export picks the ANSI code page or UTF-8 by the names it meets, and import accepts both. An
 * import that fails must leave the categories, the next ID and the default VAT rate as they were,
 * and reports the line it stopped at.
 */
#include "prices/model/prices_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/code_page.h"
#include "core/base/sys_utils.h"
#include "prices/model/prices.h"
#include "prices/model/tarvello.h"
#include "support/stream_test_support.h"

namespace quorix {
namespace {

using testing::Bytes;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class PricesIoTest : public ::testing::Test {
 protected:
  // The expected texts use a decimal comma, and IDs counted from 0 make the exported numbers
  // predictable.
  void SetUp() override {
    SetDecimalSeparator(',');
    DefaultVATRate = 0;
    GetPartCategories().setNextID(0);
    GetMaterialCategories().setNextID(0);
  }
  void TearDown() override {
    GetPartCategories().clear();
    GetMaterialCategories().clear();
    SetDecimalSeparator('.');
    DefaultVATRate = 0;
  }

  // Appends at the end, and the new category draws its ID from the list's next ID. The list keeps
  // the object, so the reference is good only until the list is cleared.
  static TPartCategory& AddPart(const std::string& name, float price, float vat, float mount,
                                float mountVAT) {
    auto& c = static_cast<TPartCategory&>(*GetPartCategories().add(GetPartCategories().getCount()));
    c.setName(name);
    c.setPrice(price);
    c.setPriceVAT(vat);
    c.setMount(mount);
    c.setMountVAT(mountVAT);
    return c;
  }

  testing::TScratchFolder folder;
};

// The result counts fields up to the last one that is not empty, while the vector is padded to the
// given minimum. So "a\t" counts 1, two leading tabs before "x" count 3, and an empty line counts
// 0 yet still yields two fields.
TEST(SplitTabFields, CountsAndPads) {
  std::vector<std::string> fields;
  EXPECT_EQ(SplitTabFields("a\tb", fields, 4), 2);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "", ""}));
  EXPECT_EQ(SplitTabFields("a\t", fields, 0), 1);
  EXPECT_EQ(SplitTabFields("\t\tx", fields, 0), 3);
  EXPECT_EQ(fields[0], "");
  EXPECT_EQ(SplitTabFields("", fields, 2), 0);
  EXPECT_EQ(fields.size(), 2u);
}

TEST_F(PricesIoTest, PartsExportExactlyAndRoundTrip) {
  AddPart("Шкаф", 0, -1, 12.5f, 20).setLocked(true);
  AddPart("Дверь", 3, 7, 0, 20).setID(7);
  GetPartCategories().setNextID(20);
  const std::string file = folder / "parts.txt";
  ExportPartPrices(file);
  // After two empty columns come name, ID, locked, price, rate, mounting price and its rate. A
  // price of 0 is written as an empty field, and a rate of -1 as "н/д".
  EXPECT_EQ(ReadFileBytes(file), Bytes(Utf8ToAnsi("# Parts\t20\r\n"
                                                  "\t\tШкаф\t0\t1\t\tн/д\t12,50\t20\r\n"
                                                  "\t\tДверь\t7\t0\t3,00\t7\t\t20\r\n")));

  GetPartCategories().clear();
  // The setters used to build the parts may have moved this global, so it is put back before the
  // import is judged by it.
  DefaultVATRate = 0;
  ImportPartPrices(file);
  TPriceCategories& parts = GetPartCategories();
  ASSERT_EQ(parts.getCount(), 2);
  auto& a = static_cast<TPartCategory&>(*parts.getItem(0));
  EXPECT_EQ(a.getName(), "Шкаф");
  EXPECT_TRUE(a.getLocked());
  EXPECT_EQ(a.getPrice(), 0);
  EXPECT_EQ(a.getPriceVAT(), -1);
  EXPECT_EQ(a.getMount(), 12.5f);
  EXPECT_EQ(a.getMountVAT(), 20);
  EXPECT_EQ(parts.getItem(1)->getID(), 7);
  EXPECT_EQ(parts.getNextID(), 20);
  EXPECT_TRUE(parts.getModified());
  // The last rate set that differed from a new category's.
  EXPECT_EQ(DefaultVATRate, 7);
}

TEST_F(PricesIoTest, MaterialsRoundTripWithTheirMeasures) {
  TPriceCategories& materials = GetMaterialCategories();
  for (const TMeasure m : {maCount, maArea}) {
    auto& c = static_cast<TMaterialCategory&>(*materials.add(materials.getCount()));
    c.setName(m == maCount ? "Ручка" : "Дуб");
    c.setMeasure(m);
    c.setPrice(2);
  }
  const std::string file = folder / "materials.txt";
  ExportMaterialPrices(file);
  // The unit's column depends on the measure: "м2" follows the rate directly, while "шт" comes one
  // column later, after an empty field.
  EXPECT_EQ(ReadFileBytes(file), Bytes(Utf8ToAnsi("# Materials\t2\r\n"
                                                  "\t\tРучка\t0\t0\t2,00\t0\t\tшт\r\n"
                                                  "\t\tДуб\t1\t0\t2,00\t0\tм2\r\n")));
  materials.clear();
  ImportMaterialPrices(file);
  ASSERT_EQ(materials.getCount(), 2);
  EXPECT_EQ(static_cast<TMaterialCategory*>(materials.getItem(0))->getMeasure(), maCount);
  EXPECT_EQ(static_cast<TMaterialCategory*>(materials.getItem(1))->getMeasure(), maArea);
}

TEST_F(PricesIoTest, NamesOutsideTheAnsiCodePageGoAsUtf8) {
  AddPart("中", 1, 0, 0, 0);
  const std::string file = folder / "parts.txt";
  ExportPartPrices(file);
  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 3u);
  // 0xEF is the first byte of the UTF-8 byte order mark, which tells the import not to read the
  // text as ANSI.
  EXPECT_EQ(bytes[0], 0xEF);
  GetPartCategories().clear();
  ImportPartPrices(file);
  EXPECT_EQ(GetPartCategories().getItem(0)->getName(), "中");
}

TEST_F(PricesIoTest, ImportReadsWhatItCan) {
  const std::string file = folder / "parts.txt";
  // Empty lines are skipped, unreadable prices read 0, a header nextID below the IDs stands, and
  // an unknown measure is a count.
  WriteFileBytes(file, Bytes("# whatever\t3\r\n\r\n\t\tA\t10\t0\tabc\t150\r\n"));
  ImportPartPrices(file);
  ASSERT_EQ(GetPartCategories().getCount(), 1);
  auto& a = static_cast<TPartCategory&>(*GetPartCategories().getItem(0));
  EXPECT_EQ(a.getPrice(), 0);
  // The 150 in the file is not taken over as a rate; the result is 0.
  EXPECT_EQ(a.getPriceVAT(), 0);
  EXPECT_EQ(GetPartCategories().getNextID(), 3);

  // These lines end in a bare line feed, which is accepted as well as the CR LF used above.
  WriteFileBytes(file, Bytes("# Materials\t1\n\t\tA\t0\t0\t1\t0\tkg\n"));
  ImportMaterialPrices(file);
  EXPECT_EQ(static_cast<TMaterialCategory*>(GetMaterialCategories().getItem(0))->getMeasure(), maCount);
}

TEST_F(PricesIoTest, FailedImportChangesNothing) {
  AddPart("stays", 5, 20, 0, 0);
  GetPartCategories().setNextID(9);
  DefaultVATRate = 20;
  const std::string file = folder / "bad.txt";
  struct Case {
    std::string text;
    std::int32_t line;
  };
  for (const Case& c : std::vector<Case>{{"# Parts\tx\r\n", 1},
                                         {"", 1},
                                         {"# Parts\t5\r\n\t\tA\t1\t0\t1\t7\r\n\t\tB\tnine\t0\r\n", 3},
                                         {"# Parts\t5\r\n\t\tA\t1\tyes\r\n", 2},
                                         {"# Parts\t5\r\n\t\tA\t2147483647\t0\r\n", 2}}) {
    WriteFileBytes(file, Bytes(c.text));
    // A catch block is used because both the line and the message are checked. If nothing is
    // thrown, ADD_FAILURE records it and the state checks below still run.
    try {
      ImportPartPrices(file);
      ADD_FAILURE() << c.text;
    } catch (const EPricesParseLine& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.getMessage(), "Файл: " + file + "   Строка: " + std::to_string(c.line));
    }
    ASSERT_EQ(GetPartCategories().getCount(), 1);
    EXPECT_EQ(GetPartCategories().getItem(0)->getName(), "stays");
    EXPECT_EQ(GetPartCategories().getNextID(), 9);
    // Row A of the third case carries the rate 7, which must not remain behind as the default.
    EXPECT_EQ(DefaultVATRate, 20);
  }
  // A file that cannot be opened raises its own exception type, as there is no line to report.
  EXPECT_THROW(ImportPartPrices(folder / "missing.txt"), EFOpenError);
  EXPECT_EQ(GetPartCategories().getCount(), 1);
  // An export that cannot be created leaves nothing behind.
  EXPECT_THROW(ExportPartPrices(folder / "no/such/folder.txt"), EStreamError);
}

}  // namespace
}  // namespace quorix
