/*
 * Checks how a version number and the main title become text, which fixed names and registry keys
 * the program goes by, and from which colour depth a display is enough. The title extension sits
 * in a program-wide slot, so the test that fills it empties it again; a slot left behind would
 * change the title for later tests.
 */
#include "app/startup/quor_tools.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(QuorTools, VersionTextDropsTrailingZeroPartsAndWritesTheMinorWithTwoDigits) {
  const struct {
    TVersionNumbers version;
    const char* text;
  } cases[] = {
      {{6, 15, 0, 0}, "6.15"},     {{6, 15, 2, 0}, "6.15.2"},
      {{6, 15, 2, 7}, "6.15.2.7"}, {{6, 5, 0, 0}, "6.05"},
      {{6, 15, 0, 3}, "6.15.0.3"}, {{0, 1, 0, 0}, "0.01"},
      {{10, 123, 0, 0}, "10.123"}, {{65535, 65535, 65535, 65535}, "65535.65535.65535.65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionText(c.version), c.text);
}

TEST(QuorTools, TheTitleTakesThePluginsExtensionAfterASpace) {
  EXPECT_EQ(GetTitleText(), "QUORIX");
  // A slot that returns no value must leave no trailing space.
  SetTitleExtensionSlot([] { return std::optional<std::string>(); });
  EXPECT_EQ(GetTitleText(), "QUORIX");
  SetTitleExtensionSlot([] { return std::optional<std::string>("Мебельный салон"); });
  EXPECT_EQ(GetTitleText(), "QUORIX Мебельный салон");
  SetTitleExtensionSlot(nullptr);
  EXPECT_EQ(GetTitleText(), GetProductTitle());
}

TEST(QuorTools, IdentityTexts) {
  EXPECT_EQ(GetProductTitle(), "QUORIX");
  EXPECT_EQ(GetIniFileName(), "quorix.ini");
  EXPECT_EQ(GetApplicationRegistryKey(), "Software\\Orvek\\Quor\\");
  EXPECT_EQ(GetDesktopRegistryKey(), "Software\\Orvek\\Quor\\desktop\\");
  EXPECT_EQ(GetLanguageCode(), "rus");
}

TEST(QuorTools, SixteenBitsAPixelAreEnough) {
  for (const int depth : {1, 4, 8, 15}) EXPECT_FALSE(IsColorDepthSufficient(depth)) << depth;
  for (const int depth : {16, 24, 32}) EXPECT_TRUE(IsColorDepthSufficient(depth)) << depth;
  EXPECT_TRUE(IsColorDepthSufficient());  // the test displays have 24 or 32 bits
}

}  // namespace
}  // namespace quorix
