/*
 * Checks the library update from its dialog down to the folder walk and the progress window. The
 * fixture fills a temporary folder with readable, damaged, linked and special files, and a helper
 * runs the dialog with a chosen version, recursion and button. The tests then read the version
 * name at the start of the files to see which were rewritten. The write version, the texture
 * substitute and the message box answerer are global, so SetUp saves or replaces them and TearDown
 * restores or clears them.
 */
#include "library/dialogs/update_library_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/interfaced_objects.h"
#include "library/dialogs/process_library_form.h"
#include "scene/materials/renderer_textures.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
const fs::path kSample = fs::path(QUORIX_SAMPLE_LIBRARY);

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The signature and the version class name a class stream starts with.
std::pair<std::string, std::string> Header(const fs::path& file) {
  const std::string bytes = Bytes(file);
  // Signature and length take 4 bytes apiece, so anything shorter has no header and gives two
  // empty strings.
  if (bytes.size() < 8) return {};
  std::uint32_t length = 0;
  // Copied rather than read through a cast pointer, as the string's bytes carry no alignment
  // promise for a 32-bit integer.
  std::memcpy(&length, bytes.data() + 4, 4);
  if (bytes.size() < 8 + length) return {};
  // For an element of Version615 the length is 10: bytes 0 to 3 are PSTO, 4 to 7 the length and 8
  // to 17 the name.
  return {bytes.substr(0, 4), bytes.substr(8, length)};
}

// Serves as a recognisable object in the texture cache: the test compares its address after the
// update to see that the same substitute is installed again.
class TMarkerSubstitute final : public Implements<TSafeInterfacedObject, ITextureSubstitute> {
 public:
  bool substitute(std::string&) override { return false; }
  void resetChoices() override {}
};

// A library folder with every kind of entry the walk meets.
class UpdateLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path element = kSample / "Библиотека" / "Элементы" / "Полка.meb";
    const fs::path project = kSample / "Проекты" / "Кухня.sto";
    root = folder.path().string() + "/";
    fs::copy_file(element, folder.path() / "Полка.meb");
    // An element under a project's extension in upper case, and next a project under an element's
    // extension: the signature inside has to decide what is written, not the name.
    fs::copy_file(element, folder.path() / "Элемент.STO");
    fs::copy_file(project, folder.path() / "Проект.meb");
    fs::copy_file(element, folder.path() / ".Скрытый.meb");
    fs::copy_file(element, folder.path() / "Записка.txt");
    fs::create_directories(folder.path() / "Подпапка");
    fs::copy_file(element, folder.path() / "Подпапка" / "Щит.meb");
    // Thirty bytes hold the complete 18-byte header and 12 bytes of content, so the file starts
    // like a proper element and fails further in.
    cut = Bytes(element).substr(0, 30);
    folder.write("Обрезок.meb", cut);
    // Opening a pipe for reading waits for a writer, so a walk that opened this one would hang.
    ASSERT_EQ(::mkfifo((folder.path() / "Труба.meb").c_str(), 0600), 0);
    // The target is relative to the link's own folder, so following it would lead the walk back
    // into the same folder again and again.
    fs::create_directory_symlink(".", folder.path() / "Петля");
    // Points at the sample outside the temporary folder; writing through it would change the
    // sample library itself.
    fs::create_symlink(element, folder.path() / "Ссылка.meb");
    // Answers at once, so that no box waits for a user, and keeps the text for the tests to count
    // and compare.
    previous = SetMessageBoxAnswerer([this](const std::string& text, const std::string&, int) {
      boxes.push_back(text);
      return IDOK;
    });
    savedVersion = FileWriteVersion;
    marker = make<TMarkerSubstitute>();
    GetTextureCache()->setSubstitute(marker.get());
  }
  void TearDown() override {
    // The cache lets go of the marker before the fixture's own reference is released with its
    // members.
    GetTextureCache()->setSubstitute(nullptr);
    SetMessageBoxAnswerer(previous);
    FileWriteVersion = savedVersion;
  }
  // Runs the dialog, choosing the version and the recursion, answering with the button.
  bool update(const std::string& version, bool recursive, bool ok) {
    TUpdateLibraryForm form;
    QTimer::singleShot(0, &form, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
      // The program's write version is selected on show.
      EXPECT_EQ(form.selectedVersion(), FileWriteVersion);
      // The combo box is expected to list the versions in this same order, so the position found
      // here serves as its index.
      const std::vector<TFileVersion> versions = ListFileVersions(false);
      const auto chosen = std::find_if(versions.begin(), versions.end(), [&](const TFileVersion& entry) {
        return entry.version->getClassName() == version;
      });
      ASSERT_NE(chosen, versions.end());
      form.VersionComboBox()->setCurrentIndex(static_cast<int>(chosen - versions.begin()));
      form.RecursiveCheckBox()->setChecked(recursive);
      testing::GrabForReview(form, "library_update_dialog");
      (ok ? form.OKButton() : form.CancelButton())->click();
    });
    return form.updateLibrary("Мебель", root, "");
  }
  std::string versionOf(const std::string& name) { return Header(folder.path() / name).second; }

  testing::TTempFolder folder;
  std::string root;
  std::string cut;
  std::vector<std::string> boxes;
  TMessageBoxAnswerer previous;
  const TVersionClass* savedVersion = nullptr;
  IPtr<ITextureSubstitute> marker;
};

