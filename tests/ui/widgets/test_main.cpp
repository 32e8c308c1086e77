// The window aids need a Qt Widgets application object. It runs on Qt's offscreen platform, where
// focus and activation belong to this process alone, so tests running side by side on one display
// never take the keyboard from each other; the one real drag runs in a child on the display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#if defined(QUORIX_ASAN)
// What the window system's client libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libxcb\n"
         "leak:libX11\n"
         "leak:libfontconfig\n"
         "leak:libicuuc.so\n";
}
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
