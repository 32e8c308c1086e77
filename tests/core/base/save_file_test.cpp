/*
 * Checks that a save either replaces its target whole or leaves it as it was. Each test starts
 * from a folder holding a.sto and an older backup, then lets a save succeed, be dropped, run into
 * a size limit, be refused or die with its process. Written bytes reach the target's name only on
 * commit, and a stream destroyed without one takes its temporary file with it. A killed writer
 * cannot do that, so the next save of the same target clears up after it.
 */
#include "core/base/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace quorix {
namespace {

using testing::MessageAsUnprivileged;
using testing::TTempFolder;
namespace fs = std::filesystem;

// Makes a complete save. If writing or committing throws, the stream is destroyed uncommitted on
// the way out, which is how the failure tests reach that path.
void Save(const std::string& file, const std::string& text, const std::string& backup = {}) {
  TSaveFileStream stream(file, backup);
  stream.writeBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  stream.commit();
}

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unprivileged child must reach the folder.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // The first version goes through the code under test as well, so a broken plain save fails
    // every test of this fixture.
    Save(file, "previous");
    folder.write("a.~sto", "older backup");
  }

  // The previous version is still under the file's name, the backup untouched, and nothing of
  // the failed save is left beside them.
  void expectPreviousKept() {
    EXPECT_EQ(TTempFolder::read(file), "previous");
    EXPECT_EQ(TTempFolder::read(backup), "older backup");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      (void)entry;
      ++entries;
    }
    // Just a.sto and its backup; a temporary file left behind would be a third entry.
    EXPECT_EQ(entries, 2);
  }

  // Must stay declared before the two paths, because members are initialised in this order and
  // both are built from it.
  TTempFolder folder;
  const std::string file = folder.file("a.sto");
  const std::string backup = folder.file("a.~sto");
};

TEST_F(SaveFile, AGoodSaveKeepsThePreviousVersionAsBackupAndItsPermissions) {
  ::chmod(file.c_str(), 0640);
  Save(file, "next", backup);
  EXPECT_EQ(TTempFolder::read(file), "next");
  EXPECT_EQ(TTempFolder::read(backup), "previous");
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions, which the new
  // version has to take over from the old one.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  Save(file, "third");  // without backup the backup stays
  EXPECT_EQ(TTempFolder::read(file), "third");
  EXPECT_EQ(TTempFolder::read(backup), "previous");

  // A link is saved through: it stays a link, and the file it names gets the bytes.
  const std::string link = folder.file("link.sto");
  fs::create_symlink(file, link);
  // Replacing the link's own name would turn it into a regular file and leave the file it points
  // to unchanged.
  Save(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TTempFolder::read(file), "through the link");
}

TEST_F(SaveFile, AStreamNotCommittedLeavesEverythingAsItWas) {
  {
    TSaveFileStream stream(file, backup);
    stream.writeBuffer("half of it", 10);
    // Even with the stream open and bytes written, readers of the target still get the old
    // version.
    EXPECT_EQ(TTempFolder::read(file), "previous");
  }  // the writer failed after ten bytes and let the stream go
  expectPreviousKept();
}

TEST_F(SaveFile, ADiskThatRefusesTheBytesIsReportedWithItsReason) {
  // Ten times the limit set below, so the save cannot fit whatever the buffering.
  const std::string large(200000, 'x');
  std::string message;
  try {
    // Lives only inside the try block, so the limit is lifted before the handler runs and before
    // the folder is inspected.
    const testing::TFileSizeLimit limit(20000);
    Save(file, large, backup);
  } catch (const EWriteError& e) {
    message = e.getMessage();
  }
  EXPECT_EQ(message, "Cannot write file \"" + file + "\". File too large");
  expectPreviousKept();
}

TEST_F(SaveFile, TargetsThatCannotBeReplacedAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string target;
    std::string reason;
  };
  const std::string sub = folder.file("sub");
  // In the third case the file itself is writable by anyone, yet the save is refused, because
  // putting a new version in place needs write access to the folder.
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(sub); }, sub, "Is a directory"},
      {"a read-only file", [&] { ::chmod(file.c_str(), 0444); }, file, "Permission denied"},
      {"a read-only folder",
       [&] {
         ::chmod(file.c_str(), 0666);
         ::chmod(folder.path().c_str(), 0555);
       },
       file, "Permission denied"},
  };
  for (const Case& c : cases) {
    c.prepare();
    // Permission bits do not stop root, so as root these saves could go through instead of being
    // denied.
    const std::string message = MessageAsUnprivileged([&] { Save(c.target, "next", backup); });
    // The message speaks of creating, not writing: the refusal comes before any bytes are sent.
    EXPECT_EQ(message, "Cannot create file \"" + c.target + "\". " + c.reason) << c.name;
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(TTempFolder::read(file), "previous") << c.name;
    EXPECT_EQ(TTempFolder::read(backup), "older backup") << c.name;
    // Does nothing in the cases that made no folder, and has to happen before the final check,
    // which counts the entries.
    fs::remove(sub);
  }
  expectPreviousKept();
}

TEST_F(SaveFile, AWriterKilledMidSaveLeavesThePreviousVersion) {
  // The child sends one byte once its chunk is written, and the parent blocks on the read until
  // then, so the kill always lands in the middle of a save.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    TSaveFileStream stream(file, backup);
    const std::string chunk(4096, 'n');
    stream.writeBuffer(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    if (::write(ready[1], "w", 1) != 1) ::_exit(2);
    // Keeps the stream alive and uncommitted. SIGKILL cannot be caught, so no destructor gets to
    // remove the temporary file.
    for (;;) ::pause();  // killed here, half-way through the save
  }
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  ::kill(child, SIGKILL);
  // The child has to be waited for: until then it remains as a zombie and its process id is still
  // taken.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Tells the kill apart from the child's own exit with code 2.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(TTempFolder::read(file), "previous");
  EXPECT_EQ(TTempFolder::read(backup), "older backup");
  // The parent of the test process serves as a process id that is in use.
  const std::string dead = std::to_string(child), live = std::to_string(::getppid());
  std::string left;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    if (entry.path().filename().string().starts_with("a.sto.~" + dead + "-")) left = entry.path().string();
  }
  ASSERT_FALSE(left.empty());
  // Beside it: a backup link the dead save left, a live process's save, and other files' saves.
  const std::string deadLink = folder.write("a.sto.~backup-" + dead + "-2.tmp", "x");
  // These must survive: one belongs to a running process, one to another target, and the last two
  // lack the number expected after the process id.
  const std::vector<std::string> kept = {
      folder.write("a.sto.~" + live + "-1.tmp", "live"), folder.write("b.sto.~" + dead + "-1.tmp", "b"),
      folder.write("a.sto.~" + dead + "-x.tmp", "not ours"), folder.write("a.sto.~" + dead + ".tmp", "nor")};
  // The next save goes through, makes its backup and removes what the dead save left.
  Save(file, "next", backup);
  EXPECT_EQ(TTempFolder::read(file), "next");
  EXPECT_EQ(TTempFolder::read(backup), "previous");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(deadLink));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
}

}  // namespace
}  // namespace quorix
