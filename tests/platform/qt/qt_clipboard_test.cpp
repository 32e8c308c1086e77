/*
 * Checks the Qt clipboard inside one process and between two. The first test writes through
 * TQtClipboard and looks at the result both through it and through Qt's own clipboard object, so
 * stale text or formats would show. The second starts this same executable again as the
 * clipboard's owner and reads the path from it. Two pipes keep the processes in step: the child
 * reports "ready" once its data is set, and it leaves when its input closes.
 */
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <string>

#include "clipboard_test_support.h"

extern char** environ;

namespace quorix::platform {
namespace {

using quorix::testing::PathBlock;

constexpr const char* PathFormat = "9724382020AA4261B26C6FAABFCEDD73";
constexpr const char* ListFormat = "QUORIX entity list";

bool Holds(const std::vector<std::string>& formats, const std::string& name) {
  return std::find(formats.begin(), formats.end(), name) != formats.end();
}

TEST(QtClipboard, FormatsTravelUnderTheirRegisteredNames) {
  EXPECT_EQ(ClipboardMimeType(ListFormat), "application/x-qt-windows-mime;value=\"QUORIX entity list\"");

  TQtClipboard clipboard;
  QGuiApplication::clipboard()->setText("text copied before");
  // The zero in the middle shows that the length of the data counts and that a zero byte does not
  // end it.
  clipboard.setBytes(ListFormat, {1, 2, 0, 3});
  EXPECT_TRUE(clipboard.hasFormat(ListFormat));
  EXPECT_EQ(clipboard.getBytes(ListFormat), (std::vector<std::uint8_t>{1, 2, 0, 3}));

  // Setting replaces everything: the text and the other format are gone.
  clipboard.setBytes(PathFormat, PathBlock("/a"));
  const std::vector<std::string> formats = clipboard.formats();
  EXPECT_TRUE(Holds(formats, PathFormat));
  EXPECT_FALSE(Holds(formats, ListFormat));
  EXPECT_FALSE(Holds(formats, "text/plain"));
  EXPECT_FALSE(clipboard.getBytes(ListFormat));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  EXPECT_EQ(clipboard.getBytes(PathFormat), PathBlock("/a"));
}

// Another program puts the path on the clipboard; this one reads it while that one serves it.
TEST(QtClipboard, APathPutByAnotherProcessIsRead) {
  const std::string path = "/home/user/.cache/Orvek/QUORIX/clipboard/AB58759D694C45D8806CF57E258B4B1B";
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  // The child must not keep the write end of its own input pipe. With it open, closing the
  // parent's copy would never give the child an end of input, and it would wait for its timer.
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // posix_spawn takes writable char pointers, so the arguments live in strings of their own. With
  // the program name they make the four arguments that main looks for.
  std::string flag = "--hold-clipboard", format = PathFormat, text = path;
  char* args[] = {self.data(), flag.data(), format.data(), text.data(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  ASSERT_EQ(spawned, 0);

  char ready[6] = {};
  // Blocks until the child has filled the clipboard. The parent has closed its copy of the write
  // end, so a child that dies early gives 0 here instead of a hang.
  const ssize_t got = ::read(fromChild[0], ready, 5);
  EXPECT_EQ(std::string(ready, got > 0 ? got : 0), "ready");
  // Lets Qt take in the change of clipboard owner before the formats are asked for.
  QCoreApplication::processEvents();
  TQtClipboard clipboard;
  EXPECT_TRUE(clipboard.hasFormat(PathFormat));
  EXPECT_EQ(clipboard.getBytes(PathFormat), PathBlock(path));

  ::close(toChild[1]);
  // The child has just lost its input, which ends its event loop, so the wait below returns with
  // its exit code.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fromChild[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace quorix::platform