TEST_F(UpdateLibraryTest, RewritesReadableFilesInTheChosenVersion) {
  // The starting version has to differ from the chosen one, or the rewriting below would prove
  // nothing.
  ASSERT_EQ(versionOf("Полка.meb"), "Version615");
  EXPECT_TRUE(update("Version329", true, true));
  for (const char* name : {"Полка.meb", "Элемент.STO", ".Скрытый.meb", "Подпапка/Щит.meb"}) {
    EXPECT_EQ(Header(folder.path() / name), std::make_pair(std::string("PSTO"), std::string("Version329")))
        << name;
  }
  // A project saved as an element file stays a project.
  EXPECT_EQ(Header(folder.path() / "Проект.meb"),
            std::make_pair(std::string("PSTS"), std::string("Version329")));
  // What cannot be read is left and named; pipes, links and other files are not touched.
  EXPECT_EQ(Bytes(folder.path() / "Обрезок.meb"), cut);
  // One box for the whole run, with the number of failures and the name under the displayed root
  // instead of the path on disk.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], FormatText(kUpdateFailedText, {std::int64_t{1}, "Мебель/Обрезок.meb"}));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder.path() / "Труба.meb")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path() / "Ссылка.meb")));
  // Opening the link follows it, so this reads the sample element itself and shows it was not
  // rewritten.
  EXPECT_EQ(versionOf("Ссылка.meb"), "Version615");
  EXPECT_EQ(versionOf("Записка.txt"), "Version615");
  // The program's write version and substitute are as before, although a file failed.
  EXPECT_EQ(FileWriteVersion, savedVersion);
  EXPECT_EQ(GetTextureCache()->getSubstitute().get(), marker.get());
  EXPECT_FALSE(GetProcessLibraryForm()->isVisible());
}

TEST_F(UpdateLibraryTest, WithoutRecursionOnlyTheFolderItself) {
  EXPECT_TRUE(update("Version400", false, true));
  EXPECT_EQ(versionOf("Полка.meb"), "Version400");
  EXPECT_EQ(versionOf("Подпапка/Щит.meb"), "Version615");
}

TEST_F(UpdateLibraryTest, CancelChangesNothing) {
  EXPECT_FALSE(update("Version329", true, false));
  EXPECT_EQ(versionOf("Полка.meb"), "Version615");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(FileWriteVersion, savedVersion);
}

TEST(LibraryWalk, VisitsSubFoldersFirstAndMasksInOrder) {
  testing::TTempFolder folder;
  // The upper-case extension has to match its mask, while e.txt fits neither of the two masks.
  for (const char* name : {"b.sto", "a.MEB", "x/c.meb", "x/y/d.meb", "e.txt"}) folder.write(name, "");
  TLibraryWalk walk;
  walk.rootText = "Корень";
  walk.root = folder.path().string() + "/";
  walk.recursive = true;
  std::vector<std::string> visited;
  std::vector<std::string> shown;
  walk.callback = [&](const std::string& file) {
    // Recorded before the throw, so the failing file counts as visited; a.MEB and b.sto after it
    // show that one failure does not end the walk.
    visited.push_back(file.substr(walk.root.size()));
    if (file.ends_with("c.meb")) throw std::runtime_error("broken");
  };
  walk.progress = [&](const std::string& name) { shown.push_back(name); };
  WalkLibraryFolder("", "*.meb;*.sto", walk);
  // The deepest folder comes first: x/y, then x, then the root, where the files of the first mask
  // precede those of the second.
  EXPECT_EQ(visited, (std::vector<std::string>{"x/y/d.meb", "x/c.meb", "a.MEB", "b.sto"}));
  EXPECT_EQ(shown.front(), "Корень/x/y/d.meb");
  EXPECT_EQ(walk.failures, std::vector<std::string>{"Корень/x/c.meb"});
}

TEST(ProcessLibraryForm, ShortensLongNamesInTheMiddle) {
  TProcessLibraryForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // 97 characters: 7 for the first folder with its slash, 40, a slash, 40 and 9 for the file name
  // with its slash.
  const std::string name = "Мебель/" + std::string(40, 'x') + "/" + std::string(40, 'y') + "/Шкаф.meb";
  form.setFileName(name);
  const QString text = form.FileLabel()->text();
  EXPECT_TRUE(text.startsWith("Мебель/")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("Шкаф.meb")) << text.toStdString();
  // Both sides count UTF-16 units; the byte length of the UTF-8 name would be larger because of
  // its Cyrillic letters.
  EXPECT_LT(text.size(), static_cast<qsizetype>(QString::fromStdString(name).size()));
  EXPECT_EQ(form.windowTitle().toStdString(), "QUORIX");
  testing::GrabForReview(form, "library_update_progress");
}

}  // namespace
}  // namespace quorix
