/*
 * Checks how stored paths, written in another letter case or with backslashes, are matched to the
 * names really on disk. Each test builds a small tree in a temporary folder and asks a resolver
 * that compares names through a folding function. Lookups before and after a change show when the
 * resolver must notice that a folder's contents differ.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "support/temp_folder.h"

namespace quorix::platform {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a signed char can yield for non-ASCII bytes.
std::string AsciiFold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class FileNames : public ::testing::Test {
 protected:
  std::string root() const { return temp.path().string(); }
  testing::TTempFolder temp;
  // Each test gets its own resolver, so nothing it has learned about folders carries over to the
  // next.
  TFileNameResolver names{&AsciiFold};
};

TEST_F(FileNames, StoredPathsResolveComponentByComponent) {
  temp.write("Wood/Oak/Board.JPG", "x");
  const std::string onDisk = root() + "/Wood/Oak/Board.JPG";
  for (const std::string& stored : std::vector<std::string>{"/wood/oak/board.jpg", "\\WOOD\\oak\\Board.jpg",
                                                            "/Wood//Oak/board.JPG", "/Wood/Oak/Board.JPG"}) {
    EXPECT_EQ(names.resolve(root() + stored), onDisk) << stored;
  }
  EXPECT_EQ(names.resolve(root() + "/wood/OAK"), root() + "/Wood/Oak");
  EXPECT_FALSE(names.resolve(root() + "/wood/pine/board.jpg"));
  // A file in the middle of a path cannot be entered, so the lookup gives nothing.
  EXPECT_FALSE(names.resolve(root() + "/wood/oak/board.jpg/x"));
  EXPECT_FALSE(names.resolve(""));
  EXPECT_TRUE(names.exists(root() + "/WOOD/oak/board.jpg"));
}

TEST_F(FileNames, ExactNameWinsOverOneInAnotherCase) {
  temp.write("a/File.txt", "1");
  temp.write("a/file.txt", "2");
  EXPECT_EQ(names.resolve(root() + "/a/file.txt"), root() + "/a/file.txt");
  EXPECT_EQ(names.resolve(root() + "/a/File.txt"), root() + "/a/File.txt");
  // Neither file matches exactly; "F" is 0x46 and "f" is 0x66, so File.txt comes first.
  EXPECT_EQ(names.resolve(root() + "/a/FILE.TXT"), root() + "/a/File.txt");  // the first in byte order
}

TEST_F(FileNames, ListingsFollowChangesOfTheFolder) {
  temp.write("a/one.txt", "1");
  // This lookup fails before Two.txt exists. The resolver must not keep to that answer once it is
  // told that the folder changed.
  EXPECT_FALSE(names.resolve(root() + "/a/TWO.txt"));
  temp.write("a/Two.txt", "2");
  names.folderChanged(root() + "/a");
  EXPECT_EQ(names.resolve(root() + "/a/TWO.txt"), root() + "/a/Two.txt");

  std::filesystem::rename(root() + "/a/Two.txt", root() + "/a/Three.txt");
  // The folder may be named with a trailing slash and still be recognised as the same one.
  names.folderChanged(root() + "/a/");
  EXPECT_FALSE(names.resolve(root() + "/a/TWO.txt"));
  EXPECT_EQ(names.resolve(root() + "/a/three.TXT"), root() + "/a/Three.txt");
}

TEST_F(FileNames, ChangeOnDiskIsSeenWithoutBeingTold) {
  temp.write("b/x.txt", "1");
  EXPECT_FALSE(names.resolve(root() + "/b/Y.txt"));
  // Another program adds a file; the folder's time moves on.
  const auto before = std::filesystem::last_write_time(root() + "/b");
  temp.write("b/y.txt", "2");
  // Two writes in quick succession may leave the same folder time. Setting it one second on makes
  // the change visible however coarse the file system's clock is.
  std::filesystem::last_write_time(root() + "/b", before + std::chrono::seconds(1));
  EXPECT_EQ(names.resolve(root() + "/b/Y.txt"), root() + "/b/y.txt");
}

TEST_F(FileNames, WritingGoesToTheExistingFileOrTheResolvedFolder) {
  temp.write("Wood/textures.INI", "x");
  EXPECT_EQ(names.forWriting(root() + "/wood/Textures.ini"), root() + "/Wood/textures.INI");
  EXPECT_EQ(names.forWriting(root() + "/wood/new.ini"), root() + "/Wood/new.ini");
  // No folder matches "pine", so that part stays as given, and only the backslash becomes a slash.
  EXPECT_EQ(names.forWriting(root() + "/pine\\new.ini"), root() + "/pine/new.ini");
}

}  // namespace
}  // namespace quorix::platform
