/*
 * Checks that the in-memory clipboard collects formats through addBytes, while setBytes drops what
 * was there before.
 */
#include "platform/system_clipboard.h"

#include <gtest/gtest.h>

namespace quorix::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MemoryClipboard, SettingReplacesEveryFormatAddingKeepsThem) {
  TMemoryClipboard clipboard;
  EXPECT_TRUE(clipboard.formats().empty());
  EXPECT_FALSE(clipboard.getBytes("a"));

  clipboard.addBytes("text", Bytes{1});
  clipboard.addBytes("a", Bytes{2, 3});
  EXPECT_TRUE(clipboard.hasFormat("text"));
  EXPECT_EQ(clipboard.getBytes("a"), (Bytes{2, 3}));

  // An empty value is still a present format: getBytes gives an empty vector here, unlike the
  // missing "a" at the start.
  clipboard.setBytes("b", Bytes{});
  EXPECT_EQ(clipboard.formats(), std::vector<std::string>{"b"});
  EXPECT_EQ(clipboard.getBytes("b"), Bytes{});
  EXPECT_FALSE(clipboard.hasFormat("text"));
}

}  // namespace
}  // namespace quorix::platform
