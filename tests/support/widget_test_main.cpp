// The main of the window areas' tests: a widget application, with the settings in a folder of the
// run's own. The tests run under a display (xvfb-run, or QT_QPA_PLATFORM=offscreen for widgets
// without GL).
#include <gtest/gtest.h>

#include <QApplication>

#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

#if defined(QUORIX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
#if defined(QUORIX_ASAN)
  // Leaks are looked for while the GL driver of a window's OpenGL surface is still loaded, so that
  // what it keeps can be told apart; unloaded at exit, its blocks would have no module left to name.
  __lsan_do_leak_check();
#endif
  return result;
}
