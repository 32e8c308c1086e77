// The price and project information blocks of project files, from bytes written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "support/class_stream_helpers.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::TBytes;

// The four bytes are the little-endian length of the version name: 10 for "Version362". A name of
// another length would need another count.
TBytes Header(const char* version) {
  return Bytes({"PSTS", {10, 0, 0, 0}, version});
}

// The header goes first because the version it names decides which fields follow. Nothing may
// remain afterwards, so a reader that skips a trailing field fails here even if the values it did
// read are right.
template <class T>
void Read(T& obj, const TBytes& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  obj.read(*reader);
  EXPECT_EQ(stream.remaining(), 0);
}

// The version comes from the caller, so one object can be written in several layouts and compared
// byte for byte.
template <class T>
TBytes Write(T& obj, const TVersionInfoClass& version) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
  writer->writeHeader();
  obj.write(*writer);
  return stream.getBytes();
}

// Stands in for the clock, so that the date of a fresh project info is known: 45000, or
// 15.03.2023.
TDateTime FixedToday() {
  return 45000;
}

// Version classes are registered before any header is read or written. The date source and the
// pricing mode are globals, so both are put back for the tests that follow.
class InfoStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterVersionClasses();
    ProjectInfoToday = &FixedToday;
  }
  void TearDown() override {
    ProjectInfoToday = &LocalToday;
    PricesNetto = false;
  }
};

// After the header come the comment with its length, the discount 5 and the row count 1. The row
// takes 30 bytes: type 4, name length 4, name 2, measure 4, quantity 8 as a double, price 4 and
// rate 4 as floats. Another test patches it by offsets from the end, so a change of layout here
// moves those too.
const TBytes kPriceInfo362 = Bytes({Header("Version362"),
                                    {2, 0, 0, 0},
                                    "ok",
                                    {5, 0, 0, 0},
                                    {1, 0, 0, 0},
                                    // ptPart, "AB", maArea, 3.0, 10, 20 per cent
                                    {1, 0, 0, 0},
                                    {2, 0, 0, 0},
                                    "AB",
                                    {2, 0, 0, 0},
                                    {0, 0, 0, 0, 0, 0, 0x08, 0x40},
                                    {0, 0, 0x20, 0x41},
                                    {0, 0, 0xA0, 0x41}});

TEST_F(InfoStreamsTest, PriceInfoAt362FieldByFieldAndBack) {
  TStreamablePtr<TPriceInfo> info(make<TPriceInfo>());
  Read(*info, kPriceInfo362);
  EXPECT_EQ(info->getComments(), "ok");
  EXPECT_EQ(info->getDiscount(), 5);
  ASSERT_EQ(info->getItems().size(), 1u);
  const TPriceData& row = *info->getItems()[0];
  EXPECT_EQ(row.pdType, ptPart);
  EXPECT_EQ(row.pdName.toUtf8(), "AB");
  EXPECT_EQ(row.pdMeasure, maArea);
  EXPECT_EQ(row.pdQuantity, 3);
  EXPECT_EQ(row.pdPriceVAT, 20);
  // Neither flags nor ID are in the bytes; a row that was read gets these values.
  EXPECT_EQ(row.pdFlags, pdfEditable);
  EXPECT_EQ(row.pdID, -1);
  // Amounts are recomputed, gross pricing being in force.
  EXPECT_FLOAT_EQ(row.pdBrutto, 30);
  // The gross amount is 3 * 10 = 30 and already contains the tax: 30 * 20 / 120 = 5, which leaves
  // 25 net.
  EXPECT_FLOAT_EQ(row.pdVAT, 5);
  EXPECT_FLOAT_EQ(row.pdNetto, 25);
  EXPECT_EQ(Write(*info, Version362::classInfo), kPriceInfo362);
}

TEST_F(InfoStreamsTest, PriceInfoOutOfRangeBytesAndOldVersions) {
  TStreamablePtr<TPriceInfo> info(make<TPriceInfo>());
  TBytes bytes = kPriceInfo362;
  // The row is the last 30 bytes and starts with its type. The measure lies 4 + 4 + 2 = 10 bytes
  // further on, 20 from the end. Unknown values fall back to ptNone and maCount instead of failing
  // the read.
  bytes[bytes.size() - 30] = 9;  // type
  bytes[bytes.size() - 20] = 7;  // measure
  Read(*info, bytes);
  EXPECT_EQ(info->getItems()[0]->pdType, ptNone);
  EXPECT_EQ(info->getItems()[0]->pdMeasure, maCount);

  // 3.55 holds nothing and receives nothing.
  EXPECT_EQ(Write(*info, Version355::classInfo), Header("Version355"));
  // The object still holds a comment, a discount and a row, so the empty results show that reading
  // an old version resets it.
  Read(*info, Header("Version355"));
  EXPECT_EQ(info->getComments(), "");
  EXPECT_EQ(info->getDiscount(), 0);
  EXPECT_TRUE(info->getItems().empty());

  // A count beyond what the stream holds is refused before anything is made.
  TBytes lying = Bytes({Header("Version362"), {0, 0, 0, 0}, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x0F}});
  TMemoryStream stream(lying);
  // Built by hand and not through Read, so that only the read of the body is expected to throw.
  // The count is 0x0FFFFFFF, or 268435455 rows, with no byte behind it.
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  EXPECT_THROW(info->read(*reader), EReadError);

  info->setModified(true);
  // Asking for the flag also clears it, hence true and then false.
  EXPECT_TRUE(info->getModified());
  EXPECT_FALSE(info->getModified());
}

