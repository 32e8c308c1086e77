/*
 * Checks how the about window builds its text and how it behaves as a splash and as a plain
 * window. TDealerFile puts a real file into the program folder for one scope, so AboutText reads
 * it there, and the destructor removes it before the next case or test looks. The window test
 * shows one TAboutForm twice, so values set by the splash showing must be reset by the second.
 */
#include "app/dialogs/about_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>

#include "app/startup/quor_tools.h"
#include "platform/program_files.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/forms/nc_sync.h"

namespace quorix {
namespace {

using testing::TTempFolder;

// DEALER.TXT beside the program for the test's time.
class TDealerFile {
 public:
  explicit TDealerFile(const std::string& bytes, const char* name = kDealerFileName)
      : _path(platform::ProgramFolder() + name) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the test reads them.
    std::ofstream(_path, std::ios::binary) << bytes;
  }
  ~TDealerFile() { std::filesystem::remove(_path); }

 private:
  std::string _path;
};

std::string VersionLine() {
  return "Версия " + GetVersionText();
}

TEST(AboutFormTest, TheTextIsTheDealersAnEmptyLineAndTheVersion) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"\xC4\xE8\xEB\xE5\xF0 \xB9"
       "1\r\n\xD2\xE5\xEB. 123\r\n",
       "Дилер №1\nТел. 123"},  // Windows-1251
      {"\xEF\xBB\xBF"
       "Дилер\nТел. 123",
       "Дилер\nТел. 123"},                                 // UTF-8
      {std::string("\xFF\xFE\x14\x04\x38\x04", 6), "Ди"},  // UTF-16
  };
  for (const auto& c : cases) {
    const TDealerFile dealer(c.bytes);
    EXPECT_EQ(AboutText(), c.text + "\n\n" + VersionLine());
  }
  const TDealerFile lowerCase("\xEF\xBB\xBFlower", "dealer.txt");
  EXPECT_EQ(AboutText(), "lower\n\n" + VersionLine());
}

TEST(AboutFormTest, WithoutTheFileTheDefaultTextShows) {
  EXPECT_EQ(AboutText(), std::string(kDefaultDealerText) + "\n\n" + VersionLine());
}

TEST(AboutFormTest, ABigOrBinaryFileShowsItsStartAsText) {
  TTempFolder folder;
  std::string binary(10 * 1024 * 1024, 'x');
  // 7 and 32 share no factor, so the bytes put in run through all 32 control codes, zero included,
  // starting with zero at index 0.
  for (std::size_t i = 0; i < binary.size(); i += 7) binary[i] = static_cast<char>(i % 32);
  const std::optional<std::string> text = ReadDealerText(folder.write("DEALER.TXT", binary));
  ASSERT_TRUE(text);
  EXPECT_LE(text->size(), DealerTextLimit * 3);  // Windows-1251 grows at most threefold
  // Six bytes in seven are 'x', so even with the control bytes dropped more than half the limit
  // remains.
  EXPECT_GT(text->size(), DealerTextLimit / 2);
  EXPECT_EQ(text->find('\0'), std::string::npos);
  EXPECT_FALSE(ReadDealerText(folder.file("none.txt")));
}

TEST(AboutFormTest, AsSplashItHidesByItselfAsAboutItStays) {
  TAboutForm form;
  form.show(true);
  EXPECT_EQ(form.forced(), 5000u);
  EXPECT_EQ(form.autohide(), 10000u);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Searches the list anew on each call, so one lambda serves both before and after hiding.
  const auto registered = [&form] {
    for (const TNCSyncRec& rec : NCSyncWindows())
      if (rec.ncWnd == &form) return true;
    return false;
  };
  EXPECT_TRUE(registered());
  EXPECT_EQ(form.textLabel()->text().toStdString(), AboutText());
  testing::GrabForReview(form, "about_form");
  form.hide();
  EXPECT_FALSE(registered());
  form.show(false);
  EXPECT_EQ(form.forced(), 0u);
  EXPECT_EQ(form.autohide(), 0u);
  EXPECT_EQ(form.size(), QSize(640, 480));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.hide();
}

}  // namespace
}  // namespace quorix
