/*
 * Checks the two halves of window messaging: names registered as numbers, and posting through a
 * replaceable function. Registration gives a name the same number again, inside Qt's range for
 * user events. Posting reports false while no poster is set.
 */
#include "platform/qt/window_messages.h"

#include <gtest/gtest.h>

#include <QEvent>

namespace quorix::platform {
namespace {

TEST(WindowMessages, OneNumberPerName) {
  const TWindowMessage a = RegisterWindowMessage("window-messages-test-a");
  const TWindowMessage b = RegisterWindowMessage("window-messages-test-b");
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("window-messages-test-a"), a);
  EXPECT_GE(a, static_cast<TWindowMessage>(QEvent::User));
  EXPECT_LE(a, static_cast<TWindowMessage>(QEvent::MaxUser));
}

TEST(WindowMessages, PostsOnlyThroughThePosterTheShellSet) {
  EXPECT_FALSE(PostToMainForm(1234));
  int posts = 0;
  // The poster holds a reference to the local counter, so it has to be cleared before the test
  // returns.
  SetMainFormPoster([&](TWindowMessage message, std::intptr_t w, std::intptr_t l) {
    EXPECT_EQ(message, 1234u);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(l, 6);
    ++posts;
  });
  EXPECT_TRUE(PostToMainForm(1234, 5, 6));
  SetMainFormPoster(nullptr);
  EXPECT_FALSE(PostToMainForm(1234, 5, 6));
  EXPECT_EQ(posts, 1);
}

}  // namespace
}  // namespace quorix::platform