// Each string is a length in bytes, the text and one closing byte. "И" counts 2, being two bytes
// in UTF-8. The date is the double 45000.
const TBytes kProjectInfo615 = Bytes({Header("Version615"),
                                      {2, 0, 0, 0},
                                      "N1",
                                      {1},
                                      {0, 0, 0, 0, 0, 0xF9, 0xE5, 0x40},
                                      {2, 0, 0, 0},
                                      {0xD0, 0x98},
                                      {1},  // "И"
                                      {1, 0, 0, 0},
                                      "D",
                                      {0},  // ANSI
                                      {0, 0, 0, 0},
                                      {0}});

TEST_F(InfoStreamsTest, ProjectInfoFieldByFieldAndBack) {
  TStreamablePtr<TProjectInfo> info(make<TProjectInfo>());
  Read(*info, kProjectInfo615);
  EXPECT_EQ(info->getID(), "N1");
  EXPECT_EQ(info->getDate(), 45000);
  EXPECT_EQ(info->getCustomer(), "И");
  EXPECT_EQ(info->getDesigner(), "D");
  EXPECT_EQ(info->getNotes(), "");
  // The price has no place in this layout: the bytes written next are the same as without it.
  info->setPrice("100");
  EXPECT_EQ(Write(*info, Version615::classInfo), kProjectInfo615);

  // 3.44 in the old string form.
  const TBytes at344 = Bytes({Header("Version344"),
                              {2, 0, 0, 0},
                              "N1",
                              {0, 0, 0, 0, 0, 0xF9, 0xE5, 0x40},
                              {1, 0, 0, 0},
                              {0xC8},
                              {1, 0, 0, 0},
                              "D",
                              {0, 0, 0, 0}});
  // The older form has no closing byte after a string, and "И" shrinks to the single ANSI byte
  // 0xC8 with length 1.
  EXPECT_EQ(Write(*info, Version344::classInfo), at344);
  TStreamablePtr<TProjectInfo> old(make<TProjectInfo>());
  Read(*old, at344);
  EXPECT_EQ(old->getCustomer(), "И");
}

TEST_F(InfoStreamsTest, ProjectInfoBeforeVersion344HoldsNothing) {
  TStreamablePtr<TProjectInfo> info(make<TProjectInfo>());
  info->setID("lost");
  EXPECT_EQ(Write(*info, Version329::classInfo), Header("Version329"));
  TStreamablePtr<TProjectInfo> fresh(make<TProjectInfo>());
  Read(*fresh, Header("Version329"));
  EXPECT_EQ(fresh->getID(), "");
  // Nothing was read, so the date is the one a new object takes from FixedToday.
  EXPECT_EQ(fresh->getDate(), 45000);
}

TEST_F(InfoStreamsTest, ProjectInfoModifiedAndAssign) {
  TStreamablePtr<TProjectInfo> info(make<TProjectInfo>());
  EXPECT_FALSE(info->getModified());
  info->setCustomer("Иванов");
  EXPECT_TRUE(info->getModified());
  EXPECT_FALSE(info->getModified());
  // Setting a value equal to the present one does not count as a change; 45000 is already the date
  // by default.
  info->setCustomer("Иванов");
  info->setDate(45000);
  EXPECT_FALSE(info->getModified());
  info->setDate(45001);
  EXPECT_TRUE(info->getModified());

  TStreamablePtr<TProjectInfo> copy(make<TProjectInfo>());
  info->setPrice("9");
  // The source is marked on purpose, to show that assign carries over neither the flag nor the
  // price.
  info->setModified(true);
  copy->assign(*info);
  EXPECT_EQ(copy->getCustomer(), "Иванов");
  EXPECT_EQ(copy->getDate(), 45001);
  EXPECT_EQ(copy->getPrice(), "");
  EXPECT_FALSE(copy->getModified());
}

TEST_F(InfoStreamsTest, RegisteredUnderTheirNames) {
  RegisterPriceInfoClasses();
  RegisterProjectInfoClasses();
  EXPECT_EQ(GetStreamableRegistry().getClass("TPriceInfo"), &TPriceInfo::classInfo);
  EXPECT_EQ(GetStreamableRegistry().getClass("TProjectInfo"), &TProjectInfo::classInfo);
}

// Dates are day counts: 2 is 1 January 1900, and 45000 lies 44998 days later. NaN gives an empty
// text.
TEST(ShortDate, Forms) {
  EXPECT_EQ(FormatShortDate(45000), "15.03.2023");
  EXPECT_EQ(FormatShortDate(2), "01.01.1900");
  EXPECT_EQ(FormatShortDate(NAN), "");
}

}  // namespace
}  // namespace quorix
