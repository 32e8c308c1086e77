/*
 * Checks how the version classes shape the bytes of a stream. The versions form one chain of
 * inheritance, so asking whether a stream is at least of some version is a test of class
 * membership, and the layout of floats and strings changes at certain links. WrittenAs writes
 * through one version and returns the fields without the header. ReadAs goes the other way: it
 * puts a header naming a version before the bytes and gives the callback the version object the
 * reader made from it.
 */
#include "core/stream/versions.h"

#include <gtest/gtest.h>

#include <array>

#include "core/base/byte_stream.h"
#include "support/class_stream_helpers.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::ExpectRaises;
using classio_test::TBytes;

// Writes with the version object of the class, as objects do, and returns the bytes.
template <class Write>
TBytes WrittenAs(const TVersionInfoClass& version, Write write) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
  writer->writeHeader();
  // The size at this moment marks where the fields begin. Cutting the header off keeps the
  // expected bytes below free of the signature and the version name.
  const auto headerSize = static_cast<std::ptrdiff_t>(stream.getSize());
  write(*AsVersion(writer->getVersionInfo()), *writer);
  return TBytes(stream.getBytes().begin() + headerSize, stream.getBytes().end());
}

// Reads the bytes after a header naming the version.
template <class Read>
void ReadAs(const char* version, const TBytes& data, Read read) {
  // The header is the signature, the length of the name and the name. The length is fixed at 10,
  // which fits names such as Version112; a longer one such as Version419_b would need another
  // value.
  TBytes bytes = Bytes({"PSTS", {10, 0, 0, 0}, version});
  bytes.insert(bytes.end(), data.begin(), data.end());
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  read(*AsVersion(reader->getVersionInfo()), *reader);
  // The callback has to use up all the bytes, so a field read too short fails here even when its
  // value looks right.
  EXPECT_EQ(stream.remaining(), 0);
}

TEST(Versions, OneChainOfSixtyEightClassesRegisteredFromVersion101) {
  const std::vector<TFileVersion> all = ListFileVersions(true);
  ASSERT_EQ(all.size(), 30u);
  std::size_t count = 0;
  // The walk goes from the newest class down to TVersionInfo, which is not counted itself.
  // Version100 is counted, yet it is the one class of the chain that is not registered.
  for (const TMetaClass* cls = &Version615::classInfo; cls != &TVersionInfo::classInfo;
       cls = cls->getClassParent()) {
    ++count;
    EXPECT_EQ(GetStreamableRegistry().contains(cls), cls != &Version100::classInfo) << cls->getClassName();
  }
  EXPECT_EQ(count, 68u);
  EXPECT_EQ(Version101::classInfo.getClassParent(), &Version100::classInfo);
  EXPECT_EQ(Version419_b::classInfo.getClassParent(), &Version419::classInfo);
  // The parent is the preceding class of the chain, not the preceding number: no class stands
  // between 1.31 and 3.20.
  EXPECT_EQ(Version320::classInfo.getClassParent(), &Version131::classInfo);
  EXPECT_EQ(FileWriteVersion, &Version615::classInfo);
}

TEST(Versions, AtLeastIsMembershipOfTheChain) {
  // There are no fields, only the header. The object made from it is a Version101, hence also a
  // Version100, but not a Version102.
  ReadAs("Version101", {}, [](Version100& version, IClassReader& reader) {
    EXPECT_TRUE(IsAtLeast<Version100>(reader));
    EXPECT_TRUE(IsAtLeast<Version101>(reader));
    EXPECT_FALSE(IsAtLeast<Version102>(reader));
    EXPECT_EQ(version.getVersionStr(), "1.01");
  });
  // A stream without a header has no version object: every test is false.
  TMemoryStream stream;
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ShapeSignature);
  EXPECT_FALSE(IsAtLeast<Version100>(*reader));
  EXPECT_EQ(AsVersion(reader->getVersionInfo()), nullptr);
}

