/*
 * Checks which local HTML page the info frame shows for a library item, and how page bytes become
 * text. The tests write pages under a temporary Lib folder, call navigate with the root, the
 * item's folder, a force flag and the item's file name, then read back the location and the plain
 * text. Link clicks are imitated by emitting the browser's signal. The last two tests call the
 * decoding and path functions directly, without a frame.
 */
#include "library/window/library_info_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config/paths.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a test navigates to it.
  std::ofstream(path, std::ios::binary) << text;
}

class InfoFrameTest : public ::testing::Test {
 protected:
  std::string root() const { return (temp.path() / "Lib").string() + "/"; }
  std::string shown() const { return frame.WebBrowser()->toPlainText().toStdString(); }
  // Declared before the frame, so the frame is destroyed first, while the folder object still
  // exists.
  testing::TTempFolder temp;
  TLibraryInfoFrame frame;
};

TEST_F(InfoFrameTest, PagesAreFoundByNameThenIndexUpward) {
  const fs::path lib = temp.path() / "Lib";
  const std::string path = root() + "Kitchens/Modern/";
  // From the last choice to the first: each file created beats the ones before it.
  const char* order[] = {"index.htm",
                         "index.html",
                         "Kitchens/index.html",
                         "Kitchens/Modern/index.htm",
                         "Kitchens/Modern/Chair.htm",
                         "Kitchens/Modern/Chair.html"};
  // Earlier pages stay on disk, so each round is a contest. In the fourth,
  // Kitchens/Modern/index.htm wins over three index pages in the folders above it. The page's text
  // is its own relative path, which tells which one was loaded.
  for (const char* page : order) {
    Write(lib / page, std::string("<p>") + page + "</p>");
    ASSERT_TRUE(frame.navigate(root(), path, false, "Chair.meb")) << page;
    EXPECT_EQ(frame.getLastFileName(), (lib / page).string());
    EXPECT_EQ(shown(), page);
  }
}

TEST_F(InfoFrameTest, NothingFoundKeepsThePageAndAnswersFalse) {
  const fs::path lib = temp.path() / "Lib";
  fs::create_directories(lib / "Empty");
  // An index page in the program folder would also answer the search, so the test can't expect a
  // failure then.
  if (fs::exists(fs::path(program_folder()) / "index.html") ||
      fs::exists(fs::path(program_folder()) / "index.htm")) {
    GTEST_SKIP() << "the program folder has an index page";
  }
  EXPECT_FALSE(frame.navigate(root(), root() + "Empty/", false, "x.meb"));
  EXPECT_EQ(frame.getLastFileName(), "");
}

TEST_F(InfoFrameTest, TheSamePageReloadsOnlyWithForce) {
  const fs::path page = temp.path() / "Lib" / "Chair.html";
  Write(page, "<p>first</p>");
  ASSERT_TRUE(frame.navigate(root(), root(), false, "Chair.meb"));
  Write(page, "<p>second</p>");
  ASSERT_TRUE(frame.navigate(root(), root(), false, "Chair.meb"));
  // The file already holds the second text, but navigating to the page on show without force does
  // not read it again.
  EXPECT_EQ(shown(), "first");
  ASSERT_TRUE(frame.navigate(root(), root(), true, "Chair.meb"));
  EXPECT_EQ(shown(), "second");
}

TEST_F(InfoFrameTest, PagesRunNothingAndStayLocal) {
  const fs::path lib = temp.path() / "Lib";
  Write(temp.path() / "secret.html", "<p>secret</p>");
  Write(lib / "Chair.html",
        "<p>text</p><script>document.write('ran')</script>"
        "<a href='http://example.com/x.html'>out</a> <a href='../../secret.html'>up</a> <a "
        "href='b.html'>b</a>");
  Write(lib / "b.html", "<p>b page</p>");
  ASSERT_TRUE(frame.navigate(root(), root(), false, "Chair.meb"));
  EXPECT_EQ(shown().find("ran"), std::string::npos);
  EXPECT_NE(shown().find("text"), std::string::npos);
  TWebBrowserEx* browser = frame.WebBrowser();
  const std::string chair = (lib / "Chair.html").string();
  emit browser->anchorClicked(QUrl("http://example.com/x.html"));
  EXPECT_EQ(browser->getLocation(), chair);
  emit browser->anchorClicked(QUrl("../../secret.html"));
  EXPECT_EQ(browser->getLocation(), chair);
  // A relative link is resolved against the folder of the current page, here Lib.
  emit browser->anchorClicked(QUrl("b.html"));
  EXPECT_EQ(browser->getLocation(), (lib / "b.html").string());
  EXPECT_EQ(shown(), "b page");
}

TEST(PageText, CharsetChoice) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>", "<p>Привет</p>"},  // CP1251 without a charset
      {"<p>Привет</p>", "<p>Привет</p>"},                    // valid UTF-8
      {"<meta charset=\"windows-1251\"><p>\xc4\xe0</p>", "<meta charset=\"windows-1251\"><p>Да</p>"},
      {"<meta http-equiv=Content-Type content='text/html; charset=utf-8'>\xc4", std::string()},
      {"\xEF\xBB\xBFok", "ok"},
  };
  for (const Case& c : cases) {
    // An empty expected text marks the case that is compared with its own bytes after the loop.
    // Its lone \xc4 is not valid UTF-8, yet the declared charset wins and the byte is not
    // converted as CP1251.
    if (c.text.empty()) continue;
    EXPECT_EQ(DecodePageText(c.bytes), c.text) << c.bytes;
  }
  // A declared UTF-8 page is taken as it is.
  EXPECT_EQ(DecodePageText(cases[3].bytes), cases[3].bytes);
}

TEST(PageText, LocalFileRule) {
  const std::vector<std::string> folders = {"/lib/", "/prog/"};
  EXPECT_TRUE(IsAllowedPageFile("/lib/a/b.html", folders));
  EXPECT_TRUE(IsAllowedPageFile("/prog/index.html", folders));
  // This begins with an allowed folder, but the dots lead out of it, so a plain prefix comparison
  // would not do. The next path shares the letters of /lib without the slash after them.
  EXPECT_FALSE(IsAllowedPageFile("/lib/../etc/passwd", folders));
  EXPECT_FALSE(IsAllowedPageFile("/library/x.html", folders));
  EXPECT_FALSE(IsAllowedPageFile("lib/x.html", folders));
  EXPECT_FALSE(IsAllowedPageFile("", folders));
  EXPECT_FALSE(IsAllowedPageFile("/lib/", folders));
}

}  // namespace
}  // namespace quorix
