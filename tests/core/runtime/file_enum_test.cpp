/*
 * Creates real folder trees under the temporary directory and compares the names that EnumFiles
 * and EnumFolders return with exact lists, so order counts as much as content. The fixture builds
 * one small tree for its whole suite, and its tests only read it. The separate bounds test makes
 * and removes its own much larger trees.
 */
#include "core/runtime/file_enum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorix {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// root/ a.txt B.TXT .hidden.txt c.dat Шкаф.Template .git/ s/{b.txt, .h/x.txt, loop -> root}
class FileEnum : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps parallel runs apart. The trailing slash matters: masks and file names
    // are appended to root with no separator.
    root = (fs::temp_directory_path() / ("quorix-file-enum-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(root + ".git");
    fs::create_directories(root + "s/.h");
    for (const char* file :
         {"a.txt", "B.TXT", ".hidden.txt", "c.dat", "Шкаф.Template", "s/b.txt", "s/.h/x.txt"}) {
      std::ofstream(root + file) << "x";
    }
    // The link leads back to the top, so a recursive walk that entered it as a new folder would
    // meet the same tree again.
    fs::create_directory_symlink(root, root + "s/loop");
  }
  // remove_all deletes s/loop as a link and does not follow it.
  static void TearDownTestSuite() { fs::remove_all(root); }

  static Names All(const IPtr<IIterator<std::string>>& names) {
    Names all;
    for (const std::string& name : names) all.push_back(name);
    return all;
  }

  static inline std::string root;
};

TEST_F(FileEnum, FilesByMaskRelativeRecursiveAndHidden) {
  struct Case {
    std::string mask;
    TFindFileFlags flags;
    TFileAttributes attr;
    Names expected;  // relative to root
  };
  // The attributes filter the names reported, not the folders walked: with 0, .hidden.txt is left
  // out, yet s/.h is still entered and gives s/.h/x.txt. Passing faHidden or faDirectory adds such
  // entries to the ordinary files. Matching and order both ignore case, Cyrillic included, so
  // B.TXT follows a.txt.
  const Case cases[] = {
      {"*.txt", ffRelative, 0, {"a.txt", "B.TXT"}},
      {"*.TXT", ffRelative | ffRecursive, 0, {"a.txt", "B.TXT", "s/b.txt", "s/.h/x.txt"}},
      {"*.txt", ffRelative, faHidden, {".hidden.txt", "a.txt", "B.TXT"}},
      {"*.*", ffRelative, 0, {"a.txt", "B.TXT", "c.dat", "Шкаф.Template"}},
      {"*",
       ffRelative,
       faHidden | faDirectory,
       {".git", ".hidden.txt", "a.txt", "B.TXT", "c.dat", "s", "Шкаф.Template"}},
      {"?.txt", ffRelative, 0, {"a.txt", "B.TXT"}},
      {"??.txt", ffRelative, 0, {}},
      {"ШКАФ.*", ffRelative, 0, {"Шкаф.Template"}},
      {"b.txt", ffRelative | ffRecursive, 0, {"B.TXT", "s/b.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(All(EnumFiles(root + c.mask, c.flags, c.attr, 0)), c.expected) << c.mask;
  }
  // Without ffRelative every name carries the folder searched.
  EXPECT_EQ(All(EnumFiles(root + "*.txt", ffRecursive, 0, 0)),
            (Names{root + "a.txt", root + "B.TXT", root + "s/b.txt", root + "s/.h/x.txt"}));
  // A folder that does not exist gives an empty sequence, not an exception.
  EXPECT_TRUE(All(EnumFiles(root + "missing/*.*", ffRecursive, faAnyFile, 0)).empty());
}

TEST_F(FileEnum, FoldersOnlyAndNeverDotEntries) {
  // The mask *.* also takes s, which has no dot. The link s/loop is listed but not descended into,
  // or s/loop/s would follow.
  EXPECT_EQ(All(EnumFolders(root + "*.*", ffRelative | ffRecursive, 0)), (Names{"s", "s/loop"}));
  EXPECT_EQ(All(EnumFolders(root + "*.*", ffRelative | ffRecursive, faHidden)),
            (Names{".git", "s", "s/.h", "s/loop"}));
  EXPECT_EQ(All(EnumFolders(root + "s/*", ffRelative, faHidden)), (Names{".h", "loop"}));
}

TEST_F(FileEnum, ReleasingEarlyStopsTheWalk) {
  IPtr<IIterator<std::string>> names = EnumFiles(root + "*.*", ffRelative | ffRecursive, 0, 0);
  ASSERT_TRUE(names->moveNext());
  EXPECT_EQ(names->getCurrent(), "a.txt");
  names = nullptr;
  EXPECT_EQ(CurrentFiber(), MainFiber());
}

// Folders nested deeper than any stack would take, and a web of links in which every folder is
// reached many ways: each folder is walked once.
TEST(FileEnumBounds, DeepNestingAndWebsOfLinks) {
  const std::string base =
      (fs::temp_directory_path() / ("quorix-file-bounds-" + std::to_string(::getpid()))).string();
  std::string deep = base + "/deep";
  fs::create_directories(deep);
  // Each level is made relative to its parent's descriptor, so no call here needs the full path,
  // which grows to some 3,800 characters. Closing the parent after each step keeps one descriptor
  // open instead of 1,900.
  int folder = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < 1900; ++i) {
    ASSERT_EQ(::mkdirat(folder, "d", 0755), 0);
    const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY);
    ::close(folder);
    folder = next;
    deep += "/d";
  }
  ::close(::openat(folder, "bottom.txt", O_WRONLY | O_CREAT, 0644));
  ::close(folder);
  const Names found = [&] {
    Names all;
    for (const std::string& name : EnumFiles(base + "/deep/*.txt", ffRecursive, 0, 0)) all.push_back(name);
    return all;
  }();
  EXPECT_EQ(found, Names{deep + "/bottom.txt"});

  // Level i holds a file and two links to level i + 1: 2^30 paths lead to the last level.
  const std::string web = base + "/web";
  for (int i = 0; i <= 30; ++i) {
    fs::create_directories(web + "/" + std::to_string(i));
    std::ofstream(web + "/" + std::to_string(i) + "/f.txt") << "x";
    // Level 0 has no level above it to hold links.
    if (i == 0) continue;
    for (const char* link : {"x", "y"}) {
      fs::create_directory_symlink(web + "/" + std::to_string(i),
                                   web + "/" + std::to_string(i - 1) + "/" + link);
    }
  }
  int count = 0;
  for (const std::string& name : EnumFiles(web + "/0/*.txt", ffRecursive, 0, 0)) {
    (void)name;
    ++count;
  }
  // One f.txt for each of the levels 0 to 30. Following every path instead would give 2^31 - 1
  // names.
  EXPECT_EQ(count, 31);
  fs::remove_all(base);
}

}  // namespace
}  // namespace quorix