TEST(Versions, VersionTextAndTheListOfFileVersions) {
  EXPECT_EQ(Version615::classInfo.getVersionStr(), "6.15");
  EXPECT_EQ(Version100::classInfo.getVersionStr(), "1.00");
  EXPECT_EQ(Version419_b::classInfo.getVersionStr(), "4.19.b");
  EXPECT_EQ(Version419_c::classInfo.getVersionStr(), "4.19.c");

  const std::vector<TFileVersion> shortList = ListFileVersions(false);
  ASSERT_EQ(shortList.size(), 27u);
  EXPECT_EQ(shortList.front().text, "6.15");
  EXPECT_EQ(shortList.front().version, &Version615::classInfo);
  EXPECT_EQ(shortList[17].version, &Version419_b::classInfo);
  EXPECT_EQ(shortList.back().text, "3.29");
  // Passing true appends three older versions, 3.26, 1.22 and 1.16, behind 3.29 at index 26, which
  // makes 30 entries out of 27.
  const std::vector<TFileVersion> all = ListFileVersions(true);
  EXPECT_EQ(all[26].version, &Version329::classInfo);
  EXPECT_EQ(all[27].version, &Version326::classInfo);
  EXPECT_EQ(all[28].version, &Version122::classInfo);
  EXPECT_EQ(all[29].text, "1.16");
}

TEST(Versions, FloatsAreSinglesUpToVersion112AndDoublesFrom113) {
  const auto writeTenth = [](Version100& version, IClassWriter& writer) { version.writeFloat(writer, 0.1); };
  // 0.1 has no exact binary form, so the two widths differ in value as well as in length. Both are
  // stored with the lowest byte first.
  const TBytes single = {0xCD, 0xCC, 0xCC, 0x3D};
  const TBytes dbl = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F};
  EXPECT_EQ(WrittenAs(Version112::classInfo, writeTenth), single);
  EXPECT_EQ(WrittenAs(Version113::classInfo, writeTenth), dbl);
  EXPECT_EQ(WrittenAs(Version615::classInfo, writeTenth), dbl);

  ReadAs("Version112", single, [](Version100& version, IClassReader& reader) {
    EXPECT_EQ(version.getFloatSize(), 4);
    // Widening does not restore the lost digits: the result is about 0.1000000015, so it is
    // compared with 0.1f and not with 0.1.
    EXPECT_EQ(version.readFloat(reader), static_cast<double>(0.1f));
  });
  ReadAs("Version113", dbl, [](Version100& version, IClassReader& reader) {
    EXPECT_EQ(version.getFloatSize(), 8);
    EXPECT_EQ(version.readFloat(reader), 0.1);
  });
}

TEST(Versions, FixedValuesPointsAndArraysAreFloats) {
  // Writes five numbers: one fixed value, two coordinates and two array elements. The array has no
  // count before it, so the total is 20 bytes as singles and 40 as doubles.
  const auto write = [](Version100& version, IClassWriter& writer) {
    version.writeFixed(writer, 1.5);
    version.writeFloatPoint(writer, {2.0, -1.0});
    const std::array<double, 2> values = {0.5, 4.0};
    version.writeFixeds(writer, values);
  };
  const TBytes singles = Bytes({{0x00, 0x00, 0xC0, 0x3F},  // 1.5
                                {0x00, 0x00, 0x00, 0x40},  // 2
                                {0x00, 0x00, 0x80, 0xBF},  // -1
                                {0x00, 0x00, 0x00, 0x3F},  // 0.5
                                {0x00, 0x00, 0x80, 0x40}});
  EXPECT_EQ(WrittenAs(Version112::classInfo, write), singles);
  EXPECT_EQ(WrittenAs(Version500::classInfo, write).size(), 5u * 8u);

  ReadAs("Version112", singles, [](Version100& version, IClassReader& reader) {
    EXPECT_EQ(version.readFixed(reader), 1.5);
    EXPECT_EQ(version.readFloatPoint(reader), (float2{2.0, -1.0}));
    std::array<double, 2> values{};
    // Written by writeFixeds but read by readFloats, which works because both use the same layout.
    // The reader has to know the number of elements beforehand.
    version.readFloats(reader, values);
    EXPECT_EQ(values, (std::array<double, 2>{0.5, 4.0}));
  });
}

