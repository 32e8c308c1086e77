// The binder's tests drive real controls: a widget application on the offscreen platform, with
// the settings in a folder of the run's own and the built-in assigners registered as start-up does.
#include <gtest/gtest.h>

#include <QApplication>

#include "automation/binder/data_binder.h"
#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  quorix::RegisterDataBinderAssigners();
  return RUN_ALL_TESTS();
}
