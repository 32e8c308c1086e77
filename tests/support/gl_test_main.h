// The main of test executables that draw with OpenGL: contexts share with Qt's and ask for the
// program's format, both set before the application object as at start-up. The tests run under a
// display (xvfb-run in CI); without one the application object fails and so do the tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gl/gl_platform.h"
#include "platform/gl/pixel_format.h"
#include "support/lsan_suppressions.h"

#if defined(QUORIX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace quorix {

inline int RunGLTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  PrepareOpenGL();
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  FinalizeOpenGL();
#if defined(QUORIX_ASAN)
  // Leaks are looked for while the driver is still loaded, so that what it keeps can be told apart;
  // unloaded at exit, its blocks would have no module left to name.
  __lsan_do_leak_check();
#endif
  return result;
}

}  // namespace quorix