TEST(Versions, RawStringsGainTheirUtf8FlagInVersion500) {
  const TRawString cupboard = TRawString::utf8("Шкаф");
  const auto write = [&](Version100& version, IClassWriter& writer) {
    version.writeRawString(writer, cupboard);
  };
  // The length counts bytes, not letters. In version 4.49 the four letters are converted to the
  // code page and take 4 bytes; in 5.00 their 8 UTF-8 bytes are kept and a flag byte of 1 follows
  // the text.
  const TBytes ansi = Bytes({{4, 0, 0, 0}, {0xD8, 0xEA, 0xE0, 0xF4}});
  const TBytes utf8 = Bytes({{8, 0, 0, 0}, {0xD0, 0xA8, 0xD0, 0xBA, 0xD0, 0xB0, 0xD1, 0x84}, {1}});
  EXPECT_EQ(WrittenAs(Version449::classInfo, write), ansi);
  EXPECT_EQ(WrittenAs(Version500::classInfo, write), utf8);
  // Text held in the code page keeps its bytes and gets the flag 0; empty text counts as ANSI.
  EXPECT_EQ(WrittenAs(Version500::classInfo,
                      [](Version100& version, IClassWriter& writer) {
                        version.writeRawString(writer, TRawString::ansi("\xD8"));
                        version.writeRawString(writer, TRawString::utf8(""));
                      }),
            Bytes({{1, 0, 0, 0, 0xD8, 0}, {0, 0, 0, 0, 0}}));

  // With no flag in the stream, the text comes back marked as ANSI, although it was UTF-8 before
  // it was written.
  ReadAs("Version449", ansi, [](Version100& version, IClassReader& reader) {
    EXPECT_EQ(version.readRawString(reader), TRawString::ansi("\xD8\xEA\xE0\xF4"));
  });
  // Two strings stand back to back, each with its own flag, so a flag left unread would shift the
  // second one. ReadUtf8Field then turns the single code page byte into UTF-8.
  ReadAs("Version500", Bytes({utf8, {1, 0, 0, 0, 0xD8, 0}}), [&](Version100& version, IClassReader& reader) {
    EXPECT_EQ(version.readRawString(reader), cupboard);
    EXPECT_EQ(ReadUtf8Field(version.readRawString(reader)), "Ш");
  });
}

TEST(Versions, Utf8FieldsChangeOnlyOnARealChange) {
  TRawString field = TRawString::ansi("\xD8\xEA\xE0\xF4");
  // The comparison is by text and not by bytes: the field already says the same in the code page,
  // so it keeps its bytes and false is returned. A different text, as below, replaces the field
  // and is stored as UTF-8.
  EXPECT_FALSE(WriteUtf8Field(field, "Шкаф"));
  EXPECT_EQ(field, TRawString::ansi("\xD8\xEA\xE0\xF4"));
  EXPECT_TRUE(WriteUtf8Field(field, "Стол"));
  EXPECT_EQ(field, TRawString::utf8("Стол"));
  EXPECT_EQ(ReadUtf8Field(field), "Стол");
}

TEST(Versions, AsVersionTakesOnlyVersionObjects) {
  EXPECT_EQ(AsVersion(nullptr), nullptr);
  const TStreamablePtr<TStreamable> version(Version540::classInfo.create());
  EXPECT_NE(AsVersion(version.get()), nullptr);
  // Null passes through as null, but an object of another class raises an exception, so a wrong
  // object is not mistaken for a stream without a version.
  const TStreamablePtr<TStreamable> other(TStreamable::classInfo.create());
  ExpectRaises<EInvalidCast>([&] { AsVersion(other.get()); }, "Invalid class typecast");
}

}  // namespace
}  // namespace quorix
