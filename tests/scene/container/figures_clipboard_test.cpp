/*
 * Checks the service that passes copied entities through the system clipboard, either as the path
 * of a data file or as the entity bytes themselves. The fixture points the user's cache and the
 * program's folder into a temporary folder and gives the service an in-memory clipboard that the
 * tests can also fill directly. One group of tests covers where files are made, with which
 * permissions, and which links, folders and owners are refused. The other covers what the
 * clipboard's content is taken to mean, and how a failing write is reported.
 */
#include "scene/container/figures_clipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/program_files.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Looks at the entry itself, not at what a link points to. The structure starts zeroed, so a
// missing path gives 0, which matches none of the expected modes.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// The user's cache and the program's folder in a temporary folder.
class ClipboardTest : public ::testing::Test {
 protected:
  ClipboardTest() {
    // An unset variable and an empty one are different states, so the old value is kept as an
    // optional and the destructor either restores or removes the variable.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) _savedCache = cache;
    ::setenv("XDG_CACHE_HOME", _temp.file("cache").c_str(), 1);
    platform::SetProgramFolder(_temp.file("program"));
    // The cache folder is deliberately not made here; the service has to create the whole path
    // below it.
    fs::create_directories(_temp.file("program"));
  }
  ~ClipboardTest() override {
    if (_savedCache) {
      ::setenv("XDG_CACHE_HOME", _savedCache->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    platform::SetProgramFolder({});
  }

  IPtr<IEntityClipboard> clipboard(const std::string& setting = {}) {
    return CreateClipboard(setting, _system);
  }
  std::string userFolder() const { return _temp.file("cache") + "/Orvek/QUORIX/clipboard/"; }
  // Bypasses the service, so tests can place paths there that its own setter would not normally be
  // given.
  void putPath(const std::string& path) {
    _system->setBytes(EntityFilePathFormat, EncodeClipboardPath(path));
  }

  testing::TTempFolder _temp;
  std::shared_ptr<platform::TMemoryClipboard> _system = std::make_shared<platform::TMemoryClipboard>();
  std::optional<std::string> _savedCache;
};

TEST(ClipboardPath, BlockHoldsTheCodeUnitsAndAZeroAndIsReadToTheFirstZero) {
  const std::string path = "/дом/a";  // Cyrillic letters take one code unit each
  // Six characters become six code units plus the closing zero, 14 bytes, although the text itself
  // takes nine bytes in UTF-8. The zero therefore sits at bytes 12 and 13.
  const Bytes block = EncodeClipboardPath(path);
  ASSERT_EQ(block.size(), (6 + 1) * 2u);
  EXPECT_EQ(block[2], 0x34);  // 'д' is U+0434, little-endian
  EXPECT_EQ(block[3], 0x04);
  EXPECT_EQ(block[12], 0);
  EXPECT_EQ(block[13], 0);
  EXPECT_EQ(DecodeClipboardPath(block), path);

  struct {
    Bytes block;
    std::string text;
  } cases[] = {
      {{'/', 0, 'a', 0, 0, 0, 'b', 0}, "/a"},  // stops at the first zero
      {{'/', 0, 'a', 0, 'b'}, "/a"},           // no zero: to the end, an odd byte dropped
      {{0, 0, 'a', 0}, ""},
      {{}, ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeClipboardPath(bytes), text);
}

TEST_F(ClipboardTest, FolderTable) {
  const std::string program = _temp.file("program") + "/";
  const std::string blocker = _temp.write("plain-file", "x");
  // A relative setting is taken below the program's folder, with backslashes turned into slashes,
  // and an absolute one is used as it is. One that climbs out with ".." or cannot be created falls
  // back to the user's folder.
  struct {
    std::string setting, folder;
  } cases[] = {
      {"", userFolder()},
      {"Clip\\Data", program + "Clip/Data/"},
      {"../outside", userFolder()},
      {_temp.file("absolute"), _temp.file("absolute") + "/"},
      {blocker + "/below", userFolder()},  // cannot be created below a file
  };
  for (const auto& [setting, folder] : cases) {
    SCOPED_TRACE(setting);
    // Asking for the name also creates the file. Three rows end in the user's folder, so a data
    // file left by an earlier row must be accepted.
    const std::string name = clipboard(setting)->getDataFileName();
    EXPECT_EQ(name, folder + std::string(CopyFileName));
    EXPECT_TRUE(fs::is_regular_file(name));
    EXPECT_EQ(ModeOf(name), 0600u);
  }
  EXPECT_EQ(ModeOf(userFolder()), 0700u);
}

TEST_F(ClipboardTest, CloneFilesAreFreshAndPrivate) {
  const IPtr<IEntityClipboard> service = clipboard();
  const std::string a = service->getTempFileName();
  // The first file already exists by now, which is what keeps its name from being given out twice.
  const std::string b = service->getTempFileName();
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(userFolder() + std::string(CloneFileName) + "."));
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  EXPECT_EQ(ModeOf(a), 0600u);
}

TEST_F(ClipboardTest, UserFolderMustBeOursAndNoLink) {
  const std::string quorix = _temp.file("cache") + "/Orvek/QUORIX";
  fs::create_directories(quorix);
  fs::create_directories(_temp.file("elsewhere"));
  // The link leads to a real, writable folder, so a refusal can come only from its being a link.
  fs::create_directory_symlink(_temp.file("elsewhere"), quorix + "/clipboard");
  try {
    clipboard()->getDataFileName();
    ADD_FAILURE() << "a linked folder was used";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.getMessage().find("Cannot create file \"" + userFolder() + std::string(CopyFileName) + "\"."),
              std::string::npos)
        << e.getMessage();
  }
  EXPECT_THROW(clipboard()->getTempFileName(), EFCreateError);
  // Nothing was created through the link, neither by the data file nor by the clone file.
  EXPECT_TRUE(fs::is_empty(_temp.file("elsewhere")));

  // A folder of ours that others may enter is closed to them.
  fs::remove(quorix + "/clipboard");
  // Making the folder is subject to the process's umask; the chmod that follows sets exactly 0755,
  // so others can really enter it before the service is called.
  fs::create_directory(quorix + "/clipboard");
  ::chmod((quorix + "/clipboard").c_str(), 0755);
  clipboard()->getDataFileName();
  EXPECT_EQ(ModeOf(quorix + "/clipboard"), 0700u);

  // Giving a folder to another owner needs root, so this part is skipped for ordinary users.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((quorix + "/clipboard").c_str(), 65534, 65534), 0);
    EXPECT_THROW(clipboard()->getDataFileName(), EFCreateError);
  }
}

