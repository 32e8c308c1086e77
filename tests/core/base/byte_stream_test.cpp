#include "core/base/byte_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace quorix {
namespace {

TEST(ByteStream, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream s;
  s.writeBuffer("abcdef", 6);
  EXPECT_EQ(s.getSize(), 6);
  EXPECT_EQ(s.seek(-2, TSeekOrigin::soEnd), 4);
  char two[2];
  s.readBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "ef");
  EXPECT_EQ(s.read(two, 2), 0);  // at the end
  s.setPosition(1);
  s.writeBuffer("XY", 2);
  s.setSize(4);
  EXPECT_EQ(std::string(s.getBytes().begin(), s.getBytes().end()), "aXYd");
  EXPECT_EQ(s.remaining(), 1);
}

TEST(ByteStream, ShortReadRaisesStreamReadError) {
  TMemoryStream s({1, 2, 3});
  std::uint8_t four[4];
  try {
    s.readBuffer(four, 4);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.getMessage(), "Stream read error");
  }
}

TEST(ByteStream, FileStreamNamesPathAndReasonWhenOpeningFails) {
  const std::string missing = (std::filesystem::temp_directory_path() / "quorix-no-such-file").string();
  try {
    TFileStream f(missing, TFileMode::fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.getMessage(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
}

TEST(ByteStream, FileStreamRoundTripsAndCopies) {
  const auto path = std::filesystem::temp_directory_path() / "quorix-byte-stream-test.bin";
  {
    TFileStream f(path.string(), TFileMode::fmCreate);
    TMemoryStream source({9, 8, 7, 6, 5});
    EXPECT_EQ(f.copyFrom(source, 0), 5);
  }
  TFileStream f(path.string(), TFileMode::fmOpenRead);
  EXPECT_EQ(f.getSize(), 5);
  std::uint8_t bytes[5];
  f.readBuffer(bytes, 5);
  EXPECT_EQ(bytes[0], 9);
  EXPECT_EQ(bytes[4], 5);
  std::filesystem::remove(path);
}

// Names that are no regular file are refused at once: a pipe without a writer would otherwise hang
// the open, and a folder would be read as a file of nonsense size.
TEST(ByteStream, OnlyRegularFilesAreOpenedAsFiles) {
  const testing::TTempFolder folder;
  const std::string pipe = folder.file("pipe"), sub = folder.file("sub");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(sub);
  const std::pair<std::string, std::string> cases[] = {
      {pipe, "It is not a regular file"}, {sub, "Is a directory"}, {"/dev/zero", "It is not a regular file"}};
  for (const auto& [name, reason] : cases) {
    try {
      TFileStream f(name, TFileMode::fmOpenRead);
      ADD_FAILURE() << name;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.getMessage(), "Cannot open file \"" + name + "\". " + reason);
    }
  }
}

}  // namespace
}  // namespace quorix
