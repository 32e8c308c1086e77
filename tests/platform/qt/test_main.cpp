// The clipboard needs a Qt Gui application object on a display (xvfb-run in CI). Started with
// --hold-clipboard FORMAT TEXT, the executable is the other program of the two-process test: it
// puts TEXT as UTF-16 with its zero under FORMAT, says "ready" and serves the clipboard until its
// standard input closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "clipboard_test_support.h"
#include "platform/qt/qt_clipboard.h"
#include "support/lsan_suppressions.h"

namespace {

int HoldClipboard(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  quorix::platform::TQtClipboard clipboard;
  clipboard.setBytes(argv[2], quorix::testing::PathBlock(argv[3]));
  std::puts("ready");
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char byte;
    if (::read(STDIN_FILENO, &byte, 1) <= 0) app.quit();
  });
  QTimer::singleShot(30000, &app, &QGuiApplication::quit);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--hold-clipboard") == 0) return HoldClipboard(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
