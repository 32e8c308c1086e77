// The window aids run on Qt's offscreen platform, where focus and activation belong to this process
// alone, so tests running side by side on one display never take the keyboard from each other; the
// one real drag runs in a child on the display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