TEST_F(ClipboardTest, DataFileNameTakenByALinkOrFolderIsRefused) {
  fs::create_directories(userFolder());
  // The link points to a file that does not exist. Opening it for creation in the plain way would
  // make that target, which the check below rules out.
  fs::create_symlink(_temp.file("target"), userFolder() + std::string(CopyFileName));
  EXPECT_THROW(clipboard()->getDataFileName(), EFCreateError);
  EXPECT_FALSE(fs::exists(_temp.file("target")));
  fs::remove(userFolder() + std::string(CopyFileName));
  fs::create_directory(userFolder() + std::string(CopyFileName));
  EXPECT_THROW(clipboard()->getDataFileName(), EFCreateError);
}

TEST_F(ClipboardTest, HasDataTable) {
  const IPtr<IEntityClipboard> service = clipboard();
  const std::string data = service->getDataFileName();
  const std::string other = _temp.file("other");
  fs::create_directories(other);
  const std::string fifo = other + "/" + std::string(CopyFileName);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = _temp.file("gone") + "/" + std::string(CopyFileName);
  const std::string linked = _temp.file("linked") + "/" + std::string(CopyFileName);
  fs::create_directories(_temp.file("linked"));
  // Leads to the genuine data file, and still must not count as data, because the entry itself is
  // a link.
  fs::create_symlink(data, linked);
  const std::string folder = _temp.file("folder") + "/" + std::string(CopyFileName);
  fs::create_directories(folder);
  const std::string wrongName = _temp.write("x/notes.txt", "text");

  EXPECT_FALSE(service->hasData());
  struct {
    std::string path;
    // "counts" says whether the path is accepted at all: it must be absolute and end in the
    // expected file name. "has" also requires a regular file there, so a missing file counts but
    // has no data.
    bool counts, has;
  } cases[] = {
      {data, true, true},        {missing, true, false},
      {fifo, true, false},  // answered without waiting for a writer
      {linked, true, false},     {folder, true, false},
      {wrongName, false, false}, {std::string(CopyFileName), false, false},  // relative
      {"", false, false},
  };
  for (const auto& [path, counts, has] : cases) {
    SCOPED_TRACE(path);
    putPath(path);
    EXPECT_EQ(service->getDataFilePath(), counts ? path : "");
    EXPECT_EQ(service->hasData(), has);
    // Only a path is on the clipboard, so there are no entity bytes to read in any row, even where
    // the file exists.
    EXPECT_EQ(service->readEntityData(), nullptr);
  }
}

