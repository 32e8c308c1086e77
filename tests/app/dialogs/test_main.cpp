// The shell dialogs' tests run in a widget application with the micro-thread pump (the template
// window's library list scans through its event loop), with the settings in a folder of the run's
// own and the classes of project files registered.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/config/paths.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/stream/versions.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"
#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

#if defined(QUORIX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  quorix::MainFiber();
  const quorix::CMicroThreadsPump pump;
  quorix::RegisterVersionClasses();
  quorix::init_default_folders();
  quorix::renderer_creator()->setFactory(quorix::GetSoftwareRendererFactory());
  const int result = RUN_ALL_TESTS();
  quorix::renderer_creator()->setFactory(nullptr);
#if defined(QUORIX_ASAN)
  __lsan_do_leak_check();
#endif
  return result;
}
