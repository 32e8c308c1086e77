/*
 * Checks that RegisterFileAssociations writes a MIME package, a desktop entry and an icon under a
 * given data home, and that the system's own tools then recognise the two extensions. Tests
 * register into a temporary folder, so the user's real associations stay untouched, and compare
 * the results through ReadFiles. The tests that need update-mime-database or xdg-mime are skipped
 * where the tool is not installed. The last test changes the process environment and has to put it
 * back.
 */
#include "app/dialogs/file_associations.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;

struct TFiles {
  std::string package, entry, icon;
  // Lets two whole registrations be compared in one check.
  bool operator==(const TFiles&) const = default;
};

TFiles ReadFiles(const TTempFolder& home) {
  return {TTempFolder::read(home.file("mime/packages/quorix.xml")),
          TTempFolder::read(home.file("applications/quorix.desktop")),
          TTempFolder::read(home.file("icons/hicolor/256x256/apps/quorix.png"))};
}

TEST(FileAssociationsTest, ThePackageAndTheEntryNameBothTypes) {
  TTempFolder home;
  RegisterFileAssociations(home.path().string(), "/usr/lib/quorix/quorix");
  const TFiles files = ReadFiles(home);
  for (const char* expected :
       {"<mime-type type=\"application/x-quorix-element\">", "<comment>Элемент программы QUORIX</comment>",
        "<glob pattern=\"*.meb\"/>", "<mime-type type=\"application/x-quorix-project\">",
        "<comment>Проект программы Quorix</comment>", "<glob pattern=\"*.sto\"/>"})
    EXPECT_NE(files.package.find(expected), std::string::npos) << expected;
  // The newlines around the keys make each match a complete line, so a longer value or a key with
  // a prefix would not pass.
  for (const char* expected :
       {"[Desktop Entry]\n", "\nName=QUORIX\n", "\nExec=\"/usr/lib/quorix/quorix\" %f\n",
        "\nMimeType=application/x-quorix-element;application/x-quorix-project;\n", "\nIcon=quorix\n"})
    EXPECT_NE(files.entry.find(expected), std::string::npos) << expected;
  // These four bytes open the signature of a PNG file.
  EXPECT_TRUE(files.icon.starts_with("\x89PNG"));
}

TEST(FileAssociationsTest, TheProgramPathIsQuotedByTheDesktopEntryRules) {
  // The quoting escapes " ` $ \ with a backslash, the string rule then doubles every backslash, and
  // "%" is doubled as no field code.
  const struct {
    // For example, $ first becomes \$ and then \\$, while a single backslash becomes two and then
    // four. The C++ literal "back\\slash" holds one backslash, but the raw strings of exec show
    // theirs as written. An apostrophe and a space need no escape inside the double quotes.
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/q/quorix", R"("/opt/q/quorix")"},
      {"/opt/my apps/quorix", R"("/opt/my apps/quorix")"},
      {"/opt/it's \"new\"/quorix", R"("/opt/it's \\"new\\"/quorix")"},
      {"/opt/$HOME`x`/quorix", R"("/opt/\\$HOME\\`x\\`/quorix")"},
      {"/opt/back\\slash/quorix", R"("/opt/back\\\\slash/quorix")"},
      {"/opt/100%/quorix", R"("/opt/100%%/quorix")"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.path;
}

TEST(FileAssociationsTest, PressingTwiceWritesTheSameBytes) {
  TTempFolder home;
  // The path has both a space and a quote, so a second run that escaped already escaped text would
  // show up in the bytes.
  RegisterFileAssociations(home.path().string(), "/opt/my apps/quo\"rix");
  const TFiles first = ReadFiles(home);
  RegisterFileAssociations(home.path().string(), "/opt/my apps/quo\"rix");
  EXPECT_EQ(ReadFiles(home), first);
  EXPECT_NE(first.entry.find(R"(Exec="/opt/my apps/quo\\"rix" %f)"), std::string::npos);
}

TEST(FileAssociationsTest, AFileThatCannotBeWrittenIsSkipped) {
  TTempFolder home;
  // A plain file under this name keeps the applications folder from being created, so the desktop
  // entry has nowhere to go. The MIME package must still be written and the blocking file left as
  // it was.
  home.write("applications", "a file where the folder would be");
  EXPECT_NO_THROW(RegisterFileAssociations(home.path().string(), "/opt/q/quorix"));
  EXPECT_FALSE(TTempFolder::read(home.file("mime/packages/quorix.xml")).empty());
  EXPECT_EQ(TTempFolder::read(home.file("applications")), "a file where the folder would be");
}

TEST(FileAssociationsTest, TheMimeDatabaseMapsBothExtensions) {
  if (!std::filesystem::exists("/usr/bin/update-mime-database")) GTEST_SKIP() << "no update-mime-database";
  TTempFolder home;
  RegisterFileAssociations(home.path().string(), "/opt/q/quorix");
  // The tool generates globs2 from the packages, so finding it here also shows that registration
  // ran the tool to its end before returning. Its lines start with a weight, which the search
  // leaves out.
  const std::string globs = TTempFolder::read(home.file("mime/globs2"));
  EXPECT_NE(globs.find("application/x-quorix-project:*.sto"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-quorix-element:*.meb"), std::string::npos) << globs;
}

TEST(FileAssociationsTest, XdgMimeTellsAProjectByItsExtension) {
  if (!std::filesystem::exists("/usr/bin/xdg-mime")) GTEST_SKIP() << "no xdg-mime";
  TTempFolder home;
  RegisterFileAssociations(home.file("data"), "/opt/q/quorix");
  const std::string sample = home.write("sample.sto", "PSTS");
  QProcess query;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", QString::fromStdString(home.file("data")));
  environment.insert("HOME", QString::fromStdString(home.path().string()));
  // Without these two variables xdg-mime does not pick a desktop by them and pass the query to
  // that desktop's own tool.
  environment.remove("XDG_CURRENT_DESKTOP");
  environment.remove("DE");
  query.setProcessEnvironment(environment);
  query.start("/usr/bin/xdg-mime", {"query", "filetype", QString::fromStdString(sample)});
  ASSERT_TRUE(query.waitForFinished(30000));
  EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(), "application/x-quorix-project");
}

TEST(FileAssociationsTest, TheDataHomeFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
  // only to tell a variable that was unset from one that was empty.
  const std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/tmp/quorix-data/", 1);
  EXPECT_EQ(DefaultDataHome(), "/tmp/quorix-data");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultDataHome(), std::string(std::getenv("HOME")) + "/.local/share");
  if (saved) {
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace quorix