TEST_F(ClipboardTest, EntityDataCountsWithoutAFileAndAPathStillComesFirst) {
  const IPtr<IEntityClipboard> service = clipboard();
  const std::string missing = _temp.file("gone") + "/" + std::string(CopyFileName);
  _system->setBytes(EntityFilePathFormat, EncodeClipboardPath(missing));
  _system->addBytes(EntityListFormat, Bytes{'P', 'S', 'T', 'O', 0, 7});
  // The path leads nowhere, so the answer rests on the entity bytes alone.
  EXPECT_TRUE(service->hasData());
  EXPECT_EQ(service->getDataFilePath(), missing);
  const std::unique_ptr<TMemoryStream> stream = service->readEntityData();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getPosition(), 0);
  EXPECT_EQ(stream->getBytes(), (Bytes{'P', 'S', 'T', 'O', 0, 7}));
}

TEST_F(ClipboardTest, PuttingThePathReplacesTheClipboard) {
  _system->addBytes("text/plain", Bytes{'h', 'i'});
  _system->addBytes(EntityListFormat, Bytes{1});
  const IPtr<IEntityClipboard> service = clipboard();
  const std::string first = service->getDataFileName();
  service->setDataFilePath(first);
  // Both earlier formats must be gone; otherwise old entity bytes would still be offered beside
  // the new path.
  EXPECT_EQ(_system->formats(), std::vector<std::string>{std::string(EntityFilePathFormat)});
  EXPECT_EQ(_system->getBytes(EntityFilePathFormat), EncodeClipboardPath(first));
  EXPECT_EQ(service->getDataFilePath(), first);
  EXPECT_TRUE(service->hasData());
}

// Stands for a system clipboard that offers nothing and fails each write with a standard
// exception, not one of the program's own.
struct TRefusingClipboard final : platform::ISystemClipboard {
  std::vector<std::string> formats() override { return {}; }
  std::optional<std::vector<std::uint8_t>> getBytes(std::string_view) override { return std::nullopt; }
  void setBytes(std::string_view, std::vector<std::uint8_t>) override {
    throw std::runtime_error("the window system said no");
  }
};

TEST_F(ClipboardTest, AClipboardThatCannotBeWrittenRaises) {
  const IPtr<IEntityClipboard> service = CreateClipboard({}, std::make_shared<TRefusingClipboard>());
  try {
    service->setDataFilePath("/a/" + std::string(CopyFileName));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The service turns the foreign exception into its own type and keeps the cause's text after
    // the prefix.
    EXPECT_EQ(e.getMessage(), "Cannot open clipboard: the window system said no");
  }
  EXPECT_FALSE(service->hasData());
  EXPECT_THROW(CreateClipboard({}, nullptr), EInvalidPointer);
}

}  // namespace
}  // namespace quorix
