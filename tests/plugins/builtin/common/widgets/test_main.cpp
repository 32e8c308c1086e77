// The frame's tests drive real controls: a widget application on the offscreen platform, with the
// settings in a folder of the run's own.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
