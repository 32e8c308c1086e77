/*
 * Checks where files kept beside the program are written and read. The fixture points the program
 * folder and the user's folder at a temporary tree, and the tests make the first one writable or
 * missing to see which path is chosen.
 */
#include "platform/program_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorix::platform {
namespace {

namespace fs = std::filesystem;

class ProgramFiles : public ::testing::Test {
 protected:
  // The process id keeps runs at the same time apart. Only the program folder is created; the
  // user's folder is left for the code under test to make.
  void SetUp() override {
    root = fs::temp_directory_path() / ("quorix-program-files-" + std::to_string(::getpid()));
    fs::create_directories(root / "program");
    SetProgramFolder((root / "program").string());
    SetUserFilesFolder((root / "user").string());
  }
  void TearDown() override {
    // These settings belong to the process and not to the fixture, so they must not keep pointing
    // at the removed tree.
    SetProgramFolder("");
    SetUserFilesFolder("");
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(ProgramFiles, WritesBesideAWritableProgramFolder) {
  EXPECT_EQ(BesideProgramForWriting("quorix.ini"), (root / "program" / "quorix.ini").string());
  EXPECT_EQ(BesideProgramForReading("quorix.ini"), (root / "program" / "quorix.ini").string());
  // Asking for a path must not create the user's folder when the program folder will do.
  EXPECT_FALSE(fs::exists(root / "user"));
}

TEST_F(ProgramFiles, FallsBackToTheUsersFolderWhichIsThenReadFirst) {
  SetProgramFolder((root / "missing-program-folder").string());
  const std::string target = BesideProgramForWriting("quorix.log");
  EXPECT_EQ(target, (root / "user" / "quorix.log").string());
  EXPECT_TRUE(fs::is_directory(root / "user"));
  // The temporary stream closes at the end of the statement, so the file exists when the next line
  // looks for it.
  std::ofstream(target) << "x";
  EXPECT_EQ(BesideProgramForReading("quorix.log"), target);
  // Once a user's copy exists it stays the one written, even beside a writable program folder.
  SetProgramFolder((root / "program").string());
  EXPECT_EQ(BesideProgramForWriting("quorix.log"), target);
}

TEST(ProgramFilesPaths, ExecutableIsKnown) {
  // The test executable has to keep this name for the check to hold.
  EXPECT_EQ(ProgramName(), "platform_tests");
  EXPECT_TRUE(fs::exists(ExecutablePath()));
  EXPECT_EQ(ProgramFolder().back(), '/');
}

}  // namespace
}  // namespace quorix::platform
