#include "plugins/builtin/common/papi_frames_resolution.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace quorix {
namespace {

// Counts the refreshes, so that a test can tell a change that was announced from one that was not.
struct TCountingFrame final : TResolutionRefresh {
  void refresh() override { ++refreshes; }
  int refreshes = 0;
};

class ResolutionConfig : public ::testing::Test {
 protected:
  // The list the settings fall back on, for a view window of 1024 by 768.
  void SetUp() override {
    // The file does not exist, and reading it leaves the default list in place.
    config.read(folder.file("missing.ini"), "settings");
    config.update_window(1024, 768);
  }

  testing::TTempFolder folder;
  // Declared before the configuration, which takes its address and must not outlive it.
  TCountingFrame frame;
  TResolutionConfig config{&frame};
};

TEST_F(ResolutionConfig, TheDefaultListNamesItsEntriesForTheWindow) {
  ASSERT_EQ(config.get_resolutions().size(), 8U);
  EXPECT_EQ(config.display_text(0), "1024 x 768 (okno)");
  EXPECT_EQ(config.display_text(2), "640 x 480 (4:3)");
  EXPECT_EQ(config.display_text(7), "1920 x 1080 (Full HD)");
}

TEST_F(ResolutionConfig, ParsesTheListSkippingBadPieces) {
  // A piece is "width,height" with an optional pattern. In the third case "800" has no height, the
  // negative and the overflowing numbers are refused, and "$20" is hexadecimal 32, which leaves
  // the single entry "32 wide".
  struct {
    const char* text;
    std::vector<std::string> shown;
  } const cases[] = {
      {"x,600;800,600", {"800 x 600"}},
      // The numbers are trimmed, the pattern is not; parts after it are dropped.
      {" 800 , 600 , %w:%h ,b;", {" 800:600 "}},
      {"800;;,;-1,5;5,-1;99999999999,1;$20,16,%w wide", {"32 wide"}},
      {"", {}},
      // Only the five tokens are replaced, in any case; every other "%" stays as it is.
      {"10,20,%W x %H %s %n 100%% %WINDOW %ww", {"10 x 20 %s %n 100%% (okno) 1024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    config.parse_resolutions(c.text);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < config.get_resolutions().size(); ++i) shown.push_back(config.display_text(i));
    EXPECT_EQ(shown, c.shown);
  }
  std::string many;
  // The even steps give valid entries and the odd ones garbage, so half of the 10000 pieces
  // remain.
  for (int i = 0; i < 10000; ++i) many += i % 2 ? "garbage;" : std::to_string(i + 1) + ",7;";
  config.parse_resolutions(many);
  EXPECT_EQ(config.get_resolutions().size(), 5000U);
}

TEST_F(ResolutionConfig, KeepsProportionsRoundingHalvesToEven) {
  config.set_resolution_index(4);  // 1024 x 768
  config.set_use_ratio(true);
  // The ratio is taken from 1024 x 768: 1000 * 768 / 1024 = 750, and back 600 * 1024 / 768 = 800.
  config.set_width(1000);
  EXPECT_EQ(config.get_height(), 750);
  config.set_height(600);
  EXPECT_EQ(config.get_width(), 800);

  config.parse_resolutions("200,100");
  config.set_resolution_index(0);
  // At 2 to 1 the exact heights are 500.5 and 501.5. Rounding a half to the even neighbour gives
  // 500 and 502, where rounding up would give 501 for the first.
  config.set_width(1001);
  EXPECT_EQ(config.get_height(), 500);
  config.set_width(1003);
  EXPECT_EQ(config.get_height(), 502);

  config.set_use_ratio(false);
  config.set_width(10);
  EXPECT_EQ(config.get_height(), 502);
}

TEST_F(ResolutionConfig, TheWindowEntryFollowsTheWindowUntilAnotherIsChosen) {
  config.set_resolution_index(0);
  config.update_window(1200, 800);
  EXPECT_EQ(config.get_width(), 1200);
  EXPECT_EQ(config.get_height(), 800);
  EXPECT_EQ(config.get_resolution_index(), 0);
  EXPECT_EQ(config.display_text(0), "1200 x 800 (okno)");

  config.set_resolution_index(2);
  config.update_window(1300, 900);
  EXPECT_EQ(config.get_width(), 640);
  EXPECT_EQ(config.get_height(), 480);
  EXPECT_EQ(config.get_resolution_index(), 2);

  // A width typed by hand matches no entry, so the choice is dropped.
  config.set_width(641);
  EXPECT_EQ(config.get_resolution_index(), -1);
  // Negative and unknown indexes change nothing.
  config.set_resolution_index(-1);
  config.set_resolution_index(8);
  EXPECT_EQ(config.get_width(), 641);
}

TEST_F(ResolutionConfig, ValidateClampsIntoTheLimits) {
  config.parse_resolutions("10,9000");
  config.set_resolution_index(0);
  // Earlier calls may have refreshed the frame already, so the count is compared with this one.
  const int before = frame.refreshes;
  // False means that something had to be corrected: 10 rises to 16 and 9000 falls to 6400. The
  // second call finds nothing to correct and does not refresh.
  EXPECT_FALSE(config.validate());
  EXPECT_EQ(config.get_width(), 16);
  EXPECT_EQ(config.get_height(), 6400);
  EXPECT_EQ(frame.refreshes, before + 1);
  EXPECT_TRUE(config.validate());
  EXPECT_EQ(frame.refreshes, before + 1);
}

TEST_F(ResolutionConfig, ReadsAndWritesItsSection) {
  config.set_resolution_index(3);
  config.set_use_ratio(true);
  const std::string file = folder.file("export.ini");
  config.write(file, "settings");

  TCountingFrame otherFrame;
  TResolutionConfig other(&otherFrame);
  other.read(file, "settings");
  EXPECT_EQ(other.get_width(), 800);
  EXPECT_EQ(other.get_height(), 600);
  EXPECT_TRUE(other.get_use_ratio());
  EXPECT_EQ(other.get_resolutions().size(), 8U);  // the list is never written
  EXPECT_EQ(otherFrame.refreshes, 0);
  // The ratio was recomputed on reading.
  other.set_width(400);
  EXPECT_EQ(other.get_height(), 300);

  // What a file lacks keeps its value; the list comes from the file when it has one.
  std::ofstream(folder.file("partial.ini")) << "[settings]\nheight=77\nresolutions=5,6\n";
  // The ratio is still on, yet the height read from the file does not move the width.
  other.read(folder.file("partial.ini"), "settings");
  EXPECT_EQ(other.get_width(), 400);
  EXPECT_EQ(other.get_height(), 77);
  EXPECT_EQ(other.get_resolutions().size(), 1U);
  other.read(folder.file("missing.ini"), "settings");
  EXPECT_EQ(other.get_height(), 77);
}

}  // namespace
}  // namespace quorix
