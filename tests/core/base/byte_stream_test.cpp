/*
 * Checks that memory and file streams behave alike when they are read, written, moved and resized.
 * Two tests drive a pair of streams through the same random steps and compare them on the way: a
 * plain memory stream against a descendant that overrides read, and a file against memory. Their
 * generators have fixed seeds, so the step number in a failure message leads back to the same
 * sequence. The other tests pin down short reads, copying and the errors raised when a file cannot
 * be opened.
 */
#include "core/base/byte_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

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
  // The write at 1 turned abcdef into aXYdef and left the position at 3. Cutting the stream to 4
  // bytes keeps that position, so one byte remains.
  s.setSize(4);
  EXPECT_EQ(std::string(s.getBytes().begin(), s.getBytes().end()), "aXYd");
  EXPECT_EQ(s.remaining(), 1);
}

// A memory stream of a descendant's class, which sees every read: the reference for reads that a
// plain memory stream hands over straight from its storage.
class TWatchedStream final : public TMemoryStream {
 public:
  std::int64_t read(void* buffer, std::int64_t count) override {
    ++reads;
    return TMemoryStream::read(buffer, count);
  }
  int reads = 0;
};

TEST(ByteStream, ReadsStraightFromMemoryKeepInStepWithEveryOtherCall) {
  std::mt19937 random(17);
  TMemoryStream plain;
  TWatchedStream watched;
  int reads = 0;
  for (int step = 0; step < 20000; ++step) {
    // At most 11, so a read fits the arrays of 12 below.
    const auto n = static_cast<std::int64_t>(random() % 12);
    const std::int64_t size = watched.getSize();
    switch (random() % 6) {
      case 0:
      case 1: {
        std::uint8_t a[12] = {}, b[12] = {};
        bool plainFailed = false, watchedFailed = false;
        try {
          plain.readBuffer(a, n);
        } catch (const EReadError&) {
          plainFailed = true;
        }
        try {
          watched.readBuffer(b, n);
        } catch (const EReadError&) {
          watchedFailed = true;
        }
        ASSERT_EQ(plainFailed, watchedFailed) << "step " << step;
        if (!plainFailed) {
          ASSERT_TRUE(std::equal(a, a + n, b)) << "step " << step;
        }
        // A failed read counts too, a read of 0 bytes does not: readBuffer has to call the
        // overridden read exactly once for each request that is not empty.
        if (n > 0) ++reads;
        break;
      }
      case 2: {
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n), std::uint8_t(step));
        plain.writeBuffer(bytes.data(), n);
        watched.writeBuffer(bytes.data(), n);
        break;
      }
      case 3: {
        // Reaches up to 3 bytes past the end, where a later read of any bytes must fail and a
        // later write must extend both streams alike.
        const auto to = static_cast<std::int64_t>(random() % std::uint64_t(size + 4));
        plain.setPosition(to);
        watched.setPosition(to);
        break;
      }
      case 4:
        // Moves by -6 to 5, so near the start the target may lie below 0; both streams must answer
        // that alike.
        EXPECT_EQ(plain.seek(n - 6, TSeekOrigin::soCurrent), watched.seek(n - 6, TSeekOrigin::soCurrent));
        break;
      case 5: {
        // Mostly growing, now and then cut below the position.
        const std::int64_t to = random() % 4 == 0 ? size / 2 : size + n;
        plain.setSize(to);
        watched.setSize(to);
        break;
      }
    }
    // Asked on one step in seven, so that the steps between follow each other without a
    // getPosition that might bring a lagging position up to date.
    if (step % 7 == 0) {
      ASSERT_EQ(plain.getPosition(), watched.getPosition()) << "step " << step;
    }
  }
  EXPECT_EQ(plain.getBytes(), watched.getBytes());
  EXPECT_EQ(watched.reads, reads);
  EXPECT_EQ(plain.remaining(), watched.remaining());
}

// read may return fewer bytes than asked for, while readBuffer raises unless it gets them all:
// here there are 3 of 4.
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
    // The block ends the writing stream before the path is opened again for reading.
    TFileStream f(path.string(), TFileMode::fmCreate);
    TMemoryStream source({9, 8, 7, 6, 5});
    // A count of 0 copies the whole source.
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

// The file's read buffer and kept position give what the same steps give in memory: small and
// large reads, moves within and beyond what was read ahead, writes in between.
TEST(ByteStream, BufferedFileReadsMatchTheSameStepsInMemory) {
  const testing::TTempFolder folder;
  const std::string path = folder.file("data.bin");
  std::vector<std::uint8_t> bytes(300000);
  // Adding i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is 1792 + 1, cut to 1. That helps a read from a wrong offset to show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  {
    TFileStream f(path, TFileMode::fmCreate);
    f.writeBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  TFileStream file(path, TFileMode::fmOpenReadWrite);
  TMemoryStream memory(bytes);
  std::mt19937 random(7);
  std::vector<std::uint8_t> a(100000), b(100000);
  for (int step = 0; step < 2000; ++step) {
    const std::uint32_t what = random() % 10;
    if (what < 5) {
      // One step in ten reads 70000 to 99999 bytes, which fits the buffers of 100000; the other
      // reads take at most 299.
      const std::int64_t n = what == 0 ? 70000 + random() % 30000 : random() % 300;
      ASSERT_EQ(file.read(a.data(), n), memory.read(b.data(), n)) << step;
      // Near the end fewer than n bytes arrive. The rest of both buffers then holds what earlier,
      // equal reads left there, so comparing all n bytes still works.
      ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin())) << step;
    } else if (what < 7) {
      const std::int64_t offset = static_cast<std::int64_t>(random() % 2000) - 1000;
      // A move to before the start is left out, while one past the end is made.
      if (memory.getPosition() + offset < 0) continue;
      ASSERT_EQ(file.seek(offset, TSeekOrigin::soCurrent), memory.seek(offset, TSeekOrigin::soCurrent))
          << step;
    } else if (what == 7) {
      const auto to = static_cast<std::int64_t>(random() % 300000);
      ASSERT_EQ(file.seek(to, TSeekOrigin::soBeginning), memory.seek(to, TSeekOrigin::soBeginning)) << step;
    } else if (what == 8) {
      ASSERT_EQ(file.seek(-5, TSeekOrigin::soEnd), memory.seek(-5, TSeekOrigin::soEnd)) << step;
    } else if (memory.getPosition() + 3 <= memory.getSize()) {
      // Written where 3 bytes fit before the end, so the size stays at 300000 for the whole test.
      const std::uint8_t three[3] = {1, 2, 3};
      file.writeBuffer(three, 3);
      memory.writeBuffer(three, 3);
    }
    ASSERT_EQ(file.getPosition(), memory.getPosition()) << step;
  }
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
      // Records the failure without leaving the test, so the remaining names are still tried.
      ADD_FAILURE() << name;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.getMessage(), "Cannot open file \"" + name + "\". " + reason);
    }
  }
}

}  // namespace
}  // namespace quorix
